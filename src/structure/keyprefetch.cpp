/*
 * Hands file reads to a worker pool and gives each result back once. A request stores a future
 * under its path; a take removes that entry and waits for the worker to finish. The hashes are
 * used on the calling thread alone, since a worker runs just its own task, so no lock guards them.
 */
#include "keyprefetch.h"

#include "boundedpool.h"
#include "layerbitmap.h"

namespace {

// No room is ever waited for: the results are kept until taken.
constexpr int unbounded = 1 << 30;

template <typename Result, typename Make>
std::shared_ptr<std::future<Result>> startOn(BoundedPool& pool, Make make)
{
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(make));
    auto future = std::make_shared<std::future<Result>>(task->get_future());
    pool.start([task] { (*task)(); });
    return future;
}

template <typename Result>
bool take(QHash<QString, std::shared_ptr<std::future<Result>>>& pending, const QString& path, Result* result)
{
    auto found = pending.find(path);
    if (found == pending.end())
        return false;
    const std::shared_ptr<std::future<Result>> future = found.value();
    // Erased before get(), which can block or rethrow a worker's exception: a second take of the
    // path finds nothing.
    pending.erase(found);
    *result = future->get();
    return true;
}

}

KeyPrefetch::KeyPrefetch() : pool(std::make_unique<BoundedPool>(unbounded))
{
}

KeyPrefetch::~KeyPrefetch()
{
    // By member order the hashes would be destroyed before the pool; here the pool ends first.
    pool.reset();
}

void KeyPrefetch::decodeBitmap(const QString& path)
{
    if (path.isEmpty() || bitmaps.contains(path))
        return;
    bitmaps.insert(path, startOn<QImage>(*pool, [path] { return LayerBitmap::readFrameFile(path); }));
}

void KeyPrefetch::parseVector(const QString& path)
{
    if (path.isEmpty() || vectors.contains(path))
        return;
    vectors.insert(path, startOn<VectorImage::ParsedFile>(*pool, [path] { return VectorImage::parseFile(path, true); }));
}

bool KeyPrefetch::takeBitmap(const QString& path, QImage* image)
{
    return take(bitmaps, path, image);
}

bool KeyPrefetch::takeVector(const QString& path, VectorImage::ParsedFile* parsed)
{
    return take(vectors, path, parsed);
}
