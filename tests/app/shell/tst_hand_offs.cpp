/*
 * Tests HandOffs, which carries records and requests between the Plot, Converter and Simulator
 * tabs, the Home examples and the explorer, by checking the order of calls the fakes write to one
 * shared log. Each Bench wires a FakeHost and FakeTargets to that log, and an AssetStore rooted at
 * a folder of example files. A hand-off either calls its target at once and then selects a tab, or
 * selects the tab and queues its call until the host's runFrame. The log shows "frame" before the
 * queued calls, so each expected list reads as: calls made at once, the switch, "frame", then the
 * queued calls.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "shell/example_files.h"
#include "shell/hand_offs.h"
#include "shell_fakes.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Holds the B71_Dux_B.S3P asset read by the B7 Dux runner; the other runners read from
// kSourceRoot.
const QString kFixtureRoot = QString(KORVEX_TEST_DATA) + "/shell";
const QString kSourceRoot = QString(KORVEX_TEST_DATA) + "/../..";

// The hand-offs between fakes that share one log.
struct Bench {
    // Both fakes get the log before HandOffs is built from them, so every call any of them makes
    // lands in one list in the order it was made.
    explicit Bench(const QString& assetRoot = kSourceRoot) : host(log), targets(log), assets(assetRoot) {}
    CallLog log;
    FakeHost host;
    FakeTargets targets;
    AssetStore assets;
    // Declared last so that host, targets and assets already exist when HandOffs takes them.
    HandOffs handOffs{host, targets, assets};
};

// A Touchstone file the explorer could hand over, made once per run.
QTemporaryDir tempDir;
// tempDir lives at namespace scope for the whole run; the exists check writes the file only on the
// first call, so later calls return the same path without rewriting it.
QString explorerFile() {
    const QString path = tempDir.path() + "/x.s2p";
    if (!QFile::exists(path)) writeFile(path, twoPortText());
    return path;
}

}  // namespace

class TestHandOffs : public QObject {
    Q_OBJECT
  private slots:
    // Sends between the Plot, Converter and Simulator tabs call the target first and switch after;
    // examples, circuits, explorer paths and the clip list switch first and call after the frame.
    void eachHandOffKeepsItsOrder_data() {
        // Each row holds the hand-off as a callable, so one test body can drive every HandOffs
        // entry point.
        QTest::addColumn<std::function<void(HandOffs&)>>("act");
        QTest::addColumn<QStringList>("expected");
        using F = std::function<void(HandOffs&)>;
        // Sends between tabs call the target at once, so the target's call comes before "select 3"
        // and "frame".
        QTest::newRow("load to simulator")
            << F([](HandOffs& h) { h.onLoadToSimulator(twoPort("a.s2p")); })
            << QStringList{"sim.loadSnpFileFromPlot(a.s2p [from Plot])", "select 3", "frame"};
        QTest::newRow("send to converter") << F([](HandOffs& h) {
            h.onSendToConverter({twoPort("a.s2p"), twoPort("b.s2p")});
        }) << QStringList{"converter.receiveFilesFromPlot(a.s2p,b.s2p)", "select 2", "frame"};
        QTest::newRow("converter to plot, three files in order, in one update") << F([](HandOffs& h) {
            h.onSendToPlot({twoPort("a"), twoPort("b"), twoPort("c")});
        }) << QStringList{"chart.addFiles(a,b,c)", "select 1", "frame"};
        // The trailing 1 in the logged call is the replace-all flag; resetFitView is queued until
        // after the frame.
        QTest::newRow("simulation result, replace all")
            << F([](HandOffs& h) {
                   auto r = twoPort("Sim_Result");
                   r->s2pHeader = "L1";
                   h.onSendSimToPlot(r, true);
               })
            << QStringList{"chart.loadSimulationData(Sim_Result,L1,2 points,1)", "select 1", "frame",
                           "chart.resetFitView"};
        // Calls from the calculator, examples, explorer and clip list are queued, so "select"
        // comes first and the Simulator call only after "frame".
        QTest::newRow("calculator circuit into port 1")
            << F([](HandOffs& h) {
                   h.onSendToSimulator({CircuitBlock{}, CircuitBlock{}}, SimulatorInsertionMode::addToPort1,
                                       SubstrateData{{"er", 3.66}});
               })
            << QStringList{"select 3", "frame",
                           "sim.loadCircuitFromUtils(2 blocks,SimulatorInsertionMode.addToPort1,3.66)"};
        // With no mode or substrate given, the logged call shows replace and none.
        QTest::newRow("calculator circuit, no mode replaces")
            << F([](HandOffs& h) { h.onSendToSimulator({CircuitBlock{}}); })
            << QStringList{"select 3", "frame",
                           "sim.loadCircuitFromUtils(1 blocks,SimulatorInsertionMode.replace,none)"};
        QTest::newRow("explorer paths") << F([](HandOffs& h) { h.onOpenPaths({explorerFile()}); })
                                        << QStringList{"select 1", "frame", "chart.handleSharedPaths(x.s2p)"};
        QTest::newRow("video clips") << F([](HandOffs& h) { h.onShowVideoClips(); })
                                     << QStringList{"select 5", "frame", "others.showVideoClips"};
        // The preset follows "b71_dux" found anywhere in the name regardless of case:
        // my_b71_dux.s3p gets b71Markers, while B7_Dux.s3p on the next row does not.
        QTest::newRow("plot example, b71_dux in lower case gets the preset")
            << F([](HandOffs& h) { h.onPlot(twoPort("my_b71_dux.s3p")); })
            << QStringList{"chart.magnitudeDb", "chart.addExampleFile(my_b71_dux.s3p)", "select 1", "frame",
                           "chart.b71Markers"};
        QTest::newRow("plot example, other name gets none")
            << F([](HandOffs& h) { h.onPlot(twoPort("B7_Dux.s3p")); })
            << QStringList{"chart.magnitudeDb", "chart.addExampleFile(B7_Dux.s3p)", "select 1", "frame"};
        // chart.magnitudeDb is logged at once, before the switch, on each example row that starts
        // from a record.
        QTest::newRow("2-port matching example")
            << F([](HandOffs& h) { h.onSimIdeal(twoPort("1610_2690.S2P")); })
            << QStringList{"chart.magnitudeDb", "select 3", "frame",
                           "sim.example.twoPortMatching(1610_2690.S2P)"};
        QTest::newRow("band-pass example")
            << F([](HandOffs& h) { h.onSimWifiBpf(twoPort("w")); })
            << QStringList{"chart.magnitudeDb", "select 3", "frame", "sim.example.wifiBpf(w)"};
        QTest::newRow("antenna example")
            << F([](HandOffs& h) { h.onSimS1pLb(twoPort("a")); })
            << QStringList{"chart.magnitudeDb", "select 3", "frame", "sim.example.lbAntennaS1P(a)"};
        QTest::newRow("Z2P_E example") << F([](HandOffs& h) { h.onSimZ2pe(); })
                                       << QStringList{"select 3", "frame", "sim.example.z2pe(-)"};
        QTest::newRow("duplexer summary") << F([](HandOffs& h) { h.onDuplexerSummary(); })
                                          << QStringList{"select 2", "frame", "converter.duplexerSummary"};
        QTest::newRow("module card") << F([](HandOffs& h) { h.onSelectTab(4); })
                                     << QStringList{"select 4", "frame"};
    }
    // A fresh Bench per row keeps the log empty at the start; runFrame flushes the queued calls so
    // the whole order can be compared.
    void eachHandOffKeepsItsOrder() {
        QFETCH(std::function<void(HandOffs&)>, act);
        QFETCH(QStringList, expected);
        Bench b;
        act(b.handOffs);
        b.host.runFrame();
        QCOMPARE(b.log, expected);
    }

    // Before the first frame no tab state exists: the switch still happens, the calls are skipped,
    // and the two sends to the Plot tab do nothing at all.
    void beforeTheFirstFrameOnlyTheSwitchHappens() {
        Bench b;
        // All four flags false stand for tab states not yet made, so every target call is skipped.
        b.targets.chart = b.targets.sim = b.targets.converter = b.targets.others = false;
        b.handOffs.onLoadToSimulator(twoPort("a"));
        b.handOffs.onSendToPlot({twoPort("a")});
        b.handOffs.onSendSimToPlot(twoPort("r"), false);
        b.handOffs.onPlot(twoPort("B71_Dux_B.S3P"));
        b.handOffs.onSimIdeal(twoPort("s"));
        b.host.runFrame();
        // The log holds "select 3" from onLoadToSimulator, "select 1" from onPlot and "select 3"
        // from onSimIdeal; onSendToPlot and onSendSimToPlot add nothing, and no queued call runs
        // after "frame".
        QCOMPARE(b.log, (QStringList{"select 3", "select 1", "select 3", "frame"}));
    }

    // A deferred call looks its target up when it runs: a state made in between is called.
    void deferredCallFindsTheStateMadeMeanwhile() {
        Bench b;
        b.targets.sim = false;
        b.targets.chart = false;
        b.handOffs.onSimZ2pe();
        // The Simulator state appears after the request but before the frame, so the queued call
        // finds it and runs.
        b.targets.sim = true;
        b.host.runFrame();
        QCOMPARE(b.log, (QStringList{"select 3", "frame", "sim.example.z2pe(-)"}));
    }

    // The explorer's files go through the same checks as a drop: a note is refused and named.
    void explorerPathsAreCheckedLikeADrop() {
        const QString notes = tempDir.path() + "/notes.s2p";
        writeFile(notes, "Cable 3 of 4 is damaged\n");
        Bench b;
        // The note comes first in the list, yet only x.s2p reaches the chart; the note is named in
        // one notice, not a failure.
        b.handOffs.onOpenPaths({notes, explorerFile()});
        b.host.runFrame();
        QCOMPARE(b.log, (QStringList{"select 1", "frame", "chart.handleSharedPaths(x.s2p)"}));
        // x.s2p is on the chart: the note refused beside it makes the open partial.
        QVERIFY(b.host.failures.isEmpty());
        QCOMPARE(b.host.notices.size(), 1);
        QVERIFY(
            b.host.notices.front().startsWith("Not loaded: notes.s2p (line 1: \"Cable\" is not a number"));
    }

    // The three requests each switch at once, in the order made, and their queued calls run after
    // the single frame in the same order.
    void deferredCallsOfOneFrameRunInOrder() {
        Bench b;
        b.handOffs.onDuplexerSummary();
        b.handOffs.onShowVideoClips();
        b.handOffs.onOpenPaths({explorerFile()});
        b.host.runFrame();
        QCOMPARE(b.log, (QStringList{"select 2", "select 5", "select 1", "frame", "converter.duplexerSummary",
                                     "others.showVideoClips", "chart.handleSharedPaths(x.s2p)"}));
    }

    // Records travel by reference: the receiver holds the sender's object.
    void recordsAreNotCopied() {
        Bench b;
        auto file = twoPort("a.s2p");
        b.handOffs.onLoadToSimulator(file);
        b.handOffs.onSendToConverter({file});
        b.handOffs.onSimIdeal(file);
        b.host.runFrame();
        // Three hand-offs each pass on the record, so three arrive; comparing raw pointers proves
        // each is the sender's own object.
        QCOMPARE(b.targets.received.size(), std::size_t(3));
        for (const auto& r : b.targets.received) QCOMPARE(r.get(), file.get());
    }

    // The B7 Dux runner reads its asset from the fixture root and logs addExampleFile before the
    // switch, then queues the markers.
    void homeRunnersReadTheirAssets() {
        Bench plot(kFixtureRoot);
        plot.handOffs._runExampleB7Dux();
        plot.host.runFrame();
        QCOMPARE(plot.log, (QStringList{"chart.addExampleFile(B71_Dux_B.S3P)", "select 1", "frame",
                                        "chart.b71Markers"}));
        const RFFile& dux = *plot.targets.received.at(0);
        QCOMPARE(dux.portCount(), 3);
        QCOMPARE(dux.s2pData.size(), std::size_t(61));
        // The 61 records must span at least 0.617 to 0.698 in the file's frequency unit.
        QVERIFY(dux.s2pData.front().freq <= 0.617 && dux.s2pData.back().freq >= 0.698);

        // Pairs a member-function pointer with the log line and port count expected from it, so
        // the three Simulator runners share one check.
        struct Runner {
            void (HandOffs::*run)();
            QString op;
            int ports;
        };
        const Runner runners[] = {
            {&HandOffs::_runExample2PortMatching, "sim.example.twoPortMatching(1610_2690.S2P)", 2},
            {&HandOffs::_runExampleLBAntennaS1P, "sim.example.lbAntennaS1P(ANT_858_928.S1P)", 1},
            {&HandOffs::_runExampleWiFiBPF, "sim.example.wifiBpf(WiFi_BPF.s2p)", 2},
        };
        for (const Runner& r : runners) {
            // Each runner gets its own Bench on kSourceRoot so logs do not mix between runners.
            Bench b;
            (b.handOffs.*r.run)();
            b.host.runFrame();
            QCOMPARE(b.log, (QStringList{"select 3", "frame", r.op}));
            QCOMPARE(b.targets.received.at(0)->portCount(), r.ports);
            // The Home runners leave the Plot tab's chart mode alone.
            QVERIFY(!b.log.contains("chart.magnitudeDb"));
        }
    }

    // A missing or unreadable asset ends the runner: no call, no switch, no message.
    void homeRunnerWithABadAssetDoesNothing() {
        QTemporaryDir root;
        // Only the antenna asset exists, and it is not Touchstone; the B7 Dux asset is missing
        // entirely.
        writeFile(root.path() + "/assets/examples/ANT_858_928.S1P", "This is not a Touchstone file.\n");
        Bench missing(root.path());
        missing.handOffs._runExampleB7Dux();
        missing.handOffs._runExampleLBAntennaS1P();
        // Neither runner switched or queued anything: no frame is pending, the log is empty and no
        // failure was reported.
        QVERIFY(!missing.host.framePending());
        QVERIFY(missing.log.isEmpty());
        QVERIFY(missing.host.failures.isEmpty());
    }

    void assetStoreKeepsWhatItRead() {
        QTemporaryDir root;
        const QString path = root.path() + "/assets/examples/WiFi_BPF.s2p";
        writeFile(path, twoPortText());
        AssetStore store(root.path());
        const std::string first = store.text(example_assets::kWifiBpf);
        // The file is removed after the first read; the second read still returns the same text,
        // so the store keeps each asset it has read.
        QFile::remove(path);
        QCOMPARE(store.text(example_assets::kWifiBpf), first);
    }
};

// QTEST_MAIN builds the application object the tests need and runs each private slot in turn.
QTEST_MAIN(TestHandOffs)
#include "tst_hand_offs.moc"
