#include "object.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include "layer.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layerimage.h"
#include "layersound.h"
#include "layervector.h"
#include "plaindebug.h"

namespace {

// Keeps the modified flag across operations that build content rather than
// edit it (a new document's defaults, reading a file).
class ModifiedGuard
{
public:
    explicit ModifiedGuard(Object* object) : object(object), saved(object->modified) {}
    ~ModifiedGuard() { object->modified = saved; }
    ModifiedGuard(const ModifiedGuard&) = delete;
    ModifiedGuard& operator=(const ModifiedGuard&) = delete;

private:
    Object* object;
    bool saved;
};

const QString paletteDocumentType = QStringLiteral("TarvikPalette");
const QString paletteFileName = QStringLiteral("/palette.xml");

}

Object::Object()
    : QObject(nullptr)
{
}

Object::~Object()
{
    while (!layers.isEmpty()) {
        Layer* layer = layers.takeLast();
        disconnect(layer, nullptr, this, nullptr);
        delete layer;
    }
    palette.clear();
}

ColourRef Object::getColour(int index) const
{
    if (index < 0 || index >= palette.size())
        return ColourRef(QColor(255, 255, 255), QStringLiteral("error"));
    return palette.at(index);
}

void Object::modification()
{
    modified = true;
}

void Object::toggleMirror()
{
    mirror = !mirror;
}

void Object::resetMirror()
{
    mirror = false;
}

// Layer stack

void Object::defaultInitialisation()
{
    ModifiedGuard keep(this);
    addNewBitmapLayer();
    addNewVectorLayer();
    addNewCameraLayer();
    loadDefaultPalette();
}

Layer* Object::getLayer(int index) const
{
    if (index < 0 || index >= layers.size())
        return nullptr;
    return layers.at(index);
}

int Object::getMaxID() const
{
    int maxId = 0;
    for (const Layer* layer : layers)
        maxId = qMax(maxId, layer->id);
    return maxId;
}

void Object::appendLayer(Layer* layer)
{
    layer->id = getMaxID() + 1;
    layers.append(layer);
    modification();
}

void Object::connectKeySignals(Layer* layer, bool camera)
{
    auto* keys = static_cast<LayerImage*>(layer);
    if (camera) {
        connect(keys, qOverload<int, int>(&LayerImage::imageAdded), this,
                qOverload<int, int>(&Object::imageAdded));
    } else {
        connect(keys, qOverload<int>(&LayerImage::imageAdded), this,
                qOverload<int>(&Object::imageAdded));
    }
    connect(keys, &LayerImage::imageRemoved, this, &Object::imageCheck);
}

void Object::addNewBitmapLayer()
{
    Layer* layer = new LayerBitmap(this);
    appendLayer(layer);
    connectKeySignals(layer, false);
}

void Object::addNewVectorLayer()
{
    Layer* layer = new LayerVector(this);
    appendLayer(layer);
    connectKeySignals(layer, false);
}

void Object::addNewSoundLayer()
{
    appendLayer(new LayerSound(this));
}

void Object::addNewCameraLayer()
{
    Layer* layer = new LayerCamera(this);
    appendLayer(layer);
    connectKeySignals(layer, true);
}

void Object::moveLayer(int from, int to)
{
    const int count = layers.size();
    if (from == to || from < 0 || from >= count || to < 0 || to > count)
        return;
    // Inserting at `to` and removing the old entry: moving up lands at to - 1.
    const int target = to > from ? to - 1 : to;
    if (target == from)
        return;
    layers.move(from, target);
    modification();
}

void Object::deleteLayer(int index)
{
    if (index < 0 || index >= layers.size())
        return;
    Layer* layer = layers.takeAt(index);
    disconnect(layer, nullptr, this, nullptr);
    delete layer;
    modification();
}

void Object::imageCheck(int frame)
{
    for (const Layer* layer : qAsConst(layers)) {
        if (layer->type != Layer::BITMAP && layer->type != Layer::VECTOR)
            continue;
        if (static_cast<const LayerImage*>(layer)->getIndexAtFrame(frame) != -1)
            return;
    }
    emit imageRemoved(frame);
}

void Object::playSoundIfAny(int frame, int fps)
{
    for (Layer* layer : qAsConst(layers)) {
        if (layer->type == Layer::SOUND)
            static_cast<LayerSound*>(layer)->playSound(frame, fps);
    }
}

void Object::stopSoundIfAny()
{
    for (Layer* layer : qAsConst(layers)) {
        if (layer->type == Layer::SOUND)
            static_cast<LayerSound*>(layer)->stopSound();
    }
}

QDomElement Object::createDomElement(QDomDocument& doc)
{
    QDomElement element = doc.createElement(QStringLiteral("object"));
    plainDebug() << "  Create Object Node!";
    plainDebug() << QStringLiteral("  Total LayerCount = %1").arg(layers.size());
    for (int i = 0; i < layers.size(); ++i) {
        element.appendChild(layers.at(i)->createDomElement(doc));
        plainDebug() << QStringLiteral("  Append Layer %1").arg(i);
    }
    return element;
}

bool Object::loadDomElement(QDomElement element, QString filePath)
{
    if (element.isNull())
        return false;
    ModifiedGuard keep(this);
    bool layerFound = false;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.isNull() || child.tagName() != QLatin1String("layer"))
            continue;
        layerFound = true;
        switch (child.attribute(QStringLiteral("type")).toInt()) {
        case Layer::BITMAP:
            addNewBitmapLayer();
            break;
        case Layer::VECTOR:
            addNewVectorLayer();
            break;
        case Layer::SOUND:
            addNewSoundLayer();
            break;
        case Layer::CAMERA:
            addNewCameraLayer();
            break;
        default:
            continue;
        }
        layers.last()->loadDomElement(child, filePath);
    }
    plainDebug() << QStringLiteral("  Load object finish.  Layer Count=%1").arg(layers.size());
    return layerFound;
}

