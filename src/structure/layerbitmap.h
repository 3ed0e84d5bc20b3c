#ifndef LAYERBITMAP_H
#define LAYERBITMAP_H

#include <QList>
#include <QPoint>

#include "layerimage.h"

class BitmapImage;

// A drawing layer with one bitmap frame per key.
class LayerBitmap : public LayerImage
{
    Q_OBJECT

public:
    explicit LayerBitmap(Object* object);
    ~LayerBitmap() override;

    QDomElement createDomElement(QDomDocument& doc) override;
    void loadDomElement(QDomElement element, QString filePath) override;
    bool addImageAtFrame(int frame) override;
    void removeImageAtFrame(int frame) override;
    bool saveImage(int index, QString path, int layerNumber) override;
    QString fileName(int frame, int layerId) override;
    void swap(int i, int j) override;

    BitmapImage* getBitmapImageAtIndex(int index) const;
    BitmapImage* getBitmapImageAtFrame(int frame) const;
    BitmapImage* getLastBitmapImageAtFrame(int frame, int offset) const;
    void loadImageAtFrame(QString path, QPoint topLeft, int frame);

    QList<BitmapImage*> bitmapImages;
};

#endif
