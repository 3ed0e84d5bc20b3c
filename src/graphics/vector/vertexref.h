#ifndef VERTEXREF_H
#define VERTEXREF_H

// Names one point of one stroke of a vector frame by position: a curve index
// into the frame's stroke list and a point number on that stroke (-1 is the
// origin). Nothing keeps it valid; users check the numbers before indexing.
class VertexRef
{
public:
    VertexRef();
    VertexRef(int curveNumber, int vertexNumber);

    VertexRef nextVertex() const;
    VertexRef prevVertex() const;

    bool operator==(const VertexRef& other) const;
    bool operator!=(const VertexRef& other) const;

    int curveNumber;
    int vertexNumber;
};

#endif
