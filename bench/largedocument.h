#ifndef BENCHLARGEDOCUMENT_H
#define BENCHLARGEDOCUMENT_H

// The document the save, open and export benchmarks share: 3 bitmap layers x
// 100 keys of 1920 x 1080 line art (8 drawings in turn) and 2 vector layers x
// 100 keys of 30 strokes each; and the peak memory a section adds.

#include <QImage>
#include <QList>
#include <QRandomGenerator>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "benchframes.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

namespace largedocument {

constexpr int keysPerLayer = 100;
constexpr int bitmapLayers = 3;
constexpr int vectorLayers = 2;
constexpr int drawings = 8;

// Appends the layers to `document` and gives it the default palette.
inline void fill(Object& document)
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
            *layer->getBitmapImageAtFrame(frame) =
                BitmapImage(&document, QRect(-960, -540, 1920, 1080), pictures.at((frame + l) % drawings));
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
}

// The most heap memory in use above its level at start, sampled every
// millisecond while it lives (freed memory the allocator keeps for reuse
// does not count, as it would in the resident size). mallinfo2() locks every
// arena while it walks it, which holds up other threads' allocations: time
// a run without it.
class PeakMemory
{
public:
    PeakMemory() : start(inUse()), peak(start), sampler([this] {
        while (!done.load()) {
            peak = std::max(peak.load(), inUse());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }) {}
    ~PeakMemory() { stop(); }
    double megabytes()
    {
        stop();
        return double(std::max(peak.load(), inUse()) - start) / (1024.0 * 1024.0);
    }

private:
    static qint64 inUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    }
    void stop()
    {
        done = true;
        if (sampler.joinable())
            sampler.join();
    }

    qint64 start;
    std::atomic<qint64> peak;
    std::atomic<bool> done{false};
    std::thread sampler;
};

}

#endif
