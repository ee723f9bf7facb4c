#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "chart/line_chart_view.h"
#include "common/background_work.h"
#include "common/worker_pools.h"

namespace korvex {

namespace {

// What the program does as it ends is seen from a child process: the application is made and
// taken apart there, with work under way, and the child says what its jobs found.

// A job under way as the program ends, holding pools it asked for before, waits for the end to
// begin and uses them then, and the pools asked for now: it ends before the application's windows
// go, and no pool is handed out once the end has begun.
int endWhileWorking(int argc, char** argv) {
    std::atomic<bool> windowGone = false, windowThereAtTheEnd = false, noPoolAtTheEnd = false;
    std::atomic<int> ran = 0;
    {
        QApplication app(argc, argv);
        auto* window = new QWidget;  // the application destroys it as it ends
        QObject::connect(window, &QObject::destroyed, [&] { windowGone = true; });
        runInBackground(
            &app, chartWorkerPool(),
            [&] {
                QThreadPool* const chart = chartWorkerPool();
                QThreadPool* const general = generalWorkerPool();
                const QDeadlineTimer patience(60000);
                while (chartWorkerPool() && !patience.hasExpired()) QThread::msleep(5);
                noPoolAtTheEnd = !chartWorkerPool() && !generalWorkerPool() && !encodingWorkerPool();
                const auto count = [&](int) { ++ran; };
                runInParallel(8, count, chart);
                runInParallel(8, count, general);
                runInParallel(8, count, chartWorkerPool());
                windowThereAtTheEnd = !windowGone;
                return 0;
            },
            [](int) {});
    }
    std::printf("ran %d of 24, window there at the end %d, no pool at the end %d\n", ran.load(),
                int(windowThereAtTheEnd), int(noPoolAtTheEnd));
    return ran == 24 && windowThereAtTheEnd && noPoolAtTheEnd ? 0 : 1;
}

// A chart whose series are stroked on a worker, closed with the program while the layer is under
// way.
int endWhileStroking(int argc, char** argv) {
    QApplication app(argc, argv);
    LineChartView view;
    LineChartData d;
    d.xRange = {0.0, 1.0};
    d.yRange = {-70, 0};
    for (int k = 0; k < 100; ++k) {
        LineSeries s;
        s.color = QColor(0x21, 0x96, 0xF3, 102);
        s.width = 2.5;
        for (int i = 0; i < 2500; ++i)
            s.points.push_back({i / 2499.0, -40 - 20 * ((i * 7919 + k * 104729) % 1000) / 1000.0});
        d.series.push_back(std::move(s));
    }
    view.resize(800, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return 2;
    view.setData(std::move(d));
    view.repaint();
    std::printf("stroking on a worker as the program ends: %d\n", int(view.strokingOnWorker()));
    return view.strokingOnWorker() ? 0 : 1;
}

}  // namespace

class TestWorkerPools : public QObject {
    Q_OBJECT

  private slots:
    // Every job runs once, whatever runs them: the calling thread alone, a pool, or a pool whose
    // only thread is the caller itself.
    void everyJobRunsOnce_data() {
        QTest::addColumn<QString>("pool");
        QTest::newRow("none") << "none";
        QTest::newRow("chart") << "chart";
        QTest::newRow("the caller's own") << "own";
    }
    void everyJobRunsOnce() {
        QFETCH(QString, pool);
        constexpr int n = 64;
        std::mutex mutex;
        std::vector<int> runs(n);
        std::set<Qt::HANDLE> threads;
        auto job = [&](int i) {
            const std::lock_guard lock(mutex);
            ++runs[static_cast<std::size_t>(i)];
            threads.insert(QThread::currentThreadId());
        };
        if (pool == "none") {
            runInParallel(n, job, nullptr);
            QCOMPARE(threads, std::set<Qt::HANDLE>{QThread::currentThreadId()});
        } else if (pool == "chart") {
            runInParallel(n, job, chartWorkerPool());
        } else {
            QThreadPool one;
            one.setMaxThreadCount(1);
            one.start([&] { runInParallel(n, job, &one); });
            QVERIFY(one.waitForDone(60000));
        }
        QCOMPARE(runs, std::vector<int>(n, 1));
    }

    void aJobUnderWayAsTheProgramEndsEndsFirst_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("a job using the pools") << "--end-while-working";
        QTest::newRow("a chart's layer") << "--end-while-stroking";
    }
    void aJobUnderWayAsTheProgramEndsEndsFirst() {
        QFETCH(QString, mode);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {mode});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray said = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, said.constData());
    }
};

}  // namespace korvex

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--end-while-working") == 0)
        return korvex::endWhileWorking(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--end-while-stroking") == 0)
        return korvex::endWhileStroking(argc, argv);
    QApplication app(argc, argv);
    korvex::TestWorkerPools test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_worker_pools.moc"
