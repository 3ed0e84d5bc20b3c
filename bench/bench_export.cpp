// Image-sequence export of a 1080p document of three bitmap and two vector
// layers, against the PNG encoding of the same frames, and against the export
// as it was before (the same frame writer's threads with Qt's PNG writer).
// Run with QT_QPA_PLATFORM=offscreen, on 4 cores with taskset -c 0-3.
#include "benchmain.h"
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QBuffer>

#include "beziercurve.h"
#include "boundedpool.h"
#include "bitmapimage.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "pngwriter.h"
#include "safefile.h"
#include "vectorimage.h"

namespace {

// Shared by the document and all the benchmarks. With these values the keys fall on frames 1, 11,
// 21 and so on up to 91: ten per layer, each holding for ten frames.
const QSize size(1920, 1080);
const int frames = 100;
const int keyEvery = 10;

// Three bitmap layers of scribbles across the frame and two vector layers of
// 60 strokes, a new key every ten frames.
Object* makeDocument()
{
    auto* o = new Object;
    // Eight hues, 0 to 315 in steps of 45. The strokes below pick colour numbers 0 to 7, so the
    // two counts must change together.
    for (int i = 0; i < 8; ++i)
        o->palette.append(ColourRef(QColor::fromHsv(i * 45, 200, 200), QString::number(i)));
    // The fixed seed gives the same document on every run. All layers draw from this one sequence,
    // so an added or removed call changes everything drawn after it.
    QRandomGenerator random(42);
    for (int l = 0; l < 3; ++l) {
        o->addNewBitmapLayer();
        auto* layer = static_cast<LayerBitmap*>(o->getLayer(o->getLayerCount() - 1));
        for (int f = 1; f <= frames; f += keyEvery) {
            // A layer may already have a key at this frame; one is added only where the lookup
            // finds none, and the picture is then assigned over it.
            if (layer->getIndexAtFrame(f) < 0)
                layer->addImageAtFrame(f);
            QImage picture(size, QImage::Format_ARGB32_Premultiplied);
            // A QImage made from a size has uninitialised pixels, so it must be cleared before
            // anything is blended onto it.
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            for (int s = 0; s < 60; ++s) {
                p.setPen(QPen(QColor::fromHsv(random.bounded(360), 200, 220), 2 + random.bounded(12)));
                QPainterPath path(QPointF(random.bounded(1920), random.bounded(1080)));
                for (int k = 0; k < 6; ++k)
                    path.quadTo(random.bounded(1920), random.bounded(1080), random.bounded(1920),
                                random.bounded(1080));
                p.drawPath(path);
            }
            // QImage makes a deep copy when it is copied while a painter is active on it; ending
            // the painter first lets the pixels be shared.
            p.end();
            *layer->getBitmapImageAtFrame(f) = BitmapImage(o, QRect(QPoint(0, 0), size), picture);
        }
    }
    for (int l = 0; l < 2; ++l) {
        o->addNewVectorLayer();
        auto* layer = static_cast<LayerVector*>(o->getLayer(o->getLayerCount() - 1));
        for (int f = 1; f <= frames; f += keyEvery) {
            if (layer->getIndexAtFrame(f) < 0)
                layer->addImageAtFrame(f);
            VectorImage* image = layer->getVectorImageAtFrame(f);
            // Strokes as an artist draws them: short, a dozen points each.
            for (int s = 0; s < 60; ++s) {
                QList<QPointF> points;
                QPointF at(random.bounded(1920), random.bounded(1080));
                for (int k = 0; k < 12; ++k) {
                    points << at;
                    // Each step moves -30 to 29 on either axis, so after 11 steps the last point
                    // is at most 330 from the first on each axis. That keeps strokes short, though
                    // they may run past the frame's edge.
                    at += QPointF(random.bounded(60) - 30, random.bounded(60) - 30);
                }
                BezierCurve curve(points);
                curve.setWidth(1 + random.bounded(5));
                curve.setColourNumber(random.bounded(8));
                image->curves.append(curve);
            }
        }
    }
    return o;
}

Object* document()
{
    // Built on the first call and kept until the program ends, so all the benchmarks here work on
    // the same pictures.
    static Object* o = makeDocument();
    return o;
}

QImage composite(int frame)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    document()->paintImage(painter, frame, false, 1.0, true, 2);
    return image;
}

