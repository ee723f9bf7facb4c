#include <QThreadPool>
#include <QtTest>

#include <atomic>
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

    void nothingIsHandedToAnOwnerThatIsGone() {
        auto* owner = new QObject;
        std::atomic<bool> release = false, finished = false;
        bool called = false;
        runInBackground(
            owner,
            [&] {
                while (!release) std::this_thread::yield();
                finished = true;
                return 1;
            },
            [&](int) { called = true; });
        delete owner;
        release = true;
        QTRY_VERIFY(finished.load());
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(passTimersOf());  // a hand-over queued by the finished work has had its turn
        QVERIFY(!called);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestBackgroundWork)
#include "tst_background_work.moc"
