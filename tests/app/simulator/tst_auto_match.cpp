#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>

#include "../../support/event_order.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "sim/match_setup.h"
#include "simulator/match/ideal_match_runner.h"
#include "simulator/match/match_action_buttons.h"
#include "simulator/match/tuning_range_dialog.h"
#include "simulator/tools_tab.h"

#include "../../support/tools_tab_harness.h"

namespace korvex {

namespace {

std::vector<std::string> ids(const std::vector<CircuitBlock>& chain) {
    std::vector<std::string> out;
    for (const auto& b : chain) out.push_back(b.id);
    return out;
}

bool lumped(BlockType t) {
    return t == BlockType::seriesL || t == BlockType::seriesC || t == BlockType::shuntL ||
           t == BlockType::shuntC || t == BlockType::seriesR;
}

}  // namespace

class TestAutoMatch : public QObject {
    Q_OBJECT

    struct Tab : ToolsTabHarness {
        IdealMatchRunner& runner() { return *view.matchRunner(); }
        // Loads an example and waits for the auto-match that it starts.
        void loadAndMatch(void (ToolsTabState::*loader)(RFFilePtr), const char* file) {
            QSignalSpy done(&runner(), &IdealMatchRunner::finished);
            (state.*loader)(exampleFile(file));
            QVERIFY(done.wait(30000));
        }
    };

  private slots:
    void onePortExampleIsMatchedAndOneUndoGoesBack() {
        Tab t;
        t.loadAndMatch(&ToolsTabState::loadExampleLBAntennaS1P, "ANT_858_928.S1P");
        QVERIFY(t.messages().contains("Match Complete & Optimized!") ||
                t.messages().contains("Fast L-Match Found & Optimized!"));
        const auto first = t.m().inputBlocks;
        QVERIFY(first.size() >= 2 && first.size() <= 3);
        for (const auto& b : first) QVERIFY(lumped(b.type));
        QVERIFY(t.m().outputBranches[2].empty());  // a one-port gets its input network only
        QVERIFY(t.m().lastMatchResult.has_value());
        QVERIFY(!t.m().isMatching);
        QVERIFY(!t.runner().progressDialog());
        // The placed circuit is matched at the marker and much better than the bare antenna over the band.
        double atMarker = 1, worst = 0, bareBest = 1;
        for (const auto& p : t.m().simPoints) {
            if (std::abs(p.freq - 0.845) > 0.0101) continue;
            worst = std::max(worst, p.sParams[0].abs());
            if (std::abs(p.freq - 0.845) < 0.001) atMarker = std::min(atMarker, p.sParams[0].abs());
        }
        for (const auto& p : t.m().dutBlock->s2pFile->s2pData)
            if (std::abs(p.freq - 0.845) <= 0.0101) bareBest = std::min(bareBest, p.sParams[0].abs());
        QVERIFY2(atMarker <= 0.1, qPrintable(QString::number(atMarker)));
        QVERIFY2(worst < bareBest / 2, qPrintable(QString("%1 %2").arg(worst).arg(bareBest)));

        // A second run replaces the networks; one Undo brings the first ones back.
        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.runner().run();
        QVERIFY(done.wait(30000));
        QVERIFY(ids(t.m().inputBlocks) != ids(first));
        t.state.undo();
        QCOMPARE(ids(t.m().inputBlocks), ids(first));
    }

