#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>
#include <ctime>

namespace korvex::bench {

// The longest single turn of the event loop, with the calls made on the interface thread counted
// as turns of their own.
struct HeldClock {
    double heldMs = 0;
    // The same turn's time on the processor: on a machine busy with other work a turn waits for a
    // processor too, and this tells the window thread's own work from that wait.
    double heldCpuMs = 0;

    static double threadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    }

    template <class F>
    void turn(F&& f) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        f();
        heldMs = std::max(heldMs, t.nsecsElapsed() / 1e6);
        heldCpuMs = std::max(heldCpuMs, threadCpuMs() - cpu);
    }
    // Turns the event loop until `done`, or false once the time is out (a run that never ends).
    template <class Pred>
    bool runUntil(Pred&& done, qint64 timeoutMs = 300000) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > timeoutMs) return false;
            turn([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
        }
        return true;
    }
    // One step of a round: `act` as a turn of its own, then the loop until `done`, then `after`
    // (up to the frame that shows the outcome). Returns the step's longest turn, and in `ended`
    // whether `done` came; `heldMs` keeps the longest turn of all.
    template <class Act, class Done, class After>
    double step(Act&& act, Done&& done, After&& after, bool* ended = nullptr) {
        const double before = heldMs;
        heldMs = 0;
        turn(act);
        const bool ok = runUntil(done);
        if (ended) *ended = ok;
        after();
        const double ms = heldMs;
        heldMs = std::max(before, heldMs);
        return ms;
    }
    // The events the outcome left behind (the rebuild of the screen) and its frame.
    void settle(QWidget& w) {
        turn([&] {
            QCoreApplication::processEvents();
            w.repaint();
        });
    }
};

}  // namespace korvex::bench
