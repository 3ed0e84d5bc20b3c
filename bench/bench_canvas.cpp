// The canvas's rendering on a full-HD document: 10 layers (5 bitmap layers of
// full-frame keys, 5 vector layers of 200 strokes and 40 areas per key), 100
// keys on each, onion skins of 3 keys on each side, canvas 1920 x 1080.
//
// - WarmRepaint: a repaint with nothing changed (the cached picture, the
//   overlays, the border and shadows, the flush).
// - ScrubNextKey: one key on, composed once and shown: with idle time before
//   it (the rasters it needs drawn ahead), or right after the last step (one
//   new vector raster per layer drawn in it, the others reused).
// - ColdFirstPaint: the same frame with every cache empty.
// - StrokeUpdate64: a 64 x 64 repaint during a stroke (the picture is not
//   recomposed); Recompose64: what a stroke commit adds (the picture
//   recomposed within 64 x 64, then shown).
// - CacheMemory: the caches after scrubbing through all 100 keys (megabytes),
//   beside what keeping every raster would hold.

#include "benchmain.h"

#include <QMouseEvent>
#include <QPixmapCache>

#include <memory>

#include "benchframes.h"
#include "bitmapimage.h"
#include "editor.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorframes.h"
#include "vectorimage.h"

namespace {

const int kKeys = 100;
const int kLayerPairs = 5;
const QSize kCanvasSize(1920, 1080);

// A shown Editor with the document; the canvas has been painted once.
struct Scene
{
    Scene()
    {
        qInstallMessageHandler(dropMessages);
        auto* object = new Object();
        object->loadDefaultPalette();
        // Keys are announced to the Editor's key-frame list as they are added.
        editor.setObject(object);
        QRandomGenerator random(11);
        QList<QImage> pictures;
        for (int i = 0; i < 6; ++i)
            pictures << benchframes::lineArt(random);
        QList<VectorImage> drawings;
        for (int i = 0; i < 6; ++i)
            drawings << vectorframes::paintFrame(object, 40, 160, quint32(20 + i));
        for (int pair = 0; pair < kLayerPairs; ++pair) {
            object->addNewBitmapLayer();
            auto* bitmap = static_cast<LayerBitmap*>(object->getLayer(object->getLayerCount() - 1));
            object->addNewVectorLayer();
            auto* vector = static_cast<LayerVector*>(object->getLayer(object->getLayerCount() - 1));
            for (int frame = 1; frame <= kKeys; ++frame) {
                bitmap->addImageAtFrame(frame);
                vector->addImageAtFrame(frame);
                // Keys share their pictures' pixels; each is painted on its own.
                const QImage& picture = pictures.at((frame + pair) % pictures.size());
                *bitmap->getBitmapImageAtFrame(frame) =
                    BitmapImage(object, QRect(QPoint(0, 0), picture.size()), picture);
                *vector->getVectorImageAtFrame(frame) = drawings.at((frame + pair) % drawings.size());
            }
        }
        editor.resetUI();
        editor.onionLayer1Opacity = 50;
        editor.onionLayer2Opacity = 30;
        editor.onionLayer3Opacity = 15;
        canvas()->toggleOnionPrev(true);
        canvas()->toggleOnionNext(true);
        // The drawings cover 0..1920 x 0..1080: that area fills the canvas.
        canvas()->setMyView(QTransform::fromTranslate(-960, -540));
        showExposed(editor, kCanvasSize, canvas(), kCanvasSize);
        scrubTo(kKeys / 2);
    }
    ~Scene() { qInstallMessageHandler(nullptr); }

    ScribbleArea* canvas() const { return editor.getScribbleArea(); }
    void scrubTo(int frame)
    {
        editor.scrubTo(frame);
        canvas()->repaint();
    }
    QList<LayerVector*> vectorLayers() const
    {
        QList<LayerVector*> layers;
        for (Layer* layer : qAsConst(editor.object->layers)) {
            if (layer->type == Layer::VECTOR)
                layers << static_cast<LayerVector*>(layer);
        }
        return layers;
    }

