#include "object.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>

#include "bitmapimage.h"
#include "domxml.h"
#include "ffmpegrunner.h"
#include "framecontent.h"
#include "frameconversion.h"
#include "framewriter.h"
#include "imageencoding.h"
#include "imagesequence.h"
#include "keyprefetch.h"
#include "layer.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layerimage.h"
#include "layersound.h"
#include "layervector.h"
#include "plaindebug.h"
#include "rectmap.h"
#include "safefile.h"
#include "soundmix.h"
#include "vectorimage.h"
#include "wavfile.h"
#include "xmlcharacters.h"
#include "xmlnesting.h"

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

bool Object::loadDomElement(QDomElement element, QString filePath, const std::function<void(int, int)>& layerRead)
{
    if (element.isNull())
        return false;
    ModifiedGuard keep(this);
    QList<QDomElement> layerElements;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (!child.isNull() && child.tagName() == QLatin1String("layer"))
            layerElements.append(child);
    }
    // Every frame file of the document is read on worker threads from the
    // start, so one layer's files are decoded while another's keys are set up.
    KeyPrefetch prefetch;
    for (const QDomElement& child : qAsConst(layerElements)) {
        const int type = child.attribute(QStringLiteral("type")).toInt();
        if (type == Layer::BITMAP)
            LayerBitmap::prefetchKeys(child, filePath, prefetch);
        else if (type == Layer::VECTOR)
            LayerVector::prefetchKeys(child, filePath, prefetch);
    }
    for (int i = 0; i < layerElements.size(); ++i) {
        const QDomElement& child = layerElements.at(i);
        bool known = true;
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
            known = false;
        }
        if (known) {
            Layer* layer = layers.last();
            if (layer->type == Layer::BITMAP)
                static_cast<LayerBitmap*>(layer)->loadDomElement(child, filePath, &prefetch);
            else if (layer->type == Layer::VECTOR)
                static_cast<LayerVector*>(layer)->loadDomElement(child, filePath, &prefetch);
            else
                layer->loadDomElement(child, filePath);
        }
        if (layerRead)
            layerRead(i + 1, layerElements.size());
    }
    plainDebug() << QStringLiteral("  Load object finish.  Layer Count=%1").arg(layers.size());
    return !layerElements.isEmpty();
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

namespace {

// The palette file of `palette`: UTF-8 without an XML declaration.
QByteArray paletteFileContent(const QList<ColourRef>& palette)
{
    QDomDocument doc(paletteDocumentType);
    QDomElement root = doc.createElement(QStringLiteral("palette"));
    doc.appendChild(root);
    for (const ColourRef& entry : palette) {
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
    return xmlFileContent(doc);
}

// Written whole beside the file and renamed over it, so a failed write keeps
// the old file.
bool writePaletteFile(const QList<ColourRef>& palette, const QString& path, SafeFile::Links links,
                      QString* errorText = nullptr)
{
    QString error;
    if (SafeFile::writeFile(path, paletteFileContent(palette), links, &error))
        return true;
    plainDebug() << QStringLiteral("Cannot write the palette file %1: %2").arg(path, error);
    if (errorText)
        *errorText = error;
    return false;
}

} // namespace

bool Object::exportPalette(QString path)
{
    // A file the user chose: a link there leads to the file meant.
    return writePaletteFile(palette, path, SafeFile::FollowLink);
}

bool Object::importPalette(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plainDebug() << QStringLiteral("Cannot open the palette file %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray content = file.readAll();
    if (!xmlNestingWithin(content)) {
        plainDebug() << QStringLiteral("%1 is not a palette file: its elements are nested too deeply.").arg(path);
        return false;
    }
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(content, &error, &line, &column)) {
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
                                 xmlCharactersOnly(element.attribute(QStringLiteral("name")))));
    }
    palette = entries;
    modification();
    return true;
}

// The data folder's rule: a link there could lead anywhere, so it is replaced
// by the file, never written through.
bool Object::savePalette(const QString& dataFolder, QString* error)
{
    return writePaletteFile(palette, dataFolder + paletteFileName, SafeFile::ReplaceLink, error);
}

bool Object::loadPalette(QString dataFolder)
{
    ModifiedGuard keep(this);
    const QString path = dataFolder + paletteFileName;
    // As for frame and sound files: a link in the data folder is never read.
    if (QFileInfo(path).isSymLink()) {
        plainDebug() << QStringLiteral("The palette file %1 is a link and is not read.").arg(path);
        return false;
    }
    return importPalette(path);
}

// Compositing and exports ------------------------------------------------------

