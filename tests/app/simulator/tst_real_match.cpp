/*
 * Exercises the real-part matching flow from the Tools tab through RealMatchDialog to the model.
 * The flow tests load an example two-port and wait for its ideal match, then click the real-match
 * button while a replaced execDialog drives the dialog by waiting for searchFinished and clicking
 * Apply or Cancel. Afterwards they check the model's blocks, undo depth, real mode and messages.
 * Other slots build a RealMatchPlan by hand and read the dialog's labels, status and the library
 * information text. Every slot relies on initTestCase having loaded the library index into
 * LibraryManager::instance() first.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <fstream>

#include "../../support/event_order.h"
#include "../../support/part_library_fixture.h"
#include "common/message_bar.h"
#include "library/library_manager.h"
#include "library/library_part_data.h"
#include "rf/read_warnings.h"
#include "simulator/match/ideal_match_runner.h"
#include "simulator/match/real_match_dialog.h"
#include "simulator/match/real_match_runner.h"
#include "simulator/tools_tab.h"

#include "../../support/tools_tab_harness.h"

namespace korvex {

namespace {

// Root of the installed assets, reached from the test data folder; initTestCase loads the library
// index found under it.
const QString kAssets = QString(KORVEX_TEST_DATA) + "/../../assets/";

// Lists block ids in chain order, so two chains compare by identity and order rather than by
// value; an empty chain gives an empty list.
std::vector<std::string> ids(const std::vector<CircuitBlock>& chain) {
    std::vector<std::string> out;
    for (const auto& b : chain) out.push_back(b.id);
    return out;
}

// Linear scan for the point whose frequency is closest to f; ties keep the earlier point because
// the test is strict, and empty input gives nullptr. For freqs 1.0, 1.1, 1.2 and f = 1.14, the
// distances 0.14, 0.04 and 0.06 pick 1.1. The pointer refers into pts, so it lasts only while that
// vector is unchanged.
const TouchstonePoint* nearest(const std::vector<TouchstonePoint>& pts, double f) {
    const TouchstonePoint* best = nullptr;
    for (const auto& p : pts)
        if (!best || std::abs(p.freq - f) < std::abs(best->freq - f)) best = &p;
    return best;
}

}  // namespace

class TestRealMatch : public QObject {
    Q_OBJECT

    struct Tab : ToolsTabHarness {
        // Gives the tab's real-match runner so a slot can spy on its finished signal.
        RealMatchRunner& real() { return *view.realMatchRunner(); }
        void loadAndMatch() {
            // The spy is attached before loading starts, so a finished signal emitted during the
            // load is still counted; the wait allows up to 60 s.
            QSignalSpy done(view.matchRunner(), &IdealMatchRunner::finished);
            state.loadExample2PortMatching(exampleFile("1610_2690.S2P"));
            QVERIFY(done.wait(60000));
            QVERIFY2(m().lastMatchResult.has_value(), qPrintable(messages().join(" | ")));
        }
    };

  private slots:
    // Runs once before any slot; every dialog and info button below reads the singleton this
    // fills.
    void initTestCase() {
        // The installed library beside the sources stands in for the one beside the executable.
        QVERIFY(LibraryManager::instance().loadIndex((kAssets + "library/index.json").toStdString()));
    }

    void realPartsReplaceTheIdealMatchAndOneUndoGoesBack() {
        Tab t;
        t.loadAndMatch();
        auto* realButton = t.view.findChild<QPushButton*>("matchRealButton");
        QVERIFY(realButton && realButton->isEnabled());
        // Ideal ids and undo depth are taken before the real match, so the single Undo at the end
        // can be checked against them.
        const auto idealIn = ids(t.m().inputBlocks);
        const auto idealOut = ids(t.m().outputBranches[2]);
        const std::size_t undoDepth = t.m().undoStack.size();
        QVERIFY(t.m().lastMatchCenterGHz.has_value());
        const double centre = *t.m().lastMatchCenterGHz;
        // A target no part combination reaches, so the dialog runs its second, wider pass too.
        t.m().inputTargetRL = -80;

        // These are filled inside the execDialog lambda and read after click() returns, so they
        // are captured by reference.
        QStringList statuses;
        std::optional<MatchingResult> shown;
        bool ran = false, uiWasMatching = false;
        // Stands in for the modal loop. Any other dialog is rejected; for the real-match dialog it
        // waits up to 180 s for the search, keeps the result, clicks Apply when shown and returns
        // the code Apply set. A timeout or hidden Apply rejects, which makes the later checks fail
        // instead of hanging.
        t.view.execDialog = [&](QDialog& d) {
            auto* dialog = qobject_cast<RealMatchDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            ran = true;
            // Sampled while the dialog is open: the model must be marked as matching and the
            // button disabled for the duration.
            uiWasMatching = t.m().isMatching && !realButton->isEnabled();
            connect(dialog, &RealMatchDialog::statusChanged, [&](const QString& s) { statuses << s; });
            QSignalSpy finished(dialog, &RealMatchDialog::searchFinished);
            d.show();
            if (!finished.wait(180000)) return int(QDialog::Rejected);
            shown = dialog->result();
            auto* apply = dialog->findChild<QPushButton*>("realMatchApply");
            if (!apply || !apply->isVisible()) return int(QDialog::Rejected);
            QTest::mouseClick(apply, Qt::LeftButton);
            return d.result();
        };
        QSignalSpy done(&t.real(), &RealMatchRunner::finished);
        realButton->click();
        // The count test covers a finished signal already emitted during click(), which a later
        // wait would never see.
        QVERIFY(done.count() == 1 || done.wait(kConditionLimitMs));
        QVERIFY(ran);
        QVERIFY(uiWasMatching);
        QVERIFY2(statuses.contains("Optimizing using Real Part Numbers..."),
                 qPrintable(statuses.join(" | ")));
        // This status comes only from the second, wider pass that the unreachable -80 dB target
        // forces.
        QVERIFY(statuses.contains("Additional matching (L 10 steps, C 30 steps)..."));
        QCOMPARE(statuses.last(), QString("Search Complete!"));
        QVERIFY(shown.has_value());
        QVERIFY(t.messages().contains("Real Component Match Applied!"));
        QVERIFY(!t.m().isMatching);

        // The circuit holds the chosen parts with their data, in real mode, behind one snapshot.
        const SimulatorModel& m = t.m();
        // Exactly one snapshot is added for the whole apply, so one Undo restores everything.
        QCOMPARE(m.undoStack.size(), undoDepth + 1);
        QVERIFY(m.isRealMode);
        // The ideal result is cleared once real parts are in place, which also disables the
        // real-match button.
        QVERIFY(!m.lastMatchResult);
        QVERIFY(!realButton->isEnabled());
        const auto& inParts = shown->realPartNumbers.at(0);
        QCOMPARE(m.inputBlocks.size(), inParts.size());
        for (std::size_t i = 0; i < inParts.size(); ++i) {
            QVERIFY(m.inputBlocks[i].isReal);
            // Entries named "0 Ohm" or "OPEN" are not checked for a part file; every other part
            // must carry data whose file name starts with its part number.
            if (inParts[i] != "0 Ohm" && inParts[i] != "OPEN") {
                QVERIFY2(m.inputBlocks[i].s2pFile, inParts[i].c_str());
                QVERIFY(
                    QString::fromStdString(m.inputBlocks[i].s2pFile->name).startsWith(inParts[i].c_str()));
            }
        }
        // Branch 2 is the same output branch whose ideal ids were recorded above.
        const auto& branch = m.outputBranches.at(2);
        QCOMPARE(branch.size(), shown->realPartNumbers.at(1).size());
        for (const auto& b : branch) QVERIFY(b.isReal);

        // The sweep of the rebuilt circuit reproduces what the search predicted for its parts.
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        QVERIFY(passTimersOf(100));  // the rebuilt circuit is swept 100 ms after the apply
        // Centre and 0.3 GHz either side. The prediction is interpolated at the swept point's own
        // frequency, so differing grids do not matter; indices 0 and 3 of the four-entry list are
        // compared to within 1e-3 in complex magnitude.
        for (double f : {centre - 0.3, centre, centre + 0.3}) {
            const TouchstonePoint* swept = nearest(t.m().simPoints, f);
            QVERIFY(swept && swept->sParams.size() == 4);
            const TouchstonePoint predicted = interpolatePartData(shown->simulatedData, swept->freq);
            for (int k : {0, 3}) {
                const double d = (swept->sParams[k] - predicted.sParams[k]).abs();
                QVERIFY2(d < 1e-3,
                         qPrintable(QString("S%1 at %2 GHz differs by %3").arg(k).arg(swept->freq).arg(d)));
            }
        }

        // One Undo brings the ideal networks back.
        t.state.undo();
        // Undo restores the ideal chains with the same ids in the same order.
        QCOMPARE(ids(t.m().inputBlocks), idealIn);
        QCOMPARE(ids(t.m().outputBranches[2]), idealOut);
        QVERIFY(!t.m().inputBlocks.front().isReal);
    }

    // Cancels the search while it runs and checks the model is left exactly as before: same blocks
    // and undo depth, ideal result kept, not real mode, not matching.
    void closingMidRunCancelsAndChangesNothing() {
        Tab t;
        t.loadAndMatch();
        t.m().inputTargetRL = -80;
        const auto before = ids(t.m().inputBlocks);
        const std::size_t undoDepth = t.m().undoStack.size();
        bool wasRunning = false;
        t.view.execDialog = [&](QDialog& d) {
            auto* dialog = qobject_cast<RealMatchDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            d.show();
            // Records whether the search actually started before Cancel is clicked; Cancel is
            // clicked either way.
            wasRunning = QTest::qWaitFor([&] { return dialog->isRunning(); }, kConditionLimitMs);
            auto* cancel = dialog->findChild<QPushButton*>("realMatchCancel");
            if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
            return d.result();
        };
        QSignalSpy done(&t.real(), &RealMatchRunner::finished);
        t.view.findChild<QPushButton*>("matchRealButton")->click();
        QVERIFY(done.count() == 1 || done.wait(kConditionLimitMs));
        QVERIFY(wasRunning);
        QCOMPARE(ids(t.m().inputBlocks), before);
        QCOMPARE(t.m().undoStack.size(), undoDepth);
        QVERIFY(t.m().lastMatchResult.has_value());
        QVERIFY(!t.m().isRealMode);
        QVERIFY(!t.m().isMatching);
        QVERIFY(!t.messages().contains("Real Component Match Applied!"));
    }

    // A real result that would leave the tuning band worse than the device alone, and outside its
    // target, is not applied: the circuit keeps its ideal match and the refusal names both levels.
    void aRealMatchWorseThanNoneIsNotApplied() {
        Tab t;
        t.loadAndMatch();
        // A line network whose port stub of 80 degrees nearly shorts the input.
        SimulatorModel& m = t.m();
        m.matchComponentType = "MLIN";
        // Degrees of line per metre at the tuning frequency, so dividing 80 by it gives the stub
        // length in metres; at 2000 deg/m that would be 0.04 m.
        const double perMetre = idealLineDegreesPerMetreGHz(m) * m.tuneFreq;
        // The hand-made ideal result replaces the one loadAndMatch produced, so the real search
        // starts from the near-shorting stub.
        m.lastMatchResult = MatchingResult(CircuitConfig::transmissionLine, MatchTopology::l_sh_port, {}, {},
                                           {}, 80.0 / perMetre, 1e-4, std::nullopt, "", {}, {}, {}, "");
        const auto before = ids(m.inputBlocks);
        const std::size_t undoDepth = m.undoStack.size();
        t.view.execDialog = [&](QDialog& d) {
            auto* dialog = qobject_cast<RealMatchDialog*>(&d);
            if (!dialog) return int(QDialog::Rejected);
            QSignalSpy finished(dialog, &RealMatchDialog::searchFinished);
            d.show();
            if (!finished.count() && !finished.wait(kConditionLimitMs)) return int(QDialog::Rejected);
            auto* apply = dialog->findChild<QPushButton*>("realMatchApply");
            if (!apply || !apply->isVisible()) return int(QDialog::Rejected);
            QTest::mouseClick(apply, Qt::LeftButton);
            return d.result();
        };
        // Cleared so that said.last() below can only be this run's message.
        t.said.clear();
        QSignalSpy done(&t.real(), &RealMatchRunner::finished);
        // The model was edited directly, so changed is emitted to let the view refresh before the
        // button is clicked.
        emit t.state.changed();
        t.view.findChild<QPushButton*>("matchRealButton")->click();
        QVERIFY(done.count() == 1 || done.wait(kConditionLimitMs));
        QCOMPARE(ids(m.inputBlocks), before);
        QCOMPARE(m.undoStack.size(), undoDepth);
        QVERIFY(!m.isRealMode);
        QVERIFY(m.lastMatchResult.has_value());
        QVERIFY(!t.messages().contains("Real Component Match Applied!"));
        QVERIFY(!t.said.isEmpty());
        // Both S11 levels print with two decimals and may be negative; the target is fixed at
        // -20.00 dB.
        QVERIFY2(QRegularExpression(
                     "^Real match not applied: the real match found leaves S11 at -?\\d+\\.\\d\\d dB "
                     "in the tuning band, worse than the device alone \\(-?\\d+\\.\\d\\d dB\\) and "
                     "outside its target \\(-20\\.00 dB\\)\\.$")
                     .match(t.said.last().at(0).toString())
                     .hasMatch(),
                 qPrintable(t.messages().join(" | ")));
        // The refusal is coloured as a refused step rather than as a partial or full outcome.
        QCOMPARE(t.said.last().at(1).value<QColor>(), MessageBar::outcomeColour(StepOutcome::refused));
    }

    // A part file the reader refuses is named with its cause, and the band beyond the device's data
    // with the count of its points: both as warnings, beside the outcome.
    void dialogNamesUnreadPartFilesAndTheBandBeyondTheData() {
        // A fixture library of standard parts; one inductor file is then overwritten with content
        // that the next check confirms the reader refuses.
        parttest::PartLibrary lib(parttest::standardParts());
        QVERIFY(lib.ok());
        std::ofstream(lib.folder() / "inductors/TL03N6_series.s2p", std::ios::trunc)
            << "# GHz S RI R 50 R 75\n1 0.1 0 0.9 0 0.9 0 0.1 0\n";
        PartFileRefusal refusal;
        // The refusal's file and cause are kept to build the exact warning the dialog should show.
        QVERIFY(!loadAndParseAsset((lib.folder() / "inductors/TL03N6_series.s2p").string(), {}, &refusal));
        std::vector<TouchstonePoint> load;
        // Eleven one-port points from 0.95 to 1.05 GHz in 0.01 steps, with a reflection that
        // changes at each point.
        for (int i = 0; i < 11; ++i)
            load.emplace_back(0.95 + 0.01 * i, SParamList{Complex(0.3, 0.2 + 0.01 * i)});
        RealMatchPlan plan;
        plan.request.dutData = std::make_shared<const std::vector<TouchstonePoint>>(load);
        plan.request.idealResult = MatchingResult(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {}, {}, {},
                                                  3.6e-9, 2e-12, std::nullopt, "ideal", {}, {}, {}, "ideal");
        // Passed through unchanged; the dialog only appends a full stop.
        plan.beyondData =
            "3 of 9 tuning band points lie beyond the band of load.s1p (0.95 to 1.05 GHz) and "
            "were left out of the parts search (3 above)";
        RealMatchDialog d(plan, lib.library);
        QSignalSpy finished(&d, &RealMatchDialog::searchFinished);
        // Starts the search directly, without showing the dialog.
        d._startRealMatch();
        QVERIFY(finished.wait(kConditionLimitMs));
        const auto* beyond = d.findChild<QLabel*>("realMatchBeyondData");
        QVERIFY(beyond);
        QCOMPARE(beyond->text(), QString::fromStdString(plan.beyondData) + ".");
        const auto* unread = d.findChild<QLabel*>("realMatchUnread");
        QVERIFY(unread);
        QCOMPARE(unread->text(), QString::fromStdString("Simulated with ideal values (not read): " +
                                                        notLoadedFileText(refusal.file, refusal.cause)));
        // No part is missing from the library, so that label is never created.
        QVERIFY(!d.findChild<QLabel*>("realMatchMissing"));
    }

    void dialogTextsAndLibraryInformation() {
        RealMatchPlan plan;
        plan.request.tuneMode = TuneMode::targetZ;
        plan.request.idealResult = MatchingResult(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {}, {}, {},
                                                  1e-9, 1e-12, std::nullopt, "SE 1.00 nH\nSH 1.00 pF", {},
                                                  {{1, "SH 2.00 pF\nSE 3.00 nH"}}, {}, "ideal");
        RealMatchDialog d(plan, LibraryManager::instance());
        // In target-Z mode the status names the mode, then the ready line.
        QCOMPARE(d.status(), QString("Mode: Target Z\nReady to search real components."));
        // The input text comes first; each output is prefixed with its port, with index 1 shown as
        // P2.
        QCOMPARE(d.findChild<QLabel*>("realMatchIdeal")->text(),
                 QString("In: SE 1.00 nH\nSH 1.00 pF\nOut(P2): SH 2.00 pF\nSE 3.00 nH"));
        // Apply stays hidden until a search has produced a result.
        QVERIFY(!d.findChild<QPushButton*>("realMatchApply")->isVisibleTo(&d));

        plan.request.tuneMode = TuneMode::minimizeLoss;
        RealMatchDialog other(plan, LibraryManager::instance());
        QVERIFY(other.status().startsWith("Mode: Min Loss (BW)\n"));

        // The information names what the installed index holds.
        RealInfoButton info(LibraryManager::instance());
        // The summary of inductors in the installed index; the hint and information text must
        // quote its series and count.
        const LibrarySummary l = LibraryManager::instance().summary("L");
        QVERIFY(l.count > 0);
        QVERIFY(info.hintText().startsWith("Real: " + QString::fromStdString(l.series) +
                                           " inductors\n       & "));
        QVERIFY(realLibraryInfoText(LibraryManager::instance())
                    .contains(QString("\u00B7 %1 standard values").arg(l.count)));
        QVERIFY(!realLibraryInfoText(LibraryManager::instance()).contains("measured"));
        // Every character has a glyph in the fonts on the machine, so none draws as an empty box.
        const QFontMetrics metrics(QApplication::font());
        // Walks code points rather than UTF-16 units, so characters outside the basic plane are
        // tested whole; newlines are skipped because they have no glyph.
        for (const char32_t c : realLibraryInfoText(LibraryManager::instance()).toUcs4())
            if (c != U'\n') QVERIFY2(metrics.inFontUcs4(c), qPrintable(QString::number(c, 16)));
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestRealMatch)
#include "tst_real_match.moc"
