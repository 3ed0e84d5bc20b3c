#include "layerbitmap.h"

#include <QFile>
#include <QFileInfo>

#include "bitmapimage.h"
#include "imageencoding.h"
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

void LayerBitmap::loadImageAtFrame(QString path, QPoint topLeft, int frame)
{
    const int index = keyIndexAt(frame);
    delete bitmapImages.at(index);
    bitmapImages[index] = new BitmapImage(object, path, topLeft);
    frameFilenames[index] = QFileInfo(path).fileName();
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
    const QString name = fileName(framePositions.at(index), id);
    frameFilenames[index] = name;
    const QString filePath = path + QLatin1Char('/') + name;
    const BitmapImage* bitmap = bitmapImages.at(index);

    const bool empty = !bitmap->image || bitmap->image->isNull() || bitmap->boundaries.isEmpty();
    bool ok = true;
    QString error;
    if (empty) {
        ok = prepareKeyFile(filePath) && (!QFile::exists(filePath) || QFile::remove(filePath));
    } else {
        QByteArray encoded;
        ok = encodeImage(*bitmap->image, "PNG", -1, encoded, &error)
             && SafeFile::writeFile(filePath, encoded, SafeFile::ReplaceLink, &error);
    }
    if (!ok) {
        plainDebug() << QStringLiteral("Could not write frame file ") + filePath
                            + (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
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
    readCommonAttributes(element);
    for (const QDomElement& key : keyElements(element, QStringLiteral("image"))) {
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
        loadImageAtFrame(path, QPoint(coordinate(QStringLiteral("topLeftX")), coordinate(QStringLiteral("topLeftY"))),
                         frame);
    }
}
