/*
 * Checks chart de-embedding from three sides: the ChartDeembedState that runs fixture removals on
 * worker threads, the DeembedPanel whose fixture rows ask for them, and the chart and shell paths
 * that add sets and must withdraw a result already applied. State tests feed the state through a
 * Host of plain callbacks, so every message, colour and rescale can be read back. They then wait
 * on the done callback each apply takes, because results arrive on a later event-loop turn. Notice
 * tests route hand-offs through a real MessageBar and check that one user step leaves one combined
 * notice. Panel tests drive rows by clicks, typed keys, drags and an injected file chooser,
 * counting the onApply and onClear calls they cause.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "../../support/event_order.h"
#include "../../support/held_pool.h"
#include "../../support/zip_builder.h"
#include "chart/chart_deembed_state.h"
#include "chart/chart_file_actions.h"
#include "chart/deembed_panel.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "common/compact_controls.h"
#include "common/explorer_drag_data.h"
#include "common/message_bar.h"
#include "desktop/column/chart_column.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "rf/deembed.h"
#include "shell/drop_router.h"
#include "shell/example_files.h"
#include "shell/hand_offs.h"
#include "shell/live_tab_targets.h"
#include "simulator/tools_tab_state.h"

using namespace korvex;

namespace {

// A two-port whose every point has the given S21 = S12 and matched ports.
std::vector<TouchstonePoint> throughPoints(double s21, int n = 3) {
    // Frequencies run 1, 2, ..., n, and each point lists S11, S21, S12, S22 in that order, so
    // sParams[1] is S21 wherever the assertions below read it.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(1.0 + i, SParamList{Complex(0), Complex(s21), Complex(s21), Complex(0)});
    return pts;
}

// A host around a plain list of sets that records the messages and rescales.
struct Host {
    // Handed to the state by reference, so records added or edited after wire() are what the state
    // sees on its next read.
    std::vector<RFFilePtr> files;
    // Read by the state through the second callback; detachedStateDropsResults turns it off while
    // an apply is still running.
    bool attached = true;
    QStringList messages;
    // One entry per message, kept in step with messages, so colours.back() is the colour of
    // messages.last().
    std::vector<std::uint32_t> colours;
    // Counts calls of the fourth callback; an apply that succeeds is expected to cause exactly
    // one.
    int rescales = 0;

    // Every callback captures this, so the Host must outlive the state's use of it, which is why
    // destroyedStateLeavesTheWorkerHarmless declares the Host before the state.
    void wire(ChartDeembedState& s) {
        s.setHost({[this]() -> const std::vector<RFFilePtr>& { return files; }, [this] { return attached; },
                   [this](const QString& t, std::uint32_t c, int) {
                       messages << t;
                       colours.push_back(c);
                   },
                   [this] { ++rescales; }});
    }
};

// The window's part the hand-offs and drops speak through, as the main window does: a refusal in red,
// a step done in part in orange, on the one message bar; what waits for the next frame comes in a
// later turn.
struct BarHost : ShellHost {
    MessageBar& bar;
    explicit BarHost(MessageBar& b) : bar(b) {}
    // Always reports the plot tab as current, and selectTab has no effect, so no tab switch is
    // seen by the code under check.
    int currentTab() const override { return plotTab; }
    void selectTab(int) override {}
    void afterNextFrame(std::function<void()> fn) override {
        // The zero-delay timer has the bar as its context, so fn runs on a later turn of the event
        // loop and is dropped if the bar is destroyed first.
        QTimer::singleShot(0, &bar, inCurrentStep(&bar, fn));
    }
    // Refusals and partial outcomes both go to the one bar, so they can be combined into the same
    // notice.
    void showFailure(const QString& text) override { bar.showOutcome(StepOutcome::refused, text); }
    void showNotice(const QString& text) override { bar.showOutcome(StepOutcome::partial, text); }
};

// Whether "De-embed ✓" would be shown now over a set whose results are missing.
bool checkShownOverRaw(const ChartDeembedState& s, const std::vector<RFFilePtr>& files) {
    // The tick is only shown while the switch is on and a result is applied, so any other state
    // cannot show it over raw data.
    if (!(s.deembedEnabled() && s.deembedApplied())) return false;
    for (const auto& f : files)
        if (f->s2pData.front().sParams.size() == 4 && !s.shownPointsFor(*f)) return true;
    return false;
}

}  // namespace

// All slots share one temporary directory, so a file written under the same name by a later slot
// replaces the earlier one.
class TestDeembed : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Truncate makes a rewrite under an existing name replace the old content, and the path is
    // returned for passing straight to an apply.
    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }
    // A matched attenuator fixture: S21 = S12 = a, covering 1 to 3 GHz.
    QString attenuator(const QString& name, double a) {
        // The header declares GHz, S-parameters, real/imaginary pairs and a 50 ohm reference; with
        // a = 0.5 each record reads "1 0 0 0.5 0 0.5 0 0 0", that is S11 = 0, S21 = 0.5, S12 =
        // 0.5, S22 = 0.
        QByteArray t = "# GHz S RI R 50\n";
        for (int f = 1; f <= 3; ++f)
            t += QByteArray::number(f) + " 0 0 " + QByteArray::number(a) + " 0 " + QByteArray::number(a) +
                 " 0 0 0\n";
        return writeFile(name, t);
    }

    static bool waitIdle(ChartDeembedState& s) {
        // Polls isApplying for up to five seconds and reports whether the state became idle in
        // that time.
        return QTest::qWaitFor([&] { return !s.isApplying(); }, 5000);
    }

  private slots:
    // Every slot writes its fixtures into dir_, so a directory that could not be made fails first,
    // before any of them.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // ---------------------------------------------------------------- chart de-embedding

    // A fixture read with a warning is named with it in the message, which stays up as a warning.
    void aFixtureReadWithAWarningIsNamed() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile("dut.s2p", throughPoints(0.5))};
        h.wire(s);
        // The third record "3 0 0 0.5" holds four values of the nine a record needs, so the
        // fixture band ends at 2 GHz; the device point at 3 GHz lies above it and takes the 2 GHz
        // values.
        const QString cut = writeFile("cut_fx.s2p",
                                      "# GHz S RI R 50\n1 0 0 0.8 0.1 0.7 -0.1 0 0\n"
                                      "2 0 0 0.75 0.2 0.65 -0.2 0 0\n3 0 0 0.5\n");
        bool done = false;
        // Arguments are input fixture, output fixture, input flip, output flip and the callback
        // run when the apply ends.
        s._applyDeembed(cut, std::nullopt, false, false, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(s.deembedApplied());
        QCOMPARE(h.messages.last(),
                 QString("De-embedding applied (1 file(s) processed); 1 of 3 points lie beyond the band "
                         "of cut_fx.s2p (1 to 2 GHz) and hold its end values (1 above); read with warnings: "
                         "cut_fx.s2p (the last record is incomplete: 4 value(s) left over)."));
        // A result that was applied but carries warnings takes the same colour as the other
        // partial outcomes below.
        QCOMPARE(h.colours.back(), 0xFFFF9800u);
    }

    void applyKeepsResultsPerRecordNotPerName() {
        ChartDeembedState s;
        Host h;
        // Two two-ports share the name dut.s2p with different S21, beside a one-port and a
        // three-port that cannot be de-embedded.
        h.files = {makeRFFile("dut.s2p", throughPoints(0.5)),
                   makeRFFile("ant.s1p", std::vector<TouchstonePoint>{{1.0, SParamList{Complex(0.1)}}}),
                   makeRFFile("dut.s2p", throughPoints(0.25)),
                   makeRFFile("tri.s3p", std::vector<TouchstonePoint>{{1.0, SParamList(9, Complex(0.2))}})};
        h.wire(s);
        const QString fx = attenuator("half.s2p", 0.5);
        bool done = false;
        s._applyDeembed(fx, std::nullopt, false, false, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(s.deembedApplied());
        QCOMPARE(s.deembedInputPath(), fx);
        // Only an input fixture was given, so no output path is stored.
        QCOMPARE(s.deembedOutputPath(), QString());
        // The sets that are not two-ports are named as left as measured, and the message warns.
        QCOMPARE(h.messages.last(), QString("De-embedding applied (2 file(s) processed); 2 set(s) left as "
                                            "measured (not 2-port): ant.s1p, tri.s3p."));
        QCOMPARE(h.colours.back(), 0xFFFF9800u);
        // One apply that succeeded, one rescale.
        QCOMPARE(h.rescales, 1);
        // Shown only while the switch is on.
        QVERIFY(!s.shownPointsFor(*h.files[0]));
        s.setDeembedEnabled(true);
        // The same name, different records, different results: 0.5/0.5 and 0.25/0.5.
        const auto* r0 = s.shownPointsFor(*h.files[0]);
        const auto* r1 = s.shownPointsFor(*h.files[2]);
        QVERIFY(r0 && r1 && r0 != r1);
        QVERIFY(std::fabs(r0->front().sParams[1].re - 1.0) < 1e-12);
        QVERIFY(std::fabs(r1->front().sParams[1].re - 0.5) < 1e-12);
        QVERIFY(!s.shownPointsFor(*h.files[1]) && !s.shownPointsFor(*h.files[3]));
        // A record that replaces a set under the same name and path shows its own points.
        h.files[0]->path = "/x/dut.s2p";
        // A new record with the same name and path as the de-embedded one is a different object,
        // and no result belongs to it.
        auto replacement = makeRFFile("dut.s2p", throughPoints(0.5));
        replacement->path = "/x/dut.s2p";
        QVERIFY(!s.shownPointsFor(*replacement));
    }

    // Each row names the action that follows a slow apply while it is still running.
    void lastActionWins_data() {
        QTest::addColumn<QString>("second");
        QTest::newRow("newer apply") << "apply";
        QTest::newRow("clear") << "clear";
        QTest::newRow("restore") << "restore";
        QTest::newRow("new data set") << "reset";
    }
    void lastActionWins() {
        QFETCH(QString, second);
        ChartDeembedState s;
        Host h;
        // Two sets of 2000 points make the first apply slow enough for the second action to land
        // before it ends.
        h.files = {makeRFFile("a", throughPoints(0.5, 2000)), makeRFFile("a", throughPoints(0.5, 2000))};
        h.wire(s);
        s.setDeembedEnabled(true);
        const QString slow = attenuator("slow.s2p", 0.5);
        const QString fast = attenuator("fast.s2p", 0.25);
        bool shownOverRaw = false;
        // Checked at every change signal, so even a brief moment with the tick over raw data sets
        // the flag.
        connect(&s, &ChartDeembedState::changed, this,
                [&] { shownOverRaw |= checkShownOverRaw(s, h.files); });
        int dones = 0;
        s._applyDeembed(slow, std::nullopt, false, false, [&] { ++dones; });
        // The generation taken right after the slow apply starts, to compare with the one after
        // the second action.
        const auto firstGen = s.generation();
        if (second == "apply") {
            s._applyDeembed(fast, std::nullopt, false, false, [&] { ++dones; });
        } else if (second == "clear") {
            s._clearDeembed();
            // Clear, restore and reset finish at once, so their done is counted by hand; reaching
            // two then needs the superseded first apply to still call its own done.
            ++dones;
        } else if (second == "restore") {
            s.restoreDeembedState(true, true, true, "", "");
            ++dones;
        } else {
            QVERIFY(s.resetForNewFile());
            ++dones;
        }
        // Every kind of second action must move the generation past the one the slow apply started
        // under.
        QVERIFY(s.generation() > firstGen);
        QVERIFY(QTest::qWaitFor([&] { return dones == 2; }, 10000));
        QVERIFY(!shownOverRaw);
        if (second == "apply") {
            QVERIFY(s.deembedApplied());
            QCOMPARE(s.deembedInputPath(), fast);
            // 0.5 through 0.25 fixture: 2.
            QVERIFY(std::fabs(s.shownPointsFor(*h.files[0])->front().sParams[1].re - 2.0) < 1e-12);
            // Both sets run on to 2000 GHz, beyond the fixture's 3: counted over the sets, with the
            // fixture's band, and shown long enough to be read.
            QCOMPARE(
                h.messages.count("De-embedding applied (2 file(s) processed); 3994 of 4000 points lie "
                                 "beyond the band of fast.s2p (1 to 3 GHz) and hold its end values (3994 "
                                 "above)."),
                1);
            QCOMPARE(h.colours.back(), 0xFFFF9800u);
        } else {
            QVERIFY(!s.deembedApplied());
            QCOMPARE(s.resultCount(), std::size_t{0});
            // The superseded apply says nothing at all, neither success nor failure.
            QVERIFY(h.messages.isEmpty());
            // Only the new-set road leaves the warning that de-embedding was reset.
            QCOMPARE(s.deembedResetWarning(), second == "reset");
        }
    }

    void failureLeavesNothingShownAsApplied() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile("bpf", throughPoints(0.5))};
        h.wire(s);
        s.setDeembedEnabled(true);
        const QString good = attenuator("good.s2p", 0.5);
        bool done = false;
        // Both flips on, so the assertions after each failure can show that the flips of the good
        // apply are kept.
        s._applyDeembed(good, std::nullopt, true, true, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(s.shownPointsFor(*h.files[0]));

        // A one-record three-port named as a two-port: refused as every way in refuses it.
        QByteArray three = "# GHz S RI R 50\n1";
        for (int k = 0; k < 9; ++k) three += " 0.1 0";
        const QString bad = writeFile("three.s2p", three + "\n");
        const QString missing = dir_.filePath("missing.s2p");
        // A through of zero gives S21 = S12 = 0, which the fixture removal cannot divide by.
        const QString dead = attenuator("dead.s2p", 0.0);
        // A name the fixture rows refuse, typed into a row or restored from a configuration, is
        // refused as Browse refuses it, though the file would read as a two-port.
        const QString txt = attenuator("thru.txt", 0.5), s3p = attenuator("thru.s3p", 0.5);
        const QString refusedName = " (a fixture row takes .s2p and .snp files only)";
        const struct {
            QString path;
            QString message;
            bool typed = false;
        } cases[] = {{txt, "Not loaded: thru.txt" + refusedName, true},
                     {bad, "De-embedding error [bpf]: " + bad + ": its data are 3-port, not 2-port"},
                     {missing, "De-embedding error [bpf]: File not found: " + missing},
                     {dead, "De-embedding error [bpf]: " + dead +
                                ": the fixture does not transmit at 1.0 GHz (S21 = S12 = 0), so it cannot be "
                                "removed"},
                     {s3p, "Not loaded: thru.s3p" + refusedName}};
        for (const auto& c : cases) {
            done = false;
            // Typed cases go through the row path as one enabled input row without a flip; the
            // rest are passed as the output fixture.
            if (c.typed)
                s._applyDeembedMulti({}, {{c.path, false, true}}, [&] { done = true; });
            else
                s._applyDeembed(std::nullopt, c.path, false, false, [&] { done = true; });
            QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
            QCOMPARE(h.messages.last(), c.message);
            // Every case, whether refused name, bad data, missing file or dead fixture, ends in
            // the refusal colour.
            QCOMPARE(h.colours.back(), 0xFFF44336u);
            // The earlier results answer another request: none of them stays on show as applied.
            QVERIFY(!s.deembedApplied());
            QVERIFY(!s.shownPointsFor(*h.files[0]));
            QCOMPARE(s.deembedInputPath(), good);
            QCOMPARE(s.deembedOutputPath(), QString());
            QVERIFY(s.deembedFlipInput() && s.deembedFlipOutput());
        }
    }

    // A device beyond the largest number behind a fixture passing 1e-160 each way is refused in red,
    // naming the set, the fixture and the frequency, and nothing is shown as applied.
    void aDeviceBeyondTheLargestNumberIsRefused() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile(
            "amp", std::vector<TouchstonePoint>{
                       {1.0, SParamList{Complex(0.1, 0.05), Complex(0.5), Complex(0.5), Complex(0.2)}}})};
        h.wire(s);
        s.setDeembedEnabled(true);
        // With matched ports the device's S11 is the measured S11 over S21·S12; 0.1 / (1e-160 ×
        // 1e-160) is about 1e319, beyond the largest double near 1.8e308.
        const QString tiny = writeFile("tiny.s2p", "# GHz S RI R 50\n1 0 0 1e-160 0 1e-160 0 0 0\n");
        bool done = false;
        s._applyDeembed(tiny, std::nullopt, false, false, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QCOMPARE(h.messages.last(),
                 "De-embedding error [amp]: " + tiny +
                     ": the fixture cannot be removed at 1.0 GHz: the device behind it would have S11 beyond "
                     "\u00B11.8e308, the largest number held (measured S11 = 0.1 + j0.05 with the fixture's "
                     "S11 = 0.0, S21 = 1e-160, S12 = 1e-160, S22 = 0.0)");
        QCOMPARE(h.colours.back(), 0xFFF44336u);
        QVERIFY(!s.deembedApplied());
        QVERIFY(!s.shownPointsFor(*h.files[0]));
    }

    void clearTurnsTheDisplayOff() {
        RFGraphScreenState state;
        // The state is attached before the screen is built over it and before the set is added.
        state.attach();
        RFGraphScreen screen(&state);
        state.addFile(makeRFFile("bpf.s2p", throughPoints(0.5)));
        state.setDeembedEnabled(true);
        bool done = false;
        state._applyDeembed(attenuator("pad.s2p", 0.5), std::nullopt, false, false, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(state.deembedApplied() && !state.deembeddedData().empty());

        // Clearing all sets must drop both the switch and the applied result, not only the result.
        state.clearFiles();
        // Lets the screen handle the state's change before its checkbox and button are read.
        QCoreApplication::processEvents();
        QVERIFY(!state.deembedEnabled() && !state.deembedApplied());
        QVERIFY(state.deembeddedData().empty());
        QVERIFY(!screen.findChild<CompactCheckBox*>("deembedCheckBox")->isChecked());
        // The button text without the tick shows that no result is marked as applied.
        QCOMPARE(screen.findChild<QPushButton*>("deembedButton")->text(), QString("De-embed"));
    }

    void noTwoPortSetIsRefused() {
        ChartDeembedState s;
        Host h;
        h.wire(s);
        bool done = false;
        // With no sets at all, done runs before the call returns and nothing is said.
        s._applyDeembed(QString("x.s2p"), std::nullopt, true, true, [&] { done = true; });
        QVERIFY(done);
        QVERIFY(h.messages.isEmpty());  // nothing loaded: nothing said

        SParamList nine(9);
        h.files = {makeRFFile("ant", std::vector<TouchstonePoint>{{1.0, SParamList{Complex(0.1)}}}),
                   makeRFFile("split", std::vector<TouchstonePoint>{{1.0, nine}})};
        const auto gen = s.generation();
        // Called without a done callback.
        s._applyDeembed(QString("x.s2p"), std::nullopt, true, true);
        QCOMPARE(h.messages, QStringList{"No 2-port S2P files loaded (require 4 S-parameters)."});
        QCOMPARE(h.colours.back(), 0xFFF44336u);
        // The refusal happens before any work starts, so the generation is unchanged.
        QCOMPARE(s.generation(), gen);
        QVERIFY(!s.deembedApplied());
    }

    void multiRowsPickTheFirstUsableRow() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile("dut", throughPoints(0.5))};
        h.wire(s);
        s.setDeembedEnabled(true);
        const QString a = attenuator("a.s2p", 0.5);
        const QString b = attenuator("b.s2p", 0.25);
        bool done = false;
        // Entries read as path, flip, enabled, as the assertions below bear out: the first row is
        // not ticked, the second is picked with no flip, and the third is ticked but left out.
        s._applyDeembedMulti({{b, true, false}, {a, false, true}, {b, true, true}}, {{"", true, true}},
                             [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QCOMPARE(s.deembedInputPath(), a);
        QCOMPARE(s.deembedFlipInput(), false);
        QCOMPARE(s.deembedOutputPath(), QString());
        QCOMPARE(s.deembedFlipOutput(), true);  // the stand-in row flips
        // The third row, ticked with a fixture, took no part: it is named, as a warning.
        QCOMPARE(h.messages.last(),
                 QString("De-embedding applied (1 file(s) processed); left out (one "
                         "fixture per side, the first ticked row with a file): In P3 b.s2p."));
        QCOMPARE(h.colours.back(), 0xFFFF9800u);

        // No usable row: the sets are "de-embedded" from nothing and keep their own values.
        done = false;
        // The only row is not ticked, so no fixture is used on either side.
        s._applyDeembedMulti({{a, false, false}}, {}, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(s.deembedApplied());
        QCOMPARE(s.deembedInputPath(), QString());
        // With no fixture on either side, the shown result equals the measured 0.5.
        QVERIFY(std::fabs(s.shownPointsFor(*h.files[0])->front().sParams[1].re - 0.5) < 1e-12);
    }

    // Every way a set comes onto the chart drops an applied de-embedding and says so: a new set is
    // never drawn raw beside de-embedded ones.
    void everyWayASetComesInResetsDeembedding_data() {
        QTest::addColumn<QString>("road");
        // Nine roads, each adding at least one set after a de-embedding was applied to the first.
        for (const char* road :
             {"Open SNP", "Open CSV", "explorer, drop or listed file", "archive", "Converter's send",
              "Simulator's result", "Home's example", "Simulator's device pick", "drift run"})
            QTest::newRow(road) << road;
    }
    void everyWayASetComesInResetsDeembedding() {
        QFETCH(QString, road);
        RFGraphScreenState state;
        MessageBar bar;
        state.setMessageBar(&bar);
        state.attach();
        LiveTabTargets targets;
        targets.setStates(&state, nullptr, nullptr, nullptr);
        state.addFile(makeRFFile("dut.s2p", throughPoints(0.5)));
        state.setDeembedEnabled(true);
        bool done = false;
        state._applyDeembed(attenuator("pad.s2p", 0.5), std::nullopt, false, false, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(state.deembedApplied());

        // KORVEX_TEST_DATA is the directory of checked-in test files.
        const QString snp = QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p";
        const QString csv = QString(KORVEX_TEST_DATA) + "/csv/amp_long_reIm.csv";
        FileDialogs::Answers answers;
        // The Open CSV road is given the CSV file; every other road that opens a dialog gets the
        // two-port.
        answers.openFile = [&](const QString&) { return road == "Open CSV" ? csv : snp; };
        // Installed answers replace the real dialogs until they are reset below.
        FileDialogs::setAnswers(&answers);
        const std::size_t before = state.files().size();
        if (road == "Open SNP")
            ChartFileActions(&state)._loadFile();
        else if (road == "Open CSV")
            ChartFileActions(&state)._loadCsvFile();
        else if (road == "explorer, drop or listed file")
            targets.handleSharedPaths({snp});
        else if (road == "archive")
            targets.handleSharedPaths({QString(KORVEX_TEST_DATA) + "/filter_bank.zip"});
        else if (road == "Converter's send")
            targets.addFiles({makeRFFile("sent.s2p", throughPoints(0.25))});
        else if (road == "Simulator's result")
            targets.loadSimulationData(*makeRFFile("Sim_Result", throughPoints(0.25)), false);
        else if (road == "Home's example")
            targets.addExampleFile(makeRFFile("B71_Dux_B.S3P", throughPoints(0.25)));
        else if (road == "Simulator's device pick")
            state.placeBeforeSimResult(makeRFFile("picked.s2p", throughPoints(0.25)));
        else
            state.addOrReplaceNamedData("Drift MC #01", throughPoints(0.25));
        // Several roads load on workers, so the wait lasts until a set was added and loading has
        // ended.
        QTRY_VERIFY(state.files().size() > before && !state.isLoading());
        // Reset here so that later slots do not receive these answers.
        FileDialogs::setAnswers(nullptr);
        QVERIFY(!state.deembedApplied());
        QVERIFY(state.deembedResetWarning());
        // Comparing addresses checks that every set, old or new, is drawn from its own data and
        // not from a result.
        for (const RFFilePtr& f : state.files()) QVERIFY(&state.dataShownFor(*f) == &f->s2pData);
        // Said after what the step says of itself, in the same notice.
        QVERIFY2(bar.currentText().endsWith(
                     QString::fromUtf8("De-embedding was reset \u2014 a new file was added.\n"
                                       "Open the De-embed panel and press Apply to re-apply.")),
                 qPrintable(bar.currentText()));
    }

    // One user step shows one notice holding all it did: what the step says of itself stays in view
    // beside the de-embedding reset its new set caused (or a configuration's de-embedding re-run), in
    // the worst colour of them.
    void aStepShowsAllItDidInOneNotice_data() {
        QTest::addColumn<QString>("road");
        // said is the start of the road's own notice; then is text that must also appear in that
        // notice.
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QColor>("colour");
        const QString reset = QString::fromUtf8("De-embedding was reset \u2014 a new file was added.");
        // The only row whose expected colour is not MessageBar::kOrange.
        const QColor deepOrange = QColor::fromRgba(0xFFE65100);
        QTest::newRow("Open SNP of an archive with a bad entry")
            << "Open SNP"
            << "Loaded 1 file(s) from zip; not loaded: bad.s2p: " << reset << MessageBar::kOrange;
        QTest::newRow("Open SNP of a file cut short")
            << "Open SNP cut"
            << "Loaded cut.s2p (the last record is incomplete" << reset << MessageBar::kOrange;
        QTest::newRow("Open CSV with a value missing")
            << "Open CSV"
            << "Loaded CSV: gap.csv (S21 at 2.5 GHz is missing: read as 0)" << reset << MessageBar::kOrange;
        QTest::newRow("a drop leaving a file out")
            << "drop"
            << "Not loaded: gone.s2p (" << reset << MessageBar::kOrange;
        QTest::newRow("the explorer's open leaving a file out")
            << "explorer"
            << "Not loaded: gone.s2p (" << reset << MessageBar::kOrange;
        QTest::newRow("the Converter's send naming a source not sent")
            << "Converter"
            << "Sent 1 set(s) to the Plot tab; not sent: lost.csv (no data)" << reset << MessageBar::kOrange;
        QTest::newRow("the Simulator's result") << "Simulator"
                                                << "'Sim_Result.s2p' sent to Plot Tab" << reset << deepOrange;
        QTest::newRow("Cfg. Load re-running de-embedding")
            << "Cfg. Load"
            << "Config loaded: view.pcf; not loaded: gone2.s2p (no such file)"
            << "De-embedding applied (1 file(s) processed)." << MessageBar::kOrange;
    }
    void aStepShowsAllItDidInOneNotice() {
        QFETCH(QString, road);
        QFETCH(QString, said);
        QFETCH(QString, then);
        QFETCH(QColor, colour);
        // The window is the bar's parent, and its size gives the bar room to lay out.
        QWidget window;
        window.resize(1024, 1000);
        auto* bar = new MessageBar(&window);
        RFGraphScreenState state;
        state.setMessageBar(bar);
        state.attach();
        LiveTabTargets targets;
        targets.setStates(&state, nullptr, nullptr, nullptr);
        BarHost host(*bar);
        AssetStore assets;
        // Hand-offs speak through BarHost, so their refusals and notices land on the same bar.
        HandOffs handOffs(host, targets, assets);
        const QString pad = attenuator("pad.s2p", 0.5);
        // Written as a real file because the drop, explorer and configuration roads read sets from
        // disk.
        const QString dut = writeFile("dut.s2p", QByteArray::fromStdString(test::kAmplifierDb));
        state.addFile(makeRFFile("dut.s2p", throughPoints(0.5)));
        state.setDeembedEnabled(true);
        bool applied = false;
        state._applyDeembed(pad, std::nullopt, false, false, [&] { applied = true; });
        QVERIFY(QTest::qWaitFor([&] { return applied; }, 5000));
        QVERIFY(state.deembedApplied());
        // Waits until the apply's own notice has shown, or the bar is idle.
        QTRY_VERIFY(!bar->isShowing() || bar->currentText().startsWith("De-embedding applied"));
        // What that apply said may still show when the road's own notice comes.
        const QString appliedNotice = bar->currentText();
        // Ends the apply's step before the road's step begins.
        endUserStep();

        const QString zip = dir_.filePath("lot.zip");
        // One entry reads as a two-port, the other holds "1 2 3 x", which the archive load reports
        // as not loaded.
        QVERIFY(test::ZipBuilder()
                    .add("good.s2p", test::kAmplifierDb)
                    .add("bad.s2p", "1 2 3 x\n")
                    .writeTo(zip.toStdString()));
        // The third record holds only "3 0 0", so the file reads with a warning that the last
        // record is incomplete.
        const QString cut = writeFile(
            "cut.s2p", "# GHz S RI R 50\n1 0 0 0.8 0.1 0.7 -0.1 0 0\n2 0 0 0.75 0.2 0.65 -0.2 0 0\n3 0 0\n");
        // The row at 2.5 GHz leaves both S21 columns empty, the value the notice reports as read
        // as 0.
        const QString gap = writeFile("gap.csv",
                                      "Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,"
                                      "S12_PhaseDeg,S22_dB,S22_PhaseDeg\n2.4,-20,0,-1,90,-40,-90,-6,180\n"
                                      "2.5,-10,45,,,-30,30,-3,-135\n");
        const QString gone = dir_.filePath("gone.s2p");
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) {
            // The archive goes to plain Open SNP, the short file to "Open SNP cut", the CSV with a
            // gap to Open CSV.
            return road == "Open CSV" ? gap : road == "Open SNP" ? zip : cut;
        };
        FileDialogs::setAnswers(&answers);
        // Settings go to a file in the temporary directory.
        SettingsStore store(dir_.filePath("settings.ini"));
        std::unique_ptr<ChartColumn> column;
        std::unique_ptr<ToolsTabState> tools;
        if (road.startsWith("Open SNP")) {
            ChartFileActions(&state)._loadFile();
        } else if (road == "Open CSV") {
            ChartFileActions(&state)._loadCsvFile();
        } else if (road == "drop" || road == "explorer") {
            // gone.s2p was never written, so the second path is reported as not loaded.
            openPathsInChart(host, targets, {dut, gone},
                             road == "drop" ? Intake::desktopDrop : Intake::explorerOpen);
        } else if (road == "Converter") {
            // The second argument names a source the send left out.
            handOffs.onSendToPlot({makeRFFile("sent.s2p", throughPoints(0.25))}, "lost.csv (no data)");
        } else if (road == "Simulator") {
            tools = std::make_unique<ToolsTabState>();
            tools->loadSnpFileFromPlot(makeRFFile("amp.s2p", throughPoints(0.25)));
            // The simulator's points are built asynchronously, so the send waits until they exist.
            QTRY_VERIFY_WITH_TIMEOUT(!tools->model().simPoints.empty(), 10000);
            // Ends the load's step so that only the send belongs to the step checked below.
            endUserStep();
            // Forwards the tools state's messages to the bar, as the main window would.
            connect(tools.get(), &ToolsTabState::message, bar,
                    [bar](const QString& t, const QColor& c, int ms) { bar->showMessage(t, c, ms); });
            tools->onSendSimToPlot = [&](RFFilePtr f, bool all) {
                handOffs.onSendSimToPlot(std::move(f), all);
            };
            tools->sendToPlot("Sim_Result", false);
        } else {
            ChartColumnSetup setup;
            setup.chart = &state;
            setup.snack = [bar](const QString& t, StepOutcome o) { bar->showOutcome(o, t); };
            setup.settings = &store;
            column = std::make_unique<ChartColumn>(std::move(setup));
            // A saved view listing a real set and a missing one, with de-embedding enabled,
            // applied, and set to the pad fixture without a flip.
            const nlohmann::json saved{
                {"graphs", nlohmann::json::array()},
                {"chartState",
                 {{"loadedFiles", {dut.toStdString(), dir_.filePath("gone2.s2p").toStdString()}}}},
                {"deembed",
                 {{"enabled", true},
                  {"inputPath", pad.toStdString()},
                  {"flipInput", false},
                  {"applied", true}}}};
            const QString cfg = writeFile("view.pcf", QByteArray::fromStdString(saved.dump()));
            column->loadConfigFile(cfg, {});
        }
        // The notice must hold the road's expected text and differ from what the earlier apply
        // left showing.
        QTRY_VERIFY2_WITH_TIMEOUT(bar->currentText().contains(then) && bar->currentText() != appliedNotice,
                                  qPrintable(bar->currentText()), 10000);
        FileDialogs::setAnswers(nullptr);
        const QString text = bar->currentText();
        QVERIFY2(text.startsWith(said), qPrintable(text));
        // The road's own text appears once, not repeated when the de-embedding part joins it.
        QCOMPARE(text.count(said), 1);
        QCOMPARE(bar->currentBackground(), colour);
        // That colour's time: the orange of a step done in part stays longest.
        QCOMPARE(bar->currentDurationMs(), colour == MessageBar::kOrange ? 6000 : 4000);
        // Nothing else comes to take its place: once all the step started has ended, the notice is
        // the same.
        QTRY_VERIFY_WITH_TIMEOUT(!state.isLoading() && !state.deembedState()->isApplying() &&
                                     QThreadPool::globalInstance()->activeThreadCount() == 0,
                                 10000);
        endUserStep();
        QCOMPARE(bar->currentText(), text);
    }

    void restoreThenReapply() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile("dut", throughPoints(0.5))};
        h.wire(s);
        const QString a = attenuator("r.s2p", 0.5);
        // Arguments are enabled, input flip, output flip, input path and output path, so here the
        // switch is off with an input fixture and its flip on.
        s.restoreDeembedState(false, true, false, a, "");
        QCOMPARE(s.deembedInputPath(), a);
        QVERIFY(!s.deembedApplied());
        bool done = false;
        // With the switch off, reapplying does nothing and done runs at once.
        s.reapplyDeembed([&] { done = true; });
        QVERIFY(done);  // switch off: nothing runs
        QVERIFY(!s.isApplying());

        s.restoreDeembedState(true, true, false, a, "");
        done = false;
        s.reapplyDeembed([&] { done = true; });
        QVERIFY(s.isApplying());
        // While the reapply runs, the set is still drawn from its own points.
        QVERIFY(!s.shownPointsFor(*h.files[0]));  // own points until the reapply completes
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(s.shownPointsFor(*h.files[0]));
        QCOMPARE(s.deembedFlipInput(), true);
        QCOMPARE(s.deembedFlipOutput(), false);

        // Clearing keeps the switch and the flips.
        s._clearDeembed();
        QVERIFY(s.deembedEnabled() && !s.deembedApplied() && s.deembedInputPath().isEmpty());
        QCOMPARE(s.deembedFlipInput(), true);
    }

    // The outcome of an Apply that ends after the user clicked on joins the Apply's own notice: the
    // click's refusal stays beside it for its time.
    void anApplyEndingAfterTheNextClickLeavesItsNotice() {
        QWidget window;
        window.resize(1024, 1000);
        // The window is shown so its message bar can actually show notices.
        window.show();
        auto* bar = new MessageBar(&window);
        RFGraphScreenState state;
        state.setMessageBar(bar);
        state.attach();
        state.addFile(makeRFFile("dut.s2p", throughPoints(0.5)));
        state.setDeembedEnabled(true);
        const QString pad = attenuator("pad.s2p", 0.5);
        // Closes any step left open by setting up, so the apply starts a step of its own.
        endUserStep();
        // Every worker held: the apply's outcome comes after the click.
        HeldPool held;
        QVERIFY(held.held());
        bool applied = false;
        state._applyDeembed(pad, std::nullopt, false, false, [&] { applied = true; });
        // Ends the apply's step; the save that follows is a separate click with nothing to save,
        // so it is refused.
        endUserStep();
        _saveMarkersToCsv(&state);
        QElapsedTimer sinceRefusal;
        sinceRefusal.start();
        QStringList atJoin;
        qint64 joinedAfterMs = 0;
        // Records, at the moment the apply's notice appears, every notice the bar then shows.
        connect(bar, &MessageBar::messageShown, bar, [&](const QString& text) {
            if (!text.startsWith("De-embedding applied")) return;
            atJoin = bar->shownNotices();
            joinedAfterMs = sinceRefusal.elapsed();
        });
        // Releasing the held workers lets the apply finish only after the refusal was shown.
        held.release();
        QVERIFY(QTest::qWaitFor([&] { return applied; }, kConditionLimitMs));
        QCOMPARE(atJoin.value(0), QString("De-embedding applied (1 file(s) processed)."));
        // Either the refusal still stands beside the apply's notice, or its 4000 ms had already
        // run out when the apply ended.
        QVERIFY2(joinedAfterMs >= 4000 || atJoin.value(1) == "No markers or files to save.",
                 qPrintable(atJoin.join(" | ")));
    }

    void detachedStateDropsResults() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile("dut", throughPoints(0.5))};
        h.wire(s);
        bool done = false;
        s._applyDeembed(attenuator("d.s2p", 0.5), std::nullopt, false, false, [&] { done = true; });
        // Turned off right after the apply starts, while the worker still runs, so the finished
        // result arrives at a detached state.
        h.attached = false;
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QVERIFY(!s.deembedApplied());
        // A detached state drops the result without a message, yet done still runs.
        QVERIFY(h.messages.isEmpty());
    }

    void destroyedStateLeavesTheWorkerHarmless() {
        Host h;
        // 20000 points keep the worker busy past the end of the state's scope.
        h.files = {makeRFFile("dut", throughPoints(0.5, 20000))};
        bool done = false;
        {
            ChartDeembedState s;
            h.wire(s);
            // The state is destroyed at the closing brace while its apply is still running.
            s._applyDeembed(attenuator("g.s2p", 0.5), std::nullopt, false, false, [&] { done = true; });
        }
        QVERIFY(workersEnded());  // the worker has ended
        QVERIFY(passTimersOf());  // and its hand-over, had it one, has run
        // The done callback is never called once its state is gone.
        QVERIFY(!done);
    }

    // ---------------------------------------------------------------- panel

    void panelStartsFromTheChartsValues() {
        // No initial values: the first input row starts unticked, with Browse and the flip
        // disabled.
        DeembedPanel empty({});
        const auto* row = empty.rows(true).front();
        QVERIFY(!row->enableBox->isChecked());
        QCOMPARE(row->pathField->placeholderText(), QString());
        QVERIFY(!row->browseButton->isEnabled());
        QVERIFY(!row->flipBox->isEnabled());
        // The flip starts ticked even while disabled.
        QVERIFY(row->flipBox->isChecked());

        DeembedPanelConfig cfg;
        cfg.initialInputPath = "/f/in.s2p";
        cfg.initialFlipInput = false;
        DeembedPanel withPath(cfg);
        const auto* in = withPath.rows(true).front();
        QVERIFY(in->enableBox->isChecked());
        QCOMPARE(in->pathField->text(), QString("/f/in.s2p"));
        QCOMPARE(in->pathField->placeholderText(), QString("Click Browse or drag file"));
        QVERIFY(!in->flipBox->isChecked());
        // Input path, output path, input flip and output flip joined by bars; the empty output
        // path gives the double bar.
        QCOMPARE(withPath.identity(), QString("/f/in.s2p||false|true"));

        // New values from the chart make fresh rows; the same values keep the rows as edited.
        withPath._inputs.push_back({});
        // The same values as the panel already holds keep the extra row.
        withPath.setInitialValues("/f/in.s2p", "", false, true);
        QCOMPARE(withPath.inputs().size(), std::size_t{2});
        // New values rebuild to one row per side; the input row has no path and is left unticked.
        withPath.setInitialValues("", "/f/out.s2p", true, true);
        QCOMPARE(withPath.inputs().size(), std::size_t{1});
        QVERIFY(!withPath.inputs()[0].enabled);
        QCOMPARE(withPath.outputs()[0].path, QString("/f/out.s2p"));
    }

    void togglesApplyOrClearAfterTheEvent() {
        int applies = 0, clears = 0;
        std::vector<DeembedPortEntry> lastIn;
        DeembedPanelConfig cfg;
        // onApply receives the input rows, the output rows and a done callback.
        cfg.onApply = [&](const auto& in, const auto&, auto) {
            ++applies;
            lastIn = in;
        };
        cfg.onClear = [&] { ++clears; };
        DeembedPanel panel(cfg);
        auto* row = panel.rows(true).front();
        // Enabling a row without a path, with no other usable row, clears.
        row->enableBox->click();
        QVERIFY(panel.inputs()[0].enabled);
        QCOMPARE(clears, 0);  // deferred
        // The clear arrives only on a later turn, after the click has been handled.
        QTRY_COMPARE(clears, 1);
        QVERIFY(row->pathField->isEnabled());

        // Typing alone applies nothing; flipping then applies with the typed path.
        QTest::keyClicks(row->pathField, "/f/x.s2p");
        QCOMPARE(panel.inputs()[0].path, QString("/f/x.s2p"));
        // Queued turns are run first, so an apply count of zero means typing really applied
        // nothing.
        QVERIFY(passTimersOf());  // the panel applies on a queued turn
        QCOMPARE(applies, 0);
        // Changing the flip applies the row with the path typed so far.
        row->flipBox->click();
        QTRY_COMPARE(applies, 1);
        QCOMPARE(lastIn[0].path, QString("/f/x.s2p"));
        QCOMPARE(lastIn[0].flip, false);
    }

    void applyButtonWaitsForTheChart() {
        std::function<void()> finish;
        std::vector<DeembedPortEntry> got;
        QStringList messages;
        DeembedPanelConfig cfg;
        // The done callback is kept and called later, so the panel stays busy until then.
        cfg.onApply = [&](const auto& in, const auto&, auto done) {
            got = in;
            finish = done;
        };
        cfg.showOutcome = [&](StepOutcome o, const QString& t) {
            messages << t;
            // Nothing was applied: a refusal.
            QCOMPARE(o, StepOutcome::refused);
        };
        DeembedPanel panel(cfg);
        panel.show();
        // No row is ticked with a file, so Apply is refused and onApply is never called.
        QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
        QCOMPARE(messages, QStringList{"Please select at least one fixture file."});
        QVERIFY(!finish);

        // The output side alone is enough for an apply.
        auto* row = panel.rows(false).front();
        row->enableBox->click();
        QTest::keyClicks(row->pathField, "/f/out.s2p");
        QTest::mouseClick(panel.applyButton(), Qt::LeftButton);
        QVERIFY(finish);
        QVERIFY(panel.isBusy());
        QVERIFY(!panel.applyButton()->isEnabled() && !panel.clearButton()->isEnabled());
        QVERIFY(panel.findChild<QProgressBar*>("deembedBusy")->isVisible());
        // While busy the Apply button shows no text.
        QVERIFY(panel.applyButton()->text().isEmpty());
        // Calling done ends the busy state and restores the label.
        finish();
        QVERIFY(!panel.isBusy());
        QCOMPARE(panel.applyButton()->text(), QString("Apply"));
    }

    void rowsAddRemoveAndClear() {
        int clears = 0;
        DeembedPanelConfig cfg;
        cfg.initialInputPath = "/f/a.s2p";
        cfg.onClear = [&] { ++clears; };
        DeembedPanel panel(cfg);
        panel.show();
        auto* first = panel.rows(true)[0];
        // With a single row, that row offers adding the second port.
        QVERIFY(first->addButton->isVisibleTo(&panel));
        QCOMPARE(first->addButton->toolTip(), QString("Add port 2"));
        first->addButton->click();
        QCOMPARE(panel.rows(true).size(), std::size_t{2});
        auto* second = panel.rows(true)[1];
        // With two rows, only the second carries a button, and that button removes it.
        QVERIFY(!first->addButton->isVisibleTo(&panel) && !first->removeButton->isVisibleTo(&panel));
        QVERIFY(second->removeButton->isVisibleTo(&panel));
        QCOMPARE(second->removeButton->toolTip(), QString("Remove this port"));
        QCOMPARE(second->label->toolTip(), QString("In P2:"));
        QVERIFY(!second->enableBox->isChecked());
        // Never more than two.
        panel._addRow(true);
        QCOMPARE(panel.inputs().size(), std::size_t{2});

        second->removeButton->click();
        QCOMPARE(panel.rows(true).size(), std::size_t{1});
        QVERIFY(panel.rows(true)[0]->addButton->isVisibleTo(&panel));

        // Clear: one empty disabled row per side, flips kept.
        first->addButton->click();
        panel.rows(true)[0]->flipBox->click();
        QCOMPARE(panel.inputs()[0].flip, false);
        QVERIFY(passTimersOf());
        clears = 0;
        panel.clearButton()->click();
        // The clear button asks for a clear at once.
        QCOMPARE(clears, 1);
        QCOMPARE(panel.inputs().size(), std::size_t{1});
        QVERIFY(!panel.inputs()[0].enabled);
        QVERIFY(panel.inputs()[0].path.isEmpty());
        QVERIFY(panel.rows(true)[0]->pathField->text().isEmpty());
        // The flip set before the clear survives it.
        QCOMPARE(panel.inputs()[0].flip, false);
    }

    void dragsFromTheExplorer_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("rowEnabled");
        QTest::addColumn<QString>("taken");
        QTest::newRow("csv refused") << QStringList{"/d/a.csv"} << true << QString();
        // Even a valid two-port name is refused by a row that is not ticked.
        QTest::newRow("disabled row refuses") << QStringList{"/d/a.s2p"} << false << QString();
        // A four-port name never reads as a two-port fixture: the first two-port name is taken.
        QTest::newRow("first fixture of a mix")
            << QStringList{"/d/n.txt", "/d/F.S4P", "/d/b.S2P", "/d/c.s2p"} << true << QString("/d/b.S2P");
        // A .snp name is taken as it is.
        QTest::newRow("snp") << QStringList{"/d/x.snp"} << true << QString("/d/x.snp");
    }
    void dragsFromTheExplorer() {
        QFETCH(QStringList, paths);
        QFETCH(bool, rowEnabled);
        QFETCH(QString, taken);
        int applies = 0;
        DeembedPanelConfig cfg;
        cfg.onApply = [&](const auto&, const auto&, auto) { ++applies; };
        DeembedPanel panel(cfg);
        panel.show();
        auto* row = panel.rows(true).front();
        // Only rows that accept drops are ticked before the drag.
        if (rowEnabled) row->enableBox->click();
        // Runs the clear queued by ticking an empty row, so it cannot be mistaken for an effect of
        // the drop.
        QVERIFY(passTimersOf());

        // The payload carries the dragged paths and the directory they came from.
        std::unique_ptr<QMimeData> mime(ExplorerDragData{paths, "/d"}.toMimeData());
        const QPoint at = row->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &enter);
        // The enter event is accepted only when some path can be taken, and the row shows hovering
        // only then.
        QCOMPARE(enter.isAccepted(), !taken.isEmpty());
        QCOMPARE(row->dragHovering(), !taken.isEmpty());
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &drop);
        QCOMPARE(panel.inputs()[0].path, taken);
        QCOMPARE(row->pathField->text(), taken);
        // Hovering ends with the drop, whether or not a path was taken.
        QVERIFY(!row->dragHovering());
        QVERIFY(passTimersOf());
        QCOMPARE(applies, 0);  // a drop does not apply

        // A plain file drag from elsewhere is no explorer payload.
        QMimeData other;
        // Plain file URLs without the explorer's payload type are refused.
        other.setUrls({QUrl::fromLocalFile("/d/a.s2p")});
        QDragEnterEvent foreign(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(row, &foreign);
        QVERIFY(!foreign.isAccepted());
    }

    void browsePicksAFileWithoutApplying() {
        QString title, filter;
        QString answer = "/f/picked.s2p";
        DeembedPanelConfig cfg;
        int applies = 0;
        cfg.onApply = [&](const auto&, const auto&, auto) { ++applies; };
        QStringList shown;
        cfg.showOutcome = [&](StepOutcome, const QString& text) { shown << text; };
        DeembedPanel panel(cfg);
        // The injected chooser receives parent, title and filter and returns the picked path; an
        // empty answer is treated as cancel.
        panel.setFileChooser([&](QWidget*, const QString& t, const QString& f) {
            title = t;
            filter = f;
            return answer;
        });
        auto* row = panel.rows(false).front();
        // An unticked row cannot browse.
        QVERIFY(!row->browseButton->isEnabled());
        row->enableBox->click();
        QVERIFY(passTimersOf());
        row->browseButton->click();
        // The title ends with the row's own label.
        QCOMPARE(title, QString::fromUtf8("Select Fixture File \u2014 Out P1:"));
        // Two-port names only: a three- or four-port name never reads as a two-port.
        QVERIFY(filter.contains("*.s2p") && filter.contains("*.SNP") && !filter.contains("*.s3p") &&
                !filter.contains("*.s4p"));
        QCOMPARE(panel.outputs()[0].path, answer);
        QCOMPARE(row->pathField->text(), answer);
        // An empty answer is a cancel and leaves the picked path in the row.
        answer.clear();  // cancelled
        row->browseButton->click();
        QCOMPARE(panel.outputs()[0].path, QString("/f/picked.s2p"));
        // Names typed past the filter are named at the pick, and the row keeps its fixture.
        for (const QString& typed : {QString("/f/thru.txt"), QString("/f/div.s3p")}) {
            answer = typed;
            row->browseButton->click();
            QCOMPARE(panel.outputs()[0].path, QString("/f/picked.s2p"));
            QCOMPARE(shown.value(shown.size() - 1), "Not loaded: " + QFileInfo(typed).fileName() +
                                                        " (a fixture row takes .s2p and .snp files only)");
        }
        QVERIFY(passTimersOf());
        // Picking a file never applies anything by itself.
        QCOMPARE(applies, 0);
    }

    void panelWiredToTheChartKeepsItsRowsAcrossItsOwnApplies() {
        ChartDeembedState s;
        Host h;
        h.files = {makeRFFile("dut", throughPoints(0.5))};
        h.wire(s);
        const QString a = attenuator("w.s2p", 0.5);
        DeembedPanelConfig cfg;
        cfg.onApply = [&](const auto& in, const auto& out, auto done) {
            // Forwards the panel's request to the chart state, done included.
            s._applyDeembedMulti(in, out, done);
        };
        cfg.onClear = [&] { s._clearDeembed(); };
        DeembedPanel panel(cfg);
        // Each change of the chart state is fed back into the panel, as the chart screen does.
        connect(&s, &ChartDeembedState::changed, &panel, [&] {
            panel.setInitialValues(s.deembedInputPath(), s.deembedOutputPath(), s.deembedFlipInput(),
                                   s.deembedFlipOutput());
        });
        auto* in = panel.rows(true).front();
        in->enableBox->click();
        QTest::keyClicks(in->pathField, a);
        // Switching on the empty output row applies the input row; the output row stays on.
        panel.rows(false).front()->enableBox->click();
        QTRY_VERIFY(s.deembedApplied());
        QCOMPARE(s.deembedInputPath(), a);
        QVERIFY(panel.outputs()[0].enabled);
        QVERIFY(panel.rows(false).front()->enableBox->isChecked());

        // Values that come from elsewhere (a restored configuration) re-make the rows.
        s.restoreDeembedState(true, false, true, "/cfg/in.s2p", "");
        QCOMPARE(panel.inputs()[0].path, QString("/cfg/in.s2p"));
        QVERIFY(!panel.inputs()[0].flip);
        QVERIFY(!panel.outputs()[0].enabled);
    }

    // Ticking "Out P1" applies the input row; a path typed in the output row while the chart works
    // stays when the chart answers, and Apply then sends both rows.
    void pathTypedWhileTheChartAppliesIsKept() {
        std::vector<std::vector<DeembedPortEntry>> outputsSent;
        DeembedPanelConfig cfg;
        cfg.onApply = [&](const auto&, const auto& out, auto done) {
            outputsSent.push_back(out);
            // done is called at once, so each request ends before the next step.
            if (done) done();
        };
        cfg.onClear = [] {};
        DeembedPanel panel(cfg);
        panel.show();
        panel.rows(true).front()->enableBox->click();
        QTest::keyClicks(panel.rows(true).front()->pathField, "/f/fx.s2p");
        panel.rows(false).front()->enableBox->click();
        QTRY_COMPARE(outputsSent.size(), std::size_t{1});
        // The first request went out before the output path was typed.
        QVERIFY(outputsSent[0][0].path.isEmpty());
        QTest::keyClicks(panel.rows(false).front()->pathField, "/f/fx.s2p");
        // The chart's answer to that request: the input fixture applied, no output fixture.
        panel.setInitialValues("/f/fx.s2p", "", true, true);
        QVERIFY(panel.outputs()[0].enabled);
        QCOMPARE(panel.outputs()[0].path, QString("/f/fx.s2p"));
        QCOMPARE(panel.rows(false).front()->pathField->text(), QString("/f/fx.s2p"));
        QVERIFY(panel.rows(false).front()->enableBox->isChecked());
        panel.applyButton()->click();
        // The next Apply sends the kept output path.
        QCOMPARE(outputsSent.back()[0].path, QString("/f/fx.s2p"));

        // A clear the panel asked for keeps a row just switched on; values from elsewhere replace the
        // rows.
        panel.clearButton()->click();
        panel.rows(true).front()->enableBox->click();
        // A clear keeps the flips, so these values match what the panel asked for and the ticked
        // row is kept.
        panel.setInitialValues("", "", false, true);  // the chart keeps its flips on a clear
        QVERIFY(panel.inputs()[0].enabled);
        // New values from elsewhere replace the rows, unticking the output row.
        panel.setInitialValues("/cfg/in.s2p", "", false, true);
        QCOMPARE(panel.inputs()[0].path, QString("/cfg/in.s2p"));
        QVERIFY(!panel.outputs()[0].enabled);
    }

    // Browse opens the program's fitted open dialog.
    void browseOpensTheFittedDialog() {
        QStringList titles;
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString& title) {
            titles << title;
            return QString("/f/picked.s2p");
        };
        FileDialogs::setAnswers(&answers);
        // A dialog of another kind would wait for a user: it is closed so that the test can fail.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        closer.start(500);
        // A panel with no callbacks, so only the dialog's answer is observed.
        DeembedPanel panel({});
        auto* row = panel.rows(true).front();
        row->enableBox->click();
        row->browseButton->click();
        FileDialogs::setAnswers(nullptr);
        QCOMPARE(titles, QStringList{QString::fromUtf8("Select Fixture File \u2014 In P1:")});
        QCOMPARE(panel.inputs()[0].path, QString("/f/picked.s2p"));
    }

    void flipsChooseTheFixtureOrientation() {
        // A bare device (S21 = 0.5, S11 = 0.2) measured behind an input fixture with different
        // reflections at its two ports: only the right orientation gives the device back.
        const QString fx = writeFile("asym.s2p", "# GHz S RI R 50\n1 0.3 0 0.7 0 0.7 0 -0.1 0\n");
        // The fixture's port 2 loaded by the device: 1 - S22(fixture) S11(device) = 1.02.
        const deembed::S2 measured{Complex(0.3 + 0.49 * 0.2 / 1.02), Complex(0.35 / 1.02),
                                   Complex(0.35 / 1.02), Complex(0.2 - 0.25 * 0.1 / 1.02)};
        ChartDeembedState s;
        Host h;
        h.files = {
            makeRFFile("m", std::vector<TouchstonePoint>{
                                {1.0, SParamList{measured[0], measured[1], measured[2], measured[3]}}})};
        h.wire(s);
        s.setDeembedEnabled(true);
        // Without a flip the device's S11 = 0.2 comes back; with a flip the fixture's two
        // reflections trade places and it does not.
        for (bool flip : {false, true}) {
            bool done = false;
            s._applyDeembed(fx, std::nullopt, flip, false, [&] { done = true; });
            QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
            const Complex s11 = s.shownPointsFor(*h.files[0])->front().sParams[0];
            QCOMPARE((s11 - Complex(0.2)).abs() < 1e-9, !flip);
        }
    }

    void chartScreenKeepsThePanelAndFollowsItsState() {
        RFGraphScreenState state;
        state.attach();
        RFGraphScreen screen(&state);
        screen.resize(1000, 700);
        screen.show();
        // Rebuilds at once instead of waiting for the screen's scheduled rebuild.
        screen.rebuildNow();
        auto* panel = screen.findChild<DeembedPanel*>("deembedPanel");
        QVERIFY(panel);
        // The panel exists from the start but stays hidden until toggled.
        QVERIFY(!panel->isVisibleTo(&screen));
        state.toggleDeembedPanel();
        screen.rebuildNow();
        QVERIFY(panel->isVisibleTo(&screen));

        // Rows survive closing and reopening; a restored configuration makes them anew.
        panel->rows(true).front()->enableBox->click();
        state.toggleDeembedPanel();
        screen.rebuildNow();
        state.toggleDeembedPanel();
        screen.rebuildNow();
        // The ticked row survives the panel closing and reopening.
        QVERIFY(panel->inputs()[0].enabled);
        state.restoreDeembedState(true, false, true, "/cfg/in.s2p", "");
        screen.rebuildNow();
        // A restored configuration re-makes the rows inside the same panel, not a new one.
        QCOMPARE(screen.findChild<DeembedPanel*>("deembedPanel"), panel);
        QCOMPARE(panel->inputs()[0].path, QString("/cfg/in.s2p"));
        QVERIFY(!panel->inputs()[0].flip);

        // The simulator's chart has no de-embedding panel.
        RFGraphScreenConfig tools;
        // A screen in tools mode builds no de-embedding panel.
        tools.toolsMode = true;
        RFGraphScreenState toolsState(tools);
        RFGraphScreen toolsScreen(&toolsState);
        QVERIFY(!toolsScreen.findChild<DeembedPanel*>());
    }

    void explorerPayloadRoundTrip() {
        std::unique_ptr<QMimeData> mime(ExplorerDragData{{"/a/b.s2p", "/a/c"}, "/a"}.toMimeData());
        const auto back = ExplorerDragData::fromMimeData(mime.get());
        QVERIFY(back);
        QCOMPARE(back->paths, (QStringList{"/a/b.s2p", "/a/c"}));
        QCOMPARE(back->sourceDir, QString("/a"));
        QMimeData junk;
        // A payload whose JSON cannot be parsed gives no result.
        junk.setData(ExplorerDragData::kMimeType, "{not json");
        QVERIFY(!ExplorerDragData::fromMimeData(&junk));
        // Another program's payload: only absolute file paths are taken.
        QMimeData foreign;
        // Relative, parent-relative, resource-prefixed, NUL-carrying and empty entries, with a
        // relative source directory, mixed with one absolute path.
        foreign.setData(ExplorerDragData::kMimeType,
                        R"({"paths":["/a/b.s2p","c.s2p","../d.s2p",":/icon/x.s2p","/e.s2p\u0000.txt",""],)"
                        R"("sourceDir":"rel"})");
        const auto taken = ExplorerDragData::fromMimeData(&foreign);
        QVERIFY(taken);
        // Only the absolute path survives, and the relative source directory is dropped as empty.
        QCOMPARE(taken->paths, QStringList{"/a/b.s2p"});
        QVERIFY(taken->sourceDir.isEmpty());
    }
};

// Creates the application object the widget slots need and runs every private slot in turn.
QTEST_MAIN(TestDeembed)
#include "tst_deembed.moc"