namespace {

// The opacity of vector curves in exports; the preferences store 100 minus it.
double exportCurveOpacity()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    return (100 - settings.value(QStringLiteral("curveOpacity")).toInt()) / 100.0;
}

QRectF imageRect(QSize size)
{
    return QRectF(QPointF(0, 0), QSizeF(size));
}

// A camera layer, when current, frames every image of a sequence export.
QTransform frameView(int frame, const QTransform& view, Layer* currentLayer, QSize exportSize)
{
    if (currentLayer && currentLayer->type == Layer::CAMERA) {
        auto* camera = static_cast<LayerCamera*>(currentLayer);
        return camera->getViewAtFrame(frame)
               * rectMap(QRectF(camera->getViewRect()), imageRect(exportSize));
    }
    return view;
}

void setProgress(QProgressDialog* progress, int frame, int start, int end, int progressMax)
{
    if (progress)
        progress->setValue(end == start ? 0 : int(qint64(frame - start) * progressMax / (end - start)));
}

// Encoded whole and written through a temporary file and a rename, so the
// name holds its previous file or the complete new one.
bool writeImage(const QImage& image, const QString& path, QByteArray format, int quality,
                SafeFile::Links links)
{
    // As the image writer does for a file: the format from the suffix.
    if (format.isEmpty())
        format = QFileInfo(path).suffix().toLower().toLatin1();
    QByteArray encoded;
    QString error;
    if (encodeImage(image, format, quality, encoded, &error)
        && SafeFile::writeFile(path, encoded, links, &error))
        return true;
    plainDebug() << "ERROR: Could not write " + path + ": " + error;
    return false;
}

// The settings every sequence export starts from.
struct SequenceExport
{
    SequenceExport(int start, int end, QSize exportSize, const QString& filePath,
                   const char* format, bool background)
        : names(filePath, QByteArray(format))
        , background(background || names.needsBackground())
        , curveOpacity(exportCurveOpacity())
    {
        plainDebug() << "Exporting frames from " << start << "to" << end << "at size " << exportSize;
    }

    // The frame's picture, made by the frame writer's workers: the content
    // was copied out of the document on its thread.
    std::function<QImage()> render(const Object& object, int frame, const QTransform& view, QSize size,
                                   bool antialiasing, int gradients) const
    {
        auto content = std::make_shared<FrameContent>(object, frame);
        const bool white = background;
        const double opacity = curveOpacity;
        return [content, view, size, antialiasing, gradients, white, opacity] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            if (image.isNull())
                return image;
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setWorldTransform(view);
            content->paint(painter, white, opacity, antialiasing, gradients);
            return image;
        };
    }

    ImageSequence names;
    bool background;
    double curveOpacity;
};

const int sheetColumns = 3;
const int sheetCells = 15;

QRect sheetCell(int cell)
{
    return QRect(800 * (cell % sheetColumns) + 30, 680 * (cell / sheetColumns) + 50, 640, 480);
}

// Copies a finished file over `target` (the path the user chose); the old file
// is replaced only once the copy is complete, and stays on any failure.
bool replaceFile(const QString& source, const QString& target)
{
    QString error;
    if (SafeFile::copyFile(source, target, SafeFile::FollowLink, &error))
        return true;
    plainDebug() << "ERROR: Could not write " + target + ": " + error;
    return false;
}

} // namespace

void Object::paintImage(QPainter& painter, int frame, bool background, double curveOpacity,
                        bool antialiasing, int gradients)
{
    FrameContent::begin(painter, background);
    for (Layer* layer : qAsConst(layers)) {
        if (!layer->visible)
            continue;
        painter.setOpacity(1.0);
        if (layer->type == Layer::BITMAP) {
            BitmapImage* image = static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(frame, 0);
            if (image)
                image->paintImage(painter);
        } else if (layer->type == Layer::VECTOR) {
            VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(frame, 0);
            if (image)
                image->paintImage(painter, false, false, curveOpacity, antialiasing, gradients);
        }
    }
}

bool Object::exportFrames(int start, int end, QTransform view, Layer* currentLayer, QSize exportSize,
                          QString filePath, const char* format, int quality, bool background,
                          bool antialiasing, int gradients, QProgressDialog* progress,
                          int progressMax)
{
    const SequenceExport sequence(start, end, exportSize, filePath, format, background);
    FrameWriter writer;
    for (int frame = start; frame <= end && !writer.failed(); ++frame) {
        setProgress(progress, frame, start, end, progressMax);
        writer.write(sequence.render(*this, frame, frameView(frame, view, currentLayer, exportSize),
                                     exportSize, antialiasing, gradients),
                     {sequence.names.fileName(frame)}, sequence.names.format(), quality);
    }
    return writer.finish();
}

