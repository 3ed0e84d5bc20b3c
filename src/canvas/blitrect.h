#ifndef BLITRECT_H
#define BLITRECT_H

#include <QPoint>
#include <QRect>

// The bounding rectangle of the dab centres of one brush step, in whole
// canvas units: the step repaints it once.
struct BlitRect
{
    // The first point sets the rectangle to that one pixel; later points
    // move the edges out to take them in.
    void extend(QPoint point);

    QRect rect;
    bool initialised = false;
};

#endif
