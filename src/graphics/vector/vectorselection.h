#ifndef VECTORSELECTION_H
#define VECTORSELECTION_H

#include <QList>

#include "vertexref.h"

// The strokes and points that the smudge tool has picked on a vector frame;
// the canvas keeps one and marks its points.
class VectorSelection
{
public:
    VectorSelection() = default;

    void clear();
    void add(int curveNumber);
    void add(const VertexRef& point);
    // Only the first entry of a pick list is taken.
    void add(const QList<int>& curveList);
    void add(const QList<VertexRef>& pointList);

    QList<VertexRef> vertex;
    QList<int> curve;
};

#endif
