#include "imagereadahead.h"

#include "boundedpool.h"
#include "layerbitmap.h"

ImageReadAhead::ImageReadAhead(const QStringList& paths)
    : paths(paths), pictures(size_t(paths.size())), pool(std::make_unique<BoundedPool>())
{
}

ImageReadAhead::~ImageReadAhead() = default;

QImage ImageReadAhead::take(int index)
{
    if (index < 0 || index >= paths.size())
        return QImage();
    // Pictures waiting to be taken stay within the pool's bound: a 1080p frame
    // is 8 MB, and a movie may have thousands.
    for (; submitted < paths.size() && submitted <= index + pool->pending(); ++submitted) {
        auto read = std::make_shared<std::packaged_task<QImage()>>(
            [path = paths.at(submitted)] { return LayerBitmap::readFrameFile(path); });
        pictures[size_t(submitted)] = read->get_future();
        pool->start([read] { (*read)(); });
    }
    std::future<QImage>& picture = pictures[size_t(index)];
    return picture.valid() ? picture.get() : QImage();
}
