#include "bezierarea.h"

#include <QDomDocument>
#include <QDomElement>

BezierArea::BezierArea()
    : colourNumber(0)
    , selected(false)
{
}

BezierArea::BezierArea(const QList<VertexRef>& loop, int colour)
    : vertex(loop)
    , colourNumber(colour)
    , selected(false)
{
}

VertexRef BezierArea::getVertexRef(int i) const
{
    const int n = vertex.size();
    // An area read from a file may have no entries at all; the wrap below
    // would never end for it.
    if (n == 0)
        return VertexRef();
    // The same entry as repeated subtraction or addition of n, without the
    // loop: callers step one beyond either end, files may hold anything.
    i %= n;
    if (i < 0)
        i += n;
    return vertex.at(i);
}

QDomElement BezierArea::createDomElement(QDomDocument& doc) const
{
    QDomElement areaTag = doc.createElement(QStringLiteral("area"));
    areaTag.setAttribute(QStringLiteral("colourNumber"), colourNumber);
    for (const VertexRef& ref : vertex) {
        QDomElement vertexTag = doc.createElement(QStringLiteral("vertex"));
        vertexTag.setAttribute(QStringLiteral("curve"), ref.curveNumber);
        vertexTag.setAttribute(QStringLiteral("vertex"), ref.vertexNumber);
        areaTag.appendChild(vertexTag);
    }
    return areaTag;
}

void BezierArea::loadDomElement(const QDomElement& element)
{
    // toInt gives 0 for a missing or malformed number.
    colourNumber = element.attribute(QStringLiteral("colourNumber")).toInt(nullptr, 10);
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.isNull() || child.tagName() != QLatin1String("vertex"))
            continue;
        vertex.append(VertexRef(child.attribute(QStringLiteral("curve")).toInt(nullptr, 10),
                                child.attribute(QStringLiteral("vertex")).toInt(nullptr, 10)));
    }
}
