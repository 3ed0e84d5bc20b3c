#ifndef LAYERVECTOR_H
#define LAYERVECTOR_H

#include <QImage>
#include <QList>
#include <QTransform>

#include "layerimage.h"
#include "vectorimage.h"

class KeyPrefetch;

// A drawing layer with one vector frame per key and, beside each, a cached
// raster of the frame that the canvas draws.
class LayerVector : public LayerImage
{
    Q_OBJECT

public:
    explicit LayerVector(Object* object);
    ~LayerVector() override;

    QDomElement createDomElement(QDomDocument& doc) override;
    void loadDomElement(QDomElement element, QString filePath) override;
    // As loadDomElement(), taking the parsed frame files from `prefetch`
    // (which prefetchKeys() filled) when it has them.
    void loadDomElement(QDomElement element, QString filePath, KeyPrefetch* prefetch);
    static void prefetchKeys(const QDomElement& element, const QString& filePath, KeyPrefetch& prefetch);
    QImage* getImageAtIndex(int index, QSize size, bool simplified, bool showThinLines,
                            qreal curveOpacity, bool antialiasing, int gradients) override;
    bool addImageAtFrame(int frame) override;
    void removeImageAtFrame(int frame) override;
    void setModified(int frame, bool modified) override;
    bool saveImage(int index, QString path, int layerNumber) override;
    QString fileName(int frame, int layerId) override;
    void swap(int i, int j) override;

    VectorImage* getVectorImageAtIndex(int index) const;
    VectorImage* getVectorImageAtFrame(int frame) const;
    VectorImage* getLastVectorImageAtFrame(int frame, int offset) const;
    QImage* getLastImageAtFrame(int frame, int offset, QSize size, bool simplified,
                                bool showThinLines, qreal curveOpacity, bool antialiasing,
                                int gradients);
    // The rasters are the canvas's cache.
    // True when key `index`'s raster is drawn for `size` and its frame is
    // unchanged since (false outside the keys).
    bool rasterIsCurrent(int index, QSize size) const;
    // Frees the rasters of the keys outside first..last (index range), which
    // are drawn again when next asked for.
    void releaseRastersOutside(int first, int last);
    // Bytes held by the rasters.
    qint64 rasterBytes() const;
    // Draws key `index`'s raster for `size` in horizontal bands, on several
    // threads at once: beginRaster() on the calling thread, then
    // drawRasterRows() for each band (on any thread, bands of one key and of
    // distinct keys together), then endRaster(). Nothing else may use the
    // layer meanwhile. The result is the raster getImageAtIndex() draws, but
    // for hairlines (outlines, thin lines, strokes under a pixel wide), which
    // Qt antialiases slightly differently where a band ends.
    void beginRaster(int index, QSize size);
    void drawRasterRows(int index, int top, int bottom, bool simplified, bool showThinLines,
                        qreal curveOpacity, bool antialiasing, int gradients) const;
    void endRaster(int index);
    // Paints `frame` into rows top .. bottom - 1 of `raster` through `view`,
    // as a band of a raster that several threads draw together. `frame` is
    // painted as a copy: painting rebuilds the areas' outlines.
    static void paintRows(const VectorImage& frame, QImage* raster, int top, int bottom,
                          const QTransform& view, bool simplified, bool showThinLines,
                          qreal curveOpacity, bool antialiasing, int gradients);
    void loadImageAtFrame(QString path, int frame);
    void loadImageAtFrame(const VectorImage::ParsedFile& file, int frame);

    void setView(QTransform view);
    void setModified(bool modified);
    bool usesColour(int index) const;
    void removeColour(int index);

    QList<VectorImage*> vectorImages;
    QList<QImage*> rasterImages;
    QTransform view;

protected:
    std::function<EncodedKey()> keyEncoder(int index) const override;
    bool saveEncodedImage(int index, const QString& path, const EncodedKey& key) override;
};

#endif
