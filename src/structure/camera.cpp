/*
 * Builds camera keys; without a given transform the view is the identity.
 */
#include "camera.h"

Camera::Camera() = default;

Camera::Camera(const QTransform& view) : view(view)
{
}
