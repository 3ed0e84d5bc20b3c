#ifndef LAYERBITMAP_H
#define LAYERBITMAP_H

#include <QList>
#include <QPoint>

#include "layerimage.h"

class BitmapImage;
class KeyPrefetch;

// A drawing layer with one bitmap frame per key.
class LayerBitmap : public LayerImage
{
    Q_OBJECT

public:
    explicit LayerBitmap(Object* object);
    ~LayerBitmap() override;

    QDomElement createDomElement(QDomDocument& doc) override;
    void loadDomElement(QDomElement element, QString filePath) override;
    // As loadDomElement(), taking the frame files from `prefetch` (which
    // prefetchKeys() filled) rather than decoding them itself.
    void loadDomElement(QDomElement element, QString filePath, KeyPrefetch* prefetch);
    // Asks `prefetch` for the frame files a layer element names.
    static void prefetchKeys(const QDomElement& element, const QString& filePath, KeyPrefetch& prefetch);
    bool addImageAtFrame(int frame) override;
    void removeImageAtFrame(int frame) override;
    bool saveImage(int index, QString path, int layerNumber) override;
    QString fileName(int frame, int layerId) override;
    void swap(int i, int j) override;

    BitmapImage* getBitmapImageAtIndex(int index) const;
    BitmapImage* getBitmapImageAtFrame(int frame) const;
    BitmapImage* getLastBitmapImageAtFrame(int frame, int offset) const;
    // Reads the frame file into a new key at frame (or the key there), in the
    // premultiplied format the frames are composited in.
    void loadImageAtFrame(QString path, QPoint topLeft, int frame);
    // A picture file as a key keeps it: premultiplied ARGB (null when
    // unreadable). Safe on any thread.
    static QImage readFrameFile(const QString& path);

    QList<BitmapImage*> bitmapImages;

protected:
    std::function<EncodedKey()> keyEncoder(int index) const override;
    bool saveEncodedImage(int index, const QString& path, const EncodedKey& key) override;

private:
    void setKeyImage(int frame, const QString& path, QPoint topLeft, const QImage& image);
};

#endif
