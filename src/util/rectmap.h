#ifndef RECTMAP_H
#define RECTMAP_H

#include <QRectF>
#include <QTransform>

// Scales and translates `source` onto `target`, edge onto edge; the identity
// when `source` has no width or no height.
QTransform rectMap(QRectF source, QRectF target);

#endif
