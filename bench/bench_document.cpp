// Saving and opening a whole document: 3 bitmap layers x 100 keys of
// 1920 x 1080 drawings and 2 vector layers x 100 keys. The floors are the PNG
// encoding and decoding of the bitmap frames alone.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "../tests/structure/documentfixture.h"
#include "benchframes.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

namespace {

constexpr int keysPerLayer = 100;
constexpr int bitmapLayers = 3;
constexpr int vectorLayers = 2;
constexpr int drawings = 8;

struct Fixture
{
    Fixture()
    {
        QRandomGenerator random(7);
        QList<QImage> pictures;
        for (int i = 0; i < drawings; ++i)
            pictures.append(benchframes::lineArt(random));

        document.loadDefaultPalette();
        for (int l = 0; l < bitmapLayers; ++l) {
            document.addNewBitmapLayer();
            auto* layer = static_cast<LayerBitmap*>(document.getLayer(document.getLayerCount() - 1));
            for (int frame = 1; frame <= keysPerLayer; ++frame) {
                layer->addImageAtFrame(frame);
                *layer->getBitmapImageAtFrame(frame) = BitmapImage(
                    &document, QRect(-960, -540, 1920, 1080), pictures.at((frame + l) % drawings));
            }
        }
        for (int l = 0; l < vectorLayers; ++l) {
            document.addNewVectorLayer();
            auto* layer = static_cast<LayerVector*>(document.getLayer(document.getLayerCount() - 1));
            for (int frame = 1; frame <= keysPerLayer; ++frame) {
                layer->addImageAtFrame(frame);
                VectorImage* image = layer->getVectorImageAtFrame(frame);
                for (int c = 0; c < 30; ++c) {
                    QList<QPointF> points;
                    for (int p = 0; p < 12; ++p)
                        points.append(QPointF(random.bounded(1920.0) - 960, random.bounded(1080.0) - 540));
                    BezierCurve curve(points);
                    curve.setColourNumber(c % 24);
                    curve.setWidth(1 + c % 5);
                    image->curves.append(curve);
                }
            }
        }
        path = dir.filePath("bench.tvk");
        documentfixture::saveDocument(document, path);

        for (int l = 0; l < bitmapLayers; ++l) {
            auto* layer = static_cast<LayerBitmap*>(document.getLayer(l));
            for (int i = 0; i < layer->framePositions.size(); ++i) {
                QFile file(path + ".data/" + layer->frameFilenames.at(i));
                file.open(QIODevice::ReadOnly);
                pngFiles.push_back(file.readAll());
            }
        }
    }

    QTemporaryDir dir;
    QString path;
    Object document;
    std::vector<QByteArray> pngFiles;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_EncodeBitmapFrames(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (int l = 0; l < bitmapLayers; ++l) {
            auto* layer = static_cast<LayerBitmap*>(f.document.getLayer(l));
            for (const BitmapImage* bitmap : qAsConst(layer->bitmapImages)) {
                QByteArray data;
                QBuffer buffer(&data);
                buffer.open(QIODevice::WriteOnly);
                bitmap->image->save(&buffer, "PNG");
                bytes += data.size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_SaveDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(documentfixture::saveDocument(f.document, f.path));
}

void BM_DecodeBitmapFrames(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const QByteArray& png : f.pngFiles) {
            QImage image = QImage::fromData(png, "PNG");
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}

void BM_OpenDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        std::unique_ptr<Object> opened = documentfixture::openDocument(f.path);
        benchmark::DoNotOptimize(opened.get());
        state.PauseTiming();
        opened.reset();
        state.ResumeTiming();
    }
}

void settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
        ->UseRealTime();
}

BENCHMARK(BM_EncodeBitmapFrames)->Apply(settings);
BENCHMARK(BM_SaveDocument)->Apply(settings);
BENCHMARK(BM_DecodeBitmapFrames)->Apply(settings);
BENCHMARK(BM_OpenDocument)->Apply(settings);

void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietDebug);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
