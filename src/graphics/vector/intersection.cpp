/*
 * Fills in crossings; a default one looks like a real crossing at (0, 0).
 */
#include "intersection.h"

Intersection::Intersection()
    : point(0, 0)
    , t1(0)
    , t2(0)
{
}

Intersection::Intersection(const QPointF& at, qreal param1, qreal param2)
    : point(at)
    , t1(param1)
    , t2(param2)
{
}
