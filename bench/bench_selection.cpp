// Moving and committing selections on a shown 1920 x 1080 canvas (a new
// document: bitmap, vector and camera layer), with the move tool current.
//
// - Move/Bitmap: one drag step of a 2000 x 2000 selection of a painted
//   2000 x 2000 key and the repaint it causes (the picture is recomposed
//   with the pixels at their pending place).
// - Commit/Bitmap: Return on that selection moved by (20, 20) (the pixels cut
//   and pasted into the key) and the repaint after it; Commit/BitmapScaled:
//   the same for the selection grown by 20 pixels both ways (smooth scaling).
// - Move/Vector, Commit/Vector: the same with 500 selected strokes of 20
//   segments each over the canvas (a drag shows the key as two pictures
//   drawn at its first step, what stays and what moves; the commit draws
//   the key's raster again).
// - HoverVector: a move of the pointer over the 500 strokes without a button
//   (the move tool finds the strokes near the pointer and outlines them).

#include "benchmain.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "benchdocument.h"
#include "benchframes.h"
#include "bitmapimage.h"
#include "editor.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "scribblearea.h"
#include "toolsetwidget.h"
#include "vectorframes.h"
#include "vectorimage.h"

namespace {

const QSize kCanvasSize(1920, 1080);
const QRect kBitmap(-1000, -1000, 2000, 2000);
const int kStrokes = 500;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

struct Scene
{
    Scene()
    {
        qInstallMessageHandler(quiet);
        Object* object = bindNewDocument(editor);
        QRandomGenerator random(5);
        picture = BitmapImage(object, kBitmap, benchframes::painted(random, kBitmap.size()));
        // Centred on the view like the bitmap key.
        drawing = vectorframes::paintFrame(object, 0, kStrokes, 7);
        for (BezierCurve& curve : drawing.curves)
            curve.transform(QTransform::fromTranslate(-960, -540));
        editor.resize(kCanvasSize);
        editor.show();
        for (int i = 0; i < 1000 && !(editor.windowHandle() && editor.windowHandle()->isExposed()
                                       && canvas()->size() == kCanvasSize); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        editor.toolSet->moveOn();
    }
    ~Scene() { qInstallMessageHandler(nullptr); }

    ScribbleArea* canvas() const { return editor.getScribbleArea(); }
    BitmapImage* bitmapKey() const
    {
        return static_cast<LayerBitmap*>(editor.object->getLayer(0))->getBitmapImageAtFrame(1);
    }
    VectorImage* vectorKey() const
    {
        return static_cast<LayerVector*>(editor.object->getLayer(1))->getVectorImageAtFrame(1);
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, canvas()->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &event);
    }
    void key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &press);
    }

    // The key and a selection of all of it, shown and not moved.
    void selectBitmap()
    {
        editor.setCurrentLayer(0);
        canvas()->deselectAll();
        *bitmapKey() = picture;
        canvas()->setSelection(QRectF(kBitmap), true);
        canvas()->repaint();
    }
    // The strokes, all selected, shown and not moved; the pixel over the
    // first stroke's first point.
    QPointF selectVector()
    {
        editor.setCurrentLayer(1);
        canvas()->deselectAll();
        *vectorKey() = drawing;
        canvas()->selectAll();
        canvas()->repaint();
        return canvas()->getTempView().map(vectorKey()->curves.first().getVertex(0));
    }
    // Drag steps of a pixel to and fro from `at`, each shown before the next.
    void timeDrag(benchmark::State& state, QPointF at)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Percentiles percentiles;
        int step = 0;
        for (auto _ : state) {
            const int k = step++ % 40;
            const QPointF to = at + QPointF(k < 20 ? k : 40 - k, 0);
            percentiles.start();
            mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
            canvas()->repaint();
            percentiles.stop();
        }
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        percentiles.report(state);
    }
    // Moves the selection by (20, 20), or grows it by 20 across and down, as
    // a finished drag leaves it.
    void moveSelection(bool scaled)
    {
        ScribbleArea* c = canvas();
        c->tempTransformedSelectionRect =
            scaled ? c->selectionRect.adjusted(0, 0, 20, 20) : c->selectionRect.translated(20, 20);
        c->transformedSelectionRect = c->tempTransformedSelectionRect;
        c->calculateSelectionTransformation();
        c->repaint();
    }

    Editor editor{nullptr};
    BitmapImage picture;
    VectorImage drawing;
};

Scene& scene()
{
    static Scene* shared = new Scene();
    return *shared;
}

// Argument: the vector layer's strokes instead of the bitmap key.
void BM_Move(benchmark::State& state, bool vector)
{
    Scene& s = scene();
    if (vector) {
        s.timeDrag(state, s.selectVector());
    } else {
        s.selectBitmap();
        s.timeDrag(state, QPointF(900, 500));
    }
}
BENCHMARK_CAPTURE(BM_Move, Bitmap, false)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Move, Vector, true)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Arguments: the vector layer's strokes instead of the bitmap key; scaled
// rather than moved.
void BM_Commit(benchmark::State& state, bool vector, bool scaled)
{
    Scene& s = scene();
    Percentiles percentiles;
    for (auto _ : state) {
        state.PauseTiming();
        if (vector)
            s.selectVector();
        else
            s.selectBitmap();
        s.moveSelection(scaled);
        state.ResumeTiming();
        percentiles.start();
        s.key(Qt::Key_Return);
        s.canvas()->repaint();
        percentiles.stop();
    }
    percentiles.report(state);
}
BENCHMARK_CAPTURE(BM_Commit, Bitmap, false, false)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Commit, BitmapScaled, false, true)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_Commit, Vector, true, false)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_HoverVector(benchmark::State& state)
{
    Scene& s = scene();
    const QPointF at = s.selectVector();
    s.canvas()->deselectAll();
    Percentiles percentiles;
    int step = 0;
    for (auto _ : state) {
        percentiles.start();
        s.mouse(QEvent::MouseMove, at + QPointF(step++ % 30, 0), Qt::NoButton, Qt::NoButton);
        s.canvas()->repaint();
        percentiles.stop();
    }
    percentiles.report(state);
}
BENCHMARK(BM_HoverVector)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
