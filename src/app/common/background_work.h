#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/worker_pools.h"

namespace korvex {

// Runs `work` on a thread of `pool` and hands what it returns to `done` on the thread of `owner`,
// moved out of the future. QFutureWatcher::result() returns a copy: a parsed sweep of a million
// points copied on the interface thread holds the window for a large part of a second. Nothing is
// called when `owner` is gone by the time the work ends. With no pool (the program is ending)
// nothing runs at all. What `done` holds is let go as soon as it has run, not when the watcher's
// deferred deletion comes: a deletion posted inside one turn of the event loop waits for that turn's
// loop, never for a nested one, and a save's hold kept so long keeps a window from closing.
template <class Work, class Done>
void runInBackground(QObject* owner, QThreadPool* pool, Work&& work, Done&& done) {
    using Result = std::invoke_result_t<std::decay_t<Work>>;
    if (!pool) return;
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, done = std::optional<std::decay_t<Done>>(std::forward<Done>(done))]() mutable {
                         watcher->deleteLater();
                         if (!done) return;
                         std::decay_t<Done> once = std::move(*done);
                         done.reset();
                         QFuture<Result> future = watcher->future();
                         once(future.takeResult());
                     });
    watcher->setFuture(QtConcurrent::run(pool, std::forward<Work>(work)));
}

// As above, on the general pool.
template <class Work, class Done>
void runInBackground(QObject* owner, Work&& work, Done&& done) {
    runInBackground(owner, generalWorkerPool(), std::forward<Work>(work), std::forward<Done>(done));
}

// What a worker's call gave: its value, or the message of what it threw (an exception must not
// escape a worker, and the screen names the cause).
template <class T>
struct Caught {
    T value{};
    QString error;  // empty when the call returned
};

// `work` wrapped so that what it throws comes back as a Caught's error.
template <class Work>
auto catching(Work work) {
    return [work = std::move(work)]() -> Caught<std::invoke_result_t<const Work&>> {
        try {
            return {work(), {}};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    };
}

}  // namespace korvex
