/*
 * Encodes images and writes them to disk as jobs on the pool, with one atomic flag recording
 * failure for all of them. Both write() overloads queue work that ends in job(); once the flag is
 * set, jobs that start later do nothing, and finish() waits for the pool before reporting it.
 */
#include "framewriter.h"

#include "imageencoding.h"
#include "plaindebug.h"
#include "safefile.h"

FrameWriter::FrameWriter(int pending) : pool(pending)
{
}

void FrameWriter::write(const QImage& image, const QStringList& paths, const QByteArray& format,
                        int quality)
{
    pool.start([this, image, paths, format, quality] { job(image, paths, format, quality); });
}

void FrameWriter::write(std::function<QImage()> render, const QStringList& paths, const QByteArray& format,
                        int quality)
{
    pool.start([this, render, paths, format, quality] {
        // Checked before render() as well as in job(), so that no time goes into compositing an
        // image that would be discarded.
        if (!failure.load() && !paths.isEmpty())
            job(render(), paths, format, quality);
    });
}

void FrameWriter::job(const QImage& image, const QStringList& paths, const QByteArray& format, int quality)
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
        // A failure here leaves the paths already written in place and skips the rest.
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
