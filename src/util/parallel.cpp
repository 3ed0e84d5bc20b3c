#include "parallel.h"

#include <QMutex>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace {

// Shared by the caller and the helpers it started; a helper that starts after
// the work is done only finds no index left, so the state outlives the call.
struct Work
{
    Work(int count, const std::function<void(int)>& job) : count(count), job(&job) {}

    // Takes indices until none is left.
    void run()
    {
        for (;;) {
            const int index = next.fetch_add(1);
            if (index >= count)
                return;
            (*job)(index);
            if (done.fetch_add(1) + 1 == count) {
                QMutexLocker lock(&mutex);
                finished.wakeAll();
            }
        }
    }

    void wait()
    {
        QMutexLocker lock(&mutex);
        while (done.load() < count)
            finished.wait(&mutex);
    }

    const int count;
    // Valid while the caller waits: helpers only call it for an index they took.
    const std::function<void(int)>* job;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    QMutex mutex;
    QWaitCondition finished;
};

QThreadPool* pool()
{
    static QThreadPool* threads = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
        // Idle helpers stay a while, so a burst of frames reuses them.
        created->setExpiryTimeout(60000);
        return created;
    }();
    return threads;
}

}

int parallelThreads()
{
    return pool()->maxThreadCount() + 1;
}

void runParallel(int count, const std::function<void(int)>& job)
{
    if (count <= 0)
        return;
    if (count == 1) {
        job(0);
        return;
    }
    auto work = std::make_shared<Work>(count, job);
    const int helpers = qMin(count - 1, pool()->maxThreadCount());
    for (int i = 0; i < helpers; ++i)
        pool()->start(QRunnable::create([work] { work->run(); }));
    work->run();
    work->wait();
}
