/*
 * Steps along a stroke by plain arithmetic on the point number, with no check at either end: from
 * 0 back to -1, and from -1 on to -2.
 */
#include "vertexref.h"

VertexRef::VertexRef()
    : curveNumber(-1)
    , vertexNumber(-1)
{
}

VertexRef::VertexRef(int curve, int vertex)
    : curveNumber(curve)
    , vertexNumber(vertex)
{
}

VertexRef VertexRef::nextVertex() const
{
    return VertexRef(curveNumber, vertexNumber + 1);
}

VertexRef VertexRef::prevVertex() const
{
    return VertexRef(curveNumber, vertexNumber - 1);
}

bool VertexRef::operator==(const VertexRef& other) const
{
    return curveNumber == other.curveNumber && vertexNumber == other.vertexNumber;
}

bool VertexRef::operator!=(const VertexRef& other) const
{
    return !(*this == other);
}
