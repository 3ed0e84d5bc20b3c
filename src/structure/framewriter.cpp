#include "framewriter.h"

#include <QThread>

#include "imageencoding.h"
#include "plaindebug.h"
#include "safefile.h"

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
    QString error;
    if (!encodeImage(image, format, quality, encoded, &error)) {
        failure = true;
        plainDebug() << "ERROR: Could not write " + paths.first() + ": " + error;
        return;
    }
    // Each name holds its previous file or the complete new one, never a
    // partial file; a link planted at a name is replaced, not written through.
    for (const QString& path : qAsConst(paths)) {
        if (!SafeFile::writeFile(path, encoded, SafeFile::ReplaceLink, &error)) {
            failure = true;
            plainDebug() << "ERROR: Could not write " + path + ": " + error;
            return;
        }
    }
}

bool FrameWriter::finish()
{
    pool.waitForDone();
    return !failure.load();
}
