#ifndef LAYERVECTOR_H
#define LAYERVECTOR_H

#include <QImage>
#include <QList>
#include <QTransform>

#include "layerimage.h"

class VectorImage;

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
    void loadImageAtFrame(QString path, int frame);

    void setView(QTransform view);
    void setModified(bool modified);
    bool usesColour(int index) const;
    void removeColour(int index);

    QList<VectorImage*> vectorImages;
    QList<QImage*> rasterImages;
    QTransform view;
};

#endif