// Palette

void Object::addColour(QColor colour)
{
    addColour(ColourRef(colour, QStringLiteral("Colour ") + QString::number(palette.size())));
}

void Object::addColour(ColourRef entry)
{
    palette.append(entry);
    modification();
}

void Object::setColour(int index, QColor colour)
{
    if (index < 0 || index >= palette.size())
        return;
    palette[index].colour = colour;
    modification();
}

void Object::renameColour(int index, QString name)
{
    if (index < 0 || index >= palette.size())
        return;
    palette[index].name = name;
    modification();
}

bool Object::removeColour(int index)
{
    if (index < 0 || index >= palette.size())
        return false;
    for (const Layer* layer : qAsConst(layers)) {
        if (layer->type == Layer::VECTOR && static_cast<const LayerVector*>(layer)->usesColour(index))
            return false;
    }
    for (Layer* layer : qAsConst(layers)) {
        if (layer->type == Layer::VECTOR)
            static_cast<LayerVector*>(layer)->removeColour(index);
    }
    palette.removeAt(index);
    modification();
    return true;
}

void Object::loadDefaultPalette()
{
    struct Entry {
        const char* name;
        int red, green, blue;
    };
    static const Entry defaults[] = {
        {"Black", 0, 0, 0},
        {"Red", 255, 0, 0},
        {"Dark Red", 128, 0, 0},
        {"Orange", 255, 128, 0},
        {"Dark Orange", 128, 64, 0},
        {"Yellow", 255, 255, 0},
        {"Dark Yellow", 128, 128, 0},
        {"Green", 0, 255, 0},
        {"Dark Green", 0, 128, 0},
        {"Cyan", 0, 255, 255},
        {"Dark Cyan", 0, 128, 128},
        {"Blue", 0, 0, 255},
        {"Dark Blue", 0, 0, 128},
        {"White", 255, 255, 255},
        {"Very Light Grey", 220, 220, 229},
        {"Light Grey", 192, 192, 192},
        {"Grey", 160, 160, 164},
        {"Dark Grey", 128, 128, 128},
        {"Light Skin", 255, 227, 187},
        {"Light Skin - shade", 221, 196, 161},
        {"Skin", 255, 214, 156},
        {"Skin - shade", 207, 174, 127},
        {"Dark Skin", 255, 198, 116},
        {"Dark Skin - shade", 227, 177, 105},
    };
    palette.clear();
    for (const Entry& entry : defaults)
        palette.append(ColourRef(QColor(entry.red, entry.green, entry.blue), QLatin1String(entry.name)));
}

bool Object::exportPalette(QString path)
{
    QDomDocument doc(paletteDocumentType);
    QDomElement root = doc.createElement(QStringLiteral("palette"));
    doc.appendChild(root);
    for (const ColourRef& entry : qAsConst(palette)) {
        QDomElement colour = doc.createElement(QStringLiteral("Colour"));
        colour.setAttribute(QStringLiteral("name"), entry.name);
        colour.setAttribute(QStringLiteral("red"), entry.colour.red());
        colour.setAttribute(QStringLiteral("green"), entry.colour.green());
        colour.setAttribute(QStringLiteral("blue"), entry.colour.blue());
        // Only translucent entries carry alpha, so opaque palettes stay as
        // older readers expect them.
        if (entry.colour.alpha() != 255)
            colour.setAttribute(QStringLiteral("alpha"), entry.colour.alpha());
        root.appendChild(colour);
    }

    // Written to a temporary file and renamed, so a failed write keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        plainDebug() << QStringLiteral("Cannot write the palette file %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream out(&file);
    // Without an XML declaration readers take UTF-8; never the locale's codec.
    out.setCodec("UTF-8");
    doc.save(out, 2);
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        plainDebug() << QStringLiteral("Cannot write the palette file %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool Object::importPalette(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plainDebug() << QStringLiteral("Cannot open the palette file %1: %2").arg(path, file.errorString());
        return false;
    }
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, &error, &line, &column)) {
        plainDebug() << QStringLiteral("%1 is not a palette file: %2 (line %3, column %4).")
                            .arg(path, error).arg(line).arg(column);
        return false;
    }
    const QDomElement root = doc.documentElement();
    const QString type = doc.doctype().name();
    if (root.tagName() != QLatin1String("palette") || (!type.isEmpty() && type != paletteDocumentType)) {
        plainDebug() << QStringLiteral("%1 is not a palette file: its root is <%2> and its type \"%3\".")
                            .arg(path, root.tagName(), type);
        return false;
    }

    QList<ColourRef> entries;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("Colour"))
            continue;
        auto component = [&element](const char* attribute, int missing) {
            const QString text = element.attribute(QLatin1String(attribute));
            bool ok = false;
            const int value = text.toInt(&ok);
            if (!ok)
                return missing;
            return qBound(0, value, 255);
        };
        // Missing colour components read as 0; a missing alpha as opaque.
        entries.append(ColourRef(QColor(component("red", 0), component("green", 0),
                                        component("blue", 0), component("alpha", 255)),
                                 element.attribute(QStringLiteral("name"))));
    }
    palette = entries;
    modification();
    return true;
}

bool Object::savePalette(QString dataFolder)
{
    return exportPalette(dataFolder + paletteFileName);
}

bool Object::loadPalette(QString dataFolder)
{
    ModifiedGuard keep(this);
    return importPalette(dataFolder + paletteFileName);
}
