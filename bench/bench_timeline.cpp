// The timeline of a document with 20 layers of 2,000 keys each, its frame
// grid 1600 pixels wide, shown offscreen; every figure includes the paint
// events and the flush to the window that Qt then runs.
// - PlaybackTick: one frame forward through the Editor (what each playback
//   tick does); only the marker's old and new columns are repainted.
// - ScrubStep: a one-frame pointer move while the marker is held.
// - FullRepaint: both panels drawn afresh (what any content change costs).
// - KeyDrag500: one pointer move of a drag of 500 selected keys.

#include "benchmain.h"

#include <QMouseEvent>
#include <QSplitter>

#include "editor.h"
#include "layerimage.h"
#include "mainwindow2.h"
#include "object.h"
#include "timeline.h"
#include "timelinecells.h"

namespace {

const int kLayers = 20;
const int kKeys = 2000;
const int kGridWidth = 1600;

void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

void mouse(QWidget* widget, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The main window's timeline, floated and shown on its own: the Editor drives
// it as in the program, while the unshown canvas costs nothing.
struct Host
{
    Host()
    {
        qInstallMessageHandler(quietDebug);
        auto* object = new Object();
        const int kinds[] = {Layer::BITMAP, Layer::VECTOR, Layer::BITMAP, Layer::CAMERA, Layer::SOUND};
        for (int i = 0; i < kLayers; ++i) {
            switch (kinds[i % 5]) {
            case Layer::VECTOR:
                object->addNewVectorLayer();
                break;
            case Layer::CAMERA:
                object->addNewCameraLayer();
                break;
            case Layer::SOUND:
                object->addNewSoundLayer();
                break;
            default:
                object->addNewBitmapLayer();
                break;
            }
            LayerImage* keys = layer(object, i);
            // Layer 0: keys on even frames, so that a block of them can be dragged by odd offsets.
            for (int k = keys->framePositions.size(); k < kKeys; ++k)
                keys->addImageAtFrame(i == 0 ? 2 * (k + 1) : k + 1);
        }
        Object* first = window.object;
        window.object = object;
        window.editor->setObject(object);
        window.editor->resetUI();
        delete first;

        timeLine = window.timeLine;
        timeLine->setFloating(true);
        timeLine->resize(kGridWidth + 400, 24 * kLayers + 120);
        timeLine->show();
        timeLine->findChild<QSplitter*>()->setSizes({200, kGridWidth});
        QCoreApplication::processEvents();
        grid = timeLine->trackPanel;
        // The splitter gives the grid what the dock has left: widen or narrow the dock to match.
        for (int attempt = 0; attempt < 3 && grid->width() != kGridWidth; ++attempt) {
            timeLine->resize(timeLine->width() + kGridWidth - grid->width(), timeLine->height());
            QCoreApplication::processEvents();
        }
        settle();
    }
    static LayerImage* layer(Object* object, int index) { return static_cast<LayerImage*>(object->getLayer(index)); }
    Editor* editor() const { return window.editor; }
    // Runs the paint events Qt has queued.
    static void settle() { QCoreApplication::processEvents(); }
    int visibleFrames() const { return grid->width() / grid->getFrameSize(); }

    MainWindow2 window;
    TimeLine* timeLine = nullptr;
    TimeLineCells* grid = nullptr;
};

Host& host()
{
    static Host* instance = new Host();
    return *instance;
}

void reportGeometry(benchmark::State& state, const Host& h)
{
    state.counters["grid_width"] = h.grid->width();
    state.counters["grid_height"] = h.grid->height();
}

void BM_PlaybackTick(benchmark::State& state)
{
    Host& h = host();
    Editor* editor = h.editor();
    editor->scrubTo(1);
    Host::settle();
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        if (editor->currentFrame >= h.visibleFrames())
            editor->scrubTo(1);
        else
            editor->scrubForward();
        Host::settle();
        percentiles.stop();
    }
    percentiles.report(state);
    reportGeometry(state, h);
}

void BM_ScrubStep(benchmark::State& state)
{
    Host& h = host();
    Editor* editor = h.editor();
    editor->scrubTo(10);
    Host::settle();
    mouse(h.grid, QEvent::MouseButtonPress, QPoint(10 * 12 - 6, 10));
    Percentiles percentiles;
    int frame = 10;
    int step = 1;
    for (auto _ : state) {
        percentiles.start();
        frame += step;
        if (frame <= 2 || frame >= h.visibleFrames() - 2)
            step = -step;
        mouse(h.grid, QEvent::MouseMove, QPoint(frame * 12 - 6, 10));
        Host::settle();
        percentiles.stop();
    }
    mouse(h.grid, QEvent::MouseButtonRelease, QPoint(frame * 12 - 6, 10));
    Host::settle();
    percentiles.report(state);
}

void BM_FullRepaint(benchmark::State& state)
{
    Host& h = host();
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        h.timeLine->updateContent();
        Host::settle();
        percentiles.stop();
    }
    percentiles.report(state);
    reportGeometry(state, h);
}

// 500 selected keys of layer 0 (frames 2, 4, ... 1000), moved between the
// offsets +1 and +3, which land on free frames: every move changes the offset.
void BM_KeyDrag500(benchmark::State& state)
{
    Host& h = host();
    h.editor()->scrubTo(1);
    LayerImage* keys = Host::layer(h.editor()->object, 0);
    keys->deselectAllFrames();
    for (int i = 0; i < 500; ++i)
        keys->frameSelected[i] = true;
    const int y = h.grid->getLayerY(0) + 10;
    mouse(h.grid, QEvent::MouseButtonPress, QPoint(20 * 12 - 6, y));
    Host::settle();
    Percentiles percentiles;
    bool far = false;
    for (auto _ : state) {
        far = !far;
        percentiles.start();
        mouse(h.grid, QEvent::MouseMove, QPoint((far ? 23 : 21) * 12 - 6, y));
        Host::settle();
        percentiles.stop();
    }
    state.counters["offset"] = keys->frameOffset;
    // Back onto the pressed frame, so the release moves nothing.
    mouse(h.grid, QEvent::MouseMove, QPoint(20 * 12 - 6, y));
    mouse(h.grid, QEvent::MouseButtonRelease, QPoint(20 * 12 - 6, y));
    Host::settle();
    percentiles.report(state);
}

}

BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrubStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyDrag500)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
