#ifndef VECTORTESTUTIL_H
#define VECTORTESTUTIL_H

// Helpers shared by the vector frame tests.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRandomGenerator>
#include <QString>

#include "beziercurve.h"
#include "vectorimage.h"

// A stroke of straight segments through the points (control points at the
// thirds), width 1, visible, constant width, colour 0, nothing selected.
inline BezierCurve straightCurve(const QList<QPointF>& points, int colourNumber = 0)
{
    BezierCurve curve(points);
    for (int i = 0; i < curve.getVertexSize(); ++i) {
        const QPointF a = curve.getVertex(i - 1);
        const QPointF b = curve.getVertex(i);
        curve.setC1(i, a + (b - a) / 3.0);
        curve.setC2(i, a + (b - a) * 2.0 / 3.0);
    }
    curve.setWidth(1);
    curve.setColourNumber(colourNumber);
    curve.setInvisibility(false);
    curve.setVariableWidth(false);
    curve.setFeather(0);
    return curve;
}

// A wandering line of `count` points: a start inside the square (0, 0) to
// (area, area), then steps of up to `step` along each axis.
inline QList<QPointF> randomWalk(QRandomGenerator& random, double area, int count, double step)
{
    QList<QPointF> points;
    QPointF p(random.bounded(area), random.bounded(area));
    for (int k = 0; k < count; ++k) {
        points << p;
        p += QPointF(random.bounded(2 * step) - step, random.bounded(2 * step) - step);
    }
    return points;
}

// Empty when every area of the frame has a loop and every reference in it
// names an existing point; otherwise says what is wrong.
inline QString areaRefProblem(const VectorImage& image)
{
    for (int a = 0; a < image.areas.size(); ++a) {
        const QList<VertexRef>& loop = image.areas.at(a).vertex;
        if (loop.isEmpty())
            return QString("area %1 has no reference").arg(a);
        for (const VertexRef& ref : loop) {
            const int size = image.getCurveSize(ref.curveNumber);
            if (size < 0 || ref.vertexNumber < -1 || ref.vertexNumber >= size)
                return QString("area %1 refers to (%2, %3)")
                    .arg(a)
                    .arg(ref.curveNumber)
                    .arg(ref.vertexNumber);
        }
    }
    return QString();
}

#define VERIFY_AREA_REFS(image)                                                                \
    do {                                                                                       \
        const QString problem_ = areaRefProblem(image);                                        \
        QVERIFY2(problem_.isEmpty(), qPrintable(problem_));                                     \
    } while (false)

inline QList<VertexRef> refs(std::initializer_list<std::pair<int, int>> pairs)
{
    QList<VertexRef> result;
    for (const auto& p : pairs)
        result.append(VertexRef(p.first, p.second));
    return result;
}

// The largest difference of any channel between two 32-bit pictures of one
// size, and where it is first found.
inline int maxDifference(const QImage& a, const QImage& b, QPoint* where = nullptr)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = qMax(qMax(qAbs(qRed(pa[x]) - qRed(pb[x])),
                                    qAbs(qGreen(pa[x]) - qGreen(pb[x]))),
                               qMax(qAbs(qBlue(pa[x]) - qBlue(pb[x])),
                                    qAbs(qAlpha(pa[x]) - qAlpha(pb[x]))));
            if (d > worst) {
                worst = d;
                if (where)
                    *where = QPoint(x, y);
            }
        }
    }
    return worst;
}

#endif
