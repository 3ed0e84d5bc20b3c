#ifndef BOUNDEDPOOL_H
#define BOUNDEDPOOL_H

#include <functional>

#include <QSemaphore>
#include <QThreadPool>

// Worker threads (one per core) that run at most a fixed number of jobs at
// once: start() waits for room, so whatever a job holds (an image, an encoded
// file) stays bounded however many the caller has to give. The exports'
// frame writer and the key saves and opens of layers share it.
class BoundedPool
{
public:
    // At most `pending` jobs queued or running; 0: enough to keep every core
    // busy, few enough to bound memory (a 1080p frame is 8 MB).
    explicit BoundedPool(int pending = 0);
    ~BoundedPool(); // waits for every job
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    void start(std::function<void()> job);
    void waitForDone() { pool.waitForDone(); }
    int pending() const { return limit; }

private:
    QThreadPool pool;
    QSemaphore room;
    int limit;
};

#endif
