#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

namespace korvex {

// Tests wait for a condition, never for a time; the limit only ends a test whose condition never
// comes, and is generous because the machines that run the tests are often loaded.
constexpr int kConditionLimitMs = 10000;

// Runs the event loop until a timer of `ms` started now has fired. Timers of one delay fall due in
// the order they were started and zero-delay ones run in the order they were queued, so everything
// of that delay or shorter queued before this call has then run, however slowly the machine goes.
// For a check that something does NOT happen: whatever would have done it has had its turn.
[[nodiscard]] inline bool passTimersOf(int ms = 0) {
    bool fired = false;
    QObject guard;
    QTimer::singleShot(ms, &guard, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, kConditionLimitMs + ms);
}

// Lets the work under way on `pool` end. A worker that never ends fails the check that waits for it,
// rather than holding the run until the runner kills it: the limit is a minute, for the longest
// work a test starts on a loaded machine.
[[nodiscard]] inline bool workersEnded(QThreadPool* pool = QThreadPool::globalInstance()) {
    return pool->waitForDone(60000);
}

// Ends the user's step: the event loop takes its next events, and what is said after this belongs
// to the next step, in a notice of its own (MessageBar). A test that plays several user steps in a
// row ends each so, as the window's event loop does between two clicks.
inline void endUserStep() {
    QCoreApplication::processEvents();
}

}  // namespace korvex
