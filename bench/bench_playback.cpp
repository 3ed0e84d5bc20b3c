// Playback of 20 bitmap layers at 1920 x 1080 on a shown canvas, onion skins
// off, for 10 s at 12, 24 and 50 frames per second: the frames the canvas
// actually painted per second against the timer's own rate (1000 / its
// interval), and where the sound stands against the frame shown at the end.
// A second run holds the event loop up once for 300 ms (a slow frame) after
// 2 s: the picture must catch up and the sound offset stay where it was.
//
// The sound offset is the sound's position minus the position the sound
// layer expects for the frame shown ((frame - key) * 1000 / fps, as it cues
// its seeks): negative when the sound is behind the picture. It is sampled at
// every tick; the drift is its mean over the last second less its mean over
// the first second of sound.

#include "benchmain.h"
#include "benchframes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <phonon/MediaObject>

#include "editor.h"
#include "layerbitmap.h"
#include "layersound.h"
#include "object.h"
#include "scribblearea.h"
#include "wavfile.h"

#include <cmath>

namespace {

const int kLayers = 20;
const int kLastFrame = 720;
const int kKeyEvery = 6;
const int kSeconds = 10;

bool writeTone(const QString& path, int milliseconds)
{
    const qint64 frames = qint64(WavFile::sampleRate) * milliseconds / 1000;
    QVector<qint16> samples(int(frames * WavFile::channels));
    for (qint64 i = 0; i < frames; ++i) {
        const auto value = qint16(6000.0 * std::sin(2.0 * M_PI * 330.0 * double(i) / WavFile::sampleRate));
        samples[int(2 * i)] = value;
        samples[int(2 * i + 1)] = value;
    }
    return WavFile::write(path, samples.constData(), frames);
}

// Counts the frames the canvas paints: a paint showing another frame than
// the one painted before is one frame shown.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(Editor* editor) : editor(editor) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && editor->currentFrame != lastPainted) {
            lastPainted = editor->currentFrame;
            ++shown;
        }
        return false;
    }
    Editor* editor;
    int lastPainted = -1;
    int shown = 0;
};

