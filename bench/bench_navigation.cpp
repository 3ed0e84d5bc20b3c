// Navigation on a document of 20 layers with N keys each (every frame 1..N):
// scrubbing, adding a key past a run of occupied frames, removing a key, and
// the key-frame list of all 20 x N keys. Each must stay logarithmic or linear
// in the keys of one layer: the time per call grows at most like N.

#include "benchmain.h"

#include <random>

#include "editor.h"
#include "layerbitmap.h"
#include "object.h"

namespace {

const int kLayers = 20;

struct Host
{
    explicit Host(int keys)
    {
        auto* object = new Object();
        for (int layer = 0; layer < kLayers; ++layer) {
            object->addNewBitmapLayer();
            auto* bitmap = static_cast<LayerBitmap*>(object->getLayer(layer));
            for (int frame = 2; frame <= keys; ++frame)
                bitmap->addImageAtFrame(frame);
        }
        editor.setObject(object);
        editor.resetUI();
        // What the announcements of every key would have built.
        QList<int> frames;
        frames.reserve(kLayers * keys);
        for (int frame = 1; frame <= keys; ++frame) {
            for (int layer = 0; layer < kLayers; ++layer)
                frames.append(frame);
        }
        editor.frameList = frames;
    }
    LayerBitmap* layer(int index) const { return static_cast<LayerBitmap*>(editor.object->getLayer(index)); }
    Editor editor{nullptr};
};

void BM_ScrubTo(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Host host(keys);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> frames(1, keys);
    for (auto _ : state)
        host.editor.scrubTo(frames(random));
}

// From the middle of the run of keys the new key lands after the last one:
// half a layer's keys are passed over.
void BM_AddKeyPastOccupiedFrames(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Host host(keys);
    for (auto _ : state) {
        host.editor.currentFrame = keys / 2;
        host.editor.addKey();
        state.PauseTiming();
        host.layer(0)->removeImageAtFrame(keys + 1);
        state.ResumeTiming();
    }
}

void BM_RemoveKey(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Host host(keys);
    for (auto _ : state) {
        state.PauseTiming();
        host.layer(0)->addImageAtFrame(keys / 2);
        host.editor.currentFrame = keys / 2;
        state.ResumeTiming();
        host.editor.removeKey();
    }
}

void BM_KeyFrameLookup(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Host host(keys);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> frames(0, keys + 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(host.editor.getLastFrameAtFrame(frames(random)));
}

void BM_KeyFrameAddRemove(benchmark::State& state)
{
    const int keys = int(state.range(0));
    Host host(keys);
    for (auto _ : state) {
        host.editor.addFrame(keys / 2);
        host.editor.removeFrame(keys / 2);
    }
}

void BM_UpdateMaxFrame(benchmark::State& state)
{
    Host host(int(state.range(0)));
    for (auto _ : state)
        host.editor.updateMaxFrame();
}

}

BENCHMARK(BM_ScrubTo)->Arg(500)->Arg(2000)->Arg(8000);
BENCHMARK(BM_AddKeyPastOccupiedFrames)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoveKey)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyFrameLookup)->Arg(500)->Arg(2000)->Arg(8000);
BENCHMARK(BM_KeyFrameAddRemove)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateMaxFrame)->Arg(2000);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
