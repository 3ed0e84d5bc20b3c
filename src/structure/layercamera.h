#ifndef LAYERCAMERA_H
#define LAYERCAMERA_H

#include <QList>
#include <QRect>
#include <QTransform>

#include "layerimage.h"

class Camera;
class CameraPropertiesDialog;

// Frames the picture: a view rectangle centred on the camera origin and, at
// each key, a view interpolated term by term between keys.
class LayerCamera : public LayerImage
{
    Q_OBJECT

public:
    explicit LayerCamera(Object* object);
    ~LayerCamera() override;

    QDomElement createDomElement(QDomDocument& doc) override;
    void loadDomElement(QDomElement element, QString filePath) override;
    void editProperties() override;
    bool addImageAtFrame(int frame) override;
    void removeImageAtFrame(int frame) override;
    bool saveImage(int index, QString path, int layerNumber) override;
    void swap(int i, int j) override;

    Camera* getCameraAtIndex(int index) const;
    QTransform getViewAtFrame(int frame) const;
    QRect getViewRect() const { return viewRect; }
    void loadImageAtFrame(int frame, QTransform view);

private:
    static QRect centredRect(int width, int height);

    QRect viewRect;
    CameraPropertiesDialog* dialog = nullptr;
    QList<Camera*> cameras;
};

#endif
