#include "boundedpool.h"

#include <QThread>

BoundedPool::BoundedPool(int pending)
{
    const int threads = qMax(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(threads);
    limit = pending > 0 ? pending : qMin(2 * threads, 16);
    room.release(limit);
}

BoundedPool::~BoundedPool()
{
    pool.waitForDone();
}

void BoundedPool::start(std::function<void()> job)
{
    room.acquire();
    pool.start(QRunnable::create([this, job = std::move(job)] {
        job();
        room.release();
    }));
}