    Editor editor{nullptr};
};

Scene& scene()
{
    static Scene* shared = new Scene();
    return *shared;
}

void reportSize(benchmark::State& state)
{
    state.counters["canvas_w"] = scene().canvas()->width();
    state.counters["canvas_h"] = scene().canvas()->height();
}

void BM_WarmRepaint(benchmark::State& state)
{
    Scene& s = scene();
    s.scrubTo(kKeys / 2);
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        s.canvas()->repaint();
        percentiles.stop();
    }
    percentiles.report(state);
    reportSize(state);
}
BENCHMARK(BM_WarmRepaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Argument 1: the program idles between steps (as between a held key's
// repeats), when the canvas draws the rasters a next step needs; 0: the steps
// follow each other at once, each drawing one new raster per vector layer.
void BM_ScrubNextKey(benchmark::State& state)
{
    Scene& s = scene();
    const bool idle = state.range(0) != 0;
    int frame = 10;
    s.scrubTo(frame);
    Percentiles percentiles;
    for (auto _ : state) {
        if (frame >= kKeys - 10 || idle) {
            state.PauseTiming();
            if (frame >= kKeys - 10) {
                frame = 10;
                s.scrubTo(frame);
            }
            if (idle)
                QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        ++frame;
        percentiles.start();
        s.scrubTo(frame);
        percentiles.stop();
    }
    percentiles.report(state);
    reportSize(state);
}
BENCHMARK(BM_ScrubNextKey)->Arg(1)->Arg(0)->ArgNames({"idle"})->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ColdFirstPaint(benchmark::State& state)
{
    Scene& s = scene();
    s.scrubTo(kKeys / 2);
    Percentiles percentiles;
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        for (LayerVector* layer : s.vectorLayers())
            layer->releaseRastersOutside(0, -1);
        state.ResumeTiming();
        percentiles.start();
        s.canvas()->repaint();
        percentiles.stop();
    }
    percentiles.report(state);
}
BENCHMARK(BM_ColdFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Times `update` on a 64 x 64 rectangle that moves over the canvas.
template <typename Update>
void timeDamage(benchmark::State& state, Update update)
{
    Percentiles percentiles;
    int step = 0;
    for (auto _ : state) {
        const QRect rect(400 + (step * 37) % 1000, 200 + (step * 53) % 600, 64, 64);
        ++step;
        percentiles.start();
        update(rect);
        percentiles.stop();
    }
    percentiles.report(state);
}

void BM_StrokeUpdate64(benchmark::State& state)
{
    Scene& s = scene();
    s.scrubTo(kKeys / 2);
    // A button held on the canvas: the picture stays as it is.
    const QPointF at(500, 500);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.canvas(), &press);
    timeDamage(state, [&](const QRect& rect) { s.canvas()->repaint(rect); });
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.canvas(), &release);
}
BENCHMARK(BM_StrokeUpdate64)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_Recompose64(benchmark::State& state)
{
    Scene& s = scene();
    s.scrubTo(kKeys / 2);
    ScribbleArea* canvas = s.canvas();
    const QString key = ScribbleArea::frameCacheKey(s.editor.getLastFrameAtFrame(s.editor.currentFrame));
    timeDamage(state, [&](const QRect& rect) {
        // As a commit does: the key's picture dropped, the area composed again.
        QPixmapCache::remove(key);
        canvas->useFrameCache = false;
        canvas->updateCanvas(s.editor.currentFrame, rect);
        canvas->repaint(rect);
    });
    canvas->useFrameCache = true;
}
BENCHMARK(BM_Recompose64)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_CacheMemory(benchmark::State& state)
{
    Scene& s = scene();
    auto rasterBytes = [&] {
        qint64 bytes = 0;
        for (LayerVector* layer : s.vectorLayers())
            bytes += layer->rasterBytes();
        return bytes;
    };
    qint64 most = 0;
    for (auto _ : state) {
        for (int frame = 1; frame <= kKeys; ++frame) {
            s.scrubTo(frame);
            // Idle after each step: the rasters drawn ahead count too.
            QCoreApplication::processEvents();
            most = qMax(most, rasterBytes());
        }
    }
    int pictures = 0;
    for (int frame = 1; frame <= kKeys; ++frame) {
        QPixmap picture;
        pictures += QPixmapCache::find(ScribbleArea::frameCacheKey(frame), &picture) ? 1 : 0;
    }
    const double frameMB = kCanvasSize.width() * kCanvasSize.height() * 4 / 1048576.0;
    state.counters["rasters_most_MB"] = most / 1048576.0;
    state.counters["rasters_end_MB"] = rasterBytes() / 1048576.0;
    state.counters["pictures_MB"] = pictures * frameMB;
    state.counters["pictureLimit_MB"] = QPixmapCache::cacheLimit() / 1024.0;
    state.counters["unbounded_rasters_MB"] = kLayerPairs * kKeys * frameMB;
}
BENCHMARK(BM_CacheMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
