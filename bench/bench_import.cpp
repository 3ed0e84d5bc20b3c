// Imports of many frames: a sequence of 100 PNG files at 1920 x 1080 against
// decoding the same files one after another, and a 10 s 1080p movie at
// 24 fps, with the share of it that ffmpeg takes.

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "benchdocument.h"
#include "benchframes.h"
#include "benchmain.h"
#include "editor.h"
#include "filechooser.h"
#include "layerbitmap.h"
#include "object.h"

namespace {

const int sequenceLength = 100;

// Gives the import a ready list of names in place of a file dialog; the arguments are ignored, so
// `names` has to be set before the import runs.
class Answer : public FileChooser
{
public:
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override { return names; }
    QStringList names;
};

// Files as another program leaves them (Qt's writer at its default level):
// line art and painted frames in turn, eight pictures over the 100 names.
const QStringList& sequence()
{
    // Both are static: the files are written on the first call, outside the timed loops, and
    // shared by the benchmarks that follow. The folder is removed with them when the program ends.
    static QTemporaryDir folder;
    static QStringList names;
    if (names.isEmpty()) {
        // The fixed seed gives the same pictures in every run, so timings can be compared.
        QRandomGenerator random(23);
        QList<QImage> pictures;
        for (int i = 0; i < 4; ++i) {
            pictures << benchframes::lineArt(random);
            pictures << benchframes::painted(random);
        }
        for (int i = 0; i < sequenceLength; ++i) {
            // Padding to three digits keeps the order by name equal to the order by number.
            // Picture i % 8 goes into file i, so frame000 and frame008 hold the same image.
            const QString name = folder.filePath(QStringLiteral("frame%1.png").arg(i, 3, 10, QLatin1Char('0')));
            pictures.at(i % pictures.size()).save(name);
            names << name;
        }
    }
    return names;
}

// Argument 1 decodes through the layer's own frame reader, 0 through the plain QImage constructor;
// the difference is what the reader adds or saves.
void BM_DecodeSequentially(benchmark::State& state)
{
    const QStringList& names = sequence();
    const bool premultiplied = state.range(0) == 1;
    for (auto _ : state) {
        for (const QString& name : names) {
            QImage picture = premultiplied ? LayerBitmap::readFrameFile(name) : QImage(name);
            benchmark::DoNotOptimize(picture.constBits());
        }
    }
}

void BM_ImportSequence(benchmark::State& state)
{
    const QStringList& names = sequence();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(nullptr);
        bindNewDocument(*editor);
        Answer answer;
        answer.names = names;
        // The editor is given the address of a local. It is reset before the end of the pass,
        // since by declaration order it would otherwise outlive `answer`.
        editor->setFileChooser(&answer);
        state.ResumeTiming();
        editor->importImageSequence();
        state.PauseTiming();
        if (static_cast<LayerImage*>(editor->object->getLayer(0))->framePositions.size() != sequenceLength)
            state.SkipWithError("not every frame was imported");
        // Destroying the document happens while the timer is paused; timing has to run again
        // before the next pass, which begins by pausing it.
        editor.reset();
        state.ResumeTiming();
    }
}

// The same files through the single-picture import, one after another: the
// import as it would be without reading ahead.
void BM_ImportOneByOne(benchmark::State& state)
{
    const QStringList& names = sequence();
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(nullptr);
        bindNewDocument(*editor);
        state.ResumeTiming();
        for (int i = 0; i < names.size(); ++i) {
            // The first picture goes to the frame where the new document stands. Before each later
            // one the editor moves a frame forward, so 100 names take 99 steps and the pictures do
            // not share a frame.
            if (i > 0)
                editor->scrubForward();
            editor->importImage(names.at(i));
        }
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// The debug lines of a movie import tell when ffmpeg started (its command
// line) and when it ended (its report).
QElapsedTimer clock;
// Nanoseconds on `clock`, or -1 while the matching line has not been seen. They are globals
// because a Qt message handler is a plain function and can carry no state of its own.
qint64 ffmpegStart = -1;
qint64 ffmpegEnd = -1;
QtMessageHandler previousHandler = nullptr;

void timeFfmpeg(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The end is taken from the first report alone, which works because both times go back to -1
    // before each import.
    if (text.startsWith(QLatin1String("ffmpeg -i ")))
        ffmpegStart = clock.nsecsElapsed();
    else if (text.startsWith(QLatin1String("stdout: ")) && ffmpegEnd < 0)
        ffmpegEnd = clock.nsecsElapsed();
    // Debug lines stop here, while warnings and errors still reach the handler installed before.
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, text);
}

// Makes the test movie once and returns its path. On failure the path is emptied, which tells the
// caller and lets a later call try again.
QString movie()
{
    static QTemporaryDir folder;
    static QString path;
    if (path.isEmpty()) {
        path = folder.filePath(QStringLiteral("ten seconds.mp4"));
        QProcess ffmpeg;
        // The arguments go over as a list without a shell, so the space in the file name needs no
        // quoting.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24:duration=10",
                      "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
            path.clear();
    }
    return path;
}

void BM_ImportMovie(benchmark::State& state)
{
    // Checking here also creates the movie before the loop, so that the call inside the timed part
    // merely returns the path.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() || movie().isEmpty()) {
        state.SkipWithError("ffmpeg is missing or cannot make the movie");
        return;
    }
    double ffmpegSeconds = 0;
    double totalSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(nullptr);
        bindNewDocument(*editor);
        ffmpegStart = ffmpegEnd = -1;
        previousHandler = qInstallMessageHandler(timeFfmpeg);
        // The handler's two times and the total below are read from this one clock, so their ratio
        // is meaningful.
        clock.start();
        state.ResumeTiming();
        const bool imported = editor->importMovie(movie(), 24);
        state.PauseTiming();
        const qint64 total = clock.nsecsElapsed();
        qInstallMessageHandler(previousHandler);
        // 10 s at 24 frames per second must give 240 keys.
        if (!imported || static_cast<LayerImage*>(editor->object->getLayer(0))->framePositions.size() != 240)
            state.SkipWithError("the movie was not imported whole");
        ffmpegSeconds += (ffmpegEnd - ffmpegStart) / 1e9;
        totalSeconds += total / 1e9;
        editor.reset();
        state.ResumeTiming();
    }
    // The seconds are summed over the passes and averaged by the counter. The share is already a
    // ratio of two sums and stays as it is: 3 s of 4 s gives 0.75.
    state.counters["ffmpeg_s"] = benchmark::Counter(ffmpegSeconds, benchmark::Counter::kAvgIterations);
    state.counters["ffmpeg_share"] = totalSeconds > 0 ? ffmpegSeconds / totalSeconds : 0;
}

}

BENCHMARK(BM_DecodeSequentially)->ArgName("premultiplied")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportSequence)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
// Wall time is what counts here: ffmpeg is a process of its own, and its work would not show in
// this program's CPU time.
BENCHMARK(BM_ImportMovie)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
