#include "boundedpool.h"

#include <QThread>

#include <sched.h>

namespace {

// The processors this process may run on: Qt counts every processor of the
// machine, and more threads than processors only wait on each other.
int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return qMin(CPU_COUNT(&set), QThread::idealThreadCount());
    return QThread::idealThreadCount();
}

}

BoundedPool::BoundedPool(int pending)
{
    const int threads = qMax(1, usableProcessors());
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
