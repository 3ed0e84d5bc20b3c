#ifndef IMAGEREADAHEAD_H
#define IMAGEREADAHEAD_H

#include <future>
#include <memory>
#include <vector>

#include <QImage>
#include <QStringList>

class BoundedPool;

// Reads a list of picture files on worker threads, a bounded number ahead of
// the one the caller takes, so that an import of many frames decodes them in
// parallel while it places each in order. The pictures are those of
// LayerBitmap::readFrameFile (premultiplied), so taking a file from here or
// reading it on the spot gives the same pixels.
class ImageReadAhead
{
public:
    explicit ImageReadAhead(const QStringList& paths);
    ~ImageReadAhead(); // waits for the reads still running; their pictures go
    ImageReadAhead(const ImageReadAhead&) = delete;
    ImageReadAhead& operator=(const ImageReadAhead&) = delete;

    int count() const { return paths.size(); }
    // The picture of paths[index] (null when it cannot be read). Each index
    // is taken once, in ascending order.
    QImage take(int index);

private:
    QStringList paths;
    std::vector<std::future<QImage>> pictures;
    int submitted = 0;
    // Last, so that it is the first to go: it waits for the running reads.
    std::unique_ptr<BoundedPool> pool;
};

#endif
