#include "layerbitmap.h"

#include <QFile>
#include <QFileInfo>

#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "bitmapimage.h"
#include "boundedpool.h"
#include "imageencoding.h"
#include "keyprefetch.h"
#include "plaindebug.h"
#include "safefile.h"

LayerBitmap::LayerBitmap(Object* object) : LayerImage(object)
{
    type = BITMAP;
    name = QStringLiteral("Bitmap Layer");
    addImageAtFrame(1);
}

LayerBitmap::~LayerBitmap()
{
    qDeleteAll(bitmapImages);
}

BitmapImage* LayerBitmap::getBitmapImageAtIndex(int index) const
{
    return payloadAt(bitmapImages, index);
}

BitmapImage* LayerBitmap::getBitmapImageAtFrame(int frame) const
{
    return getBitmapImageAtIndex(getIndexAtFrame(frame));
}

BitmapImage* LayerBitmap::getLastBitmapImageAtFrame(int frame, int offset) const
{
    return getBitmapImageAtIndex(getLastIndexAtFrame(frame) + offset);
}

bool LayerBitmap::addImageAtFrame(int frame)
{
    if (getIndexAtFrame(frame) != -1)
        return false;
    bitmapImages.append(new BitmapImage(object));
    appendKey(frame);
    emit imageAdded(frame);
    return true;
}

void LayerBitmap::removeImageAtFrame(int frame)
{
    const int index = removableIndex(frame);
    if (index == -1)
        return;
    delete bitmapImages.takeAt(index);
    finishRemoval(index, frame);
}

QImage LayerBitmap::readFrameFile(const QString& path)
{
    // Compositing is fastest on the premultiplied format; files this program
    // wrote come back exactly. Converted in place: no second picture.
    QImage image(path);
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

void LayerBitmap::setKeyImage(int frame, const QString& path, QPoint topLeft, const QImage& image)
{
    const int index = keyIndexAt(frame);
    if (image.isNull())
        plainDebug() << QString("ERROR: Image ") + path + " not loaded";
    delete bitmapImages.at(index);
    bitmapImages[index] = new BitmapImage(object, QRect(topLeft, image.size()), image);
    frameFilenames[index] = QFileInfo(path).fileName();
}

void LayerBitmap::loadImageAtFrame(QString path, QPoint topLeft, int frame)
{
    setKeyImage(frame, path, topLeft, readFrameFile(path));
}

void LayerBitmap::swap(int i, int j)
{
    LayerImage::swap(i, j);
    bitmapImages.swapItemsAt(i, j);
}

QString LayerBitmap::fileName(int frame, int layerId)
{
    return keyFileName(frame, layerId, QStringLiteral("png"));
}

// The data folder always ends up holding exactly the key's content: a key
// without pixels has no file, so an older file of that name is removed (the
// reader takes a missing file as an empty key). The PNG is encoded in memory
// and written through a temporary file with checked counts, so a failed write
// (a full disk) leaves the previous file intact and the key modified; a link
// at the name is replaced, never written through.
bool LayerBitmap::saveImage(int index, QString path, int)
{
    return saveEncodedImage(index, path, keyEncoder(index)());
}

std::function<LayerImage::EncodedKey()> LayerBitmap::keyEncoder(int index) const
{
    const BitmapImage* bitmap = bitmapImages.at(index);
    const bool empty = !bitmap->image || bitmap->image->isNull() || bitmap->boundaries.isEmpty();
    if (empty)
        return [] { return EncodedKey(); };
    // A shallow copy: the frame is not changed while the layer saves.
    const QImage image = *bitmap->image;
    return [image] {
        EncodedKey key;
        key.failed = !encodeImage(image, "PNG", -1, key.data, &key.error);
        return key;
    };
}

bool LayerBitmap::saveEncodedImage(int index, const QString& path, const EncodedKey& key)
{
    const QString name = fileName(framePositions.at(index), id);
    frameFilenames[index] = name;
    const QString filePath = path + QLatin1Char('/') + name;

    bool ok = !key.failed;
    QString error = key.error;
    if (ok && key.data.isEmpty())
        ok = prepareKeyFile(filePath) && (!QFile::exists(filePath) || QFile::remove(filePath));
    else if (ok)
        ok = SafeFile::writeFile(filePath, key.data, SafeFile::ReplaceLink, &error);
    if (!ok) {
        saveError = QStringLiteral("Could not write frame file ") + filePath
                    + (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
        plainDebug() << saveError;
        return false;
    }
    frameModified[index] = false;
    return true;
}

QDomElement LayerBitmap::createDomElement(QDomDocument& doc)
{
    return createKeyedElement(doc, QStringLiteral("image"), QStringLiteral("frame"),
                              [this](QDomElement& key, int index) {
                                  const QPoint topLeft = bitmapImages.at(index)->topLeft();
                                  key.setAttribute(QStringLiteral("topLeftX"), topLeft.x());
                                  key.setAttribute(QStringLiteral("topLeftY"), topLeft.y());
                              });
}

void LayerBitmap::loadDomElement(QDomElement element, QString filePath)
{
    loadDomElement(element, filePath, nullptr);
}

void LayerBitmap::loadDomElement(QDomElement element, QString filePath, KeyPrefetch* prefetch)
{
    readCommonAttributes(element);
    const QList<QDomElement> keys = keyElements(element, QStringLiteral("image"));
    // The frame files are decoded ahead on worker threads (for the whole
    // document when its reader asked for them, else here); everything else,
    // with every diagnostic, happens here in key order as before. A file is
    // taken from there only when the key reads the same path.
    std::unique_ptr<KeyPrefetch> own;
    if (!prefetch) {
        own = std::make_unique<KeyPrefetch>();
        prefetchKeys(element, filePath, *own);
        prefetch = own.get();
    }

    for (int k = 0; k < keys.size(); ++k) {
        const QDomElement& key = keys.at(k);
        const int frame = key.attribute(QStringLiteral("frame")).toInt();
        const QString path = keyFilePath(key, filePath);
        if (path.isEmpty())
            continue;
        // A position far off any canvas is damage (and would overflow the
        // frame's rectangle): the drawing is kept, placed at 0 on that axis.
        auto coordinate = [&](const QString& attribute) {
            const int value = key.attribute(attribute).toInt();
            if (qAbs(qint64(value)) <= 1000000)
                return value;
            plainDebug() << QStringLiteral("Frame %1 of layer \"%2\": %3 %4 out of range, read as 0.")
                                .arg(QString::number(frame), name, attribute, QString::number(value));
            return 0;
        };
        const QPoint topLeft(coordinate(QStringLiteral("topLeftX")), coordinate(QStringLiteral("topLeftY")));
        QImage image;
        if (!prefetch->takeBitmap(path, &image))
            image = readFrameFile(path);
        setKeyImage(frame, path, topLeft, image);
    }
}

void LayerBitmap::prefetchKeys(const QDomElement& element, const QString& filePath, KeyPrefetch& prefetch)
{
    for (QDomElement key = element.firstChildElement(QStringLiteral("image")); !key.isNull();
         key = key.nextSiblingElement(QStringLiteral("image")))
        prefetch.decodeBitmap(readableKeyPath(key, filePath));
}