bool Object::exportFrames1(int start, int end, QTransform view, Layer* currentLayer,
                           QSize exportSize, QString filePath, const char* format, int quality,
                           bool background, bool antialiasing, int gradients,
                           QProgressDialog* progress, int progressMax, int fps, int exportFps)
{
    const SequenceExport sequence(start, end, exportSize, filePath, format, background);
    FrameConversion conversion(fps, exportFps);
    plainDebug() << "fps " + QString::number(fps) + " exportFps " + QString::number(exportFps)
                        + " frameRepeat " + QString::number(conversion.frameRepeat())
                        + " frameReminder " + QString::number(conversion.frameReminder())
                        + " framePutEvery " + QString::number(conversion.framePutEvery())
                        + " frameSkipEvery " + QString::number(conversion.frameSkipEvery());
    FrameWriter writer;
    int fileCount = 0;
    for (int frame = start; frame <= end && !writer.failed(); ++frame) {
        setProgress(progress, frame, start, end, progressMax);
        // A frame shown several times is encoded once and written under each number.
        QStringList names;
        for (int files = conversion.next(); files > 0; --files)
            names << sequence.names.fileName(++fileCount);
        writer.write(sequence.render(*this, frame, frameView(frame, view, currentLayer, exportSize),
                                     exportSize, antialiasing, gradients),
                     names, sequence.names.format(), quality);
    }
    return writer.finish();
}

bool Object::exportX(int start, int end, QTransform view, QSize exportSize, QString filePath,
                     bool antialiasing, int gradients)
{
    const double curveOpacity = exportCurveOpacity();
    for (const char* ending : {".jpg", ".jpeg"}) {
        if (filePath.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) {
            filePath.chop(int(qstrlen(ending)));
            break;
        }
    }
    for (int page = 0; start + sheetCells * page <= end; ++page) {
        QImage sheet(2300, 3400, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        const int first = start + sheetCells * page;
        for (int frame = first; frame <= end && frame < first + sheetCells; ++frame) {
            const QRect cell = sheetCell(frame - first);
            // Each cell is rendered on its own, so nothing of a frame reaches past its cell.
            QImage picture(cell.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QPainter cellPainter(&picture);
                cellPainter.setWorldTransform(
                    view * rectMap(imageRect(exportSize), QRectF(QPointF(0, 0), QSizeF(cell.size()))));
                paintImage(cellPainter, frame, false, curveOpacity, antialiasing, gradients);
            }
            painter.drawImage(cell.topLeft(), picture);
            QPen pen(Qt::black, 0);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.setFont(QFont(QStringLiteral("helvetica"), 50));
            painter.drawRect(cell);
            painter.drawText(QPoint(cell.left() + 5, cell.top() + 15), QString::number(frame));
        }
        painter.end();
        // Sheet names are made up here: a link planted at one is replaced.
        if (!writeImage(sheet, filePath + QString::number(page) + QStringLiteral(".jpg"), "JPG", 60,
                        SafeFile::ReplaceLink))
            return false;
    }
    return true;
}

bool Object::exportIm(int frame, int end, QTransform view, QSize exportSize, QString filePath,
                      bool antialiasing, int gradients)
{
    Q_UNUSED(end);
    const double curveOpacity = exportCurveOpacity();
    QImage image(exportSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        plainDebug() << "ERROR: Could not write " + filePath;
        return false;
    }
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setWorldTransform(view);
        paintImage(painter, frame, false, curveOpacity, antialiasing, gradients);
    }
    return writeImage(image, filePath, QByteArray(), -1, SafeFile::FollowLink);
}

bool Object::exportFlash(int start, int end, QTransform view, QSize exportSize, QString filePath,
                         int fps, int compression)
{
    Q_UNUSED(start);
    Q_UNUSED(end);
    Q_UNUSED(view);
    Q_UNUSED(exportSize);
    Q_UNUSED(fps);
    Q_UNUSED(compression);
    if (!filePath.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive))
        filePath += QLatin1String(".swf");
    return false;
}

