/*
 * Times how layers take in keys and how a vector layer hands out its raster. One generator of
 * frame numbers feeds both the camera element that is parsed and the keys added one by one, and a
 * layer that bubble-sorts after every append gives the figure to compare with. These key
 * benchmarks build a new object and layer in each pass, so construction and destruction are part
 * of the time. The raster benchmark instead keeps one layer through all passes, because a cached
 * picture must survive from one request to the next.
 */
#include "benchmain.h"
#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QGuiApplication>

#include <algorithm>
#include <random>

#include "beziercurve.h"
#include "layercamera.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

namespace {

// A plain enum, since its values are passed as integer benchmark arguments and cast back with
// Order(...).
enum Order { Ascending, Descending, Shuffled };

// Returns 1 to n, each once: for n = 3, 1 2 3 ascending or 3 2 1 descending. The shuffle has a
// fixed seed, so it repeats from run to run.
QList<int> frames(int n, Order order)
{
    QList<int> list;
    for (int i = 1; i <= n; ++i)
        list.append(i);
    if (order == Descending)
        std::reverse(list.begin(), list.end());
    if (order == Shuffled)
        std::shuffle(list.begin(), list.end(), std::mt19937(7));
    return list;
}

QDomElement cameraElement(QDomDocument& doc, int n, Order order)
{
    QDomElement layer = doc.createElement("layer");
    layer.setAttribute("name", "Camera");
    layer.setAttribute("type", 5);
    layer.setAttribute("width", 640);
    layer.setAttribute("height", 480);
    for (int f : frames(n, order)) {
        QDomElement key = doc.createElement("camera");
        key.setAttribute("frame", f);
        key.setAttribute("m11", 1.0);
        key.setAttribute("m22", 1.0);
        // The offset is the frame number, so no two keys are alike.
        key.setAttribute("dx", double(f));
        layer.appendChild(key);
    }
    return layer;
}

// Reading a camera layer element: keys are placed in order without a
// quadratic sort, whatever the order of the elements in the file.
void BM_ReadCameraLayer(benchmark::State& state)
{
    QDomDocument doc;
    const QDomElement element = cameraElement(doc, int(state.range(0)), Order(state.range(1)));
    for (auto _ : state) {
        Object object;
        LayerCamera layer(&object);
        layer.loadDomElement(element, QString());
        benchmark::DoNotOptimize(layer.getMaxFrame());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadCameraLayer)
    ->ArgsProduct({{1000, 10000}, {Ascending, Descending, Shuffled}})
    ->Unit(benchmark::kMillisecond);

// Keys added one at a time through the layer's own contract.
void BM_AddKeys(benchmark::State& state)
{
    const QList<int> list = frames(int(state.range(0)), Order(state.range(1)));
    for (auto _ : state) {
        Object object;
        LayerCamera layer(&object);
        for (int f : list)
            layer.addImageAtFrame(f + 1);
        benchmark::DoNotOptimize(layer.getMaxFrame());
    }
}
BENCHMARK(BM_AddKeys)->ArgsProduct({{1000, 10000}, {Ascending}})->Unit(benchmark::kMillisecond);

// Baseline for comparison: the pass-by-pass bubble sort after every append.
class BubbleLayer : public LayerImage
{
public:
    explicit BubbleLayer(Object* object) : LayerImage(object) {}
    // The benchmark uses this class just for adding keys and asking for the last frame, so
    // loading, removing and saving do nothing.
    void loadDomElement(QDomElement, QString) override {}
    bool addImageAtFrame(int frame) override
    {
        // A frame that already has a key is refused before any list changes.
        if (linearIndex(frame) != -1)
            return false;
        // Entry i of these five lists describes the same key, so they must grow together.
        payload.append(frame);
        framePositions.append(frame);
        frameSelected.append(false);
        frameFilenames.append(QString());
        frameModified.append(false);
        const int n = framePositions.size();
        bool swapped = true;
        // Each pass carries the largest remaining frame to the end, and a pass without a swap ends
        // the sort. Adding 2 to 1 3 5 gives 1 3 2 5, then 1 2 3 5, then a pass that finds nothing.
        // Ascending input needs one pass per key, yet 1000 keys still cost 499,500 comparisons.
        for (int i = 0; i < n && swapped; ++i) {
            swapped = false;
            for (int j = 1; j < n - i; ++j) {
                if (framePositions.at(j) < framePositions.at(j - 1)) {
                    swap(j - 1, j);
                    swapped = true;
                }
            }
        }
        return true;
    }
    void removeImageAtFrame(int) override {}
    bool saveImage(int, QString, int) override { return true; }
    void swap(int i, int j) override
    {
        LayerImage::swap(i, j);
        // The base class does not know this list; without this line its entries would no longer
        // match the frames.
        payload.swapItemsAt(i, j);
    }
    int linearIndex(int frame) const { return framePositions.indexOf(frame); }
    QList<int> payload;
};

void BM_AddKeysBubbleBaseline(benchmark::State& state)
{
    const QList<int> list = frames(int(state.range(0)), Order(state.range(1)));
    for (auto _ : state) {
        Object object;
        BubbleLayer layer(&object);
        for (int f : list)
            layer.addImageAtFrame(f);
        benchmark::DoNotOptimize(layer.getMaxFrame());
    }
}
BENCHMARK(BM_AddKeysBubbleBaseline)
    ->ArgsProduct({{1000, 10000}, {Ascending}})
    ->Unit(benchmark::kMillisecond);

// The layer is not added to the object: the caller owns it and has to delete it.
LayerVector* drawnLayer(Object& object)
{
    object.palette.append(ColourRef(Qt::black, "black"));
    auto* layer = new LayerVector(&object);
    // Relies on a new layer already having a key at frame 1.
    VectorImage* frame = layer->getVectorImageAtFrame(1);
    for (int i = 0; i < 200; ++i) {
        // The last stroke runs from x = 597 to 637 and down to y = 300, so all 200 fit into the
        // 800 x 600 raster.
        BezierCurve curve(QList<QPointF>{QPointF(i * 3, 10), QPointF(i * 3 + 40, 300)});
        curve.setWidth(3);
        frame->curves.append(curve);
    }
    return layer;
}

// The canvas asks for the raster at every redraw: cached versus re-rendered.
void BM_VectorRaster(benchmark::State& state)
{
    Object object;
    LayerVector* layer = drawnLayer(object);
    const bool modifiedEachTime = state.range(0) != 0;
    const QSize size(800, 600);
    for (auto _ : state) {
        // Marking the layer before the request makes the raster out of date. With argument 0 the
        // same request is repeated on an unchanged layer.
        if (modifiedEachTime)
            layer->setModified(true);
        benchmark::DoNotOptimize(layer->getLastImageAtFrame(1, 0, size, false, false, 1.0, true, 0));
    }
    // Deleted while the object it was built on still exists.
    delete layer;
}
BENCHMARK(BM_VectorRaster)->Arg(0)->Arg(1)->ArgNames({"modified"})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runGuiBenchmarks(argc, argv);
}
