// The main window's save and open of a whole document (3 bitmap layers x 100
// keys of 1920 x 1080 drawings and 2 vector layers x 100 keys), with the peak
// memory each adds, and the command-line export of that document, each beside
// its floor done one frame at a time: the PNG encoding of the same frames
// (the save writes exactly these bytes), their decoding, and the export's
// frames rendered and encoded in turn. The document lives on the disk of the
// temporary folder; run on 4 cores with taskset -c 0-3.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "../tests/structure/documentfixture.h"
#include "benchmain.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "boundedpool.h"
#include "editor.h"
#include "imagesequence.h"
#include "largedocument.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "pngwriter.h"
#include "safefile.h"
#include "scribblearea.h"
#include "vectorimage.h"

namespace {

using largedocument::bitmapLayers;

using largedocument::PeakMemory;

// The processor time of every thread of the process.
double processSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool saveWindow(MainWindow2& window, const QString& path)
{
    bool ok = false;
    QMetaObject::invokeMethod(&window, "saveObject", Qt::DirectConnection, Q_RETURN_ARG(bool, ok),
                              Q_ARG(QString, path));
    return ok;
}

struct Fixture
{
    Fixture()
    {
        Object document;
        largedocument::fill(document);
        source = dir.filePath("source.tvk");
        documentfixture::saveDocument(document, source);
        window = std::make_unique<MainWindow2>();
        window->openObject(source);
        saved = dir.filePath("saved.tvk");
        saveWindow(*window, saved);
        for (int l = 0; l < bitmapLayers; ++l) {
            auto* layer = static_cast<LayerBitmap*>(window->object->getLayer(l));
            for (int i = 0; i < layer->framePositions.size(); ++i) {
                QFile file(saved + ".data/" + layer->frameFilenames.at(i));
                file.open(QIODevice::ReadOnly);
                pngFiles.push_back(file.readAll());
                pngPaths.push_back(file.fileName());
            }
        }
    }

    QTemporaryDir dir;
    QString source;
    QString saved;
    std::unique_ptr<MainWindow2> window;
    std::vector<QByteArray> pngFiles;
    std::vector<QString> pngPaths;
};

// Made on first use; it goes before the application does.
std::unique_ptr<Fixture>& fixtureInstance()
{
    static std::unique_ptr<Fixture> instance;
    return instance;
}

Fixture& fixture()
{
    if (!fixtureInstance())
        fixtureInstance() = std::make_unique<Fixture>();
    return *fixtureInstance();
}

void BM_EncodeKeysOneByOne(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (int l = 0; l < bitmapLayers; ++l) {
            auto* layer = static_cast<LayerBitmap*>(f.window->object->getLayer(l));
            for (const BitmapImage* bitmap : qAsConst(layer->bitmapImages))
                bytes += PngWriter::encode(*bitmap->image).size();
        }
        state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
    }
}

// The whole save: staging folder, every key, palette, swap, document file.
void BM_WindowSave(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.window->object->modification();
        const double cpuBefore = processSeconds();
        if (!saveWindow(*f.window, f.saved))
            state.SkipWithError("the save failed");
        state.counters["cpu_s"] = processSeconds() - cpuBefore;
    }
    {
        f.window->object->modification();
        PeakMemory memory;
        saveWindow(*f.window, f.saved);
        state.counters["peakMB"] = memory.megabytes();
    }
    // The files are the encoder's, byte for byte.
    auto* layer = static_cast<LayerBitmap*>(f.window->object->getLayer(0));
    QFile file(f.saved + ".data/" + layer->frameFilenames.at(3));
    file.open(QIODevice::ReadOnly);
    if (file.readAll() != PngWriter::encode(*layer->bitmapImages.at(3)->image))
        state.SkipWithError("a frame file differs from the encoder's bytes");
}

// 0 each frame dropped after it is decoded (its memory is reused for the
// next), 1 every frame kept as an open keeps it (fresh memory each time).
void BM_DecodeKeysOneByOne(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<QImage> kept;
        for (const QByteArray& png : f.pngFiles) {
            QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
            benchmark::DoNotOptimize(image.constBits());
            if (state.range(0))
                kept.push_back(std::move(image));
        }
        state.PauseTiming();
        kept.clear();
        state.ResumeTiming();
    }
}

// The same decoding spread over the worker threads, every frame kept as an
// open keeps it: the floor of an open on this machine as loaded now.
void BM_DecodeKeysInParallel(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const double cpuBefore = processSeconds();
        std::vector<QImage> images(f.pngFiles.size());
        {
            BoundedPool pool(int(images.size()) + 1);
            for (size_t i = 0; i < images.size(); ++i)
                pool.start([&, i] {
                    if (state.range(0))
                        images[i] = LayerBitmap::readFrameFile(f.pngPaths[i]);
                    else
                        images[i] = QImage::fromData(f.pngFiles[i], "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
                });
        }
        benchmark::DoNotOptimize(images.data());
        state.counters["cpu_s"] = processSeconds() - cpuBefore;
        state.PauseTiming();
        images.clear();
        state.ResumeTiming();
    }
}

