// Cost of painting one feathered area, per painter and zoom, into a
// 1920 x 1080 device. Mode 0 is the plain fill the frame uses below mode 2.

#include "benchmain.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>

#include "gradient.h"
#include "object.h"
#include "vectorimage.h"

namespace {

// A frame with a large plain area and, over it, a round feathered area of
// radius 80 made of 12 cubic arcs on one invisible curve (feather 10).
struct Scene
{
    // The frame is constructed from the address of this object, so it must be declared first:
    // members are built in order of declaration and destroyed in reverse.
    Object object;
    VectorImage image;

    Scene() : image(&object)
    {
        object.palette.append(ColourRef(QColor(200, 40, 40), "below"));
        object.palette.append(ColourRef(QColor(40, 160, 60), "feathered"));

        BezierCurve below;
        below.setOrigin(QPointF(-400, -400));
        const QPointF corners[] = {QPointF(400, -400), QPointF(400, 400), QPointF(-400, 400),
                                   QPointF(-400, -400)};
        QPointF last(-400, -400);
        for (const QPointF& c : corners) {
            // Control points at one and two thirds of the way make the cubic a straight side: from
            // (-400, -400) to (400, -400) they lie at about x = -133 and x = 133.
            below.appendCubic(last + (c - last) / 3.0, last + (c - last) * 2.0 / 3.0, c, 0.5);
            last = c;
        }
        below.setWidth(1);
        image.curves.append(below);
        // Vertex -1 is the curve's origin and vertex i the end of its cubic i. The fourth side
        // ends on the origin again, which closes the loop.
        image.addArea(BezierArea({VertexRef(0, -1), VertexRef(0, 0), VertexRef(0, 1),
                                  VertexRef(0, 2), VertexRef(0, 3)},
                                 0));

        const int arcs = 12;
        const qreal r = 80;
        const qreal step = 2 * M_PI / arcs;
        // Handle length with which a cubic closely follows a circular arc. With 12 arcs a step is
        // 30 degrees, so it is 80 * 4/3 * tan(7.5 degrees), about 14.04.
        const qreal handle = r * 4.0 / 3.0 * std::tan(step / 4);
        BezierCurve round;
        round.setOrigin(QPointF(r, 0));
        QList<VertexRef> loop{VertexRef(1, -1)};
        for (int i = 0; i < arcs; i++) {
            const qreal a0 = i * step;
            const qreal a1 = (i + 1) * step;
            const QPointF p0(r * std::cos(a0), r * std::sin(a0));
            const QPointF p1(r * std::cos(a1), r * std::sin(a1));
            const QPointF t0(-std::sin(a0), std::cos(a0));
            const QPointF t1(-std::sin(a1), std::cos(a1));
            round.appendCubic(p0 + handle * t0, p1 - handle * t1, p1, 0.5);
            loop.append(VertexRef(1, i));
        }
        round.setInvisibility(true);
        round.setFeather(10);
        // The references above name this curve as number 1, so it has to be appended second, after
        // the square.
        image.curves.append(round);
        image.addArea(BezierArea(loop, 1));
    }
};

void paintFeatheredArea(benchmark::State& state)
{
    const int mode = int(state.range(0));
    const qreal zoom = state.range(1);
    Scene scene;
    QImage device(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    device.fill(0);
    QPainter painter(&device);
    // Qt applies the left transform first: the drawing is scaled about its own origin, then moved
    // to the middle of the device. At zoom 32 the circle's radius is 2560 pixels and its edge lies
    // outside the device.
    painter.setWorldTransform(QTransform::fromScale(zoom, zoom)
                              * QTransform::fromTranslate(960, 540));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour = scene.image.getColour(1);
    for (auto _ : state) {
        if (mode == 0)
            painter.fillPath(scene.image.areas.at(1).path, QBrush(colour));
        else if (mode == 2)
            Gradient::paint3(painter, &scene.image, 1, mode);
        else
            Gradient::paint5(painter, &scene.image, 1, mode);
        // Sets clipping and antialiasing back to one starting state for the next pass, whatever
        // the painting did to them.
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
}

} // namespace

BENCHMARK(paintFeatheredArea)
    ->ArgNames({"mode", "zoom"})
    ->ArgsProduct({{0, 2, 3, 4, 5}, {1, 4, 32}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv);
}
