/*
 * Builds vector frames whose content depends on a seed and two counts. Each area needs its border
 * curve in the image first, because it refers to that curve by its position in the list; loose
 * strokes are appended afterwards and so lie later in the list than the borders.
 */
#ifndef VECTORFRAMES_H
#define VECTORFRAMES_H

// Vector frames for the benchmarks: wandering variable-width strokes and
// round filled areas (every other one feathered, bounded by an invisible
// curve) over a 1920 x 1080 canvas.

#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QRectF>

#include <cmath>

#include "bezierarea.h"
#include "beziercurve.h"
#include "vectorimage.h"
#include "vertexref.h"

class Object;

namespace vectorframes {

const QRectF kCanvas(0, 0, 1920, 1080);

inline QPointF randomPoint(QRandomGenerator& random)
{
    return QPointF(kCanvas.left() + random.bounded(kCanvas.width()),
                   kCanvas.top() + random.bounded(kCanvas.height()));
}

// A wandering stroke of the given number of segments.
inline BezierCurve randomStroke(QRandomGenerator& random, int segments, double step)
{
    QList<QPointF> points;
    QList<qreal> pressures;
    QPointF p = randomPoint(random);
    double angle = random.bounded(6.283);
    // The loop includes the last index: 20 segments need 21 points, each with its own pressure.
    for (int k = 0; k <= segments; ++k) {
        points << p;
        pressures << 0.3 + random.bounded(0.7);
        // The direction turns by at most half a radian per step, which makes the stroke wander
        // without sharp corners.
        angle += random.bounded(1.0) - 0.5;
        p += QPointF(std::cos(angle), std::sin(angle)) * step;
    }
    BezierCurve curve(points, pressures, 0.0);
    curve.setWidth(1 + random.bounded(4.0));
    curve.setColourNumber(random.bounded(4));
    curve.setInvisibility(false);
    curve.setVariableWidth(true);
    return curve;
}

// `areas` areas and their borders, then `strokes` strokes of 20 segments.
inline VectorImage paintFrame(Object* document, int areas, int strokes, quint32 seed)
{
    QRandomGenerator random(seed);
    VectorImage image(document);
    for (int i = 0; i < areas; ++i) {
        const QPointF centre = randomPoint(random);
        const double radius = 20 + random.bounded(60.0);
        QList<QPointF> points;
        for (int k = 0; k <= 8; ++k) {
            // The ninth point wraps to angle 0 and repeats the first exactly, so the border closes
            // without a rounding gap.
            const double a = 6.283185307 * (k % 8) / 8.0;
            points << centre + QPointF(std::cos(a), std::sin(a)) * radius;
        }
        BezierCurve border(points);
        border.setWidth(1);
        border.setColourNumber(random.bounded(4));
        const bool feathered = i % 2 == 0;
        border.setInvisibility(feathered);
        border.setFeather(feathered ? 6 + random.bounded(10.0) : 0);
        border.setVariableWidth(false);
        image.curves.append(border);
        // The number of the border just appended, which the area's vertex references carry.
        const int c = image.curves.size() - 1;
        QList<VertexRef> loop;
        // Vertex -1 is the start of the curve, so -1 to 7 names all nine points of the border.
        for (int v = -1; v < 8; ++v)
            loop << VertexRef(c, v);
        image.addArea(BezierArea(loop, border.getColourNumber()));
    }
    for (int i = 0; i < strokes; ++i)
        image.curves.append(randomStroke(random, 20, 10));
    return image;
}

}

#endif
