// A sweep beyond the device's band holds the device's end values; the Simulator says how many points
// do, and of which band, once for each new grid or device, and the result it hands on says it too.
#include <QSignalSpy>
#include <QtTest>

#include "../../support/event_order.h"
#include "../../support/tools_tab_harness.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "sim/sim_circuit.h"
#include "simulator/tools_tab.h"

namespace korvex {

namespace {

// A non-reciprocal two-port measured 1.6 to 2.4 GHz whose values all differ.
RFFilePtr amplifier() {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 9; ++i)
        pts.emplace_back(1.6 + 0.1 * i, SParamList{Complex(0.3, -0.1 * i), Complex(3.1 + 0.1 * i, 0.4),
                                                   Complex(0.02, 0.01 * i), Complex(0.2 - 0.01 * i, 0.25)});
    return makeRFFile("amp.s2p", std::move(pts));
}

const QString kNote =
    "717 of 801 points lie beyond the band of amp.s2p (1.6 to 2.4 GHz) and hold its end "
    "values (127 below, 590 above)";

// Lets the tab's posted steps (its messages after a sweep) run.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

class TestSimEndValues : public QObject {
    Q_OBJECT

    // The tab after its first frame's sweep.
    struct Tab : ToolsTabHarness {
        Tab() {
            QVERIFY(QTest::qWaitFor([this] { return sims > 0; }, kConditionLimitMs));
        }
        int notes() const { return static_cast<int>(messages().filter("lie beyond").size()); }
    };

  private slots:
    void aSweepBeyondTheDeviceBandIsSaidOnceAndSaved() {
        Tab t;
        const int before = t.sims;
        t.state.loadSnpFileFromPlot(amplifier());
        // The device's own band is swept first: nothing is filled, nothing said of it.
        QTRY_VERIFY_WITH_TIMEOUT(t.messages().contains("Loaded from Plot: amp.s2p"), kConditionLimitMs);
        QVERIFY(t.sims > before);
        settle();
        QCOMPARE(t.notes(), 0);

        // Setup: Start 0.4, End 8, Points 801, then Apply.
        t.m().startFreq = 0.4;
        t.m().endFreq = 8.0;
        t.m().numPoints = 801;
        t.state.applySetup();
        QTRY_COMPARE_WITH_TIMEOUT(t.notes(), 1, kConditionLimitMs);
        QCOMPARE(t.messages().last(), kNote + ".");
        // The result handed to the Plot, as the result saved, says it in its comment lines.
        const RFFilePtr result = t.state.resultForPlot("r");
        QVERIFY(result);
        QVERIFY2(result->s2pHeader.find("! " + kNote.toStdString() + "\n") != std::string::npos,
                 result->s2pHeader.c_str());
        // Drift runs swept on that grid hold the same end values: their notice says so, in orange,
        // and does not open with the done phrase.
        t.m().inputBlocks = {{.type = BlockType::seriesL, .value = 2e-9}};
        t.m().driftRuns = 3;
        t.state.runDriftAnalysis();
        QTRY_VERIFY_WITH_TIMEOUT(t.messages().last().startsWith("Monte-Carlo"), kConditionLimitMs);
        QCOMPARE(t.messages().last(),
                 "Monte-Carlo 3 runs swept, in part on values no one measured: " + kNote + ".");
        QCOMPARE(t.said.last().at(1).value<QColor>(), MessageBar::outcomeColour(StepOutcome::partial));
        t.m().inputBlocks.clear();
        const int notesBefore = t.notes();
        // Not said again at every re-sweep of the same grid (a tuning step, say).
        t.state.runSimulation();
        settle();
        QCOMPARE(t.notes(), notesBefore);

        // A grid within the band fills nothing and says nothing.
        t.m().startFreq = 1.6;
        t.m().endFreq = 2.4;
        t.state.applySetup();
        settle();
        QCOMPARE(t.notes(), notesBefore);
        QVERIFY(t.state.resultForPlot("r")->s2pHeader.find("lie beyond") == std::string::npos);

        // Back beyond it: said again, once.
        t.m().startFreq = 0.4;
        t.m().endFreq = 8.0;
        t.state.applySetup();
        QTRY_COMPARE_WITH_TIMEOUT(t.notes(), notesBefore + 1, kConditionLimitMs);
        settle();
        QCOMPARE(t.notes(), notesBefore + 1);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestSimEndValues)
#include "tst_sim_end_values.moc"
