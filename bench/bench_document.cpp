// Saving and opening a whole document: 3 bitmap layers x 100 keys of
// 1920 x 1080 drawings and 2 vector layers x 100 keys, side by side with the
// save and open as they were before (Qt's PNG writer one key at a time, keys
// read one at a time in the file's format), with the peak memory each adds;
// and the composite of a frame's bitmap layers in the drawn document, in the
// one opened now and in the one opened as before. The floors are the PNG encoding and
// decoding of the bitmap frames alone. Run on 4 cores with taskset -c 0-3.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>


#include <memory>
#include <vector>

#include "../tests/structure/documentfixture.h"
#include "benchmain.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "largedocument.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "pngwriter.h"
#include "safefile.h"
#include "vectorimage.h"

namespace {

using largedocument::bitmapLayers;

struct Fixture
{
    Fixture()
    {
        largedocument::fill(document);
        path = dir.filePath("bench.tvk");
        documentfixture::saveDocument(document, path);
        beforePath = dir.filePath("before.tvk");
        saveAsBefore(document, beforePath);

        for (int l = 0; l < bitmapLayers; ++l) {
            auto* layer = static_cast<LayerBitmap*>(document.getLayer(l));
            for (int i = 0; i < layer->framePositions.size(); ++i) {
                QFile file(beforePath + ".data/" + layer->frameFilenames.at(i));
                file.open(QIODevice::ReadOnly);
                pngFiles.push_back(file.readAll());
            }
        }
    }

    // The save as it was: each bitmap key encoded by Qt's writer and written
    // before the next is started.
    static bool saveAsBefore(Object& object, const QString& path)
    {
        const QString data = path + ".data";
        QDir().mkpath(data);
        bool ok = true;
        for (int l = 0; l < object.getLayerCount(); ++l) {
            Layer* layer = object.getLayer(l);
            if (layer->type == Layer::VECTOR) {
                ok = static_cast<LayerImage*>(layer)->saveImages(data, l) && ok;
                continue;
            }
            if (layer->type != Layer::BITMAP)
                continue;
            auto* bitmaps = static_cast<LayerBitmap*>(layer);
            for (int i = 0; i < bitmaps->framePositions.size(); ++i) {
                const QString name = bitmaps->fileName(bitmaps->framePositions.at(i), bitmaps->id);
                bitmaps->frameFilenames[i] = name;
                QByteArray encoded;
                QBuffer buffer(&encoded);
                buffer.open(QIODevice::WriteOnly);
                ok = bitmaps->bitmapImages.at(i)->image->save(&buffer, "PNG")
                     && SafeFile::writeFile(data + "/" + name, encoded) && ok;
            }
        }
        ok = object.savePalette(data) && ok;
        return documentfixture::writeDocumentFile(object, path) && ok;
    }