void BM_CompositeFrame(benchmark::State& state)
{
    int frame = 1;
    for (auto _ : state) {
        QImage image = composite(frame);
        benchmark::DoNotOptimize(image.constBits());
        // Walks 1 to 100 and wraps: 99 gives 100, and 100 gives 1. Frame numbers start at 1, hence
        // the addition after the remainder.
        frame = frame % frames + 1;
    }
}

// The floor: PNG encoding of the same 100 frames on one thread (rendering
// not timed), by Qt's writer (0) and by the frame writer now (1).
void BM_EncodeOnly(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        for (int f = 1; f <= frames; ++f) {
            // Rendering happens with the clock stopped, leaving the encoding and the file write in
            // the measured time.
            state.PauseTiming();
            const QImage image = composite(f);
            state.ResumeTiming();
            const QString path = dir.filePath(QString("e%1.png").arg(f, 4, 10, QChar('0')));
            // Both branches end with a file on disk: the first encodes in memory and writes the
            // bytes, the second lets Qt write straight to the path. Names repeat in a later
            // iteration, so the directory doesn't grow.
            if (state.range(0)) {
                SafeFile::writeFile(path, PngWriter::encode(image));
            } else {
                QImageWriter writer(path, "PNG");
                writer.write(image);
            }
        }
    }
    // kIsRate divides the total by the elapsed time: 100 frames in one iteration of 20 seconds
    // give 5 fps.
    state.counters["fps"] = benchmark::Counter(frames * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExportFramesBefore(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        // Made anew in each iteration, so starting and stopping the threads counts as part of the
        // export.
        BoundedPool pool;
        for (int f = 1; f <= frames; ++f) {
            const QImage image = composite(f);
            const QString path = dir.filePath(QString("anim%1.png").arg(f, 4, 10, QChar('0')));
            // Captured by value because the job may run after this turn of the loop has ended. The
            // QImage copy shares its pixels and keeps them alive; a reference would dangle.
            pool.start([image, path] {
                QByteArray data;
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                SafeFile::writeFile(path, data);
            });
        }
        // Waiting inside the iteration makes the time cover the last written file, not just the
        // queueing of jobs.
        pool.waitForDone();
    }
    state.counters["fps"] = benchmark::Counter(frames * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExportFrames(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        // Rendering, encoding and writing are timed together, as in BM_ExportFramesBefore, so the
        // two fps figures can be compared directly.
        document()->exportFrames(1, frames, QTransform(), nullptr, size, dir.filePath("anim"),
                                 "PNG", -1, false, true, 2, nullptr, 0);
    }
    state.counters["fps"] = benchmark::Counter(frames * double(state.iterations()), benchmark::Counter::kIsRate);
}

// 50 frames at 12 fps as a 24 fps sequence: 100 files, half of them copies.
void BM_ExportConverted(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        document()->exportFrames1(1, frames / 2, QTransform(), nullptr, size, dir.filePath("tmp"),
                                  "PNG", -1, false, true, 2, nullptr, 0, 12, 24);
    }
    // Counts written files, not source frames: 50 frames at 12 fps become 50 x 24 / 12 = 100
    // files, which equals the frames constant.
    state.counters["files/s"] = benchmark::Counter(frames * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// No fixed iteration count here: one composite is short, so the library chooses how many to run.
// The benchmarks below handle a whole sequence per iteration and are held to one.
BENCHMARK(BM_CompositeFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_EncodeOnly)->ArgName("now")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
// Real time matters where worker threads encode: the default CPU time covers the calling thread
// alone, and the fps rate would then leave out their work.
BENCHMARK(BM_ExportFramesBefore)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportConverted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv);
}
