#ifndef INTERSECTION_H
#define INTERSECTION_H

#include <QPointF>

// One crossing of two stroke segments: where, and at which parameter (0 at a
// segment's start, 1 at its end vertex) on each of them.
class Intersection
{
public:
    Intersection();
    Intersection(const QPointF& point, qreal t1, qreal t2);

    QPointF point;
    qreal t1;
    qreal t2;
};

#endif
