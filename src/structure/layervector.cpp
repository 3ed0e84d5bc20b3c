#include "layervector.h"

#include <QFileInfo>

#include "keyprefetch.h"
#include "safefile.h"
#include "plaindebug.h"
#include "vectorimage.h"

LayerVector::LayerVector(Object* object) : LayerImage(object)
{
    type = VECTOR;
    name = QStringLiteral("Vector Layer");
    addImageAtFrame(1);
}

LayerVector::~LayerVector()
{
    qDeleteAll(vectorImages);
    qDeleteAll(rasterImages);
}

VectorImage* LayerVector::getVectorImageAtIndex(int index) const
{
    return payloadAt(vectorImages, index);
}

VectorImage* LayerVector::getVectorImageAtFrame(int frame) const
{
    return getVectorImageAtIndex(getIndexAtFrame(frame));
}

VectorImage* LayerVector::getLastVectorImageAtFrame(int frame, int offset) const
{
    return getVectorImageAtIndex(getLastIndexAtFrame(frame) + offset);
}

QImage* LayerVector::getImageAtIndex(int index, QSize size, bool simplified, bool showThinLines,
                                     qreal curveOpacity, bool antialiasing, int gradients)
{
    if (index < 0 || index >= rasterImages.size())
        return nullptr;
    VectorImage* vectorImage = vectorImages.at(index);
    QImage*& raster = rasterImages[index];
    if (vectorImage->isModified() || raster->size() != size) {
        if (raster->size() != size) {
            delete raster;
            raster = new QImage(size, QImage::Format_ARGB32_Premultiplied);
        }
        // A canvas of no area has nothing to paint into.
        if (!raster->isNull())
            vectorImage->outputImage(raster, size, view, simplified, showThinLines, curveOpacity,
                                     antialiasing, gradients);
        vectorImage->setModified(false);
    }
    return raster;
}

QImage* LayerVector::getLastImageAtFrame(int frame, int offset, QSize size, bool simplified,
                                         bool showThinLines, qreal curveOpacity, bool antialiasing,
                                         int gradients)
{
    const int index = getLastIndexAtFrame(frame);
    if (index == -1)
        return nullptr;
    return getImageAtIndex(index + offset, size, simplified, showThinLines, curveOpacity,
                           antialiasing, gradients);
}

void LayerVector::setView(QTransform matrix)
{
    view = matrix;
    setModified(true);
}

void LayerVector::setModified(bool modified)
{
    for (VectorImage* vectorImage : qAsConst(vectorImages))
        vectorImage->setModified(modified);
}

void LayerVector::setModified(int frame, bool modified)
{
    LayerImage::setModified(frame, modified);
    if (VectorImage* vectorImage = getLastVectorImageAtFrame(frame, 0))
        vectorImage->setModified(modified);
}

bool LayerVector::usesColour(int index) const
{
    for (const VectorImage* vectorImage : vectorImages) {
        if (vectorImage->usesColour(index))
            return true;
    }
    return false;
}

void LayerVector::removeColour(int index)
{
    for (VectorImage* vectorImage : qAsConst(vectorImages))
        vectorImage->removeColour(index);
}

bool LayerVector::rasterIsCurrent(int index, QSize size) const
{
    if (index < 0 || index >= rasterImages.size())
        return false;
    return !vectorImages.at(index)->isModified() && rasterImages.at(index)->size() == size;
}

namespace {

// What a key holds before its raster is first drawn: of no canvas's size, so
// the next request draws it.
QImage* placeholderRaster()
{
    auto* raster = new QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
    raster->fill(Qt::transparent);
    return raster;
}

}

void LayerVector::releaseRastersOutside(int first, int last)
{
    for (int i = 0; i < rasterImages.size(); ++i) {
        if ((i >= first && i <= last) || rasterImages.at(i)->width() <= 2)
            continue;
        delete rasterImages.at(i);
        rasterImages[i] = placeholderRaster();
    }
}