void BM_WindowOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    // Opened into a new window each time; the window is made and removed
    // outside the measured part.
    auto open = [&f](benchmark::State* timed, bool sampleMemory) {
        auto window = std::make_unique<MainWindow2>();
        std::unique_ptr<PeakMemory> sampler;
        if (sampleMemory)
            sampler = std::make_unique<PeakMemory>();
        QElapsedTimer timer;
        const double cpuBefore = processSeconds();
        timer.start();
        const bool opened = window->openObject(f.saved);
        if (timed) {
            if (!opened)
                timed->SkipWithError("the open failed");
            timed->SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            timed->counters["cpu_s"] = processSeconds() - cpuBefore;
            timed->PauseTiming();
        }
        const double peak = sampler ? sampler->megabytes() : 0;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (timed)
            timed->ResumeTiming();
        return peak;
    };
    for (auto _ : state)
        open(&state, false);
    state.counters["peakMB"] = open(nullptr, true);
}

void BM_ModelOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        std::unique_ptr<Object> opened = documentfixture::openDocument(f.saved);
        benchmark::DoNotOptimize(opened.get());
    }
}
BENCHMARK(BM_ModelOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

// The command-line export's frames (640 x 480 through the saved view),
// rendered and encoded one after the other, each written when done.
void BM_ExportFramesOneByOne(benchmark::State& state)
{
    Fixture& f = fixture();
    Editor* editor = f.window->editor;
    const QTransform view = editor->getScribbleArea()->getView()
                            * Editor::map(QRectF(-320, -240, 640, 480), QRectF(0, 0, 640, 480));
    for (auto _ : state) {
        QTemporaryDir out;
        editor->updateMaxFrame();
        const ImageSequence names(out.filePath("anim.png"), "PNG");
        for (int frame = 1; frame <= editor->maxFrame; ++frame) {
            QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setWorldTransform(view);
            f.window->object->paintImage(painter, frame, false, 1.0, true, 2);
            painter.end();
            SafeFile::writeFile(names.fileName(frame), PngWriter::encode(image));
        }
    }
}

// One frame of the export: 0 every layer, 1 the bitmap layers, 2 the vector layers.
void BM_RenderFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    Object* document = f.window->object;
    const QTransform view = f.window->editor->getScribbleArea()->getView()
                            * Editor::map(QRectF(-320, -240, 640, 480), QRectF(0, 0, 640, 480));
    for (int l = 0; l < document->getLayerCount(); ++l)
        document->getLayer(l)->visible = state.range(0) == 0
                                         || (document->getLayer(l)->type == Layer::BITMAP) == (state.range(0) == 1);
    int frame = 1;
    for (auto _ : state) {
        QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setWorldTransform(view);
        document->paintImage(painter, frame, false, 1.0, true, 2);
        painter.end();
        frame = frame % 100 + 1;
    }
    for (int l = 0; l < document->getLayerCount(); ++l)
        document->getLayer(l)->visible = true;
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CommandLineExport(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QTemporaryDir out;
        if (!f.window->editor->exportSeqCLI(out.filePath("anim.png"), QStringLiteral("PNG")))
            state.SkipWithError("the export failed");
    }
}

// The program itself, from its start to its exit: open and export.
void BM_CommandLineProgram(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tarvik");
    for (auto _ : state) {
        QTemporaryDir out;
        QTemporaryDir settings;
        QProcess tarvik;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
        tarvik.setProcessEnvironment(environment);
        tarvik.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        tarvik.setStandardErrorFile(QProcess::nullDevice());
        tarvik.start(program, {f.saved, QStringLiteral("--export-sequence"), out.filePath("anim.png")});
        if (!tarvik.waitForFinished(600000) || tarvik.exitCode() != 0)
            state.SkipWithError("the program failed");
    }
}

void settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
        ->UseRealTime();
}

BENCHMARK(BM_EncodeKeysOneByOne)->Apply(settings);
BENCHMARK(BM_WindowSave)->Apply(settings);
BENCHMARK(BM_DecodeKeysOneByOne)->Arg(0)->Arg(1)->Apply(settings);
BENCHMARK(BM_DecodeKeysInParallel)->Arg(0)->Arg(1)->Apply(settings);
BENCHMARK(BM_WindowOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseManualTime();
BENCHMARK(BM_ExportFramesOneByOne)->Apply(settings);
BENCHMARK(BM_CommandLineExport)->Apply(settings);
BENCHMARK(BM_CommandLineProgram)->Apply(settings);

}

int main(int argc, char** argv)
{
    offscreenUnlessSet();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarvik);
    qInstallMessageHandler(quietDebug);
    const int result = runBenchmarks(argc, argv);
    fixtureInstance().reset();
    return result;
}