struct Host
{
    Host()
    {
        auto* object = new Object();
        QRandomGenerator random(16);
        QList<QImage> pictures;
        for (int i = 0; i < 4; ++i)
            pictures << benchframes::lineArt(random);
        for (int layer = 0; layer < kLayers; ++layer) {
            object->addNewBitmapLayer();
            auto* keys = static_cast<LayerBitmap*>(object->getLayer(layer));
            for (int frame = 1; frame <= kLastFrame; frame += kKeyEvery) {
                keys->addImageAtFrame(frame);
                // The keys share a few pictures (Qt's implicit sharing): memory
                // stays small, the canvas still composes every layer.
                *keys->getBitmapImageAtFrame(frame) = BitmapImage(
                    object, QRect(-960, -540, 1920, 1080), pictures.at((layer + frame / kKeyEvery) % pictures.size()));
            }
        }
        object->addNewSoundLayer();
        sound = static_cast<LayerSound*>(object->getLayer(kLayers));
        if (!toneDir.isValid() || !writeTone(toneDir.filePath("tone.wav"), 60000))
            qFatal("cannot write the tone");
        sound->loadSoundAtFrame(toneDir.filePath("tone.wav"), 1);
        editor.setObject(object);
        editor.resetUI();
        editor.getScribbleArea()->toggleOnionPrev(false);
        editor.getScribbleArea()->toggleOnionNext(false);
        editor.resize(1920, 1080);
        editor.show();
        QElapsedTimer wait;
        wait.start();
        while ((!editor.isVisible() || sound->soundDurations.at(0) <= 0) && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QTemporaryDir toneDir;
    Editor editor{nullptr};
    LayerSound* sound = nullptr;
};

void BM_Playback(benchmark::State& state)
{
    const int fps = int(state.range(0));
    const bool stall = state.range(1) != 0;
    Host host;
    Editor& editor = host.editor;
    editor.changeFps(fps);
    PaintCounter counter(&editor);
    editor.getScribbleArea()->installEventFilter(&counter);
    Phonon::MediaObject* media = host.sound->mediaObjects.at(0);
    // The sound's offset against the frame just shown, at every tick (after
    // the Editor's own slot): averaged over the second after the sound
    // started and over the last second, it says how far the two drift.
    QElapsedTimer clock;
    QVector<QPair<qint64, double>> offsets;
    QObject::connect(editor.timer, &QTimer::timeout, &editor, [&] {
        if (media->state() == Phonon::PlayingState)
            offsets.append({clock.elapsed(), double(media->currentTime()) - std::floor((editor.currentFrame - 1) * 1000.0 / fps)});
    });
    auto meanOffset = [&](qint64 from, qint64 to) {
        double sum = 0;
        int count = 0;
        for (const auto& sample : qAsConst(offsets)) {
            if (sample.first >= from && sample.first < to) {
                sum += sample.second;
                ++count;
            }
        }
        return count ? sum / count : -99999.0;
    };
    for (auto _ : state) {
        editor.scrubTo(1);
        QCoreApplication::processEvents();
        counter.shown = 0;
        counter.lastPainted = editor.currentFrame;
        offsets.clear();
        QEventLoop loop;
        QTimer::singleShot(kSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        if (stall)
            QTimer::singleShot(2000, [] { QThread::msleep(300); });
        clock.start();
        editor.play();
        loop.exec();
        const double seconds = clock.elapsed() / 1000.0;
        const int frame = editor.currentFrame;
        editor.play();
        state.counters["shown_fps"] = counter.shown / seconds;
        state.counters["stepped_fps"] = (frame - 1) / seconds;
        const double timerRate = 1000.0 / editor.timer->interval();
        state.counters["timer_fps"] = timerRate;
        state.counters["shown_vs_timer_pct"] = 100.0 * (counter.shown / seconds - timerRate) / timerRate;
        const double first = offsets.isEmpty() ? -99999.0 : meanOffset(offsets.first().first, offsets.first().first + 1000);
        const double last = meanOffset(kSeconds * 1000 - 1000, kSeconds * 1000 + 1000);
        state.counters["sound_offset_first_s_ms"] = first;
        state.counters["sound_offset_last_s_ms"] = last;
        state.counters["sound_drift_ms"] = last - first;
    }
    editor.getScribbleArea()->removeEventFilter(&counter);
}
// What one playback step costs the canvas: a scrub to the next frame and
// its paint, done at once (repaint), frame after frame through the keys;
// the budget is the timer's interval. Also the share of the canvas that the
// layers cover, to show the paint composed them.
void BM_StepAndPaint(benchmark::State& state)
{
    Host host;
    Editor& editor = host.editor;
    ScribbleArea* canvas = editor.getScribbleArea();
    editor.scrubTo(1);
    canvas->repaint();
    const QImage shown = canvas->grab().toImage();
    const QRgb background = shown.pixel(shown.width() - 1, shown.height() - 1);
    int covered = 0;
    for (int y = 0; y < shown.height(); y += 8)
        for (int x = 0; x < shown.width(); x += 8)
            covered += shown.pixel(x, y) != background;
    Percentiles percentiles;
    Percentiles newKeys;
    for (auto _ : state) {
        const int next = editor.currentFrame % kLastFrame + 1;
        const bool newKey = (next - 1) % kKeyEvery == 0;
        percentiles.start();
        if (newKey)
            newKeys.start();
        editor.scrubTo(next);
        canvas->repaint();
        percentiles.stop();
        if (newKey)
            newKeys.stop();
    }
    percentiles.report(state);
    newKeys.report(state, "new_key_");
    state.counters["covered_pct"] = 100.0 * covered / ((shown.height() / 8 + 1) * (shown.width() / 8 + 1));
}
BENCHMARK(BM_StepAndPaint)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Playback)
    ->ArgNames({"fps", "stall"})
    ->Args({12, 0})
    ->Args({24, 0})
    ->Args({50, 0})
    ->Args({24, 1})
    ->Args({50, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
