/*
 * Grows a rectangle point by point, moving just the edges a new point lies beyond; QRect's edges
 * are inclusive pixels.
 */
#include "blitrect.h"

void BlitRect::extend(QPoint point)
{
    if (!initialised) {
        rect = QRect(point, point);
        initialised = true;
        return;
    }
    if (point.x() < rect.left())
        rect.setLeft(point.x());
    if (point.x() > rect.right())
        rect.setRight(point.x());
    if (point.y() < rect.top())
        rect.setTop(point.y());
    if (point.y() > rect.bottom())
        rect.setBottom(point.y());
}
