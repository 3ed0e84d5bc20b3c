#ifndef QT4RECT_H
#define QT4RECT_H

#include <QRect>
#include <QRectF>

// Rounds each of x, y, width and height on its own, as the drawing code expects.
// QRectF::toRect() rounds the corners instead, which can change a frame's size
// (0.4, 0.4, 10.2, 10.2 stays 10 x 10 here; toRect() would give 11 x 11).
// Never call toRect() on document rectangles: call this.
QRect qt4Rect(const QRectF& r);

#endif
