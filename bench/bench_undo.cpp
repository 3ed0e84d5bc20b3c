// Undo records before a stroke on a 4096 x 4096 key: the record shares the
// key's pixels (Qt's implicit sharing), so the press costs no full copy; the
// copy is made when the key is first written after the record (the stroke's
// commit). Memory of 20 records that each kept a different picture.

#include "benchdocument.h"
#include "benchmain.h"

#include <QFile>
#include <QMouseEvent>

#include <set>

#include "backupbitmapelement.h"
#include "bitmapimage.h"
#include "editor.h"
#include "layerbitmap.h"
#include "object.h"
#include "scribblearea.h"
#include "strokemanager.h"
#include "stroketool.h"

namespace {

const int kSide = 4096;

struct Host
{
    Host()
    {
        Object* object = bindNewDocument(editor);
        key = static_cast<LayerBitmap*>(object->getLayer(0))->getBitmapImageAtFrame(1);
        *key = BitmapImage(object, QRect(0, 0, kSide, kSide), QColor(Qt::white));
    }
    Editor editor{nullptr};
    BitmapImage* key = nullptr;
};

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / (1024 * 1024) : 0;
}

QMouseEvent mouseEvent(QEvent::Type type, QPointF position)
{
    return QMouseEvent(type, position, position, position, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// The pencil's press: the record, the stroke start, then the first move's
// sample and segment.
void BM_PressToFirstSegment(benchmark::State& state)
{
    Host host;
    ScribbleArea* canvas = host.editor.getScribbleArea();
    auto* pencil = static_cast<StrokeTool*>(canvas->getTool(PENCIL));
    StrokeManager* sampler = canvas->getStrokeManager();
    Percentiles percentiles;
    for (auto _ : state) {
        QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, QPointF(10, 10));
        QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(14, 12));
        percentiles.start();
        sampler->mousePressEvent(&press);
        host.editor.backup(pencil->typeName());
        canvas->setAllDirty();
        pencil->startStroke();
        sampler->mouseMoveEvent(&move);
        pencil->drawStroke();
        benchmark::DoNotOptimize(sampler->interpolateStroke(1));
        percentiles.stop();
        state.PauseTiming();
        pencil->endStroke();
        host.editor.clearBackup();
        state.ResumeTiming();
    }
    percentiles.report(state);
}
BENCHMARK(BM_PressToFirstSegment)->Unit(benchmark::kMicrosecond);

// Where the copy went: the first write into the key after a record.
void BM_FirstWriteAfterRecord(benchmark::State& state)
{
    Host host;
    Percentiles percentiles;
    int x = 0;
    for (auto _ : state) {
        host.editor.backup(0, 1, QStringLiteral("Pencil"));
        percentiles.start();
        host.key->setPixel(x++ % kSide, 0, 0xff000000);
        percentiles.stop();
        state.PauseTiming();
        host.editor.clearBackup();
        state.ResumeTiming();
    }
    percentiles.report(state);
}
BENCHMARK(BM_FirstWriteAfterRecord)->Unit(benchmark::kMillisecond);

// Twenty strokes, each recorded and then committed: every record keeps the
// picture the key had before its stroke.
void BM_TwentyRecordsMemory(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto* host = new Host();
        const double before = residentMegabytes();
        state.ResumeTiming();
        for (int stroke = 0; stroke < 20; ++stroke) {
            host->editor.backup(QStringLiteral("Pencil"));
            host->key->setPixel(stroke, stroke, 0xff000000);
            host->editor.modification(0);
        }
        state.PauseTiming();
        std::set<const uchar*> pictures;
        double recordBytes = 0;
        for (BackupElement* element : host->editor.backupList) {
            const QImage* image = static_cast<BackupBitmapElement*>(element)->bitmapImage.image;
            if (pictures.insert(image->constBits()).second)
                recordBytes += double(image->sizeInBytes());
        }
        state.counters["records"] = host->editor.backupList.size();
        state.counters["record_MB"] = recordBytes / (1024 * 1024);
        state.counters["rss_growth_MB"] = residentMegabytes() - before;
        delete host;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TwentyRecordsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
