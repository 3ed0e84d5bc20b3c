#ifndef VIEWSCALE_H
#define VIEWSCALE_H

#include <QTransform>

// The length one document unit has on screen under `view`: the square root of
// the magnitude of its determinant, which stays positive and bounded for
// rotated and mirrored views (its m11 does not). 1 for a degenerate view.
qreal viewScale(const QTransform& view);

#endif
