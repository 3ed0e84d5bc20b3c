/*
 * Gives timeline layers their shared behaviour: painting the label row, renaming, switching
 * visibility, and writing and reading the common XML attributes. The mouse and track handlers do
 * nothing here, and getMaxFrame() and createDomElement() return -1 and a null element, for derived
 * classes to override. Reading ends in ensureUniqueId(), which compares the id with the other
 * layers of the owning object. A rename or a visibility switch is reported to that object when
 * there is one.
 */
#include "layer.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSettings>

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

// Every layer with a track is a LayerImage; the base layer has none.
void Layer::paintTrack(QPainter&, TimeLineCells*, int, int, int, int, bool, int)
{
}

QPen Layer::rowPen(const QColor& colour)
{
    return QPen(colour, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QFont Layer::rowFont(int height)
{
    // A point size must be positive.
    return QFont(QStringLiteral("helvetica"), qMax(1, height / 2));
}

bool Layer::paintsWholePixels(const QPainter& painter)
{
    // A type up to TxTranslate rules out scaling and rotation, and the rounding test rules out
    // part-pixel moves: dx = 12.0 passes, dx = 12.5 fails.
    const QTransform transform = painter.transform();
    return transform.type() <= QTransform::TxTranslate && transform.dx() == qRound(transform.dx())
           && transform.dy() == qRound(transform.dy()) && painter.opacity() == 1.0
           && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The pixels of drawRect() with the painter's 1-pixel pen and `brush`: the
// outline in the pen's colour from (left, top) to (right + 1, bottom + 1),
// the brush inside. Filled directly where that is exact (an opaque solid
// pen, whole pixels), as stroking a long outline costs many times more.
void Layer::drawRowRect(QPainter& painter, const QRect& rect, const QColor& brush)
{
    const QPen pen = painter.pen();
    const QColor line = pen.color();
    if (!paintsWholePixels(painter) || pen.style() != Qt::SolidLine || pen.widthF() != 1.0 || line.alpha() != 255
        || rect.width() < 1 || rect.height() < 1) {
        painter.setBrush(brush);
        painter.drawRect(rect);
        return;
    }
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    // With x = 10, y = 19, w = 100 and h = 20 the inside is 99 by 19 pixels from (11, 20), the
    // outline rows are y = 19 and y = 39 at 101 pixels wide, and the columns are x = 10 and x =
    // 110. The columns leave the corners to the rows, so no pixel is filled twice.
    painter.fillRect(QRect(x + 1, y + 1, w - 1, h - 1), brush);
    painter.fillRect(QRect(x, y, w + 1, 1), line);
    painter.fillRect(QRect(x, y + h, w + 1, 1), line);
    painter.fillRect(QRect(x, y + 1, 1, h - 1), line);
    painter.fillRect(QRect(x + w, y + 1, 1, h - 1), line);
    painter.setBrush(brush);
}

void Layer::paintLabel(QPainter& painter, TimeLineCells*, int x, int y, int width, int height,
                       bool selected, int allLayers)
{
    painter.setPen(rowPen(QColor(100, 100, 100)));
    drawRowRect(painter, QRect(x, y - 1, width, height), QColor(Qt::lightGray));

    // The circle is black for a visible layer that is selected or when allLayers is 2, dark grey
    // for another visible one when allLayers is 1, and hollow otherwise.
    if (!visible)
        painter.setBrush(Qt::NoBrush);
    else if (selected || allLayers == 2)
        painter.setBrush(Qt::black);
    else if (allLayers == 1)
        painter.setBrush(Qt::darkGray);
    else
        painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawEllipse(x + 6, y + 4, 9, 9);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The gradient goes on before the icon and the name, so it does not tint them.
    if (selected)
        paintSelection(painter, x, y, width, height);

    const char* icon = nullptr;
    switch (type) {
    case BITMAP:
        icon = ":/icons/layer-bitmap.png";
        break;
    case VECTOR:
        icon = ":/icons/layer-vector.png";
        break;
    case SOUND:
        icon = ":/icons/layer-sound.png";
        break;
    case CAMERA:
        icon = ":/icons/layer-camera.png";
        break;
    default:
        break;
    }
    if (icon)
        painter.drawPixmap(QPoint(type == BITMAP || type == VECTOR ? 20 : 21, y + 2),
                           QPixmap(QLatin1String(icon)));

    painter.setFont(rowFont(height));
    painter.setPen(Qt::black);
    // The point is the start of the text's baseline, not its top: a 20-pixel row puts it 13 pixels
    // below y.
    painter.drawText(QPoint(45, y + (2 * height) / 3), name);
}

void Layer::paintSelection(QPainter& painter, int x, int y, int width, int height)
{
    QLinearGradient gradient(0, y, 0, y + height);
    const bool aqua = QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"))
                          .value(QStringLiteral("style")).toString() == QLatin1String("aqua");
    if (aqua) {
        gradient.setColorAt(0, QColor(225, 225, 255, 100));
        gradient.setColorAt(0.1, QColor(225, 225, 255, 80));
        gradient.setColorAt(0.2, QColor(225, 225, 255, 64));
        gradient.setColorAt(0.35, QColor(225, 225, 255, 20));
        // Stops 0.35 and 0.351 lie so close that the light tint turns dark at a hard edge; the
        // other style does the same at 0.49 and 0.5.
        gradient.setColorAt(0.351, QColor(0, 0, 0, 32));
        gradient.setColorAt(0.66, QColor(245, 255, 235, 32));
        gradient.setColorAt(1, QColor(245, 255, 235, 128));
    } else {
        gradient.setColorAt(0, QColor(255, 255, 255, 128));
        gradient.setColorAt(0.49, QColor(255, 255, 255, 0));
        gradient.setColorAt(0.5, QColor(0, 0, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 0, 48));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // For y = 40 and height = 20 this covers pixel rows 40 to 58; the label's outline, drawn from
    // y - 1, has its bottom line at 59 and stays clear.
    painter.drawRect(x, y, width, height - 1);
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
    // Cancelling, an empty name or the old name changes nothing, so the document is not marked
    // modified for them.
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
    // The number itself goes into the file, so changing the LayerType values would change what
    // saved layers read as.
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
    // Last, as it tests the id just read and names the layer in its message.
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
    // If the other ids are 3 and 7, a layer read with 7 is a duplicate and one read with 0 is not
    // usable; both get 8, while 5 would have been kept.
    const int newId = qMax(maxId, usable ? id : 0) + 1;
    plainDebug() << QStringLiteral("Layer id %1 is not usable; layer \"%2\" gets id %3.")
                        .arg(id).arg(name).arg(newId);
    id = newId;
}
