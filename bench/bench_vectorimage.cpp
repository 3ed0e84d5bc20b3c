// Vector frame hot paths: joining a new stroke into frames of growing size,
// the pick queries run on every mouse move, the frame file, and rendering a
// frame into a 1920 x 1080 picture in each gradient mode.
//
// Peak memory grows only, so run one rendering at a time to read its own
// peak, for example --benchmark_filter='BM_OutputImage/3/4$'; the counter
// maxRSS_MB is the process peak when the benchmark ends.

#include "benchmain.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "beziercurve.h"
#include "object.h"
#include "vectorimage.h"
#include "vectorframes.h"

namespace {

using vectorframes::kCanvas;
using vectorframes::randomPoint;
using vectorframes::randomStroke;

VectorImage strokeFrame(int strokes, int segments, quint32 seed)
{
    QRandomGenerator random(seed);
    VectorImage image(nullptr);
    for (int i = 0; i < strokes; ++i)
        image.curves.append(randomStroke(random, segments, 8));
    return image;
}

double maxRssMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// addCurve of a 100-segment stroke into a frame of N strokes of 20 segments.
void BM_AddCurve(benchmark::State& state)
{
    const VectorImage frame = strokeFrame(int(state.range(0)), 20, 1);
    QRandomGenerator random(2);
    for (auto _ : state) {
        state.PauseTiming();
        VectorImage image = frame;
        image.curves.detach();
        BezierCurve stroke = randomStroke(random, 100, 6);
        state.ResumeTiming();
        image.addCurve(stroke, 1.0);
        benchmark::DoNotOptimize(image.curves.size());
    }
}
BENCHMARK(BM_AddCurve)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The pick queries of the move, smudge and eraser tools on 2,000 strokes.
template <typename Query>
void BM_Pick(benchmark::State& state, Query query)
{
    const VectorImage image = strokeFrame(2000, 20, 3);
    QRandomGenerator random(4);
    for (auto _ : state)
        benchmark::DoNotOptimize(query(image, randomPoint(random)));
}
BENCHMARK_CAPTURE(BM_Pick, getCurvesCloseTo, [](const VectorImage& image, const QPointF& p) {
    return image.getCurvesCloseTo(p, 6.0).size();
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Pick, getVerticesCloseTo, [](const VectorImage& image, const QPointF& p) {
    return image.getVerticesCloseTo(p, 6.0).size();
})->Unit(benchmark::kMicrosecond);

// Writing and reading a frame file of N strokes of 20 segments.
void BM_WriteVec(benchmark::State& state)
{
    const VectorImage image = strokeFrame(int(state.range(0)), 20, 5);
    QTemporaryDir dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.write(dir.filePath("frame.vec"), "VEC"));
}
BENCHMARK(BM_WriteVec)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadVec(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("frame.vec");
    strokeFrame(int(state.range(0)), 20, 5).write(path, "VEC");
    for (auto _ : state) {
        VectorImage image(nullptr);
        benchmark::DoNotOptimize(image.read(path));
    }
}
BENCHMARK(BM_ReadVec)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arguments: gradient mode, zoom (about the canvas centre).
void BM_OutputImage(benchmark::State& state)
{
    Object document;
    for (const QColor& colour : {QColor(200, 30, 30), QColor(30, 160, 60), QColor(40, 60, 200),
                                 QColor(240, 200, 40)})
        document.palette.append(ColourRef(colour, "c"));
    // 1,000 variable-width strokes and 200 areas (every other one feathered,
    // bounded by an invisible curve).
    VectorImage image = vectorframes::paintFrame(&document, 200, 1000, 6);
    const int mode = int(state.range(0));
    const double zoom = double(state.range(1));
    QTransform view;
    view.translate(960, 540);
    view.scale(zoom, zoom);
    view.translate(-960, -540);
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.outputImage(&picture, picture.size(), view, false, false, 1.0, true, mode);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["maxRSS_MB"] = maxRssMegabytes();
}
BENCHMARK(BM_OutputImage)
    ->ArgsProduct({{0, 2, 3, 4}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv);
}