    // A tuning band reaching past the antenna's data (0.6 to 1.2 GHz) is matched on its end values
    // there: the placed match says so in orange, never opening with the done phrase.
    void aMatchJudgedBeyondTheDataIsPartial() {
        Tab t;
        t.loadAndMatch(&ToolsTabState::loadExampleLBAntennaS1P, "ANT_858_928.S1P");
        t.state.chartState()->replaceMarkersGhz({1.195});
        t.said.clear();
        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.runner().run();
        QVERIFY(done.wait(30000));
        QVERIFY2(t.m().lastMatchResult.has_value(), qPrintable(t.messages().join(" | ")));
        const auto placed = std::find_if(t.said.begin(), t.said.end(), [](const QList<QVariant>& args) {
            return args.at(0).toString().contains("placed");
        });
        QVERIFY2(placed != t.said.end(), qPrintable(t.messages().join(" | ")));
        const QString text = placed->at(0).toString();
        QVERIFY2(QRegularExpression("^(Ideal match|Fast L-Match) placed, judged in part on values no one "
                                    "measured: \\d+ of \\d+ tuning band points lie beyond the band of "
                                    "ANT_858_928.S1P \\(0.6 to 1.2 GHz\\) and hold its end values "
                                    "\\(\\d+ above\\)\\.$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QCOMPARE(placed->at(1).value<QColor>(), MessageBar::outcomeColour(StepOutcome::partial));
        QVERIFY(!t.messages().contains("Match Complete & Optimized!"));
    }

    void twoPortExampleGetsBothNetworks() {
        Tab t;
        t.loadAndMatch(&ToolsTabState::loadExample2PortMatching, "1610_2690.S2P");
        QVERIFY2(t.m().lastMatchResult.has_value(), qPrintable(t.messages().join(" | ")));
        QVERIFY(t.m().inputBlocks.size() >= 2);
        QVERIFY(t.m().outputBranches[2].size() >= 2);
        QCOMPARE(t.m().dutBlock->id, std::string("DUT_SNP"));
        QVERIFY(t.view.findChild<QPushButton*>("matchRealButton")->isEnabled());
    }

    void secondRunIsRefusedAndCancelLeavesTheCircuit() {
        Tab t;
        t.loadAndMatch(&ToolsTabState::loadExample2PortMatching, "1610_2690.S2P");
        const auto before = ids(t.m().inputBlocks);
        const std::size_t undoDepth = t.m().undoStack.size();
        t.said.clear();

        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.runner().run();
        QVERIFY(t.m().isMatching);
        QVERIFY(t.runner().progressDialog() && t.runner().progressDialog()->isVisible());
        QVERIFY(!t.view.findChild<QPushButton*>("matchIdealButton")->isEnabled());
        t.runner().run();  // refused at once, without a message
        QVERIFY(t.said.isEmpty());

        QTest::mouseClick(t.runner().progressDialog()->findChild<QPushButton*>("cancelMatchButton"),
                          Qt::LeftButton);
        // The run is over as soon as the user cancels; the worker is left to end by itself.
        QTRY_VERIFY_WITH_TIMEOUT(done.size() == 1 && !t.m().isMatching && !t.runner().progressDialog(),
                                 kConditionLimitMs);
        QVERIFY(workersEnded());  // the worker has ended
        QVERIFY(passTimersOf());  // and its late answer has been dropped
        QCOMPARE(done.size(), 1);
        QCOMPARE(ids(t.m().inputBlocks), before);
        QCOMPARE(t.m().undoStack.size(), undoDepth);
    }

    void z2peDeviceGetsItsClosedFormSectionsFirst() {
        Tab t;
        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.state.loadExample2PortMatchingZ2PE();  // "MLIN" with automatic topology and family
        QVERIFY(done.wait(60000));
        // The closed-form single stub at each port, placed inside the call: stub then line from the
        // input port, line then stub from the device.
        QVERIFY2(t.messages().contains("MLIN Smith match complete ."), qPrintable(t.messages().join(" | ")));
        QVERIFY(t.m().z2peMlinMatched);
        QVERIFY(!t.m().lastMatchResult.has_value());
        auto kinds = [](const std::vector<CircuitBlock>& chain) {
            std::vector<BlockType> k;
            for (const auto& b : chain) k.push_back(b.type);
            return k;
        };
        const std::vector stubLine{BlockType::shuntStubOpen, BlockType::seriesLine};
        const std::vector lineStub{BlockType::seriesLine, BlockType::shuntStubOpen};
        QVERIFY(kinds(t.m().inputBlocks) == stubLine);
        QVERIFY(kinds(t.m().outputBranches[2]) == lineStub);
        for (const auto& p : t.m().simPoints)
            if (std::abs(p.freq - 4.0) < 1e-6)
                QVERIFY2(p.sParams[0].abs() < 0.1, qPrintable(QString::number(p.sParams[0].abs())));
        const auto autoIds = ids(t.m().inputBlocks);

        // Topologies chosen by hand: the manual layout, shunt at the device on both sides.
        t.m().isAutoTopology = false;
        t.m().inputTopology = MatchTopology::l_sh_dut;
        t.m().outputTopologies = {{1, MatchTopology::l_sh_dut}};
        t.said.clear();
        t.runner().run();
        QCOMPARE(done.size(), 2);
        QCOMPARE(t.messages().value(0), QString("MLIN Smith match (manual topology) complete."));
        QVERIFY(kinds(t.m().inputBlocks) == lineStub);
        QVERIFY(kinds(t.m().outputBranches[2]) == stubLine);
        t.state.undo();
        QCOMPARE(ids(t.m().inputBlocks), autoIds);

        t.m().isAutoTopology = true;
        t.m().matchComponentType = "L/C";
        t.said.clear();
        t.runner().run();
        QCOMPARE(done.size(), 3);  // the closed-form run finishes inside the call
        QCOMPARE(t.messages(), QStringList{"L/C Smith matching complete (L-network)."});
        QVERIFY(t.m().z2peLcMatched);
        QCOMPARE(t.m().inputBlocks.size(), std::size_t(2));
        QCOMPARE(t.m().outputBranches[2].size(), std::size_t(2));
        QVERIFY(t.view.findChild<QPushButton*>("matchRealButton")->isEnabled());
        t.state.undo();
        QVERIFY(t.m().inputBlocks.front().isTLine());
    }

    void z2peMlinWithoutClosedFormFallsBackToTheSearch() {
        Tab t;
        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.state.loadExample2PortMatchingZ2PE();
        QVERIFY(done.wait(60000));
        // No stub fits a 0.1 mm range: the general search with its Z2P_E stages takes over.
        t.m().maxStub = 0.1;
        t.said.clear();
        t.runner().run();
        QVERIFY(done.wait(60000));
        QVERIFY2(t.m().lastMatchResult.has_value(), qPrintable(t.messages().join(" | ")));
        for (const auto& b : t.m().inputBlocks) QVERIFY(b.isTLine());
    }

    void cancelAfterTheClosedFormFailedLeavesTheCircuit() {
        Tab t;
        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.state.loadExample2PortMatchingZ2PE();
        QVERIFY(done.wait(60000));
        const auto before = ids(t.m().inputBlocks);
        const std::size_t undoDepth = t.m().undoStack.size();
        QVERIFY(t.m().z2peMlinMatched);
        // No stub fits: the closed-form runner gives up and the search starts, which is cancelled.
        t.m().maxStub = 0.1;
        t.runner().run();
        QVERIFY(t.runner().running());
        QTest::mouseClick(t.runner().progressDialog()->findChild<QPushButton*>("cancelMatchButton"),
                          Qt::LeftButton);
        QCOMPARE(ids(t.m().inputBlocks), before);
        QCOMPARE(t.m().undoStack.size(), undoDepth);
        QVERIFY(t.m().z2peMlinMatched);
    }

    // A device matched better than any network of the tuning ranges can leave it gets no network
    // and no success against a target stricter still: the run is refused with the levels it would
    // have left. Against the usual -20 dB the match is placed, and its success says what it gave up.
    void aMatchWorseThanNoneIsNotPlaced() {
        Tab t;
        std::vector<TouchstonePoint> pts;
        for (int i = 0; i < 11; ++i)
            pts.emplace_back(0.5 + 0.1 * i,
                             SParamList{Complex(0.001), Complex(0.9), Complex(0.9), Complex(0.001)});
        t.state.loadSnpFileFromPlot(makeRFFile("matched.s2p", std::move(pts)));
        t.state.chartState()->replaceMarkersGhz({1.0});
        t.m().inputTargetRL = -20.0;
        t.said.clear();
        QSignalSpy placed(&t.runner(), &IdealMatchRunner::finished);
        t.runner().run();
        QVERIFY(placed.wait(30000));
        QVERIFY(t.m().lastMatchResult.has_value());
        QVERIFY(!t.said.isEmpty());
        QVERIFY2(
            QRegularExpression(" S(11|22) went from -60\\.00 dB to -?\\d+\\.\\d\\d dB, within its target "
                               "\\(-20\\.00 dB\\)\\.")
                .match(t.said.last().at(0).toString())
                .hasMatch(),
            qPrintable(t.messages().join(" | ")));

        t.m().inputTargetRL = -70.0;
        t.said.clear();
        QSignalSpy done(&t.runner(), &IdealMatchRunner::finished);
        t.runner().run();
        QVERIFY(done.wait(30000));
        QVERIFY(!t.m().lastMatchResult.has_value());
        QVERIFY(t.m().inputBlocks.empty());
        QVERIFY(!t.said.isEmpty());
        const QString text = t.said.last().at(0).toString();
        QVERIFY2(QRegularExpression(
                     "^Matching Failed: the best match found leaves S(11|22) at -?\\d+\\.\\d\\d dB "
                     "in the tuning band, worse than the device alone \\(-60\\.00 dB\\) and outside its "
                     "target \\(-70\\.00 dB\\)\\. Try adjusting range or frequency\\.$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(t.messages().join(" | ")));
        QCOMPARE(t.said.last().at(1).value<QColor>(), MessageBar::outcomeColour(StepOutcome::refused));
    }

    void refusalsChangeNothing() {
        Tab t;
        t.runner().run();
        QCOMPARE(t.messages(), QStringList{"No S2P & S3P (DUT) block found in circuit."});
        QVERIFY(!t.m().isMatching);
        QVERIFY(!t.runner().progressDialog());
    }

    void matchMenu() {
        Tab t;
        auto* tab = t.view.findChild<QPushButton*>("autoMatchTab");
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QVERIFY(t.m().matchMenuExpanded);
        auto* autoBox = t.view.findChild<QCheckBox*>("matchAutoCheck");
        QVERIFY(autoBox->isChecked());
        QVERIFY(t.view.findChild<QPushButton*>("matchIdealButton")->isEnabled());
        QVERIFY(!t.view.findChild<QPushButton*>("matchRealButton")->isEnabled());

        // Choosing "MLIN" with "Auto" ticked changes only the family.
        MatchActionButtons::setComponentType(t.m(), "MLIN", 0);
        QCOMPARE(t.m().inputTopology, MatchTopology::l_sh_port);
        // Unticking sets the line defaults for every port of the chart's data.
        MatchActionButtons::setAuto(t.m(), false, 3);
        QCOMPARE(t.m().inputCircuitCfg, CircuitConfig::transmissionLine);
        QCOMPARE(t.m().inputTopology, MatchTopology::double_stub);
        QCOMPARE(t.m().outputTopologies.size(), std::size_t(3));
        QCOMPARE(t.m().outputTopologies.at(2), MatchTopology::double_stub);
        MatchActionButtons::setAuto(t.m(), true, 3);
        QVERIFY(t.m().isAutoTopology && t.m().isAutoCircuitCfg);
        QCOMPARE(t.m().inputTopology, MatchTopology::double_stub);
    }

    void rangeDialogStoresWhatReadsAndKeepsTheRest() {
        SimulatorModel m;
        {
            TuningRangeDialog d(m);
            QCOMPARE(d.field(1)->text(), QString("56.0"));
            QCOMPARE(d.field(0)->text(), QString("0.6"));
            QCOMPARE(d.field(8)->text(), QString("0.0"));
        }
        auto ranges = [&m] {
            std::vector<double> v;
            for (const TuningRangeRow& row : kTuningRangeRows) {
                v.push_back(m.*row.min);
                v.push_back(m.*row.max);
            }
            return v;
        };
        // Field texts typed into one opening, what Apply answers and the twelve values it leaves.
        struct Case {
            std::map<int, QString> texts;
            bool applied;
            QString error;  // part of the refusal's text
        } cases[] = {
            {{}, true, {}},                               // untouched: all as they were
            {{{0, "1.5"}, {1, "abc"}}, true, {}},         // Series L: min stored, max kept
            {{{6, "10"}, {7, "5"}}, true, {}},            // Shunt C: min above max, as typed
            {{{2, "2e1"}, {3, " 7 "}}, true, {}},         // Shunt L: exponent and blanks
            {{{4, "Infinity"}, {5, "1e999"}}, true, {}},  // not numbers either: kept
            {{{8, "0"}, {9, ""}}, true, {}},              // zero is a length a stub can have
            {{{0, "3"}, {1, "-1"}},
             false,
             "Series L Max must be at least 0 nH, not -1.0"},         // a negative part: nothing stored
            {{{10, "20000"}}, false, "TL Length Min is 20000.0 mm"},  // 20 m of line
            {{{5, "2e12"}}, false, "Series C Max"},                   // 2 F
        };
        std::vector<double> expected = ranges();
        for (const Case& c : cases) {
            TuningRangeDialog d(m);
            for (const auto& [i, text] : c.texts) d.field(i)->setText(text);
            QCOMPARE(d.apply(), c.applied);
            if (c.applied) {
                QCOMPARE(d.errorText(), QString());
                for (const auto& [i, text] : c.texts)
                    if (const auto v = readNumber(text.toStdString()))
                        expected[static_cast<std::size_t>(i)] = *v;
            } else {
                QVERIFY2(d.errorText().contains(c.error), qPrintable(d.errorText()));
            }
            QCOMPARE(ranges(), expected);
        }
        QCOMPARE(m.minSeL, 1.5);
        QCOMPARE(m.maxSeL, 56.0);
        QCOMPARE(m.minShC, 10.0);
        QCOMPARE(m.maxShC, 5.0);
        QCOMPARE(m.minShL, 20.0);
        QCOMPARE(m.maxShL, 7.0);
        // Cancel keeps the old values, and the next opening shows them.
        TuningRangeDialog d(m);
        d.field(0)->setText("9");
        d.reject();
        QCOMPARE(m.minSeL, 1.5);
        QCOMPARE(TuningRangeDialog(m).field(0)->text(), QString("1.5"));
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestAutoMatch)
#include "tst_auto_match.moc"
