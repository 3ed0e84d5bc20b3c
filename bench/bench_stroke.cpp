// Stroke fitting, variable-width outline and crossing tests.
#include <benchmark/benchmark.h>

#include <QList>
#include <QPointF>
#include <QtMath>

#include "beziercurve.h"

namespace {

// A wavy pen stroke: samples half a unit apart along x, so its length (and
// the number of points fitting keeps) grows with the number of samples.
void longStroke(int n, QList<QPointF>& points, QList<qreal>& pressures)
{
    points.clear();
    pressures.clear();
    for (int k = 0; k < n; k++) {
        const qreal x = 0.5 * k;
        points.append(QPointF(x, 20 * qSin(x / 15) + 5 * qSin(x / 4)));
        pressures.append(0.5 + 0.4 * qSin(k / 50.0));
    }
}

// The same shape sampled more densely: a faster pointer, not a longer stroke.
void denseStroke(int n, QList<QPointF>& points, QList<qreal>& pressures)
{
    points.clear();
    pressures.clear();
    for (int k = 0; k < n; k++) {
        const qreal x = 2500.0 * k / n;
        points.append(QPointF(x, 20 * qSin(x / 15) + 5 * qSin(x / 4)));
        pressures.append(0.5 + 0.4 * qSin(x / 25));
    }
}

// Fitting (reduction and curve building) of a stroke made by `make`.
template <void (*make)(int, QList<QPointF>&, QList<qreal>&)>
void BM_Fit(benchmark::State& state)
{
    QList<QPointF> points;
    QList<qreal> pressures;
    make(int(state.range(0)), points, pressures);
    int segments = 0;
    for (auto _ : state) {
        BezierCurve curve(points, pressures, 0.5);
        segments = curve.getVertexSize();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["segments"] = segments;
}
BENCHMARK_TEMPLATE(BM_Fit, longStroke)->Name("BM_FitLongStroke")->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Fit, denseStroke)->Name("BM_FitDenseStroke")->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The point reduction alone, on the long stroke.
void BM_SimplifyLongStroke(benchmark::State& state)
{
    QList<QPointF> points;
    QList<qreal> pressures;
    longStroke(int(state.range(0)), points, pressures);
    QList<bool> keep;
    for (int k = 0; k < points.size(); k++)
        keep.append(false);
    for (auto _ : state) {
        BezierCurve::simplify(0.5, points, 0, points.size() - 1, keep);
        benchmark::DoNotOptimize(keep);
    }
}
BENCHMARK(BM_SimplifyLongStroke)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Outline of a stroke that keeps every sample as a vertex.
void BM_Outline(benchmark::State& state)
{
    QList<QPointF> points;
    QList<qreal> pressures;
    longStroke(int(state.range(0)), points, pressures);
    BezierCurve curve(points, pressures, 0.0);
    curve.setWidth(3);
    for (auto _ : state) {
        QPainterPath path = curve.getStrokedPath();
        benchmark::DoNotOptimize(path);
    }
    state.counters["segments"] = curve.getVertexSize();
}
BENCHMARK(BM_Outline)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every segment of one stroke against every segment of another, as the
// auto-join of a new stroke does: a wave crossing a wave.
void BM_IntersectStrokes(benchmark::State& state)
{
    QList<QPointF> a, b;
    for (int k = 0; k <= 60; k++) {
        a.append(QPointF(10.0 * k, 30 * qSin(k / 3.0)));
        b.append(QPointF(10.0 * k + 3, 30 * qCos(k / 3.0)));
    }
    const BezierCurve one(a);
    const BezierCurve two(b);
    int found = 0;
    for (auto _ : state) {
        QList<Intersection> result;
        for (int i = 0; i < one.getVertexSize(); i++)
            for (int j = 0; j < two.getVertexSize(); j++)
                BezierCurve::findIntersection(one, i, two, j, result);
        found = result.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["crossings"] = found;
    state.counters["pairs"] = one.getVertexSize() * two.getVertexSize();
}
BENCHMARK(BM_IntersectStrokes)->Unit(benchmark::kMicrosecond);

// One pair of crossing segments (the worst case: every span pair near) and
// one pair whose chords are apart (rejected before any sampling).
void BM_IntersectPair(benchmark::State& state)
{
    const bool crossing = state.range(0) != 0;
    const BezierCurve one(QList<QPointF>() << QPointF(0, 0) << QPointF(10, 10));
    const BezierCurve two(crossing ? QList<QPointF>() << QPointF(0, 10) << QPointF(10, 0)
                                   : QList<QPointF>() << QPointF(50, 50) << QPointF(60, 40));
    for (auto _ : state) {
        QList<Intersection> result;
        benchmark::DoNotOptimize(BezierCurve::findIntersection(one, 0, two, 0, result));
    }
}
BENCHMARK(BM_IntersectPair)->Arg(1)->Arg(0)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
