// The bucket and the vector area fill as a user meets them, on a shown
// 1920 x 1080 canvas:
// - BucketClick: a click inside a closed outline of about 2.5 million pixels
//   on a 2000 x 2000 key, from the press to the repainted canvas (undo step,
//   fill, key marked, picture composed and shown); zoom 1 and 0.5 (the key
//   drawn scaled, smoothly). BucketFillOnly: the fill of the same key alone.
// - VectorFill: the area fill of a closed shape of 50 strokes in a frame of
//   2,000 strokes (ScribbleArea::floodFill: the strokes drawn, the flood, the
//   search, the area added); VectorFillClick: the same from the press to the
//   repainted canvas.

#include "benchmain.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorframes.h"
#include "vectorimage.h"

namespace {

const QSize kCanvasSize(1920, 1080);
const int kSide = 2000;

// A shown Editor on a document of one bitmap and one vector layer.
struct Scene
{
    Scene()
    {
        qInstallMessageHandler(dropMessages);
        auto* object = new Object();
        object->loadDefaultPalette();
        object->addNewBitmapLayer();
        object->addNewVectorLayer();
        editor.setObject(object);
        editor.resetUI();
        showExposed(editor, kCanvasSize, canvas(), kCanvasSize);
        editor.setTool(BUCKET);
    }
    ~Scene() { qInstallMessageHandler(nullptr); }

    ScribbleArea* canvas() const { return editor.getScribbleArea(); }
    LayerBitmap* bitmap() const { return static_cast<LayerBitmap*>(editor.object->getLayer(0)); }
    LayerVector* vector() const { return static_cast<LayerVector*>(editor.object->getLayer(1)); }
    void setZoom(qreal zoom)
    {
        canvas()->setMyView(QTransform::fromScale(zoom, zoom));
        canvas()->updateAllFrames();
        canvas()->repaint();
    }
    void click(QPointF at)
    {
        const QPointF global = canvas()->mapToGlobal(at.toPoint());
        QMouseEvent hover(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &hover);
        QCoreApplication::sendEvent(canvas(), &press);
        QCoreApplication::sendEvent(canvas(), &release);
    }

    Editor editor{nullptr};
};

Scene& scene()
{
    static Scene* shared = new Scene();
    return *shared;
}

// The 2000 x 2000 key at (-1000, -1000) with a closed circle outline of about
// 2.5 million pixels inside.
BitmapImage outlinedKey(Object* object)
{
    BitmapImage key(object, QRect(-kSide / 2, -kSide / 2, kSide, kSide), QColor(0, 0, 0, 0));
    QPainter painter(key.image);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawEllipse(QPoint(kSide / 2, kSide / 2), 892, 892);
    return key;
}

// Times clicks at the canvas centre, from the press to the repainted canvas;
// `reset` puts the frame back first (not timed).
template <typename Reset>
void timeClicks(benchmark::State& state, Reset reset)
{
    Scene& s = scene();
    const QPointF centre(kCanvasSize.width() / 2 + 7, kCanvasSize.height() / 2 + 5);
    Percentiles percentiles;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        s.editor.clearBackup();
        s.canvas()->repaint();
        state.ResumeTiming();
        percentiles.start();
        s.click(centre);
        s.canvas()->repaint();
        percentiles.stop();
    }
    percentiles.report(state);
}

int filledPixels(const BitmapImage& key)
{
    int filled = 0;
    for (int y = 0; y < key.image->height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(key.image->constScanLine(y));
        for (int x = 0; x < key.image->width(); ++x)
            filled += qBlue(line[x]) == 200;
    }
    return filled;
}

