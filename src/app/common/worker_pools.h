#pragma once

#include <functional>

class QThreadPool;

namespace korvex {

// The threads the program's background work runs on. A job on them may use any of them and
// whatever the application holds (its windows, fonts, image formats), so every job ends before the
// application takes itself apart: as it begins to, before a window or a pool of its own is
// destroyed, no pool is handed out any more and the program waits for the jobs under way and for
// those they start. From then on, and with no application, each of these returns nullptr.

// Qt's global pool, for the work of the window's steps (file reads, saves, searches).
QThreadPool* generalWorkerPool();
// The threads for the charts' work in the background, apart from Qt's global pool: Qt's painter
// fills large areas on the global pool and waits for it, so long work holding every thread of that
// pool would hold the interface thread's own painting until it ends. One core is left to the
// interface thread.
QThreadPool* chartWorkerPool();
// One thread for encoding the chart's picture: it keeps a thread for a third of a second and more,
// and on Qt's shared pool the window thread's own waits for the pool's tasks (the screen's worker
// steps) were held up behind it.
QThreadPool* encodingWorkerPool();

// Runs job(0) ... job(n - 1) at once on `pool` and the calling thread, as many at a time as there
// are cores, and returns when all have run. The calling thread takes jobs too, so a pool busy with
// other work (this job's own caller among it) slows the jobs down but never holds them up; with no
// pool the calling thread runs them all.
void runInParallel(int n, const std::function<void(int)>& job, QThreadPool* pool);

// Runs `work` on `pool` with nothing waiting for it: releasing what no one needs any more. With no
// pool it runs here.
void startOnWorker(QThreadPool* pool, std::function<void()> work);

}  // namespace korvex
