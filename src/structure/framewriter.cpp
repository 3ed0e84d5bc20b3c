#include "framewriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QThread>

#include "plaindebug.h"

FrameWriter::FrameWriter(int pending)
{
    const int threads = qMax(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(threads);
    // Enough images in flight to keep every worker busy, few enough to bound
    // memory (a 1080p frame is 8 MB).
    room.release(pending > 0 ? pending : qMin(2 * threads, 16));
}

FrameWriter::~FrameWriter()
{
    pool.waitForDone();
}

void FrameWriter::write(const QImage& image, const QStringList& paths, const QByteArray& format,
                        int quality)
{
    room.acquire();
    pool.start(QRunnable::create([this, image, paths, format, quality] {
        job(image, paths, format, quality);
        room.release();
    }));
}

void FrameWriter::job(QImage image, QStringList paths, QByteArray format, int quality)
{
    if (failure.load() || paths.isEmpty())
        return;
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        if (!writer.write(image)) {
            failure = true;
            plainDebug() << "ERROR: Could not write " + paths.first() + ": " + writer.errorString();
            return;
        }
    }
    for (const QString& path : qAsConst(paths)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(encoded) != encoded.size() || !file.flush()) {
            failure = true;
            plainDebug() << "ERROR: Could not write " + path + ": " + file.errorString();
            return;
        }
    }
}

bool FrameWriter::finish()
{
    pool.waitForDone();
    return !failure.load();
}
