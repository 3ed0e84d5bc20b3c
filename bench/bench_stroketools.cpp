// Freehand strokes on a shown 1920 x 1080 canvas, driven by mouse events as
// a user draws them, over a 2000 x 2000 bitmap key (a painting):
//
// - BitmapStroke/<tool>/<zoom>: a 300-move stroke (a wave across the view)
//   with the pencil (width 1) or the brush (48 / 70) at zoom 1 and 4. Per
//   move: the event, the segment or dabs drawn into the stroke buffer and
//   the repaint of the damaged rectangle (move_p50/p99); moves come at most
//   once a millisecond, as from a 1000 Hz mouse. The commit at the release:
//   the buffer pasted into the key (which takes its own copy of the pixels
//   it shares with the stroke's undo record, made during the stroke), the
//   changed area composed again (commit_p50/p99); then the paint that
//   follows it (paint_after_p50/p99).
// - VectorPenStroke: a 300-move pen stroke over a vector key of 2,000
//   strokes: the release, which fits the curve and joins it into the frame
//   (commit_p50/p99); the moves (the preview); the paint after the commit,
//   which draws the key's raster again.
// - FollowContourBrush: the brush with follow contour over a 2000 x 2000 key
//   of line art, painting into the bitmap layer below: per move and commit.

#include "benchframes.h"
#include "benchmain.h"
#include "vectorframes.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>
#include <thread>

#include "basetool.h"
#include "bitmapimage.h"
#include "editor.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

namespace {

const QSize kCanvasSize(1920, 1080);
const int kMoves = 300;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// A shown Editor on a document of the given bitmap and vector layers (bottom
// first, 'b' or 'v'), the canvas 1920 x 1080.
struct Scene
{
    explicit Scene(const QString& kinds)
    {
        qInstallMessageHandler(quiet);
        auto* object = new Object();
        for (QChar kind : kinds) {
            if (kind == QLatin1Char('b'))
                object->addNewBitmapLayer();
            else
                object->addNewVectorLayer();
        }
        object->loadDefaultPalette();
        editor.setObject(object);
        editor.resetUI();
        editor.resize(kCanvasSize);
        editor.show();
        for (int i = 0; i < 1000 && !(editor.windowHandle() && editor.windowHandle()->isExposed()
                                       && canvas()->size() == kCanvasSize); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~Scene() { qInstallMessageHandler(nullptr); }

    ScribbleArea* canvas() const { return editor.getScribbleArea(); }
    BitmapImage* bitmapKey(int layer) const
    {
        return static_cast<LayerBitmap*>(editor.object->getLayer(layer))->getBitmapImageAtFrame(1);
    }
    VectorImage* vectorKey(int layer) const
    {
        return static_cast<LayerVector*>(editor.object->getLayer(layer))->getVectorImageAtFrame(1);
    }
    void zoom(double factor, QPointF centre = QPointF(0, 0))
    {
        canvas()->setMyView(QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(factor, factor));
        canvas()->updateAllFrames();
        canvas()->repaint();
    }
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, canvas()->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &event);
    }

    Editor editor{nullptr};
};

// The stroke's path in widget pixels: a wave across most of the view.
QPointF strokePoint(int move)
{
    const double t = double(move) / kMoves;
    return QPointF(160 + 1600 * t, 540 + 300 * std::sin(t * 3 * M_PI));
}

// One timed stroke: the moves, the release and the paint after it.
struct StrokeTimes
{
    Percentiles moves;
    Percentiles commits;
    Percentiles paintsAfter;

