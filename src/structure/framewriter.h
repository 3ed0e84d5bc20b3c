#ifndef FRAMEWRITER_H
#define FRAMEWRITER_H

#include <atomic>
#include <functional>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "boundedpool.h"

// Encodes and writes the images of a sequence export on worker threads while
// the caller composites the next frames, which on its own thread would wait
// for each encoding in turn. A frame written under several names (the copies
// of a frame-rate conversion) is encoded once. The caller's thread keeps all
// document access; workers only read their own image.
class FrameWriter
{
public:
    // At most `pending` images are held at once; write() waits for room.
    explicit FrameWriter(int pending = 0);
    ~FrameWriter() = default;
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Queues the image to be encoded in `format` and written to every path.
    void write(const QImage& image, const QStringList& paths, const QByteArray& format, int quality);
    // The same with an image that `render` makes on the worker (so frames
    // are composited on several threads as well; `render` must hold its own
    // copies of what it paints).
    void write(std::function<QImage()> render, const QStringList& paths, const QByteArray& format, int quality);
    // True once any image could not be encoded or written.
    bool failed() const { return failure.load(); }
    // Waits for every queued image; false when any failed.
    bool finish();

private:
    void job(const QImage& image, const QStringList& paths, const QByteArray& format, int quality);

    std::atomic<bool> failure{false};
    BoundedPool pool; // last: its jobs are done before the rest goes
};

#endif
