#ifndef BEZIERAREA_H
#define BEZIERAREA_H

#include <QList>
#include <QPainterPath>

#include "vertexref.h"

class QDomDocument;
class QDomElement;

// One filled region of a vector frame: a closed loop of stroke points (closed
// implicitly, the last entry joins the first), its palette colour and a cached
// outline that the frame rebuilds from the loop.
class BezierArea
{
public:
    BezierArea();
    BezierArea(const QList<VertexRef>& loop, int colourNumber);

    // Entry i taken cyclically; the default reference for an empty loop.
    VertexRef getVertexRef(int i) const;

    void setSelected(bool yes) { selected = yes; }
    bool isSelected() const { return selected; }

    int getColourNumber() const { return colourNumber; }
    void setColourNumber(int number) { colourNumber = number; }
    void decreaseColourNumber() { colourNumber--; }

    QDomElement createDomElement(QDomDocument& doc) const;
    void loadDomElement(const QDomElement& element);

    QList<VertexRef> vertex;
    QPainterPath path;
    int colourNumber;
    bool selected;
};

#endif