    QTemporaryDir dir;
    QString path;
    QString beforePath;
    Object document;
    std::vector<QByteArray> pngFiles;
};

// The open as it was: bitmap keys read one at a time, kept in the format read.
std::unique_ptr<Object> openAsBefore(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return nullptr;
    auto object = std::make_unique<Object>();
    if (!object->loadPalette(path + ".data"))
        object->loadDefaultPalette();
    const QDomElement root = doc.documentElement().firstChildElement("object");
    for (QDomElement element = root.firstChildElement("layer"); !element.isNull();
         element = element.nextSiblingElement("layer")) {
        if (element.attribute("type").toInt() == Layer::VECTOR) {
            object->addNewVectorLayer();
            object->getLayer(object->getLayerCount() - 1)->loadDomElement(element, path);
            continue;
        }
        object->addNewBitmapLayer();
        auto* layer = static_cast<LayerBitmap*>(object->getLayer(object->getLayerCount() - 1));
        for (QDomElement key = element.firstChildElement("image"); !key.isNull();
             key = key.nextSiblingElement("image")) {
            const int frame = key.attribute("frame").toInt();
            if (layer->getIndexAtFrame(frame) < 0)
                layer->addImageAtFrame(frame);
            BitmapImage*& bitmap = layer->bitmapImages[layer->getIndexAtFrame(frame)];
            delete bitmap;
            bitmap = new BitmapImage(object.get(), path + ".data/" + key.attribute("src"),
                                     QPoint(key.attribute("topLeftX").toInt(), key.attribute("topLeftY").toInt()));
        }
    }
    return object;
}

using largedocument::PeakMemory;

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_EncodeBitmapFrames(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool now = state.range(0) != 0;
    for (auto _ : state) {
        qint64 bytes = 0;
        for (int l = 0; l < bitmapLayers; ++l) {
            auto* layer = static_cast<LayerBitmap*>(f.document.getLayer(l));
            for (const BitmapImage* bitmap : qAsConst(layer->bitmapImages)) {
                QByteArray data;
                if (now) {
                    data = PngWriter::encode(*bitmap->image);
                } else {
                    QBuffer buffer(&data);
                    buffer.open(QIODevice::WriteOnly);
                    bitmap->image->save(&buffer, "PNG");
                }
                bytes += data.size();
            }
        }
        state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
    }
}

void BM_SaveDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool now = state.range(0) != 0;
    for (auto _ : state) {
        PeakMemory memory;
        benchmark::DoNotOptimize(now ? documentfixture::saveDocument(f.document, f.path)
                                     : Fixture::saveAsBefore(f.document, f.beforePath));
        state.counters["peakMB"] = memory.megabytes();
    }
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
    const bool now = state.range(0) != 0;
    for (auto _ : state) {
        PeakMemory memory;
        std::unique_ptr<Object> opened = now ? documentfixture::openDocument(f.path) : openAsBefore(f.beforePath);
        benchmark::DoNotOptimize(opened.get());
        state.PauseTiming();
        state.counters["peakMB"] = memory.megabytes();
        opened.reset();
        state.ResumeTiming();
    }
}

// Frame 1 of the three bitmap layers at 1080p: 0 the drawn document, 1 as
// opened now, 2 as opened before.
void BM_CompositeFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    static std::unique_ptr<Object> opened[2];
    Object* document = &f.document;
    if (state.range(0) > 0) {
        std::unique_ptr<Object>& o = opened[state.range(0) - 1];
        if (!o)
            o = state.range(0) == 1 ? documentfixture::openDocument(f.path) : openAsBefore(f.beforePath);
        document = o.get();
    }
    // The vector layers are hidden: their painting, the same for all three,
    // would hide what the bitmap keys' format changes.
    for (int l = 0; l < document->getLayerCount(); ++l)
        document->getLayer(l)->visible = document->getLayer(l)->type == Layer::BITMAP;
    // One frame over and over: the drawn document shares its pictures
    // between keys, so walking the frames would compare caches, not formats.
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(960, 540);
        document->paintImage(painter, 1, false, 1.0, true, 2);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    for (int l = 0; l < document->getLayerCount(); ++l)
        document->getLayer(l)->visible = true;
}

void settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
        ->UseRealTime();
}

// Argument 0: as before; 1: now.
BENCHMARK(BM_EncodeBitmapFrames)->ArgName("now")->Arg(0)->Arg(1)->Apply(settings);
BENCHMARK(BM_SaveDocument)->ArgName("now")->Arg(0)->Arg(1)->Apply(settings);
BENCHMARK(BM_DecodeBitmapFrames)->Apply(settings);
BENCHMARK(BM_OpenDocument)->ArgName("now")->Arg(0)->Arg(1)->Apply(settings);
BENCHMARK(BM_CompositeFrame)->ArgName("document")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)
    ->Repetitions(15)->ReportAggregatesOnly(true);

}

int main(int argc, char** argv)
{
    offscreenUnlessSet();
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(quietDebug);
    return runBenchmarks(argc, argv);
}
