#ifndef BEZIERCURVE_H
#define BEZIERCURVE_H

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include "intersection.h"

class Object;
class QDomDocument;
class QDomElement;
class QPainter;

// One vector stroke: an origin and n cubic segments. Segment i runs from point
// i-1 (the origin for i = 0) through c1[i] and c2[i] to vertex[i]. Point
// numbers run from -1 (the origin) to n-1. The pressure and selection lists
// hold n+1 entries, entry 0 being the origin's.
class BezierCurve
{
public:
    BezierCurve();
    // Polyline: a curve through every point, pressure 0.5 each.
    explicit BezierCurve(const QList<QPointF>& points);
    // Stroke fitting: keeps the ends and the points that simplify() marks.
    BezierCurve(const QList<QPointF>& points, const QList<qreal>& pressures, qreal tolerance);

    // Accessors. Indexed ones answer a default value for a bad number.
    int getVertexSize() const { return vertex.size(); }
    QPointF getVertex(int k) const;
    QPointF getC1(int i) const;
    QPointF getC2(int i) const;
    qreal getPressure(int k) const; // raw entry k: 0 is the origin's
    qreal getWidth() const { return width; }
    qreal getFeather() const { return feather; }
    int getColourNumber() const { return colourNumber; }
    bool getVariableWidth() const { return variableWidth; }
    bool isInvisible() const { return invisible; }
    bool isSelected(int k) const;
    bool isSelected() const;
    bool isPartlySelected() const;

    // Setters.
    void setOrigin(const QPointF& point);
    void setC1(int i, const QPointF& point);
    void setC2(int i, const QPointF& point);
    void setVertex(int k, const QPointF& point);
    void setLastVertex(const QPointF& point);
    void setWidth(qreal value) { width = value; }
    void setFeather(qreal value) { feather = value; }
    void setVariableWidth(bool yes) { variableWidth = yes; }
    void setInvisibility(bool yes) { invisible = yes; }
    void setColourNumber(int number) { colourNumber = number; }
    void decreaseColourNumber() { colourNumber--; }
    void setSelected(int k, bool yes);
    void setSelected(bool yes);

    // Editing.
    void appendCubic(const QPointF& c1Point, const QPointF& c2Point, const QPointF& vertexPoint,
                     qreal pressureValue);
    void addPoint(int i, const QPointF& point);
    void addPoint(int i, qreal t);
    void removeVertex(int k);

    // Maps the selected points and their attached control points.
    void transform(const QTransform& m);
    BezierCurve transformed(const QTransform& m) const;

    // Paths and painting.
    QPainterPath getSimplePath() const;
    QRectF getBoundingRect() const;
    QPainterPath getStrokedPath() const;
    QPainterPath getStrokedPath(qreal w) const;
    QPainterPath getStrokedPath(qreal w, bool usePressure) const;
    void drawPath(QPainter& painter, Object* object, const QTransform& transformation,
                  bool simplified, bool showThinLines, qreal opacity) const;

    // XML element "curve".
    QDomElement createDomElement(QDomDocument& doc) const;
    void loadDomElement(const QDomElement& element);

    // Fitting and smoothing.
    static void simplify(qreal tolerance, const QList<QPointF>& points, int first, int last,
                         QList<bool>& keep);
    void createCurve(const QList<QPointF>& points, const QList<qreal>& pressures);
    void smoothCurve();

    // Lengths.
    static qreal eLength(const QPointF& v);
    static qreal mLength(const QPointF& v);
    static void normalise(QPointF& v);

    // Evaluation, distance and crossings.
    QPointF getPointOnCubic(int i, qreal t) const;
    static qreal findDistance(const BezierCurve& curve, int i, const QPointF& p, QPointF& nearest,
                              qreal& t);
    bool intersects(const QPointF& p, qreal distance) const;
    bool intersects(const QRectF& rect) const;
    static bool findIntersection(const BezierCurve& curve1, int i1, const BezierCurve& curve2,
                                 int i2, QList<Intersection>& result);

private:
    void buildSegments(const QVector<QPointF>& points, const QVector<qreal>& pressures);

    QPointF origin;
    // Contiguous storage: outlines and hit tests walk these in order.
    QVector<QPointF> c1;
    QVector<QPointF> c2;
    QVector<QPointF> vertex;
    QVector<qreal> pressure;
    int colourNumber = 0;
    qreal width = 0;
    qreal feather = 0;
    bool variableWidth = false;
    bool invisible = false;
    QVector<bool> selected;
};

#endif
