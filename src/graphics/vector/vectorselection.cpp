/*
 * Collects picked strokes and points: a picked point goes into both lists, so a stroke is entered
 * again for each of its points picked.
 */
#include "vectorselection.h"

void VectorSelection::clear()
{
    vertex.clear();
    curve.clear();
}

void VectorSelection::add(int curveNumber)
{
    curve.append(curveNumber);
}

void VectorSelection::add(const VertexRef& point)
{
    vertex.append(point);
    add(point.curveNumber);
}

void VectorSelection::add(const QList<int>& curveList)
{
    if (!curveList.isEmpty())
        add(curveList.first());
}

void VectorSelection::add(const QList<VertexRef>& pointList)
{
    if (!pointList.isEmpty())
        add(pointList.first());
}