bool Object::exportMovie(int start, int end, QTransform view, Layer* currentLayer, QSize exportSize,
                         QString filePath, int fps, int exportFps, QString format)
{
    Q_UNUSED(format); // always AVI with msmpeg4
    if (!filePath.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive))
        filePath += QLatin1String(".avi");
    plainDebug() << "-------VIDEO------";

    QProgressDialog progress(QStringLiteral("Exporting movie..."), QStringLiteral("Abort"), 0, 100);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    auto finish = [&progress](bool ok) {
        progress.setValue(100);
        plainDebug() << "-----";
        return ok;
    };

    // A private folder per export: two exports never share files, and removing
    // it removes nothing else.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvik-XXXXXX"));
    if (!folder.isValid()) {
        plainDebug() << "ERROR: Could not create a temporary folder: " + folder.errorString();
        return finish(false);
    }
    const QString tmp = folder.path() + QLatin1Char('/');

    if (!exportFrames1(start, end, view, currentLayer, exportSize, tmp + QStringLiteral("tmp"),
                       "png", 100, true, true, 2, &progress, 50, fps, exportFps))
        return finish(false);
    const int imageCount = QDir(tmp).entryList({QStringLiteral("tmp*.png")}, QDir::Files).size();

    plainDebug() << "Trying to export VIDEO";
    // The track runs from the start of frame `start` to the start of frame
    // `end`; it is made when the first sound is found.
    std::unique_ptr<SoundMix> mix;
    const QString converted = tmp + QStringLiteral("tmpaudio0.wav");
    for (Layer* layer : qAsConst(layers)) {
        if (layer->type != Layer::SOUND)
            continue;
        auto* sound = static_cast<LayerSound*>(layer);
        for (int index = 0; index < sound->getSoundSize(); ++index) {
            if (!sound->soundIsNotNull(index))
                continue;
            if (!mix) {
                if (SoundMix::offsetOfFrame(end - start + 1, fps) > WavFile::maxSampleFrames) {
                    plainDebug() << "ERROR: The sound track is too long for a WAV file.";
                    return finish(false);
                }
                mix = std::make_unique<SoundMix>(end - start + 1, fps);
            }
            // An absolute path cannot be taken for an option by the converter.
            const QString source = QFileInfo(sound->getSoundFilepathAt(index)).absoluteFilePath();
            // A failed conversion must not leave the previous sound to be mixed again.
            QFile::remove(converted);
            FfmpegRunner conversion({QStringLiteral("-i"), source, QStringLiteral("-ar"),
                                     QStringLiteral("44100"), QStringLiteral("-acodec"),
                                     QStringLiteral("pcm_s16le"), QStringLiteral("-ac"),
                                     QStringLiteral("2"), QStringLiteral("-fflags"),
                                     QStringLiteral("+bitexact"), QStringLiteral("-y"), converted});
            conversion.run();
            conversion.report(FfmpegRunner::SoundConversion, source);
            if (conversion.outcome() != FfmpegRunner::Succeeded)
                return finish(false);

            WavFile wav(converted);
            plainDebug() << "audio file " + converted;
            if (!wav.open()) {
                plainDebug() << "ERROR: " + wav.errorString();
                return finish(false);
            }
            plainDebug() << "audio len " + QString::number(wav.sampleFrames() * WavFile::bytesPerFrame);
            const qint64 offset = SoundMix::offsetOfFrame(sound->getFramePositionAt(index) - start + 1, fps);
            plainDebug() << "audio delta " + QString::number(offset * WavFile::channels);
            mix->add(wav, offset);
        }
    }
    const QString track = tmp + QStringLiteral("tmpaudio.wav");
    const bool haveSound = mix != nullptr;
    if (haveSound && !mix->write(track)) {
        plainDebug() << "ERROR: Could not write " + track;
        return finish(false);
    }
    progress.setValue(60);

    // ffmpeg writes into the private folder; the movie goes to its place only
    // when complete, so a failure leaves an existing file as it was.
    const QString movie = tmp + QStringLiteral("movie.avi");
    const QString rate = QString::number(exportFps);
    // The image pattern is ffmpeg's: a "%" of the folder's own name must be doubled.
    const QString pattern = QString(tmp).replace(QLatin1Char('%'), QStringLiteral("%%"))
                            + QStringLiteral("tmp%4d.png");
    QStringList arguments{QStringLiteral("-r"), rate, QStringLiteral("-i"), pattern};
    if (haveSound)
        arguments << QStringLiteral("-i") << track;
    arguments << QStringLiteral("-r") << rate << QStringLiteral("-y") << QStringLiteral("-vcodec")
              << QStringLiteral("msmpeg4") << movie;
    FfmpegRunner assembly(arguments);
    assembly.setTick([&] {
        if (imageCount > 0)
            progress.setValue(60 + 39 * qMin(assembly.framesDone(), imageCount) / imageCount);
    });
    assembly.run();
    assembly.report(FfmpegRunner::VideoAssembly);
    if (assembly.outcome() != FfmpegRunner::Succeeded || QFileInfo(movie).size() <= 0)
        return finish(false);
    return finish(replaceFile(movie, filePath));
}
