// Copy and paste through the Editor: a 2000 x 2000 selection of a painted
// 2500 x 2500 bitmap key (the copy includes the system clipboard and its
// notification; the paste its undo record, which makes the key's first write
// copy it), and 500 selected strokes of a vector key.

#include "benchdocument.h"
#include "benchmain.h"
#include "benchframes.h"

#include "beziercurve.h"
#include "editor.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

#include <cmath>

namespace {

// Each benchmark builds its own Host before its loop, so setup isn't timed and edits don't carry
// over to another benchmark. The document is bound to the editor. The bitmap and vector members
// only point into the first key of layers 0 and 1, so they must not be deleted here or used after
// those keys are replaced.
struct Host
{
    Host()
    {
        Object* object = bindNewDocument(editor);
        QRandomGenerator random(4);
        bitmap = static_cast<LayerBitmap*>(object->getLayer(0))->getBitmapImageAtFrame(1);
        *bitmap = BitmapImage(object, QRect(0, 0, 2500, 2500), benchframes::painted(random, QSize(2500, 2500)));
        vector = static_cast<LayerVector*>(object->getLayer(1))->getVectorImageAtFrame(1);
        // A stroke has 40 points 6 apart, so it spans 234 units; adding the stroke number to the
        // sine's phase gives each a different shape. Pressures stay between 0.1 and 0.9.
        for (int stroke = 0; stroke < 500; ++stroke) {
            QList<QPointF> points;
            QList<qreal> pressures;
            const QPointF start(random.bounded(1800), random.bounded(1000));
            for (int i = 0; i < 40; ++i) {
                points << start + QPointF(i * 6, 40 * std::sin(i / 5.0 + stroke));
                pressures << 0.5 + 0.4 * std::sin(i / 7.0);
            }
            BezierCurve curve(points, pressures, 0.5);
            curve.setColourNumber(stroke % 20);
            vector->curves.append(curve);
        }
        // Keeps the 500 strokes as they were drawn, so that BM_VectorPaste can put them back after
        // each paste.
        drawn = vector->curves;
    }
    ScribbleArea* canvas() const { return editor.getScribbleArea(); }

    Editor editor{nullptr};
    BitmapImage* bitmap = nullptr;
    VectorImage* vector = nullptr;
    QList<BezierCurve> drawn;
};

void BM_BitmapCopy(benchmark::State& state)
{
    Host host;
    Percentiles percentiles;
    for (auto _ : state) {
        // Selecting again gives every copy the same input. It falls outside the percentiles, but
        // inside the time the library itself reports.
        host.canvas()->setSelection(QRectF(100, 100, 2000, 2000), true);
        percentiles.start();
        host.editor.copy();
        percentiles.stop();
    }
    state.counters["copied_px"] = host.editor.clipboardBitmapImage.width() * host.editor.clipboardBitmapImage.height();
    percentiles.report(state);
}
BENCHMARK(BM_BitmapCopy)->Unit(benchmark::kMillisecond);

// selection 0: back to where it was copied from; else into a 1500 x 1500
// selection, scaled with smoothing.
void BM_BitmapPaste(benchmark::State& state)
{
    Host host;
    host.canvas()->setSelection(QRectF(100, 100, 2000, 2000), true);
    host.editor.copy();
    Percentiles percentiles;
    int detached = 0;
    for (auto _ : state) {
        if (state.range(0))
            host.canvas()->setSelection(QRectF(300, 300, 1500, 1500), true);
        // constBits() reads the address without detaching the image; bits() could itself cause the
        // copy that is being looked for. A different address after the paste means that the key's
        // pixels now lie in another buffer.
        const uchar* before = host.bitmap->image->constBits();
        percentiles.start();
        host.editor.paste();
        percentiles.stop();
        state.PauseTiming();
        detached += host.bitmap->image->constBits() != before;
        // Dropping the undo record, after the addresses are compared, keeps records from piling up
        // and lets each paste start without an earlier one.
        host.editor.clearBackup();
        host.editor.setTool(PENCIL);
        host.canvas()->deselectAll();
        state.ResumeTiming();
    }
    state.counters["detached"] = detached;
    percentiles.report(state);
}
BENCHMARK(BM_BitmapPaste)->ArgName("scaled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_VectorCopy(benchmark::State& state)
{
    Host host;
    host.editor.setCurrentLayer(1);
    Percentiles percentiles;
    for (auto _ : state) {
        host.vector->selectAll();
        percentiles.start();
        host.editor.copy();
        percentiles.stop();
    }
    state.counters["strokes"] = host.editor.clipboardVectorImage.curves.size();
    percentiles.report(state);
}
BENCHMARK(BM_VectorCopy)->Unit(benchmark::kMillisecond);

void BM_VectorPaste(benchmark::State& state)
{
    Host host;
    host.editor.setCurrentLayer(1);
    host.vector->selectAll();
    host.editor.copy();
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        host.editor.paste();
        percentiles.stop();
        state.PauseTiming();
        // 500 drawn strokes plus 500 pasted make 1000; any other size means that the timed paste
        // did different work.
        if (host.vector->curves.size() != 1000)
            state.SkipWithError("the paste did not add 500 strokes");
        host.editor.clearBackup();
        host.editor.setTool(PENCIL);
        host.canvas()->deselectAll();
        // Without this reset the second paste would end at 1500 strokes and fail the check above.
        // The assignment shares the list's data with drawn, so the next write to curves detaches
        // it and drawn keeps its 500.
        host.vector->curves = host.drawn;
        state.ResumeTiming();
    }
    percentiles.report(state);
}
BENCHMARK(BM_VectorPaste)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
