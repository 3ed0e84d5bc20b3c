/*
 * Measures scale through area, so rotation drops out; zero, infinite and NaN results become 1.
 */
#include "viewscale.h"

#include <cmath>

qreal viewScale(const QTransform& view)
{
    const qreal scale = std::sqrt(std::abs(view.m11() * view.m22() - view.m12() * view.m21()));
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}
