#include "layer.h"

#include <QInputDialog>
#include <QLineEdit>

#include "object.h"
#include "plaindebug.h"
#include "xmlcharacters.h"

Layer::Layer(Object* object) : QObject(nullptr), object(object), name(QStringLiteral("Undefined Layer"))
{
}

Layer::~Layer() = default;

int Layer::getMaxFrame()
{
    return -1;
}

QDomElement Layer::createDomElement(QDomDocument&)
{
    return QDomElement();
}

// The rows are painted by the timeline; the base layer has no track.
void Layer::paintTrack(QPainter&, TimeLineCells*, int, int, int, int, bool, int)
{
}

void Layer::paintLabel(QPainter&, TimeLineCells*, int, int, int, int, bool, int)
{
}

void Layer::paintSelection(QPainter&, int, int, int, int)
{
}

void Layer::mousePress(QMouseEvent*, int)
{
}

void Layer::mouseMove(QMouseEvent*, int)
{
}

void Layer::mouseRelease(QMouseEvent*, int)
{
}

void Layer::mouseDoubleClick(QMouseEvent*, int)
{
}

void Layer::editProperties()
{
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, tr("Layer Properties"), tr("Layer name:"),
                                               QLineEdit::Normal, name, &ok);
    if (ok && !text.isEmpty() && text != name) {
        name = text;
        if (object)
            object->modification();
    }
}

void Layer::switchVisibility()
{
    visible = !visible;
    if (object)
        object->modification();
}

void Layer::writeCommonAttributes(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("id"), id);
    element.setAttribute(QStringLiteral("name"), name);
    element.setAttribute(QStringLiteral("visibility"), visible ? 1 : 0);
    element.setAttribute(QStringLiteral("type"), type);
}

void Layer::readCommonAttributes(const QDomElement& element)
{
    if (element.hasAttribute(QStringLiteral("id")))
        id = element.attribute(QStringLiteral("id")).toInt();
    // Characters an XML file cannot hold would not survive the next save.
    name = xmlCharactersOnly(element.attribute(QStringLiteral("name")));
    visible = element.attribute(QStringLiteral("visibility")) == QLatin1String("1");
    type = element.attribute(QStringLiteral("type")).toInt();
    ensureUniqueId();
}

void Layer::ensureUniqueId()
{
    if (!object)
        return;
    int maxId = 0;
    bool taken = false;
    for (const Layer* other : qAsConst(object->layers)) {
        if (!other || other == this)
            continue;
        maxId = qMax(maxId, other->id);
        if (other->id == id)
            taken = true;
    }
    // Ids from a file stay far below the int limit: a new layer takes the
    // largest id plus one.
    const int largestKept = 1000000000;
    const bool usable = id >= 1 && id <= largestKept;
    if (usable && !taken)
        return;
    const int newId = qMax(maxId, usable ? id : 0) + 1;
    plainDebug() << QStringLiteral("Layer id %1 is not usable; layer \"%2\" gets id %3.")
                        .arg(id).arg(name).arg(newId);
    id = newId;
}