void LayerVector::beginRaster(int index, QSize size)
{
    QImage*& raster = rasterImages[index];
    if (raster->size() != size) {
        delete raster;
        raster = new QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // Owned alone from here on, so the bands write into these very pixels.
    raster->bits();
}

void LayerVector::drawRasterRows(int index, int top, int bottom, bool simplified,
                                 bool showThinLines, qreal curveOpacity, bool antialiasing,
                                 int gradients) const
{
    // beginRaster() made the pixels the raster's own: writing them through
    // the band changes nothing else.
    paintRows(*vectorImages.at(index), rasterImages.at(index), top, bottom, view, simplified,
              showThinLines, curveOpacity, antialiasing, gradients);
}

void LayerVector::paintRows(const VectorImage& frame, QImage* raster, int top, int bottom,
                            const QTransform& view, bool simplified, bool showThinLines,
                            qreal curveOpacity, bool antialiasing, int gradients)
{
    if (raster->isNull() || bottom <= top)
        return;
    uchar* bits = const_cast<uchar*>(raster->constBits()) + top * raster->bytesPerLine();
    QImage rows(bits, raster->width(), bottom - top, raster->bytesPerLine(), raster->format());
    // Painting rebuilds the areas' outlines: each band paints its own copy.
    VectorImage copy(frame);
    copy.outputImage(&rows, rows.size(), view * QTransform::fromTranslate(0, -top), simplified,
                     showThinLines, curveOpacity, antialiasing, gradients);
}

void LayerVector::endRaster(int index)
{
    vectorImages.at(index)->setModified(false);
}

qint64 LayerVector::rasterBytes() const
{
    qint64 bytes = 0;
    for (const QImage* raster : rasterImages)
        bytes += raster->sizeInBytes();
    return bytes;
}

bool LayerVector::addImageAtFrame(int frame)
{
    if (getIndexAtFrame(frame) != -1)
        return false;
    vectorImages.append(new VectorImage(object));
    rasterImages.append(placeholderRaster());
    appendKey(frame);
    emit imageAdded(frame);
    return true;
}

void LayerVector::removeImageAtFrame(int frame)
{
    const int index = removableIndex(frame);
    if (index == -1)
        return;
    delete vectorImages.takeAt(index);
    delete rasterImages.takeAt(index);
    finishRemoval(index, frame);
}

void LayerVector::loadImageAtFrame(QString path, int frame)
{
    loadImageAtFrame(VectorImage::parseFile(path), frame);
}

void LayerVector::loadImageAtFrame(const VectorImage::ParsedFile& file, int frame)
{
    const int index = keyIndexAt(frame);
    vectorImages.at(index)->read(file);
    frameFilenames[index] = QFileInfo(file.path).fileName();
}

void LayerVector::swap(int i, int j)
{
    LayerImage::swap(i, j);
    vectorImages.swapItemsAt(i, j);
    rasterImages.swapItemsAt(i, j);
}

QString LayerVector::fileName(int frame, int layerId)
{
    return keyFileName(frame, layerId, QStringLiteral("vec"));
}

bool LayerVector::saveImage(int index, QString path, int)
{
    return saveEncodedImage(index, path, keyEncoder(index)());
}

// The file is made from a copy of the frame on a worker thread.
std::function<LayerImage::EncodedKey()> LayerVector::keyEncoder(int index) const
{
    const VectorImage frame = *vectorImages.at(index);
    return [frame] {
        EncodedKey key;
        key.data = frame.fileContent();
        return key;
    };
}

// As VectorImage::write() says and does, with the file made beforehand.
bool LayerVector::saveEncodedImage(int index, const QString& path, const EncodedKey& key)
{
    const QString name = fileName(framePositions.at(index), id);
    frameFilenames[index] = name;
    const QString filePath = path + QLatin1Char('/') + name;
    plainDebug() << "--- Starting to write XML file...";
    // The write replaces a link at the name rather than following it.
    QString error;
    if (!SafeFile::writeFile(filePath, key.data, SafeFile::ReplaceLink, &error)) {
        plainDebug() << "VectorImage - Cannot write file" << filePath << error;
        saveError = QStringLiteral("Could not write frame file ") + filePath + QStringLiteral(": ") + error;
        plainDebug() << QStringLiteral("Could not write frame file ") + filePath;
        return false;
    }
    plainDebug() << "--- Writing XML file done.";
    frameModified[index] = false;
    return true;
}

QDomElement LayerVector::createDomElement(QDomDocument& doc)
{
    return createKeyedElement(doc, QStringLiteral("image"), QStringLiteral("frame"));
}

void LayerVector::loadDomElement(QDomElement element, QString filePath)
{
    loadDomElement(element, filePath, nullptr);
}

void LayerVector::loadDomElement(QDomElement element, QString filePath, KeyPrefetch* prefetch)
{
    readCommonAttributes(element);
    for (const QDomElement& key : keyElements(element, QStringLiteral("image"))) {
        const int frame = key.attribute(QStringLiteral("frame")).toInt();
        if (!key.hasAttribute(QStringLiteral("src"))) {
            // Older documents hold the frame inline.
            vectorImages.at(keyIndexAt(frame))->loadDomElement(key);
            continue;
        }
        const QString path = keyFilePath(key, filePath);
        if (path.isEmpty())
            continue;
        VectorImage::ParsedFile parsed;
        if (!prefetch || !prefetch->takeVector(path, &parsed))
            parsed = VectorImage::parseFile(path);
        loadImageAtFrame(parsed, frame);
    }
}

void LayerVector::prefetchKeys(const QDomElement& element, const QString& filePath, KeyPrefetch& prefetch)
{
    for (QDomElement key = element.firstChildElement(QStringLiteral("image")); !key.isNull();
         key = key.nextSiblingElement(QStringLiteral("image"))) {
        if (key.hasAttribute(QStringLiteral("src")))
            prefetch.parseVector(readableKeyPath(key, filePath));
    }
}