    void draw(Scene& scene)
    {
        scene.send(QEvent::MouseMove, strokePoint(0), Qt::NoButton, Qt::NoButton);
        scene.send(QEvent::MouseButtonPress, strokePoint(0), Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QElapsedTimer pace;
        pace.start();
        for (int move = 1; move <= kMoves; ++move) {
            // Moves come at most once a millisecond (a 1000 Hz mouse), as
            // from a hand: never faster than any pointer sends them.
            while (pace.nsecsElapsed() < qint64(move) * 1000000)
                std::this_thread::yield();
            moves.start();
            scene.send(QEvent::MouseMove, strokePoint(move), Qt::NoButton, Qt::LeftButton);
            // The damaged rectangle is painted (and flushed) here.
            QCoreApplication::processEvents();
            moves.stop();
        }
        commits.start();
        scene.send(QEvent::MouseButtonRelease, strokePoint(kMoves), Qt::LeftButton, Qt::NoButton);
        commits.stop();
        paintsAfter.start();
        QCoreApplication::processEvents();
        paintsAfter.stop();
    }
    void report(benchmark::State& state)
    {
        moves.report(state, "move_");
        commits.report(state, "commit_");
        paintsAfter.report(state, "paint_after_");
    }
};

// The benchmark's strokes in the current colour, timed and reported.
void drawStrokes(benchmark::State& state, Scene& scene, QColor colour)
{
    scene.editor.setBitmapColour(colour);
    StrokeTimes times;
    for (auto _ : state)
        times.draw(scene);
    times.report(state);
}

void BM_BitmapStroke(benchmark::State& state)
{
    Scene scene(QStringLiteral("b"));
    QRandomGenerator random(5);
    *scene.bitmapKey(0) = BitmapImage(scene.editor.object, QRect(-1000, -1000, 2000, 2000),
                                      benchframes::painted(random, QSize(2000, 2000)));
    const auto tool = ToolType(state.range(0));
    scene.editor.setTool(tool);
    scene.zoom(double(state.range(1)));
    drawStrokes(state, scene, QColor(40, 60, 160));
    state.SetLabel(BaseTool::TypeName(tool).toStdString());
}
BENCHMARK(BM_BitmapStroke)
    ->Args({PENCIL, 1})
    ->Args({PENCIL, 4})
    ->Args({BRUSH, 1})
    ->Args({BRUSH, 4})
    ->ArgNames({"tool", "zoom"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12);

void BM_VectorPenStroke(benchmark::State& state)
{
    Scene scene(QStringLiteral("v"));
    const VectorImage original = vectorframes::paintFrame(scene.editor.object, 0, 2000, 17);
    *scene.vectorKey(0) = original;
    // The strokes cover 0..1920 x 0..1080: that area fills the canvas.
    scene.zoom(1, QPointF(960, 540));
    scene.editor.setTool(PEN);
    StrokeTimes times;
    for (auto _ : state) {
        times.draw(scene);
        state.PauseTiming();
        state.counters["curves_after"] = scene.vectorKey(0)->curves.size();
        *scene.vectorKey(0) = original;
        scene.canvas()->updateAllVectorLayers();
        scene.canvas()->repaint();
        state.ResumeTiming();
    }
    times.report(state);
}
BENCHMARK(BM_VectorPenStroke)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_FollowContourBrush(benchmark::State& state)
{
    // Paint below, line art above it (current).
    Scene scene(QStringLiteral("bb"));
    QRandomGenerator random(9);
    QImage lines(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    lines.fill(Qt::transparent);
    {
        QPainter painter(&lines);
        painter.drawImage(40, 460, benchframes::lineArt(random));
    }
    *scene.bitmapKey(1) = BitmapImage(scene.editor.object, QRect(-1000, -1000, 2000, 2000), lines);
    scene.editor.setCurrentLayer(1);
    scene.editor.setTool(BRUSH);
    scene.canvas()->setFollowContour(true);
    scene.zoom(double(state.range(0)));
    drawStrokes(state, scene, QColor(200, 120, 40));
    state.counters["key_w"] = scene.bitmapKey(1)->width();
}
BENCHMARK(BM_FollowContourBrush)->Arg(1)->Arg(4)->ArgNames({"zoom"})->Unit(benchmark::kMillisecond)->Iterations(12);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
