#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace korvex {

// Every thread of Qt's global pool held until release() or the end of the scope: the work a step
// hands that pool (a file read, a save) waits, so a test can act while it is under way.
class HeldPool {
  public:
    HeldPool() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < threads_; ++i)
            QThreadPool::globalInstance()->start([this] {
                started_.release();
                release_.acquire();
                ended_.release();
            });
        started_.acquire(threads_);
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        release_.release(threads_);
        // The holding tasks still touch the semaphores as they end.
        ended_.acquire(threads_);
    }

  private:
    const int threads_;
    bool released_ = false;
    QSemaphore started_;
    QSemaphore release_;
    QSemaphore ended_;
};

}  // namespace korvex