void BM_BucketClick(benchmark::State& state)
{
    Scene& s = scene();
    s.editor.setCurrentLayer(0);
    s.editor.currentColour = QColor(40, 120, 200);
    const BitmapImage original = outlinedKey(s.editor.object);
    BitmapImage* key = s.bitmap()->getLastBitmapImageAtFrame(1, 0);
    s.setZoom(state.range(0) / 100.0);
    timeClicks(state, [&] { *key = original; });
    state.counters["pixels"] = filledPixels(*key);
}
BENCHMARK(BM_BucketClick)->Arg(100)->Arg(50)->ArgNames({"zoom%"})->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BucketFillOnly(benchmark::State& state)
{
    const BitmapImage original = outlinedKey(nullptr);
    BitmapImage key = original;
    Percentiles percentiles;
    for (auto _ : state) {
        state.PauseTiming();
        key = original;
        state.ResumeTiming();
        percentiles.start();
        BitmapImage::floodFill(&key, &key, QPoint(7, 5), 0, qRgba(40, 120, 200, 255), 100, true);
        percentiles.stop();
    }
    percentiles.report(state);
}
BENCHMARK(BM_BucketFillOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 50 strokes, each an arc of a circle of radius 300 around the canvas
// centre, ends meeting, and 1,950 wandering strokes around it (none crosses
// the circle).
VectorImage shapeAmongStrokes(Object* object)
{
    VectorImage frame(object);
    const QPointF centre(960, 540);
    const double radius = 300;
    const int arcs = 50;
    for (int a = 0; a < arcs; ++a) {
        QList<QPointF> points;
        for (int k = 0; k <= 4; ++k) {
            const double angle = 2 * M_PI * (a + k / 4.0) / arcs;
            points << centre + radius * QPointF(std::cos(angle), std::sin(angle));
        }
        BezierCurve curve(points);
        curve.setWidth(2);
        curve.setColourNumber(0);
        frame.curves.append(curve);
    }
    QRandomGenerator random(5);
    while (frame.curves.size() < 2000) {
        BezierCurve stroke = vectorframes::randomStroke(random, 20, 10);
        bool clear = true;
        for (int v = -1; v < stroke.getVertexSize() && clear; ++v)
            clear = QLineF(stroke.getVertex(v), centre).length() > radius + 40;
        if (clear)
            frame.curves.append(stroke);
    }
    return frame;
}

struct VectorScene
{
    VectorScene()
    {
        Scene& s = scene();
        s.editor.setCurrentLayer(1);
        original = shapeAmongStrokes(s.editor.object);
        // The drawings cover 0..1920 x 0..1080: that area fills the canvas.
        s.canvas()->setMyView(QTransform::fromTranslate(-960, -540));
        s.canvas()->updateAllFrames();
    }
    VectorImage original;
};

void BM_VectorFill(benchmark::State& state)
{
    Scene& s = scene();
    VectorScene scene;
    VectorImage* frame = s.vector()->getLastVectorImageAtFrame(1, 0);
    const QPoint centre(kCanvasSize.width() / 2 + 7, kCanvasSize.height() / 2 + 5);
    Percentiles percentiles;
    bool filled = true;
    for (auto _ : state) {
        state.PauseTiming();
        *frame = scene.original;
        state.ResumeTiming();
        percentiles.start();
        filled = s.canvas()->floodFill(frame, centre, qRgba(0, 0, 0, 0), qRgb(200, 200, 200), 10000) && filled;
        percentiles.stop();
    }
    percentiles.report(state);
    state.counters["filled"] = filled && frame->areas.size() == 1;
    state.counters["area_points"] = frame->areas.isEmpty() ? 0 : frame->areas.first().vertex.size();
}
BENCHMARK(BM_VectorFill)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_VectorFillClick(benchmark::State& state)
{
    Scene& s = scene();
    VectorScene scene;
    VectorImage* frame = s.vector()->getLastVectorImageAtFrame(1, 0);
    timeClicks(state, [&] {
        *frame = scene.original;
        frame->setModified(true);
    });
    state.counters["areas"] = frame->areas.size();
}
BENCHMARK(BM_VectorFillClick)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
