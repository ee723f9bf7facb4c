#pragma once

#include <QSemaphore>
#include <QThreadPool>
#include <memory>

#include "event_order.h"

namespace korvex {

// Every thread of Qt's global pool held until release() or the end of the scope: the work a step
// hands that pool (a file read, a save) waits, so a test can act while it is under way. The holding
// tasks share their gates with this object and borrow nothing of the test's: one taking its permit
// after the test has returned touches only what it owns, and a test that fails a check before it
// releases them still lets them go.
class HeldPool {
  public:
    HeldPool()
        : gates_(std::make_shared<Gates>()), threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < threads_; ++i)
            QThreadPool::globalInstance()->start([gates = gates_] {
                gates->started.release();
                gates->release.acquire();
            });
        held_ = gates_->started.tryAcquire(threads_, kConditionLimitMs);
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // Whether every thread took its holding task within the limit: work handed to the pool now waits.
    bool held() const { return held_; }

    void release() {
        if (released_) return;
        released_ = true;
        gates_->release.release(threads_);
    }

  private:
    struct Gates {
        QSemaphore started;
        QSemaphore release;
    };
    std::shared_ptr<Gates> gates_;
    const int threads_;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace korvex
