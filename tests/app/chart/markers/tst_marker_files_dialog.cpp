/*
 * Tests saving markers to JSON and CSV, opening JSON markers files, and the multi-marker dialog's
 * Standard and Table pages and the band-71 preset, each on an `Attached` chart fed with synthetic
 * sweeps from `sweep`. The file dialogs are answered by `answers_`, which returns `path_` for both
 * open and save, so each test sets `path_` before a Save or Open call to choose the file. Markers
 * files are read on a worker, so every open is followed by `finishReads` before the markers and
 * the message bar are checked. `endUserStep` is called before each action whose message is
 * checked.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "../../../support/event_order.h"
#include "../../../support/held_pool.h"
#include "chart/chart_file_actions.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/markers/multi_marker_dialog.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"
#include "rf/touchstone_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>

#include <sys/stat.h>

namespace korvex {

namespace {

// Builds 11 points spaced evenly from f0 to f1, both ends included, each with ports*ports
// S-parameters all set to {0.5, 0}. For example, 0.5 to 3.0 gives steps of 0.25, and every
// magnitude is 20*log10(0.5), about -6.02 dB.
RFFilePtr sweep(const std::string& name, double f0, double f1, int ports) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 11; ++i)
        pts.emplace_back(f0 + (f1 - f0) * i / 10.0,
                         SParamList(static_cast<std::size_t>(ports * ports), {0.5, 0}));
    return makeRFFile(name, std::move(pts));
}

// Gives an empty array when the file cannot be opened, so a comparison fails instead of the test
// stopping on an error.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Markers files are read on a worker: lets the reads under way end and hand over their results.
void finishReads() {
    QVERIFY(workersEnded());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// WriteOnly truncates, so each case replaces the whole earlier content of a reused path.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class TestMarkerFilesDialog : public QObject {
    Q_OBJECT

    struct Attached {
        // Declared before `bar` so the bar's parent exists when the bar is built; members are
        // destroyed in reverse order, so the bar goes before its host.
        QWidget host;
        MessageBar bar{&host};
        RFGraphScreenState state;
        // The default config gives a Plot chart; tests pass `toolsMode` to get the Simulator's
        // kind of chart. The bar is set before `attach` so messages from then on reach it.
        explicit Attached(RFGraphScreenConfig c = {}) : state(std::move(c)) {
            state.setMessageBar(&bar);
            state.attach();
        }
    };

    QTemporaryDir dir_;
    // Returned by both dialog answers, so it names the file of the next Save or Open.
    QString path_;
    FileDialogs::Answers answers_;

  private slots:
    // Runs before each test. It resets the answers and installs them so no real dialog opens;
    // `cleanup` removes the pointer again before the next test.
    void init() {
        answers_ = {};
        answers_.openFile = [this](const QString&) { return path_; };
        answers_.saveFile = [this](const QString&, const QString&) { return path_; };
        FileDialogs::setAnswers(&answers_);
    }
    void cleanup() { FileDialogs::setAnswers(nullptr); }

    void jsonSaveThenOpenRoundTrips() {
        Attached a;
        a.state.addFile(sweep("a.s2p", 0.5, 3.0, 2));
        a.state.replaceMarkersGhz({2.4, 1.0});
        path_ = dir_.filePath("m.json");
        // The expected file is indented by two spaces, keeps the markers in their order (2.4
        // before 1.0, not sorted) and writes 1.0 as "1.0".
        _saveMarkersToJson(&a.state);
        QCOMPARE(a.bar.currentText(), "Saved to " + path_);
        QCOMPARE(
            readAll(path_),
            QByteArray(
                "{\n  \"version\": 1,\n  \"unit\": \"GHz\",\n  \"markers\": [\n    2.4,\n    1.0\n  ]\n}"));
        // Clears the markers so the open that follows has to restore both of them.
        a.state.replaceMarkersGhz({});
        endUserStep();
        _openMarkersFromJson(&a.state);
        finishReads();
        QCOMPARE(a.state.markers(), (std::vector<double>{2.4, 1.0}));
        // The file carries no bandwidths, so none are restored.
        QVERIFY(a.state.markerBWs().empty());
        QCOMPARE(a.bar.currentText(), QString("Loaded 2 markers"));
    }

    void openKeepsOnlyTheNumbersInTheDataRange() {
        Attached a;
        a.state.addFile(sweep("a.s2p", 0.5, 3.0, 2));
        // The earlier 1.5 is replaced by the file's markers, not kept beside them.
        a.state.replaceMarkersGhz({1.5});
        path_ = dir_.filePath("in.json");
        writeFile(path_, R"({"unit":"MHz","markers":[1, 3.5, 0.5]})");
        _openMarkersFromJson(&a.state);
        finishReads();
        // With data from 0.5 to 3 GHz, 3.5 lies above and is dropped. 1 and the edge value 0.5 are
        // kept in file order, so the lower edge counts as inside.
        QCOMPARE(a.state.markers(), (std::vector<double>{1.0, 0.5}));
        QCOMPARE(a.bar.currentText(),
                 QString("Loaded 2 markers; 1 of 3 markers lie beyond the data (0.5 to 3 "
                         "GHz) and were not placed (1 above)."));

        // Elements that are not numbers are skipped; a file without a markers list, and one that is
        // not JSON, change nothing, only the second with a word.
        Attached b;
        // This chart's data spans 1 to 10 GHz, as the message below states.
        b.state.addFile(makeRFFile(_parseContent(
            "ntwk1.s2p", readAll(QString(KORVEX_TEST_DATA) + "/reference/ntwk1_r50.s2p").toStdString())));
        // The string "2" and null are skipped and not counted. Of the three numbers, 0.5 lies
        // below, 20 above, and 3.5 is placed.
        writeFile(path_, R"({"unit":"MHz","markers":[0.5,"2",3.5,null,20]})");
        _openMarkersFromJson(&b.state);
        finishReads();
        QCOMPARE(b.state.markers(), std::vector<double>{3.5});
        const QString loaded(
            "Loaded 1 markers; 2 of 3 markers lie beyond the data (1 to 10 GHz) and were not "
            "placed (1 below, 1 above).");
        QCOMPARE(b.bar.currentText(), loaded);
        // A file without a markers list ("{}") or with a top-level array changes neither the
        // markers nor the earlier message. Only text that is not JSON gets a message of its own.
        const std::pair<QByteArray, QString> unchanged[] = {
            {"{}", loaded},
            {R"([1, 2])", loaded},
            {"nope", "Error opening markers: not a JSON text"},
        };
        for (const auto& [bytes, message] : unchanged) {
            writeFile(path_, bytes);
            _openMarkersFromJson(&b.state);
            finishReads();
            QCOMPARE(b.state.markers(), std::vector<double>{3.5});
            QCOMPARE(b.bar.currentText(), message);
        }
    }

    // Data may reach past what a marker may be: a file placing a marker there is refused in the
    // marker field's words, as Cfg. Load would refuse the configuration saved with it.
    void openRefusesMarkersTheMarkerFieldRefuses() {
        Attached a;
        // The sweep reaches 9000 to 20000 GHz, past the largest marker a sweep may reach.
        a.state.addFile(sweep("far.s2p", 9000.0, 20000.0, 2));
        a.state.replaceMarkersGhz({9500.0});
        path_ = dir_.filePath("far.json");
        // 15000.5 GHz is 15000500 MHz, over the 10000000 MHz bound. The whole file is refused
        // although 9600 is valid, and 9500 stays.
        writeFile(path_, R"({"unit":"GHz","markers":[9600, 15000.5, 25000]})");
        _openMarkersFromJson(&a.state);
        finishReads();
        QCOMPARE(a.state.markers(), std::vector<double>{9500.0});
        QCOMPARE(a.bar.currentText(), QString("Error opening markers: 'markers': a marker is 15000500.0 MHz, "
                                              "more than the 10000000.0 MHz a sweep may reach"));
        QCOMPARE(a.bar.currentBackground(), MessageBar::kRed);
        // At the edge, and past the data (skipped as before).
        writeFile(path_, R"({"unit":"GHz","markers":[9600, 10000, 25000]})");
        _openMarkersFromJson(&a.state);
        finishReads();
        QCOMPARE(a.state.markers(), (std::vector<double>{9600.0, 10000.0}));
        QCOMPARE(a.bar.currentText(), QString("Loaded 2 markers; 1 of 3 markers lie beyond the data (9000 to "
                                              "20000 GHz) and were not placed (1 above)."));
    }

    // Markers beyond the data are named as the band presets name them; a file of which none lies
    // within the data, or a chart without data, is refused as the presets refuse, and nothing changes.
    void openNamesMarkersBeyondTheDataAndRefusesAFileOfNoneWithin() {
        Attached a;
        a.state.addFile(sweep("a.s2p", 1.0, 3.0, 2));
        a.state.replaceMarkersGhz({1.5});
        path_ = dir_.filePath("five.json");
        // Against data of 1 to 3 GHz, 0.5 lies below and 3.5 above; the middle three are placed,
        // with the warning background checked next.
        writeFile(path_, R"({"unit":"GHz","markers":[0.5, 1.25, 2.0, 2.75, 3.5]})");
        _openMarkersFromJson(&a.state);
        finishReads();
        QCOMPARE(a.state.markers(), (std::vector<double>{1.25, 2.0, 2.75}));
        QCOMPARE(a.bar.currentText(), QString("Loaded 3 markers; 2 of 5 markers lie beyond the data (1 to 3 "
                                              "GHz) and were not placed (1 below, 1 above)."));
        QCOMPARE(a.bar.currentBackground(), QColor(0xFFFF9800));

        // None of these three lies within 1 to 3 GHz, so the file is refused, the earlier three
        // markers stay, and the background differs from the partial case.
        writeFile(path_, R"({"unit":"GHz","markers":[0.2, 3.5, 4.0]})");
        _openMarkersFromJson(&a.state);
        finishReads();
        QCOMPARE(a.state.markers(), (std::vector<double>{1.25, 2.0, 2.75}));
        QCOMPARE(a.bar.currentText(), QString("3 of 3 markers lie beyond the data (1 to 3 GHz) and were not "
                                              "placed (1 below, 2 above)."));
        QCOMPARE(a.bar.currentBackground(), QColor(0xFFF44336));

        Attached empty;
        empty.state.replaceMarkersGhz({0.5});
        // Goes through `_loadMarkersFile` with the path directly. A chart without data refuses,
        // and its 0.5 marker stays.
        _loadMarkersFile(&empty.state, path_);
        finishReads();
        QCOMPARE(empty.state.markers(), std::vector<double>{0.5});
        QCOMPARE(empty.bar.currentText(),
                 QString("No data on the chart: open a data set to place markers on."));
    }

    // Files that would hold the window are refused with their cause, and the markers stay.
    void openRefusesHostileFilesWithTheirCause() {
        Attached a;
        a.state.addFile(sweep("a.s2p", 0.5, 3.0, 2));
        a.state.replaceMarkersGhz({1.5});
        QByteArray many = R"({"version":1,"unit":"GHz","markers":[)";
        // Writes 1001 numbers 1.0, 1.1, … cycling through i % 10, one more than the 1000 needed to
        // pass the bound of 300 by far; the count is what the message names.
        for (int i = 0; i < 1001; ++i) many += (i ? ",1." : "1.") + QByteArray::number(i % 10);
        many += "]}";
        const QString manyPath = dir_.filePath("many.json"), pipePath = dir_.filePath("pipe.json");
        writeFile(manyPath, many);
        // A named pipe at a .json path, which is refused by its kind without being read.
        QCOMPARE(::mkfifo(QFile::encodeName(pipePath).constData(), 0600), 0);
        const QString zerosPath = dir_.filePath("zeros.json");
        // 4096 NUL bytes; the message counts bytes from one, so the first byte is "byte 1".
        writeFile(zerosPath, QByteArray(4096, '\0'));
        const std::pair<QString, QString> cases[] = {
            {manyPath,
             "Error opening markers: the file holds 1001 markers, more than the 300 a chart may take"},
            {pipePath, "Error opening markers: pipe.json is a named pipe, not a file: it is not read"},
            {zerosPath,
             "Error opening markers: zeros.json holds binary data, not text (a NUL byte at byte 1)"},
        };
        for (const auto& [path, message] : cases) {
            _loadMarkersFile(&a.state, path);
            finishReads();
            QCOMPARE(a.bar.currentText(), message);
            QCOMPARE(a.bar.currentBackground(), MessageBar::kRed);
            // Each refusal leaves the 1.5 marker in place.
            QCOMPARE(a.state.markers(), std::vector<double>{1.5});
        }
    }

    void csvRefusalsAndSave() {
        Attached a;
        path_ = dir_.filePath("m.csv");
        // With neither markers nor files there is nothing to save, and the refusal says so.
        _saveMarkersToCsv(&a.state);
        QCOMPARE(a.bar.currentText(), QString("No markers or files to save."));

        // A first set without points (a spreadsheet) has no rows; the set after it keeps its own.
        auto table = makeRFFile("t.csv", std::vector<TouchstonePoint>{});
        a.state.addFile(table);
        a.state.addFile(sweep("b.s2p", 0.5, 3.0, 2));
        a.state.replaceMarkersGhz({1.0});
        endUserStep();
        _saveMarkersToCsv(&a.state);
        QTRY_COMPARE(a.bar.currentText(), "Saved to " + path_);
        const QByteArray written = readAll(path_);
        QVERIFY(written.contains("\nD2,b.s2p,S21,"));
        QVERIFY(!written.contains("t.csv"));
        // Removed so the next save's file is read alone, without rows left by this one.
        QVERIFY(QFile::remove(path_));

        Attached b;
        b.state.addFile(sweep("x,y.s2p", 0.5, 3.0, 1));
        b.state.replaceMarkersGhz({1.0});
        _saveMarkersToCsv(&b.state);
        QTRY_COMPARE(b.bar.currentText(), "Saved to " + path_);
        // The header has one column per marker, and the blank-named row gives each marker's
        // frequency in MHz (1000.00). The name holding a comma is quoted. A one-port set reports
        // S11, here -6.02 dB.
        QCOMPARE(readAll(path_), QByteArray("Dn,File name,Sij,M1\n,,,1000.00\nD1,\"x,y.s2p\",S11,-6.02\n"));
    }

    // Mkr2CSV while the explorer's open still reads a set waits for it, as a configuration's save
    // does: nothing is written before, and the file holds the late set's rows beside the others'.
    void csvDuringALoadWaitsForTheSet() {
        Attached a;
        a.state.addFile(sweep("a.s2p", 0.5, 3.0, 2));
        a.state.replaceMarkersGhz({1.0});
        const QString late = dir_.filePath("late.s2p");
        // A two-point, two-port Touchstone text in real/imaginary form, spanning 0.5 to 3 GHz.
        writeFile(late, "# GHz S RI R 50\n0.5 0.1 0 0.2 0 0.3 0 0.4 0\n3 0.1 0 0.2 0 0.3 0 0.4 0\n");
        path_ = dir_.filePath("during.csv");
        {
            // While `held` is alive the background load cannot finish, so the save must wait.
            // Nothing is written yet, and the bar shows the saving message with an ellipsis.
            HeldPool held;
            QVERIFY(held.held());
            ChartFileActions(&a.state).loadSharedPathsInBackground({late});
            endUserStep();
            _saveMarkersToCsv(&a.state);
            QVERIFY(passTimersOf());
            QVERIFY(!QFile::exists(path_));
            QCOMPARE(a.bar.currentText(), QString::fromUtf8("Saving marker values to %1\u2026").arg(path_));
        }
        // Once `held` leaves scope the load completes, and the save then writes rows for both
        // sets.
        QTRY_COMPARE(a.bar.currentText(), "Saved to " + path_);
        const QByteArray written = readAll(path_);
        QVERIFY2(written.contains(",a.s2p,S21,") && written.contains(",late.s2p,S21,"), written.constData());
    }

    void dialogStandardPagePlacesBand3Channels() {
        Attached a;
        a.state.addFile(sweep("a.s2p", 0.5, 3.0, 2));
        MultiMarkerDialog dlg(&a.state);
        // The band list stays empty until a mode is chosen.
        QCOMPARE(dlg.bandBox()->count(), 0);
        // Nothing chosen: the message names what is missing, on either page.
        endUserStep();
        QVERIFY(!dlg.apply());
        QCOMPARE(a.bar.currentText(), QString("Select a Mode."));
        dlg.pages()->setCurrentIndex(1);
        dlg.inputs()[0]->setText("word");
        endUserStep();
        QVERIFY(!dlg.apply());
        QCOMPARE(a.bar.currentText(), QString("Enter at least one frequency (GHz)."));
        dlg.pages()->setCurrentIndex(0);
        dlg.modeBox()->setCurrentIndex(0);  // LTE
        dlg.bandBox()->setCurrentIndex(dlg.bandBox()->findText("B3 (1800+)"));
        // The link defaults to Both, so UL and DL markers are placed together.
        QCOMPARE(dlg.linkBox()->currentText(), QString("Both"));
        endUserStep();
        QVERIFY(!dlg.apply());
        // For LTE, apply is refused until an edge-offset bandwidth other than "Not apply" is
        // picked.
        QCOMPARE(a.bar.currentText(), QString("LTE/NR requires Edge offset(BW/2) selection."));
        QCOMPARE(dlg.bwBox()->itemText(0), QString("Not apply"));
        QCOMPARE(dlg.bwBox()->itemText(1), QString("1.4"));
        dlg.bwBox()->setCurrentIndex(dlg.bwBox()->findText("10.0"));
        // The `true` argument selects the UL channel boxes. Unchecking all three refuses apply,
        // and rechecking them lets it pass.
        for (int i = 0; i < 3; ++i) dlg.channelBox(true, i)->setChecked(false);
        endUserStep();
        QVERIFY(!dlg.apply());
        QCOMPARE(a.bar.currentText(), QString("Select at least one UL CH."));
        for (int i = 0; i < 3; ++i) dlg.channelBox(true, i)->setChecked(true);
        endUserStep();
        QVERIFY(dlg.apply());
        // Three UL and three DL markers, each set evenly spaced, e.g. 1.715, 1.7475, 1.78 in steps
        // of 0.0325 GHz.
        const std::vector<double> want{1.715, 1.7475, 1.78, 1.81, 1.8425, 1.875};
        QCOMPARE(a.state.markers().size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            QVERIFY(std::abs(a.state.markers()[i] - want[i]) < 1e-12);
        // After apply no marker is selected.
        QCOMPARE(a.state.selectedMarker(), -1);
    }

    void dialogTablePageAndToolsInsertion() {
        RFGraphScreenConfig tools;
        tools.toolsMode = true;
        Attached a(tools);
        a.state.addFile(sweep("dut.s2p", 0.5, 3.0, 2));
        a.state.replaceMarkersGhz({1.0, 2.0});  // T1, M1
        MultiMarkerDialog dlg(&a.state);
        dlg.pages()->setCurrentIndex(1);
        endUserStep();
        QVERIFY(!dlg.apply());  // nothing typed: stays open
        // Surrounding spaces are trimmed, and "word" is skipped without refusing the rest.
        dlg.inputs()[0]->setText(" 2.4 ");
        dlg.inputs()[1]->setText("word");
        dlg.addInput();
        // The page starts with six inputs, so one `addInput` makes seven.
        QCOMPARE(dlg.inputs().size(), std::size_t(7));
        dlg.inputs()[6]->setText("1.5");
        endUserStep();
        QVERIFY(dlg.apply());
        // On this chart the typed markers go after the first one (T1) and before 2.0, in the order
        // typed.
        QCOMPARE(a.state.markers(), (std::vector<double>{1.0, 2.4, 1.5, 2.0}));
        QCOMPARE(a.state.markerOutPorts().at(1), 2);
    }

    // A set the chart refuses leaves the dialog open with what was typed, the reason said.
    void refusedSetsKeepTheDialogAndItsText() {
        // Runs the same refusals on a Plot chart and on a Simulator chart.
        for (bool toolsMode : {false, true}) {
            RFGraphScreenConfig config;
            config.toolsMode = toolsMode;
            Attached a(config);
            MultiMarkerDialog dlg(&a.state);
            dlg.show();
            dlg.pages()->setCurrentIndex(1);
            dlg.inputs()[0]->setText("2.4");
            endUserStep();
            // No data is loaded yet, so apply refuses and the dialog stays open.
            QVERIFY(!dlg.apply());  // no data yet
            QCOMPARE(a.bar.currentText(),
                     QString("No data on the chart: open a data set to place markers on."));
            a.state.addFile(sweep("dut.s2p", 0.5, 3.0, 2));
            // 9 GHz lies above the 0.5 to 3 GHz data, so the single marker is refused.
            dlg.inputs()[0]->setText("9");
            endUserStep();
            QVERIFY(!dlg.apply());
            QCOMPARE(a.bar.currentText(),
                     QString("1 of 1 markers lie beyond the data (0.5 to 3 GHz) and were not "
                             "placed (1 above)."));
            // Fills the chart to its bound, so one typed marker would be one too many.
            std::vector<double> full(kMaxChartMarkers, 1.0);
            a.state.replaceMarkersGhz(full);
            dlg.inputs()[0]->setText("2.4");
            endUserStep();
            QVERIFY(!dlg.apply());  // one marker too many
            QVERIFY2(a.bar.currentText().contains("more than the 300"), qPrintable(a.bar.currentText()));
            QVERIFY(dlg.isVisible());
            QCOMPARE(dlg.inputs()[0]->text(), QString("2.4"));
            // The chart keeps exactly the bound, and the typed text stays in the field.
            QCOMPARE(a.state.markers().size(), kMaxChartMarkers);
        }
    }

    // Channels of a band preset beyond the data are not placed, and the message says how many, on
    // which side and the data's band, on the Plot and the Simulator alike; the band-71 preset too.
    void presetChannelsBeyondTheDataAreNamed() {
        for (bool toolsMode : {false, true}) {
            RFGraphScreenConfig config;
            config.toolsMode = toolsMode;
            Attached a(config);
            // Data of only 1.73 to 1.85 GHz, so the outer channels of the B3 preset fall outside
            // it.
            a.state.addFile(sweep("dut.s2p", 1.73, 1.85, 2));
            MultiMarkerDialog dlg(&a.state);
            dlg.modeBox()->setCurrentIndex(0);  // LTE
            dlg.bandBox()->setCurrentIndex(dlg.bandBox()->findText("B3 (1800+)"));
            dlg.bwBox()->setCurrentIndex(dlg.bwBox()->findText("10.0"));
            endUserStep();
            // Apply still succeeds when some channels are dropped, as long as others are placed.
            QVERIFY(dlg.apply());
            // 1.715 lies below, 1.875 above; the four others are placed.
            QCOMPARE(a.state.markers().size(), std::size_t(4));
            QCOMPARE(a.bar.currentText(), QString("2 of 6 markers lie beyond the data (1.73 to 1.85 GHz) and "
                                                  "were not placed (1 below, 1 above)."));
        }
        Attached a;
        // Data up to 0.67 GHz, so two of the band-71 preset's six markers lie above.
        a.state.addFile(sweep("B71_DUX.s2p", 0.6, 0.67, 2));
        a.state.applyB71MultiMarkerAndEnableTable();
        QCOMPARE(a.state.markers().size(), std::size_t(4));
        QCOMPARE(a.bar.currentText(), QString("2 of 6 markers lie beyond the data (0.6 to 0.67 GHz) and were "
                                              "not placed (2 above)."));
    }

    void band71PresetSwitchesToTable() {
        Attached a;
        // This sweep of 0.5 to 1.0 GHz covers all six band-71 markers.
        a.state.addFile(sweep("B71_DUX.s2p", 0.5, 1.0, 2));
        a.state.toggleMarkerTableMode();
        a.state.toggleDeltaMode();
        // Table on, delta on, then table off again, which also clears delta.
        a.state.toggleMarkerTableMode();  // table off, delta cleared with it
        // The preset turns table mode back on but leaves delta off.
        a.state.applyB71MultiMarkerAndEnableTable();
        QCOMPARE(a.state.markers().size(), std::size_t(6));
        QVERIFY(std::abs(a.state.markers()[1] - 0.6805) < 1e-12);
        QVERIFY(a.state.markerTableMode());
        QVERIFY(!a.state.deltaMode());
    }
};

}  // namespace korvex

// Generates a main that runs every private slot. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_MAIN(korvex::TestMarkerFilesDialog)
#include "tst_marker_files_dialog.moc"
