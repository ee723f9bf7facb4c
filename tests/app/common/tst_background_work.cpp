#include <QElapsedTimer>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "../../support/event_order.h"
#include "common/background_work.h"

namespace korvex {

namespace {

// A value that counts how often it is copied: a parsed sweep handed back by copy costs the
// interface thread as much as it holds.
struct Counted {
    static inline std::atomic<int> copies = 0;
    std::vector<int> data;
    Counted() = default;
    Counted(const Counted& o) : data(o.data) { ++copies; }
    Counted(Counted&&) = default;
    Counted& operator=(const Counted& o) {
        data = o.data;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) = default;
};

}  // namespace

class TestBackgroundWork : public QObject {
    Q_OBJECT

  private slots:
    void theWorkersValueIsMovedToTheInterfaceThread() {
        QObject owner;
        Counted::copies = 0;
        std::optional<Counted> got;
        Qt::HANDLE doneOn = nullptr;
        runInBackground(
            &owner,
            [] {
                Counted c;
                c.data.assign(1000, 7);
                return c;
            },
            [&](Counted c) {
                doneOn = QThread::currentThreadId();
                got = std::move(c);
            });
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->data.size(), std::size_t{1000});
        QCOMPARE(doneOn, QThread::currentThreadId());
        QCOMPARE(Counted::copies.load(), 0);
    }

    // What the hand-over holds (a save's hold on its window) is let go in the turn of the event loop
    // that ran it. The watcher's deletion, posted in a turn run from outside any loop, would come
    // only when such a turn sends deferred deletions, never in a nested loop such as a wait's.
    void whatTheHandOverHoldsIsLetGoOnceItHasRun() {
        QObject owner;
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = held;
        bool ran = false;
        runInBackground(
            &owner, [] { return 1; }, [&ran, held = std::move(held)](int) { ran = true; });
        QElapsedTimer patience;
        patience.start();
        while (!ran && !patience.hasExpired(kConditionLimitMs)) QCoreApplication::processEvents();
        QVERIFY(ran);
        QVERIFY(watch.expired());
    }

    void nothingIsHandedToAnOwnerThatIsGone() {
        auto* owner = new QObject;
        // Shared with the work, which may still be queued should a check below fail and the test end.
        struct Gates {
            std::atomic<bool> release = false, finished = false;
        };
        const auto gates = std::make_shared<Gates>();
        bool called = false;
        runInBackground(
            owner,
            [gates] {
                while (!gates->release) std::this_thread::yield();
                gates->finished = true;
                return 1;
            },
            [&](int) { called = true; });
        delete owner;
        gates->release = true;
        QTRY_VERIFY(gates->finished.load());
        QVERIFY(workersEnded());
        QVERIFY(passTimersOf());  // a hand-over queued by the finished work has had its turn
        QVERIFY(!called);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestBackgroundWork)
#include "tst_background_work.moc"
