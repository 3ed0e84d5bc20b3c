#ifndef CAMERA_H
#define CAMERA_H

#include <QTransform>

// One camera key: maps document coordinates to camera coordinates, in which
// the camera layer's view rectangle is centred on the origin.
class Camera
{
public:
    Camera();
    explicit Camera(const QTransform& view);

    QTransform view;
};

#endif
