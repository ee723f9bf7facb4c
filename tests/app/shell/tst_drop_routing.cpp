#include <QTemporaryDir>
#include <QtTest>

#include "rf/step_outcome.h"
#include "shell/drop_router.h"
#include "shell/path_classes.h"
#include "shell_fakes.h"

using namespace korvex;
using namespace korvex::test;

namespace {

struct Bench {
    Bench() : host(log), targets(log) {}
    CallLog log;
    FakeHost host;
    FakeTargets targets;
    DropRouter router{host, targets};
};

const QString kFixtures = QString(KORVEX_TEST_DATA) + "/shell";

}  // namespace

class TestDropRouting : public QObject {
    Q_OBJECT
  private slots:
    void pathClasses_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("snpOrZip");
        QTest::addColumn<bool>("chartLoadable");
        QTest::addColumn<bool>("plotConfig");
        QTest::addColumn<bool>("simConfig");
        QTest::newRow("s1p") << "/d/a.s1p" << true << true << false << false;
        QTest::newRow("S10P upper case") << "/d/A.S10P" << true << true << false << false;
        QTest::newRow("s0p") << "/d/a.s0p" << false << false << false << false;
        QTest::newRow("s11p, as Save SNP names eleven ports")
            << "/d/a.s11p" << true << true << false << false;
        QTest::newRow("S99P upper case") << "/d/a.S99P" << true << true << false << false;
        QTest::newRow("s100p") << "/d/a.s100p" << false << false << false << false;
        QTest::newRow("snp") << "/d/a.SNP" << true << true << false << false;
        QTest::newRow("zip") << "/d/a.Zip" << true << true << false << false;
        QTest::newRow("txt") << "/d/notes.txt" << false << true << false << false;
        QTest::newRow("pcf") << "/d/a.PCF" << false << false << true << false;
        QTest::newRow("pcfs is no pcf") << "/d/a.pcfs" << false << false << false << true;
        QTest::newRow("dot only in a folder") << "C:\\my.dir\\readme" << false << false << false << false;
        QTest::newRow("no dot") << "s2p" << true << true << false << false;
    }
    void pathClasses() {
        QFETCH(QString, path);
        QFETCH(bool, snpOrZip);
        QFETCH(bool, chartLoadable);
        QFETCH(bool, plotConfig);
        QFETCH(bool, simConfig);
        QCOMPARE(path_classes::takes(Intake::explorerDrag, path), snpOrZip);
        QCOMPARE(path_classes::takes(Intake::desktopDropSimulator, path), snpOrZip);
        QCOMPARE(path_classes::takes(Intake::desktopDrop, path), chartLoadable);
        QCOMPARE(path_classes::isPlotConfig(path), plotConfig);
        QCOMPARE(path_classes::isSimConfig(path), simConfig);
    }

    // Simulator configurations before plot configurations before the Simulator tab before the
    // Plot tab; the switch is immediate, the loading after the frame.
    void operatingSystemDropPrecedence_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("loadable");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("pcf and pcfs: the simulator's wins")
            << QStringList{"/c/a.pcf", "/c/b.pcfs", "/c/x.s2p"} << 0 << QStringList{"a.pcf", "b.pcfs"}
            << QStringList{"chart.dragOver(0)", "select 3", "frame", "side.loadSimConfigFile(b.pcfs)"};
        QTest::newRow("two pcf: the second only when the first fails")
            << QStringList{"/c/a.pcf", "/c/b.pcf"} << 3 << QStringList{"b.pcf"}
            << QStringList{"chart.dragOver(0)", "select 1", "frame", "side.loadConfigFile(a.pcf)",
                           "side.loadConfigFile(b.pcf)"};
        QTest::newRow("two pcf: the first loads")
            << QStringList{"/c/a.pcf", "/c/b.pcf"} << 0 << QStringList{"a.pcf"}
            << QStringList{"chart.dragOver(0)", "select 1", "frame", "side.loadConfigFile(a.pcf)"};
        QTest::newRow("a configuration that fails still switches")
            << QStringList{"/c/a.pcfs"} << 1 << QStringList{}
            << QStringList{"chart.dragOver(0)", "select 3", "frame", "side.loadSimConfigFile(a.pcfs)"};
        QTest::newRow("nothing dropped")
            << QStringList{} << 2 << QStringList{} << QStringList{"chart.dragOver(0)", "frame"};
    }
    void operatingSystemDropPrecedence() {
        QFETCH(QStringList, paths);
        QFETCH(int, tab);
        QFETCH(QStringList, loadable);
        QFETCH(QStringList, expected);
        Bench b;
        b.host.tab = tab;
        for (const QString& l : loadable) b.targets.loadableConfigs.insert(l);
        b.router.osDropped(paths);
        b.host.runFrame();
        QCOMPARE(b.log, expected);
        QVERIFY(b.host.failures.isEmpty());
    }

    // From the operating system a txt file goes to the chart with the rest; from the explorer
    // only Touchstone and zip paths are handed on, and a drop of neither is refused.
    void explorerHandsOnOnlyTouchstoneAndZip() {
        QTemporaryDir dir;
        const QString s2p = dir.path() + "/filter.S2P", txt = dir.path() + "/notes.txt";
        writeFile(s2p, twoPortText());
        writeFile(txt, twoPortText());

        Bench os;
        os.router.osDropped({s2p, txt});
        os.host.runFrame();
        QCOMPARE(os.log,
                 (QStringList{"chart.dragOver(0)", "select 1", "frame", "chart.handleSharedPaths(filter.S2P)",
                              "chart.handleSharedPaths(notes.txt)"}));

        Bench ex;
        QVERIFY(DropRouter::explorerAccepts({s2p, txt}));
        QVERIFY(!DropRouter::explorerAccepts({txt, dir.path() + "/x.s100p"}));
        QVERIFY(DropRouter::explorerAccepts({dir.path() + "/a.pcfs"}));
        ex.router.explorerDragMoved();
        ex.router.explorerDropped({s2p, txt});
        ex.host.runFrame();
        QCOMPARE(ex.log, (QStringList{"chart.dragOver(1)", "chart.dragOver(0)", "select 1", "frame",
                                      "chart.handleSharedPaths(filter.S2P)"}));
        QVERIFY(!ex.router.isDragOver());
    }

    void highlightFollowsTheDrag() {
        Bench b;
        b.router.osDragEntered();
        b.router.osDragExited();
        b.router.explorerDragMoved();
        b.router.explorerDragMoved();
        QVERIFY(b.router.isDragOver());
        b.router.explorerDragLeft();
        b.router.explorerDragLeft();
        QCOMPARE(b.log, (QStringList{"chart.dragOver(1)", "chart.dragOver(0)", "chart.dragOver(1)",
                                     "chart.dragOver(0)"}));
    }

    // One bad path never stops the others; one message names every path that did not load.
    void mixedDropOnTheSimulatorTab() {
        QTemporaryDir dir;
        const QString good = dir.path() + "/amp.s2p", gone = dir.path() + "/gone.s2p";
        const QString prose = dir.path() + "/notes.s2p", last = dir.path() + "/dir.with.dots/ant.s1p";
        writeFile(good, twoPortText());
        writeFile(prose, "Meeting notes: bring 3 boards and 2 cables\n");
        writeFile(last, "# GHz S RI R 50\n1 0.1 0.2\n2 0.3 0.4\n");
        Bench b;
        b.host.tab = simulatorTab;
        b.router.osDropped({good, gone, prose, last});
        b.host.runFrame();
        // The files are read on a worker and handed over together; the device's message, said
        // once it is simulated, names the paths that did not load.
        QTRY_COMPARE(b.log.size(), 4);
        QCOMPARE(b.log.mid(0, 3),
                 (QStringList{"chart.dragOver(0)", "frame", "sim.loadSnpFileFromPlot(amp.s2p)"}));
        // The last readable path is the device; records carry their full path.
        QCOMPARE(b.targets.received.back()->portCount(), 1);
        QCOMPARE(QString::fromStdString(*b.targets.received.back()->path), last);
        const QString message = b.log.back();
        QVERIFY2(message.startsWith("sim.loadSnpFileFromPlot(ant.s1p; not loaded: gone.s2p (") &&
                     message.endsWith("; notes.s2p (line 1: \"Meeting\" is not a number))"),
                 qPrintable(message));
        QVERIFY(b.host.failures.isEmpty());
    }

    void mixedDropOnThePlotTab_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("short folder") << QString();
        // A cause may quote the path: a long folder lengthens it, and never hides a name.
        QTest::newRow("long folder") << QString(200, 'f');
    }
    void mixedDropOnThePlotTab() {
        QFETCH(QString, folder);
        QTemporaryDir temporary;
        const QString dir = temporary.path() + "/" + folder;
        QVERIFY(QDir().mkpath(dir));
        const QString good = dir + "/a.s2p", prose = dir + "/readme.txt";
        const QString empty = dir + "/empty.s2p", other = dir + "/photo.png";
        writeFile(good, twoPortText());
        writeFile(prose, "Calibrated on 12 March with kit 85052D\n");
        writeFile(empty, "! header only\n");
        Bench b;
        b.router.osDropped({prose, good, empty, dir + "/gone.s1p", other});
        b.host.runFrame();
        // The chart never sees the text that is not Touchstone, nor a file of a name it does not
        // open, which is named with the names it opens.
        QCOMPARE(b.log,
                 (QStringList{"chart.dragOver(0)", "select 1", "frame", "chart.handleSharedPaths(a.s2p)"}));
        // a.s2p is on the chart: the drop did part of what was asked, said as a notice, not a failure.
        QVERIFY(b.host.failures.isEmpty());
        QCOMPARE(b.host.notices.size(), 1);
        const QString message = b.host.notices.front();
        QVERIFY2(message.contains("readme.txt (line 1: \"Calibrated\" is not a number") &&
                     message.contains("empty.s2p (it holds no complete S-parameter record)") &&
                     message.contains("gone.s1p (") &&
                     message.contains(
                         "photo.png (the Plot tab opens .s1p \u2026 .s99p, .snp, .txt and .zip files only)"),
                 qPrintable(message));
        QVERIFY(!message.contains("a.s2p"));
        QVERIFY2(!message.contains(" more"), qPrintable(message));
    }

    // A drop on the Simulator tab of a name it does not take reads nothing and says so.
    void aNameTheSimulatorDoesNotTakeIsNamed() {
        Bench b;
        b.host.tab = 3;
        b.router.osDropped({"/c/data.s100p"});
        b.host.runFrame();
        QTRY_COMPARE(
            b.host.failures,
            QStringList{"Not loaded: data.s100p (the Simulator takes .s1p \u2026 .s99p, .snp and .zip "
                        "files only)"});
        QCOMPARE(b.log, (QStringList{"chart.dragOver(0)", "frame"}));
    }

    // A path the chart takes but adds nothing for is named too (a zip without Touchstone entries).
    void chartThatAddsNothingIsReported() {
        const QString zip = kFixtures + "/docs.zip";
        Bench b;
        b.targets.chartOpens = [](const QString&) { return false; };
        b.router.osDropped({zip});
        b.host.runFrame();
        QCOMPARE(b.host.failures, QStringList{"Not loaded: docs.zip (no Touchstone file in the archive)"});
    }

    // A drop of thousands of files the Plot does not open names the first few lines of them and counts
    // the rest: the message stays a few lines long.
    void thousandsOfRefusedFilesAreCountedNotListed() {
        QStringList paths;
        for (int i = 0; i < 10'000; ++i) paths << QString("/c/p%1.png").arg(i);
        Bench b;
        b.router.osDropped(paths);
        b.host.runFrame();
        QTRY_COMPARE(b.host.failures.size(), 1);
        const QString message = b.host.failures.front();
        QVERIFY2(message.startsWith("Not loaded: p0.png ("), qPrintable(message.left(200)));
        QVERIFY2(message.size() < 500 && !message.contains("p10.png"), qPrintable(message));
        const qsizetype named = message.count(".png (");
        QVERIFY(named >= 2);
        QVERIFY2(
            message.endsWith(QString::fromStdString(moreNamesText(10'000 - static_cast<std::size_t>(named)))),
            qPrintable(message));
    }

    // An archive some of whose entries loaded is not called unloaded: the entries that were not are
    // named after it, and a path that loaded nothing is named as before.
    void archiveThatLoadedInPartNamesOnlyItsEntries() {
        Bench b;
        b.targets.chartOpens = [](const QString& p) { return p.endsWith("mixed.zip"); };
        b.targets.entriesNotLoaded = [](const QString& p) {
            return p.endsWith(".zip") ? QString("b.s3p: its data are 2-port, not 3-port") : QString();
        };
        b.router.osDropped({"/nowhere/mixed.zip", "/nowhere/none.zip"});
        b.host.runFrame();
        QTRY_COMPARE(b.host.notices.size(), 1);
        QCOMPARE(b.host.notices.front(),
                 "Not loaded: none.zip (b.s3p: its data are 2-port, not 3-port); "
                 "from mixed.zip, not loaded: b.s3p: its data are 2-port, not 3-port");
        b.host.notices.clear();
        b.router.osDropped({"/nowhere/mixed.zip"});
        b.host.runFrame();
        QTRY_COMPARE(b.host.notices,
                     QStringList{"From mixed.zip, not loaded: b.s3p: its data are 2-port, not 3-port"});
        QVERIFY(b.host.failures.isEmpty());
    }

    // A file from the explorer, dragged or opened on the Simulator tab, is read the one way and the
    // Simulator's message says where it came from; one from the desktop is named alone.
    void theSimulatorIsToldWhereAFileCameFrom() {
        QTemporaryDir dir;
        const QString good = dir.path() + "/amp.s2p";
        writeFile(good, twoPortText());
        Bench b;
        b.host.tab = simulatorTab;
        b.router.explorerDropped({good});
        b.host.runFrame();
        const QString fromExplorer = "sim.loadSnpFileFromPlot(amp.s2p [from the explorer])";
        QTRY_COMPARE(b.log.count(fromExplorer), 1);
        b.router.explorerOpenedOnSimulator(good);
        QTRY_COMPARE(b.log.count(fromExplorer), 2);
        b.router.osDropped({good});
        b.host.runFrame();
        QTRY_COMPARE(b.log.count("sim.loadSnpFileFromPlot(amp.s2p)"), 1);
        QVERIFY(b.host.failures.isEmpty());
    }

    // What the reader warned of on a file it still read is said with the file, on the Simulator
    // from the desktop and the explorer, and on the Plot beside the files a drop left out.
    void whatTheReaderWarnedOfIsSaid() {
        QTemporaryDir dir;
        const QString cut = dir.path() + "/cut.s2p";
        writeFile(cut,
                  "# GHz S DB R 50\n1 -10 -40 15 120 -30 60 -12 30\n2 -11 -41 14.5 121 -30.5 61 -11 29\n"
                  "3 -12 28 14 119\n");
        const QString note = " {the last record is incomplete: 5 value(s) left over}";
        Bench b;
        b.host.tab = simulatorTab;
        b.router.osDropped({cut});
        b.host.runFrame();
        QTRY_COMPARE(b.log.count("sim.loadSnpFileFromPlot(cut.s2p" + note + ")"), 1);
        b.router.explorerOpenedOnSimulator(cut);
        QTRY_COMPARE(b.log.count("sim.loadSnpFileFromPlot(cut.s2p" + note + " [from the explorer])"), 1);
        // Beside a file that does not load: the device's message, said last, names it too.
        const QString word = dir.path() + "/word.s2p";
        writeFile(word, "# GHz S DB R 50\n1 -10 -40 15 120 -30 60 -12 30\n2 -11 abc 1 2 3 4 5 6\n");
        b.router.osDropped({cut, word});
        b.host.runFrame();
        QTRY_COMPARE(b.log.count("sim.loadSnpFileFromPlot(cut.s2p" + note +
                                 "; not loaded: word.s2p (line 3: \"abc\" is not a number))"),
                     1);
        QVERIFY(b.host.failures.isEmpty());

        Bench plot;
        plot.targets.chartOpens = [](const QString& p) { return !p.endsWith("gone.s2p"); };
        plot.targets.warned = [](const QString& p) {
            return p.endsWith("cut.s2p") ? std::vector<std::string>{"cut.s2p (cut short)"}
                                         : std::vector<std::string>();
        };
        plot.router.osDropped({cut, "/nowhere/gone.s2p"});
        plot.host.runFrame();
        QTRY_COMPARE(plot.host.notices.size(), 1);
        QVERIFY2(plot.host.notices.front().startsWith("Not loaded: gone.s2p ("),
                 qPrintable(plot.host.notices.front()));
        QVERIFY2(plot.host.notices.front().endsWith("; read with warnings: cut.s2p (cut short)"),
                 qPrintable(plot.host.notices.front()));
    }

    // On the Simulator route a zip yields its first Touchstone entry, read and named as that entry;
    // the Simulator's message names the entries it does not take.
    void zipOnTheSimulatorRoute() {
        const QString zip = kFixtures + "/set.zip";
        Bench b;
        QCOMPARE(b.router._loadSnpToSimulator(zip), std::nullopt);
        QCOMPARE(
            b.log,
            QStringList{
                "sim.loadSnpFileFromPlot(lna.s1p (the first of 2 entries that reads; not taken: pa.s2p))"});
        QCOMPARE(b.targets.received.front()->portCount(), 1);
        QCOMPARE(QString::fromStdString(*b.targets.received.front()->path), zip);

        QCOMPARE(b.router._loadSnpToSimulator(kFixtures + "/docs.zip"),
                 QString("no Touchstone file in the archive"));
    }
};

QTEST_MAIN(TestDropRouting)
#include "tst_drop_routing.moc"
