#include "common/worker_pools.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace korvex {

namespace {

// The pools of the running application. A job asks for a pool from its own thread: all is read and
// changed under the mutex, never held while waiting for a job.
struct WorkerPools {
    std::mutex mutex;
    bool serving = false;  // the application's end is set to wait for its jobs
    bool ending = false;   // that end has begun: no pool is handed out
    std::unique_ptr<QThreadPool> chart, encoding;
};

WorkerPools& workerPools() {
    static WorkerPools pools;
    return pools;
}

// Runs as the application begins to take itself apart (first of all in its destructor), while
// everything a job may use is still there.
void endWorkerJobs() {
    WorkerPools& w = workerPools();
    std::vector<QThreadPool*> pools;
    {
        const std::lock_guard lock(w.mutex);
        w.ending = true;
        for (QThreadPool* pool : {w.chart.get(), w.encoding.get(), QThreadPool::globalInstance()})
            if (pool) pools.push_back(pool);
    }
    // A job may start work on another pool until it ends: waited for round after round until every
    // pool is idle.
    for (bool busy = true; busy;) {
        for (QThreadPool* pool : pools) pool->waitForDone();
        busy = std::any_of(pools.begin(), pools.end(),
                           [](QThreadPool* p) { return p->activeThreadCount() > 0; });
    }
    std::unique_ptr<QThreadPool> chart, encoding;  // destroyed once the mutex is let go
    const std::lock_guard lock(w.mutex);
    chart = std::move(w.chart);
    encoding = std::move(w.encoding);
}

// Whether a pool may be handed out now; the first time for an application, its end is set to wait
// for the jobs. Called with the mutex held.
bool servingLocked(WorkerPools& w) {
    QCoreApplication* app = QCoreApplication::instance();
    if (w.ending || !app || QCoreApplication::closingDown()) return false;
    if (!w.serving) {
        w.serving = true;
        qAddPostRoutine(endWorkerJobs);
        // A later application is served afresh.
        QObject::connect(app, &QObject::destroyed, [] {
            WorkerPools& pools = workerPools();
            const std::lock_guard lock(pools.mutex);
            pools.serving = false;
            pools.ending = false;
        });
    }
    return true;
}

QThreadPool* ownPool(std::unique_ptr<QThreadPool> WorkerPools::*slot, int threads) {
    WorkerPools& w = workerPools();
    const std::lock_guard lock(w.mutex);
    if (!servingLocked(w)) return nullptr;
    std::unique_ptr<QThreadPool>& pool = w.*slot;
    if (!pool) {
        pool = std::make_unique<QThreadPool>();
        pool->setMaxThreadCount(threads);
        // Asked for from a worker, it still belongs with the application it serves.
        pool->moveToThread(QCoreApplication::instance()->thread());
    }
    return pool.get();
}

}  // namespace

QThreadPool* generalWorkerPool() {
    WorkerPools& w = workerPools();
    const std::lock_guard lock(w.mutex);
    return servingLocked(w) ? QThreadPool::globalInstance() : nullptr;
}

QThreadPool* chartWorkerPool() {
    return ownPool(&WorkerPools::chart, std::max(1, QThread::idealThreadCount() - 1));
}

QThreadPool* encodingWorkerPool() {
    return ownPool(&WorkerPools::encoding, 1);
}

void runInParallel(int n, const std::function<void(int)>& job, QThreadPool* pool) {
    if (n <= 1 || !pool) {
        for (int i = 0; i < n; ++i) job(i);
        return;
    }
    // Jobs are claimed one by one; a pool task that starts after all are claimed finds none and
    // touches nothing of the caller's.
    struct Shared {
        std::atomic<int> next{0};
        int total = 0;
        const std::function<void(int)>* job = nullptr;
        std::mutex mutex;
        std::condition_variable allDone;
        int done = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->total = n;
    shared->job = &job;
    auto work = [shared] {
        for (int i; (i = shared->next.fetch_add(1)) < shared->total;) {
            (*shared->job)(i);
            const std::lock_guard lock(shared->mutex);
            if (++shared->done == shared->total) shared->allDone.notify_all();
        }
    };
    const int helpers = std::min(n, std::max(1, QThread::idealThreadCount())) - 1;
    for (int t = 0; t < helpers; ++t) pool->start(work);
    work();
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->done == shared->total; });
}

void startOnWorker(QThreadPool* pool, std::function<void()> work) {
    if (pool)
        pool->start(std::move(work));
    else
        work();
}

}  // namespace korvex
