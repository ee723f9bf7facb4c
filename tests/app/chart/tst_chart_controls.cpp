/*
 * Tests the chart screen's controls, its open and save steps and its data views, each driven
 * directly against an RFGraphScreenState. A Fixture holds a window, the message bar inside it and
 * a state attached to both. Each test adds sets made by twoPort or nPort, or read from files it
 * writes, drives one widget or action, and then checks the state together with the bar's text,
 * colour or notices. File dialogs are answered through FileDialogs::Answers, which cleanup clears
 * after every test, and work done on a worker is awaited with QTRY checks or the openCsv and
 * saveAllChecked helpers. Widgets are read only after refreshNow, which brings them up to date
 * with the state just changed.
 */
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <limits>

#include "../../support/event_order.h"
#include "../../support/plot_open.h"
#include "../../support/text_listing.h"
#include "../../support/zip_builder.h"
#include "chart/chart_file_actions.h"
#include "chart/control_bar.h"
#include "chart/data_text_view.h"
#include "chart/data_views.h"
#include "chart/file_list_panel.h"
#include "chart/freq_range_row.h"
#include "chart/line_style_dialog.h"
#include "chart/line_style_widgets.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/text_listing_view.h"
#include "chart/top_control_row.h"
#include "chart/trace_visibility_bar.h"
#include "common/compact_controls.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"
#include "platform/range_slider.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"

using namespace korvex;

namespace {

// Only joins the path of the csv folder under the test data directory; whether the file exists is
// not checked, which lets a test open does_not_exist.csv and read the failure message.
QString csvFixture(const char* name) {
    return QString(KORVEX_TEST_DATA) + "/csv/" + name;
}

RFFilePtr twoPort(const std::string& name, double f0 = 1.0, double f1 = 3.0) {
    std::vector<TouchstonePoint> pts;
    for (int k = 0; k <= 4; ++k) {
        // k / 4 takes five steps from f0 to f1: with f0 = 0.5, f1 = 3.0 and k = 2, f = 0.5 + 2.5 *
        // 2 / 4 = 1.75.
        const double f = f0 + (f1 - f0) * k / 4;
        // The first entry moves with k along the real axis and the fourth along the imaginary
        // axis, so the parameters also differ from each other.
        pts.emplace_back(f, SParamList{{0.1 * k, 0.01}, {0.5, -0.2 * k}, {0.05, 0.0}, {-0.3, 0.1 * k}});
    }
    return makeRFFile(name, std::move(pts));
}

// Gives n * n equal values at 1 and 2 GHz, so a set of n ports holds n² parameters: 9 for n = 3,
// one for each chip the bar shows.
RFFilePtr nPort(const std::string& name, int n) {
    SParamList s;
    for (int i = 0; i < n * n; ++i) s.push_back({0.1, 0.0});
    return makeRFFile(name, std::vector<TouchstonePoint>{TouchstonePoint(1.0, s), TouchstonePoint(2.0, s)});
}

// A chart state inside a window with its message bar, as the screen holds it.
struct Fixture {
    // Members are built in the order they are declared: window comes before bar, so bar's parent
    // already exists, and state is destroyed first, before the bar it was handed.
    QWidget window;
    // Owned by window as a Qt child, so it is deleted along with the window and never on its own.
    MessageBar* bar;
    RFGraphScreenState state;
    // The state is moved in from cfg after the bar has been created, so the callbacks a test puts
    // in cfg reach the state unchanged.
    explicit Fixture(RFGraphScreenConfig cfg = {}) : bar(new MessageBar(&window)), state(std::move(cfg)) {
        window.resize(900, 600);
        state.setMessageBar(bar);
        state.setDialogParent(&window);
        // attach comes last, after the bar and the dialog parent have been set.
        state.attach();
    }
};

// Open CSV reads on a worker: the set arrives once the chart has stopped loading.
void openCsv(Fixture& fx) {
    // A temporary ChartFileActions over the state starts the read. The wait lasts until the state
    // stops loading, within QTRY's default timeout, so the set and its message are in place when
    // the caller checks them.
    ChartFileActions(&fx.state)._loadCsvFile();
    QTRY_VERIFY(!fx.state.isLoading());
}

// Save SNP makes and writes its files on a worker: up to its closing message.
void saveAllChecked(Fixture& fx) {
    // Ends the step the test was in, as the tests do between steps whose messages they compare, so
    // the save's messages belong to a step of their own.
    endUserStep();
    ChartFileActions(&fx.state)._saveAllCheckedToSnP();
    // "Saving " begins the message shown while the worker writes, so once it has gone the closing
    // message is the one on the bar.
    QTRY_VERIFY(!fx.bar->currentText().startsWith("Saving "));
}

// Two passes: events posted while the first pass runs, such as a refresh queued by a change, are
// handled by the second.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Reads the text through the model rather than the painted cell; an index outside the model gives
// an empty QVariant, and so an empty string.
QString cellText(const QTableView* t, int row, int column) {
    return t->model()->index(row, column).data().toString();
}

QString headerText(const QTableView* t, int column) {
    return t->model()->headerData(column, Qt::Horizontal).toString();
}

}  // namespace

// Each private slot is one test. cleanup runs after every test and after every data row, so one
// test's dialog answers never reach the next.
class TestChartControls : public QObject {
    Q_OBJECT

  private slots:
    // Clears the answers after every test, since answers point at objects local to a test that are
    // gone once it ends.
    void cleanup() { FileDialogs::setAnswers(nullptr); }

    // A step with nothing to act on did nothing: it is refused, in red, on the message line.
    void stepsWithNothingToActOnAreRefusedInRed() {
        // said is the start of the expected message, and withSet adds one set first, so the marker
        // JSON case is refused for lack of markers alone, with a set already loaded.
        struct Case {
            QString said;
            bool withSet;
            std::function<void(RFGraphScreenState&)> step;
        } cases[] = {
            {"No markers to save.", true, [](RFGraphScreenState& s) { _saveMarkersToJson(&s); }},
            {"No markers or files to save.", false, [](RFGraphScreenState& s) { _saveMarkersToCsv(&s); }},
            {"No files to save. Check the checkboxes.", false,
             [](RFGraphScreenState& s) { ChartFileActions(&s)._saveAllCheckedToSnP(); }},
        };
        // Each case gets a fresh Fixture, so the red message checked was written by this case's
        // step and not left over from the one before.
        for (const Case& c : cases) {
            Fixture fx;
            if (c.withSet) fx.state.addFile(twoPort("a.s2p"));
            c.step(fx.state);
            // Only the start of the message is compared, so the step may add more after it.
            QVERIFY2(fx.bar->currentText().startsWith(c.said), qPrintable(fx.bar->currentText()));
            QCOMPARE(fx.bar->currentBackground(), MessageBar::kRed);
        }
    }

    // ---- chip bar
    void chipBarFollowsTheLoadedPorts() {
        // With no set loaded the bar stays hidden.
        Fixture fx;
        TraceVisibilityBar bar(&fx.state);
        QVERIFY(bar.isHidden());
        fx.state.addFile(twoPort("a.s2p"));
        bar.refreshNow();
        // A 2-port set gives 2 × 2 = 4 chips, in the held order S11, S21, S12, S22.
        QCOMPARE(bar.chips().size(), std::size_t(4));
        const QStringList two{"S11", "S21", "S12", "S22"};
        for (int i = 0; i < 4; ++i) QCOMPARE(bar.chips()[static_cast<std::size_t>(i)]->text(), two[i]);
        // QColor::name gives #rrggbb without alpha, so the test looks for that form of the colour
        // inside chip 1's style sheet.
        QVERIFY(bar.chips()[1]->styleSheet().contains(QColor(0xFFF44336).name()));

        fx.state.clearFiles();
        fx.state.addFile(nPort("c.s3p", 3));
        bar.refreshNow();
        // For three ports the chips run row by row, so S12 sits at index 1 and S21 at index 3,
        // while for two ports S21 was at index 1.
        QCOMPARE(bar.chips().size(), std::size_t(9));
        QCOMPARE(bar.chips()[1]->text(), QString("S12"));
        QCOMPARE(bar.chips()[3]->text(), QString("S21"));

        // Only a table set: Mono and All but no chip.
        fx.state.clearFiles();
        // A table set has no points and only headers: the bar shows Mono but builds no chip for
        // it.
        auto table = makeRFFile("t.csv", std::vector<TouchstonePoint>{});
        table->tableHeaders = std::vector<std::string>{"a"};
        fx.state.addFile(table);
        bar.refreshNow();
        QVERIFY(bar.chips().empty());
        QVERIFY(!bar.monoButton()->isHidden());
    }

    void chipsToggleDeltaChoosesOneAndAllFlipsEveryFlag() {
        Fixture fx;
        TraceVisibilityBar bar(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        bar.refreshNow();
        // The flags are indexed like the chips: clicking chip 1 hides S21 alone and gives {true,
        // false, true, true}.
        bar.chips()[1]->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>{true, false, true, true}));
        bar.refreshNow();
        QCOMPARE(bar.chips()[1]->property("visibleParam").toBool(), false);

        // From {true, false, true, true} the first click gives all true and the second all false:
        // All sets every flag to one value rather than inverting each flag by itself.
        bar.allButton()->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>(4, true)));
        bar.allButton()->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>(4, false)));

        // In delta mode All is hidden and a chip click leaves only that chip's parameter shown;
        // clicking the same chip again keeps it shown, so one parameter stays chosen.
        fx.state.toggleDeltaMode();
        bar.refreshNow();
        QVERIFY(bar.allButton()->isHidden());
        bar.chips()[2]->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>{false, false, true, false}));
        bar.chips()[2]->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>{false, false, true, false}));

        // "All" acts beyond the chips shown too.
        fx.state.toggleDeltaMode();
        // Nine flags while a 2-port set shows only four chips: All still sets all nine to false.
        fx.state.setParamVisible(std::vector<bool>(9, true));
        bar.refreshNow();
        QCOMPARE(bar.chips().size(), std::size_t(4));
        bar.allButton()->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>(9, false)));
    }

    void monoTogglesAndNamesWhatATapDoes() {
        Fixture fx;
        TraceVisibilityBar bar(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        bar.refreshNow();
        // The tooltip starts with "Mono OFF" before the click and "Mono ON" after it; the y view
        // is the same afterwards, so toggling mono does not rescale the chart.
        QVERIFY(bar.monoButton()->toolTip().startsWith("Mono OFF"));
        const auto yBefore = fx.state.yView();
        bar.monoButton()->click();
        QVERIFY(fx.state.monoColors());
        QCOMPARE(fx.state.yView(), yBefore);
        bar.refreshNow();
        QVERIFY(bar.monoButton()->toolTip().startsWith("Mono ON"));
        QVERIFY(bar.monoButton()->styleSheet().contains("rgba(189,189,189"));
    }

    // ---- top control row
    void topRowButtonsByState() {
        std::vector<RFFilePtr> sent;
        RFFilePtr toSim;
        RFGraphScreenConfig cfg;
        // The callbacks only record what they were handed, so the test can read what each button
        // sent.
        cfg.onSendToConverter = [&](std::vector<RFFilePtr> f) { sent = f; };
        cfg.onLoadToSimulator = [&](RFFilePtr f) { toSim = f; };
        Fixture fx(cfg);
        TopControlRow row(&fx.state);
        // With no set loaded, open, Open CSV and clear exist, save, send and copy are hidden, and
        // the chart type selector lists six types.
        QVERIFY(row.button("openSnpButton") && row.button("openCsvButton") && row.button("clearButton"));
        QVERIFY(row.button("saveSnpButton")->isHidden());
        QVERIFY(row.button("sendToConverterButton")->isHidden());
        QVERIFY(row.button("copyImageButton")->isHidden());
        QCOMPARE(row.chartTypeSelector()->count(), 6);

        fx.state.addFile(twoPort("filter.s2p"));
        fx.state.addFile(twoPort("Sim_Result"));
        // The returned handle is kept until the end of the test. While it lives, the buttons that
        // open, clear or save are disabled, and copy, send, load to Simulator and de-embed stay
        // enabled.
        const std::shared_ptr<void> loading = fx.state.markLoading();
        row.refreshNow();
        QVERIFY(!row.button("saveSnpButton")->isHidden());
        QVERIFY(!row.button("copyImageButton")->isHidden());
        for (const char* name : {"openSnpButton", "openCsvButton", "clearButton", "saveSnpButton"})
            QVERIFY2(!row.button(name)->isEnabled(), name);
        for (const char* name :
             {"copyImageButton", "sendToConverterButton", "loadToSimulatorButton", "deembedButton"})
            QVERIFY2(row.button(name)->isEnabled(), name);

        // With both sets visible, load to Simulator hands over the first set, filter.s2p.
        row.button("loadToSimulatorButton")->click();
        QCOMPARE(toSim->name, std::string("filter.s2p"));
        // Send to converter hands over only the visible sets: with filter.s2p hidden it sends
        // Sim_Result alone.
        fx.state.files()[0]->isVisible = false;
        row.button("sendToConverterButton")->click();
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0]->name, std::string("Sim_Result"));
        sent.clear();
        fx.state.files()[1]->isVisible = false;
        row.button("sendToConverterButton")->click();
        // With both sets hidden the callback is not called at all, so sent stays as it was
        // cleared.
        QVERIFY(sent.empty());
    }

    void simulatorRowHasNoFileOrDeembedControls() {
        RFGraphScreenConfig cfg;
        // In tools mode without file buttons these controls are not created at all: button()
        // returns null for each of them, and deembedBox() too.
        cfg.toolsMode = true;
        cfg.showFileButtons = false;
        Fixture fx(cfg);
        TopControlRow row(&fx.state);
        for (const char* name : {"openSnpButton", "openCsvButton", "clearButton", "saveSnpButton",
                                 "deembedButton", "loadToSimulatorButton"})
            QVERIFY2(!row.button(name), name);
        QVERIFY(!row.deembedBox());
    }

    void chartTypeSelectorOffersTableOnlyWithTableData() {
        Fixture fx;
        TopControlRow row(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        // Two taps with a live reference line between them leave a horizontal line in hLines,
        // which the change of type below has to remove.
        fx.state._hLineTap();
        fx.state.setReferenceLineLive(true, -3);
        fx.state._hLineTap();
        row.refreshNow();
        auto* sel = row.chartTypeSelector();
        QCOMPARE(sel->findText("Table"), -1);
        sel->setCurrentIndex(sel->findText("VSWR"));
        // setCurrentIndex alone emits currentIndexChanged but not activated, which Qt emits only
        // for user choices, so the test emits activated itself.
        emit sel->activated(sel->currentIndex());
        QCOMPARE(fx.state.chartType(), ChartType::vswr);
        // Choosing VSWR drops the horizontal lines and shows only S11 and S22: {true, false,
        // false, true}.
        QVERIFY(fx.state.hLines().empty());
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>{true, false, false, true}));

        // Asking for the table type while no set holds a table leaves the selector on dB; once a
        // set with headers and a row arrives, the selector shows Table.
        fx.state._chooseChartType(ChartType::table);
        row.refreshNow();
        QCOMPARE(sel->currentText(), QString("dB"));
        auto table = makeRFFile("t.csv", std::vector<TouchstonePoint>{});
        table->tableHeaders = std::vector<std::string>{"a"};
        table->tableRows = std::vector<std::vector<std::string>>{{"1"}};
        fx.state.addFile(table);
        row.refreshNow();
        QCOMPARE(sel->currentText(), QString("Table"));
    }

    void deembedButtonLookFollowsItsState() {
        Fixture fx;
        TopControlRow row(&fx.state);
        auto* b = row.button("deembedButton");
        QCOMPARE(b->text(), QString("De-embed"));
        fx.state.addFile(twoPort("dut.s2p"));
        fx.state.setDeembedEnabled(true);
        // The de-embedding fixture is read from the test data directory and applied on a worker;
        // QTRY waits until it has been applied.
        fx.state._applyDeembed(QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p", std::nullopt, false, false);
        QTRY_VERIFY(fx.state.deembedApplied());
        row.refreshNow();
        QCOMPARE(b->text(), QString::fromUtf8("De-embed \u2713"));
        fx.state.addFile(twoPort("other.s2p"));  // a new set resets the applied de-embedding
        row.refreshNow();
        // Adding another set clears the applied de-embedding, and the button then shows a warning
        // mark with #FF9800 in its style sheet.
        QCOMPARE(b->text(), QString::fromUtf8("De-embed \u26A0"));
        QVERIFY(b->styleSheet().contains("#FF9800"));
        // A click on the button opens the panel, and a click on the box beside it turns
        // de-embedding off.
        b->click();
        QVERIFY(fx.state.deembedPanelOpen());
        row.deembedBox()->click();
        QVERIFY(!fx.state.deembedEnabled());
    }

    // ---- control bar
    void controlBarShowsOnlyDoneWhileAMarkerIsSelected() {
        bool done = false;
        RFGraphScreenConfig cfg;
        // Records that the Done click reached the configured callback.
        cfg.onMarkerSelectionDone = [&] { done = true; };
        Fixture fx(cfg);
        ControlBar bar(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        bar.refreshNow();
        QVERIFY(bar.button("Single Mkr"));
        QVERIFY(bar.button("Legend"));
        // Single Mkr adds one marker and selects it at index 0. While it is selected the bar shows
        // Done in place of Legend, and Done sets the selection back to -1 and calls
        // onMarkerSelectionDone.
        bar.button("Single Mkr")->click();
        QCOMPARE(fx.state.markers().size(), std::size_t(1));
        QCOMPARE(fx.state.selectedMarker(), 0);
        bar.refreshNow();
        QVERIFY(bar.button("Done"));
        QVERIFY(!bar.button("Legend"));
        bar.button("Done")->click();
        QCOMPARE(fx.state.selectedMarker(), -1);
        QVERIFY(done);
    }

    void tableDeltaAndToggles() {
        Fixture fx;
        ControlBar bar(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        bar.refreshNow();
        QVERIFY(!bar.button("Delta"));
        // Delta exists only once the marker table is shown, so Table is clicked first and the bar
        // is refreshed.
        bar.button("Table")->click();
        bar.refreshNow();
        // Turning delta on leaves only S11 shown, {true, false, false, true} becoming {true,
        // false, false, false}; the flags are still S11 alone after the next click.
        bar.button("Delta")->click();
        QVERIFY(fx.state.deltaMode());
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>{true, false, false, false}));
        bar.refreshNow();
        bar.button("Delta")->click();
        QCOMPARE(fx.state.paramVisible(), (std::vector<bool>{true, false, false, false}));
        bar.refreshNow();
        bar.button("Delta")->click();
        bar.refreshNow();
        // Leaving the table turns table mode and delta mode off together.
        bar.button("Table")->click();
        QVERIFY(!fx.state.markerTableMode() && !fx.state.deltaMode());

        QVERIFY(fx.state.showLegend());
        // The legend starts shown, its button carries the shown style, and the tooltip names the
        // next action: "Hide" before the click, "Show" after it.
        QVERIFY(bar.button("Legend")->styleSheet().contains("rgba(0,150,136"));
        QCOMPARE(bar.button("Legend")->toolTip(), QString("Hide legend on graph"));
        bar.button("Legend")->click();
        QVERIFY(!fx.state.showLegend());
        bar.refreshNow();
        QCOMPARE(bar.button("Legend")->toolTip(), QString("Show legend on graph"));
        // Dn switches the marker boxes to file names, and the button then reads Name.
        bar.button("Dn")->click();
        QVERIFY(fx.state.markerBoxUseFileNames());
        bar.refreshNow();
        QVERIFY(bar.button("Name"));
    }

    void hiddenMarkerTableButtonsLeaveOnlyTheAddButton() {
        RFGraphScreenConfig cfg;
        cfg.toolsMode = true;
        // In tools mode with the marker table buttons hidden, only the add button (Tune Freq) is
        // left: Table and Legend are not created.
        cfg.hideMarkerTableButtons = true;
        Fixture fx(cfg);
        ControlBar bar(&fx.state);
        fx.state.addFile(twoPort("dut.s2p"));
        bar.refreshNow();
        QVERIFY(bar.button("Tune Freq"));
        QVERIFY(!bar.button("Table") && !bar.button("Legend"));
    }

    // ---- frequency row
    void tickedMarkersZoomAndUntickingRestores() {
        Fixture fx;
        FreqRangeRow row(&fx.state);
        fx.state.addFile(twoPort("a.s2p", 0.5, 3.0));
        // The set spans 0.5 to 3.0 GHz, so the start label reads 0.50G, with two decimals.
        fx.state.replaceMarkersGhz({1.0, 2.0});
        row.refreshNow();
        QCOMPARE(row.startLabel()->text(), QString("0.50G"));
        QCOMPARE(row.markerBoxes().size(), std::size_t(2));
        // With markers at 1.0 and 2.0 ticked, the view narrows to 0.99 to 2.01, a margin of 0.01
        // on each side here; the spacing label shows the 1.0 between the two markers.
        row.markerBoxes()[0]->click();
        row.markerBoxes()[1]->click();
        QVERIFY(std::abs(fx.state.freqView().start - 0.99) < 1e-12);
        QVERIFY(std::abs(fx.state.freqView().end - 2.01) < 1e-12);
        row.refreshNow();
        QCOMPARE(row.spacingLabel()->text(), QString::fromUtf8("\u0394 1.0000 "));
        QVERIFY(!row.spacingLabel()->isHidden());

        // freqView() returns a reference, so the view is moved directly, as a zoom made between
        // the two ticks would move it.
        fx.state.freqView() = {1.5, 1.8};  // changed in between: the first view still comes back
        row.markerBoxes()[0]->click();
        row.markerBoxes()[1]->click();
        // Unticking both markers brings back the view from before the first tick, 0.5 to 3.0, not
        // 1.5 to 1.8, and clears the saved view.
        QCOMPARE(fx.state.freqView(), (ViewRange{0.5, 3.0}));
        QVERIFY(!fx.state.savedFreqView());
    }

    // Hundreds of markers: the boxes in view are made as the strip scrolls, each beside its own
    // label, and a box far along the strip ticks its own marker.
    void markerBoxesFarAlongTheStripTickTheirOwnMarker() {
        Fixture fx;
        fx.state.addFile(twoPort("a.s2p", 1.0, 6.0));
        std::vector<double> ghz;
        // 300 markers strictly inside 1 to 6 GHz: k = 0 gives 1 + 5/301 ≈ 1.0166 and k = 299 gives
        // 1 + 5 × 300/301 ≈ 5.983.
        for (int k = 0; k < 300; ++k) ghz.push_back(1.0 + 5.0 * (k + 1) / 301.0);
        fx.state.replaceMarkersGhz(ghz);
        FreqRangeRow row(&fx.state);
        row.resize(800, 60);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        row.refreshNow();
        const auto& boxes = row.markerBoxes();
        QCOMPARE(boxes.size(), std::size_t(300));
        // The box list has all 300 slots, but only the boxes in view exist: box 0 has been made,
        // box 299 is still null.
        QVERIFY(boxes[0] && !boxes[299]);
        auto* area = row.findChild<QScrollArea*>();
        // Scrolling to the end makes the last boxes at once, with no event processing, which is
        // why the next check needs no wait.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        QVERIFY(boxes[299] && boxes[298]);
        const QRect inView = area->viewport()->rect();
        const QPoint last = boxes[299]->mapTo(area->viewport(), QPoint(0, 0));
        // The last box lies wholly inside the viewport, and box 298 ends left of box 299, so no
        // two boxes overlap.
        QVERIFY(last.x() >= inView.left() && last.x() + boxes[299]->width() - 1 <= inView.right());
        QVERIFY(boxes[298]->geometry().right() < boxes[299]->geometry().left());
        // Clicking the last box ticks marker 299 and no other.
        boxes[299]->click();
        QCOMPARE(fx.state.zoomMarkers(), (std::set<int>{299}));
    }

    void viewEndsOfACrystalReadApartAndApplyAsShown() {
        Fixture fx;
        FreqRangeRow row(&fx.state);
        std::vector<TouchstonePoint> pts;
        // 201 points from 32763.00 to 32773.00 Hz in steps of 0.05 Hz, written in GHz, so the ends
        // differ only far past the usual decimals.
        for (int i = 0; i <= 200; ++i)
            pts.emplace_back((32763.0 + 0.05 * i) * 1e-9,
                             SParamList{{0.9, 0.1}, {0.1, 0.2}, {0.1, 0.2}, {0.9, 0.1}});
        fx.state.addFile(makeRFFile("crystal.s2p", std::move(pts)));
        row.refreshNow();
        settle();
        const ViewRange view = fx.state.freqView();
        // Strips a trailing G and returns -1 when the text is no number, so a bad label fails the
        // check by far more than half a step.
        const auto ghzOf = [](QString text) {
            if (text.endsWith('G')) text.chop(1);
            bool ok = false;
            const double v = text.toDouble(&ok);
            return ok ? v : -1.0;
        };
        // Within half a point of each end: a hundredth of a hertz tells them apart, as the points.
        const double half = 0.025e-9;
        // Half a step is 0.025 Hz (0.025e-9 GHz): each label has to come within that of its end of
        // the view.
        const QString start = row.findChild<QPushButton*>("freqStartLabel")->text();
        const QString end = row.findChild<QPushButton*>("freqEndLabel")->text();
        QVERIFY2(std::abs(ghzOf(start) - view.start) <= half, qPrintable(start));
        QVERIFY2(std::abs(ghzOf(end) - view.end) <= half, qPrintable(end));
        QDialog* dlg = row._showFreqRangeDialog(false);
        auto* field = dlg->findChild<QLineEdit*>("freqRangeField");
        QVERIFY2(std::abs(ghzOf(field->text()) - view.end) <= half, qPrintable(field->text()));
        // Applied as it was filled in, the view stays where it was.
        dlg->findChild<QPushButton*>("freqRangeApply")->click();
        // The end dialog changes only the end, so applying it as filled in keeps the end within
        // half a step and leaves the start exactly as it was.
        QVERIFY(std::abs(fx.state.freqView().end - view.end) <= half);
        QCOMPARE(fx.state.freqView().start, view.start);
        settle();
    }

    void freqDialogAppliesRefusesAndNeverNarrowsToZero() {
        Fixture fx;
        FreqRangeRow row(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        row.refreshNow();
        // Records every range the state notifies; the settle and clear below drop those sent while
        // the set was loading.
        std::vector<ViewRange> pushed;
        connect(&fx.state, &RFGraphScreenState::freqRangeNotified, this,
                [&](ViewRange r) { pushed.push_back(r); });
        settle();
        pushed.clear();
        const auto yBefore = fx.state.yView();

        QCOMPARE(row.findChild<QPushButton*>("freqStartLabel")->text(), QString("1.00G"));
        QCOMPARE(row.findChild<QPushButton*>("freqEndLabel")->text(), QString("3.00G"));
        // true opens the start dialog, false the end dialog; the start field shows three decimals,
        // 1.000.
        QDialog* dlg = row._showFreqRangeDialog(true);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QString("Set Start Freq (GHz)"));
        auto* field = dlg->findChild<QLineEdit*>("freqRangeField");
        QCOMPARE(field->text(), QString("1.000"));
        field->setText("1.5");
        dlg->findChild<QPushButton*>("freqRangeApply")->click();
        QCOMPARE(fx.state.freqView(), (ViewRange{1.5, 3.0}));
        QCOMPARE(pushed.size(), std::size_t(1));
        QCOMPARE(fx.state.yView(), yBefore);

        // A start of 3 equals the end of 3.0: it is refused with the red message and the view
        // stays 1.5 to 3.0, so the range never narrows to zero.
        dlg = row._showFreqRangeDialog(true);
        dlg->findChild<QLineEdit*>("freqRangeField")->setText("3");
        dlg->findChild<QPushButton*>("freqRangeApply")->click();
        QCOMPARE(fx.state.freqView(), (ViewRange{1.5, 3.0}));
        QVERIFY(fx.bar->currentText().startsWith("Start must be below the end"));
        QCOMPARE(fx.bar->currentBackground(), QColor(0xFFF44336));

        // Text that is no number changes nothing; after settle no dialog named freqRangeDialog is
        // left under the row.
        dlg = row._showFreqRangeDialog(false);
        dlg->findChild<QLineEdit*>("freqRangeField")->setText("x");
        dlg->findChild<QPushButton*>("freqRangeApply")->click();
        QCOMPARE(fx.state.freqView(), (ViewRange{1.5, 3.0}));
        settle();
        QVERIFY(!row.findChild<QDialog*>("freqRangeDialog"));
    }

    void sliderMovesTheViewOnlyAndKeepsAWidth() {
        Fixture fx;
        FreqRangeRow row(&fx.state);
        fx.state.addFile(twoPort("a.s2p", 1.0, 2.0));
        // The range is locked before the slider is used.
        fx.state.setFreqRangeLocked(true);
        row.resize(500, 46);
        row.show();
        row.refreshNow();
        settle();
        int pushes = 0;
        connect(&fx.state, &RFGraphScreenState::freqRangeNotified, this, [&] { ++pushes; });
        auto* slider = row.slider();
        // The slider has 100 divisions, so over a data range of 1 to 2 GHz one division is 0.01
        // GHz.
        QCOMPARE(slider->divisions(), 100);
        const auto yBefore = fx.state.yView();
        const int y = slider->height() / 2;
        // Pressed at x = 7, near the left end, and dragged to three quarters of the width: the
        // start has to end up past 1.5.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(7, y));
        QTest::mouseMove(slider, QPoint(slider->width() * 3 / 4, y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, y));
        QVERIFY(fx.state.freqView().start > 1.5);
        // Snapped to hundredths of the data range.
        const double steps = (fx.state.freqView().start - 1.0) / 0.01;
        // (start - 1.0) / 0.01 has to be a whole number; a start of 1.74, for example, gives 74
        // steps.
        QVERIFY(std::abs(steps - std::round(steps)) < 1e-9);
        QCOMPARE(fx.state.yView(), yBefore);
        // A drag moves the view only: no freqRangeNotified is sent, and the y view is left as it
        // was.
        QCOMPARE(pushes, 0);
        // Dragging the start past the end leaves one division between them.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, y));
        // Dragging the start up to the right edge leaves at least one division, 0.01, between
        // start and end; 0.009 allows for rounding.
        QTest::mouseMove(slider, QPoint(slider->width() - 1, y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, y));
        QVERIFY(fx.state.freqView().end - fx.state.freqView().start > 0.009);
    }

    // ---- file list
    void fileListRowsArrowsAndScrollBar() {
        Fixture fx;
        FileListPanel list(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        fx.state.addFile(twoPort("b.s2p"));
        list.refreshNow();
        // Two rows fit without a scroll bar, so none is shown.
        QCOMPARE(list.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        fx.state.addFile(twoPort("c.s2p"));
        fx.state.files()[1]->isVisible = false;
        list.refreshNow();
        // With three sets the bar is always on, the area is 66 pixels high, three rows of 22, and
        // each row keeps a right margin of 10 for the bar.
        QCOMPARE(list.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(list.scrollArea()->height(), 66);
        auto* row1 = list.findChild<QWidget*>("fileRow1");
        QCOMPARE(row1->layout()->contentsMargins().right(), 10);
        // moveUp is inactive on row 1, whose set is hidden, as well as on row 0, the first row.
        QCOMPARE(row1->findChild<QToolButton*>("moveUp")->property("active").toBool(), false);
        auto* row0 = list.findChild<QWidget*>("fileRow0");
        QCOMPARE(row0->findChild<QToolButton*>("moveUp")->property("active").toBool(), false);
        // moveDown on row 0 swaps the first two sets in the state itself: b.s2p comes first.
        row0->findChild<QToolButton*>("moveDown")->click();
        QCOMPARE(fx.state.files()[0]->name, std::string("b.s2p"));
        QCOMPARE(fx.state.files()[1]->name, std::string("a.s2p"));

        list.refreshNow();
        // After the swap, row 0 holds b.s2p, which was hidden; its box makes it visible again.
        list.findChild<QWidget*>("fileRow0")->findChild<CompactCheckBox*>("visibleBox")->click();
        QVERIFY(fx.state.files()[0]->isVisible);
    }

    // Single Mkr's long-press notice is its own click's: the partial load of a zip and a refusal said
    // before it keep their notices, by Single Mkr and by the marker dialog, which adds the first
    // marker; only what an earlier step said it had done gives way.
    void theLongPressNoticeLeavesOtherStepsNotices() {
        // Three readable sets and one that cannot be read, so opening the zip loads in part and
        // says which file was not loaded.
        QTemporaryDir dir;
        const QString path = dir.filePath("lot.zip");
        QVERIFY(test::ZipBuilder()
                    .add("amp_a.s2p", test::kAmplifierDb)
                    .add("amp_b.s2p", test::kAmplifierDb)
                    .add("amp_c.s2p", test::kAmplifierDb)
                    .add("bad.s2p", "1 2 3 x\n")
                    .writeTo(path.toStdString()));
        // Each pass adds the first marker a different way: through Single Mkr when byDialog is
        // false, through the marker dialog when it is true.
        const QString longPress = "Notice: Long press marker box to view all file values.";
        for (const bool byDialog : {false, true}) {
            Fixture fx;
            fx.window.show();
            // A notice that an earlier step had done something; the adding of the marker is
            // expected to replace it, unlike the two notices that follow it.
            fx.bar->showOutcome(StepOutcome::done, "Saved to one.s2p");
            endUserStep();
            // The zip is opened as a picked path; the partial load notice is kept for the final
            // comparison.
            QVERIFY(test::openPicked(fx.state, path));
            const QString loaded = fx.bar->currentText();
            QVERIFY2(loaded.startsWith("Loaded 3 file(s) from zip; not loaded: bad.s2p"), qPrintable(loaded));
            endUserStep();
            // With no markers and no sets shown, this save is refused, giving the second notice
            // that has to remain.
            _saveMarkersToCsv(&fx.state);
            endUserStep();
            if (byDialog)
                fx.state._showMarkerInputDialog();
            else
                fx.state._addNewMarker();
            QCOMPARE(fx.state.markers().size(), std::size_t(1));
            // The notices hold the partial load, the refusal and the long-press notice; the "Saved
            // to one.s2p" notice has gone.
            QCOMPARE(fx.bar->shownNotices(),
                     QStringList({loaded, "No markers or files to save.", longPress}));
            // The long-press notice lasts 2000 ms; after 100 ms of timers the list of notices is
            // unchanged.
            QCOMPARE(fx.bar->currentDurationMs(), 2000);
            QVERIFY(passTimersOf(100));
            QCOMPARE(fx.bar->shownNotices(),
                     QStringList({loaded, "No markers or files to save.", longPress}));
        }
    }

    // An archive of hundreds of sets reaches the chart in one update, and the file list makes
    // widgets only for the rows in view; a row scrolled into view is its own set.
    void manySetsArriveInOneUpdateAndTheListMakesTheRowsInView() {
        QTemporaryDir dir;
        test::ZipBuilder zip;
        // Names run dut_000 to dut_299: arg with width 3, base 10 and fill '0' pads 7 to 007.
        for (int k = 0; k < 300; ++k)
            zip.add(QString("lot/dut_%1.s2p").arg(k, 3, 10, QChar('0')).toStdString(), test::kAmplifierDb);
        const QString path = dir.filePath("lot.zip");
        QVERIFY(zip.writeTo(path.toStdString()));
        Fixture fx;
        FileListPanel list(&fx.state);
        list.resize(600, 80);
        list.show();
        // The counts of sets each change of the state shows: none, then all of them.
        std::vector<std::size_t> counts;
        // Records the number of sets each time the count changes on a changed signal, so several
        // updates with the same count are recorded once.
        QObject::connect(&fx.state, &RFGraphScreenState::changed, &list, [&] {
            if (counts.empty() || counts.back() != fx.state.files().size())
                counts.push_back(fx.state.files().size());
        });
        QVERIFY(korvex::test::openPicked(fx.state, path));
        // {0, 300}: the first change still shows no set, and the next one shows all 300, with no
        // count in between.
        QCOMPARE(counts, (std::vector<std::size_t>{0, 300}));
        QCOMPARE(fx.bar->currentText(), QString("Loaded 300 file(s) from zip."));
        list.refreshNow();
        const auto made = [&] {
            // Counts only the row widgets named fileRow followed by digits, which leaves the drift
            // group row and other children out.
            return list.findChildren<QWidget*>(QRegularExpression("^fileRow\\d+$")).size();
        };
        // The rows follow the list's height once it is laid out, which a loaded machine may do late.
        QTRY_VERIFY(made() >= 3 && made() <= 5);
        // The first row has been made, as it lies in view.
        QVERIFY(list.findChild<QWidget*>("fileRow0"));
        QScrollBar* bar = list.scrollArea()->verticalScrollBar();
        // Rows are 22 pixels and the viewport 66, so the maximum is 300 × 22 - 66 = 6534.
        QTRY_COMPARE(bar->maximum(), 300 * 22 - 66);
        bar->setValue(bar->maximum());
        // Scrolling to the end makes row 299 at once, and there are still no more than five rows.
        QWidget* last = list.findChild<QWidget*>("fileRow299");
        QVERIFY(last);
        QVERIFY(made() <= 5);
        const QString label = last->findChild<ElidedLabel*>("fileLabel")->text();
        // The label starts with D300-, the set's number, and ends with the file name.
        QVERIFY2(label.startsWith("D300-") && label.endsWith("dut_299.s2p"), qPrintable(label));
        // The box of the last row hides set 299 alone; set 298 stays visible.
        last->findChild<CompactCheckBox*>("visibleBox")->click();
        QVERIFY(!fx.state.files()[299]->isVisible);
        QVERIFY(fx.state.files()[298]->isVisible);

        // Clear drops every set in one update too.
        QSignalSpy changes(&fx.state, &RFGraphScreenState::changed);
        // Clear sends a single changed signal for all 300 sets, and after a refresh no row is
        // left.
        fx.state.clearFiles();
        QCOMPARE(changes.count(), 1);
        list.refreshNow();
        QCOMPARE(made(), 0);
    }

    void rowsAreKeptUntilWhatTheyShowChanges() {
        Fixture fx;
        FileListPanel list(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        fx.state.addFile(twoPort("b.s2p"));
        list.refreshNow();
        // QPointer goes null once the widget is deleted, so the test can tell whether the row was
        // rebuilt.
        QPointer<QWidget> row = list.findChild<QWidget*>("fileRow1");
        QVERIFY(row);
        // A zoom changes the state but nothing the rows show.
        fx.state.wheelZoom(false, 100, 100, 0.9, 400, 300);
        list.refreshNow();
        // The zoom changed the state but nothing the rows show, so row 1 is the same widget.
        QCOMPARE(list.findChild<QWidget*>("fileRow1"), row.data());
        // A colour set in place on the shared record is shown.
        fx.state.files()[1]->lineColor = 0xFF00FF00u;
        // The colour was set on the shared record in place, without going through the state; the
        // refresh still notices it and replaces the row.
        list.refreshNow();
        // Runs pending deleteLater calls, which remove the old row and null the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!row);
        QVERIFY(list.findChild<QWidget*>("fileRow1"));
    }

    void removingTheLastSetEmptiesMarkersThenReportsTheName() {
        QStringList calls;
        RFGraphScreenConfig cfg;
        // The callbacks only append to calls, so the test can check their order.
        cfg.onMarkerCountChanged = [&](int n) { calls << QString("count %1").arg(n); };
        cfg.onFileRemoved = [&](const std::string& name) {
            calls << QString::fromStdString("removed " + name);
        };
        Fixture fx(cfg);
        FileListPanel list(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        fx.state.replaceMarkersGhz({1.5});
        list.refreshNow();
        list.findChild<QWidget*>("fileRow0")->findChild<QToolButton*>("removeSet")->click();
        QVERIFY(fx.state.files().empty());
        QVERIFY(fx.state.markers().empty());
        // The markers are emptied before the set is reported: "count 0" comes before "removed
        // a.s2p".
        QCOMPARE(calls, (QStringList{"count 0", "removed a.s2p"}));
    }

    void driftRunsShareOneGroupRow() {
        Fixture fx;
        FileListPanel list(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        fx.state.addFile(twoPort("Sim_Result"));
        // Files 2 to 4 become the drift runs, named #01 to #03.
        for (int i = 1; i <= 3; ++i) fx.state.addFile(twoPort("Drift MC #0" + std::to_string(i)));
        // With five runs declared, the group label reads 3/5 runs.
        fx.state.setMonteCarloMeta(5);
        list.refreshNow();
        auto* group = list.findChild<QWidget*>("driftGroupRow");
        QVERIFY(group);
        QCOMPARE(group->findChild<ElidedLabel*>("fileLabel")->text(), QString("Drift MC  (3/5 runs)"));
        // The group's box hides every run, files 2 to 4, and leaves a.s2p and Sim_Result visible.
        group->findChild<CompactCheckBox*>("visibleBox")->click();
        QVERIFY(!fx.state.files()[2]->isVisible && !fx.state.files()[4]->isVisible);
        QVERIFY(fx.state.files()[0]->isVisible && fx.state.files()[1]->isVisible);
        list.refreshNow();
        // Removing the group removes the three runs, leaving two sets.
        list.findChild<QWidget*>("driftGroupRow")->findChild<QToolButton*>("removeSet")->click();
        QCOMPARE(fx.state.files().size(), std::size_t(2));
    }

    void lineStyleDialogWorksOnCopies() {
        Fixture fx;
        FileListPanel list(&fx.state);
        fx.state.addFile(twoPort("a.s2p"));
        fx.state.addFile(twoPort("b.s2p"));
        list.refreshNow();
        // The second set is shown with dashes {4, 4} and the palette colour 0xFFF44336 while it
        // stores no style of its own.
        auto* preview = list.findChild<QWidget*>("fileRow1")->findChild<LineSampleWidget*>("linePreview");
        QCOMPARE(preview->pattern(), (std::vector<int>{4, 4}));
        QCOMPARE(preview->color(), QColor(0xFFF44336));

        // Row index 1 is the set numbered D2 in the title.
        LineStyleDialog* dlg = list._showLineStyleDialog(1);
        QCOMPARE(dlg->windowTitle(), QString::fromUtf8("Edit Line Style  \u2013  D2"));
        // Drawn with the default dashes: no style claims it, least of all "Solid".
        for (auto* mark : dlg->styleMarks()) QVERIFY(!mark->property("chosen").toBool());
        // Neither a style mark nor a swatch is marked chosen for a set without a stored style.
        for (auto* sw : dlg->swatches())
            QVERIFY(!sw->property("chosen").toBool());  // the palette red is no swatch
        // Choices made in the dialog show in the dialog only; Cancel leaves both optionals of the
        // set empty.
        dlg->swatches()[2]->click();
        dlg->styleMarks()[3]->click();
        QVERIFY(dlg->swatches()[2]->property("chosen").toBool());
        dlg->findChild<QPushButton*>("lineStyleCancel")->click();
        QVERIFY(!fx.state.files()[1]->lineColor && !fx.state.files()[1]->dashPattern);

        dlg = list._showLineStyleDialog(1);
        dlg->swatches()[2]->click();
        dlg->styleMarks()[3]->click();
        // Apply stores the chosen swatch and style on the set.
        dlg->findChild<QPushButton*>("lineStyleApply")->click();
        QCOMPARE(*fx.state.files()[1]->lineColor, 0xFF09C212u);
        QCOMPARE(*fx.state.files()[1]->dashPattern, (std::vector<int>{8, 3, 2, 3}));

        // "Reset to default" stores no pattern: the default rule dashes the second set again.
        dlg = list._showLineStyleDialog(1);
        // Reset followed by Apply stores the palette colour shown before, 0xFFF44336, and no
        // pattern, so the row's preview shows dashes {4, 4} again.
        dlg->findChild<QPushButton*>("resetLineStyle")->click();
        dlg->findChild<QPushButton*>("lineStyleApply")->click();
        QCOMPARE(*fx.state.files()[1]->lineColor, 0xFFF44336u);
        QVERIFY(!fx.state.files()[1]->dashPattern);
        list.refreshNow();
        preview = list.findChild<QWidget*>("fileRow1")->findChild<LineSampleWidget*>("linePreview");
        QCOMPARE(preview->pattern(), (std::vector<int>{4, 4}));

        // A stored pattern {8, 4} under mono colours: the preview then shows no pattern at all.
        fx.state.files()[1]->dashPattern = std::vector<int>{8, 4};
        fx.state.toggleMonoColors();
        list.refreshNow();
        preview = list.findChild<QWidget*>("fileRow1")->findChild<LineSampleWidget*>("linePreview");
        QVERIFY(preview->pattern().empty());
    }

    // Columns: the file name, the bytes written, the number of points expected (-1 when no set is
    // added), the expected start of the message, and the bar colour.
    void filesThatCannotBeReadAreNamed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("points");  // -1: nothing added
        QTest::addColumn<QString>("message");
        QTest::addColumn<QRgb>("colour");
        // Eight numbers after a frequency make one 2-port record: four parameters, each as a real
        // and an imaginary part.
        const QByteArray values = " 0.1 0 0.5 0 0.5 0 0.1 0\n";
        // Four lines of a frequency and two values each, one 1-port record per line.
        QByteArray onePort = "# GHz S RI R 50\n";
        for (int f = 1; f <= 4; ++f) onePort += QByteArray::number(f) + " 0.1 0.2\n";
        // 600 bytes that are not text, for the binary check.
        QByteArray binary;
        for (int i = 0; i < 600; ++i) binary += char((i * 37) % 256);
        // A file that loads nothing is refused (red); one that loads with a warning is partial (orange).
        // Words where the data hold numbers are named, not counted as values.
        QTest::newRow("words") << "garbage.s2p" << QByteArray("hello world\nthis is no data\n") << -1
                               << "Could not read garbage.s2p: line 1: \"hello\" is not a number"
                               << 0xFFF44336u;
        QTest::newRow("empty") << "empty.s2p" << QByteArray() << -1
                               << "Could not read empty.s2p: it holds no complete S-parameter record."
                               << 0xFFF44336u;
        // Binary data is refused by the files' gate before the reader sees it.
        QTest::newRow("binary") << "binary.s2p" << binary << -1
                                << "Error loading file: binary.s2p holds binary data, not text"
                                << 0xFFF44336u;
        // Records 1 and 2 are whole; the third line, "3 0.1 0 0.5", holds 4 values, so 2 points
        // load and the message names 4 left over.
        QTest::newRow("cut off") << "cut.s2p"
                                 << "# GHz S RI R 50\n1" + values + "2" + values + "3 0.1 0 0.5\n"
                                 << 2
                                 << "Loaded cut.s2p (the last record is incomplete: 4 value(s) left over)."
                                 << 0xFFFF9800u;
        QTest::newRow("one-port data")
            << "one.s2p" << onePort << -1 << "one.s2p holds 1-port data, not 2-port data: not loaded."
            << 0xFFF44336u;
        // Nine one-port lines hold 27 values, which split evenly into three two-port records.
        QByteArray ninePorts = "# GHz S MA R 50\n";
        // Nine lines of three numbers are 27 values, which split into 27 / 9 = 3 records of a
        // frequency and eight values; the file is refused as 1-port data all the same.
        for (int f = 1; f <= 9; ++f) ninePorts += QByteArray::number(f) + " 0.5 -30\n";
        QTest::newRow("one-port data filling two-port records")
            << "nine.s2p" << ninePorts << -1 << "nine.s2p holds 1-port data, not 2-port data: not loaded."
            << 0xFFF44336u;
        // One record referred to 15 ohms loads, with an orange warning.
        QTest::newRow("reference other than 50 ohms")
            << "r15.s2p"
            << "# GHz S RI R 15\n1" + values << 1
            << "Loaded r15.s2p: its values are referred to 15 ohms as the file stores them, not to 50 ohms."
            << 0xFFFF9800u;
        // 4096 zero bytes are refused as binary data, like the byte table above.
        QTest::newRow("zero-filled") << "zeros.s2p" << QByteArray(4096, '\0') << -1
                                     << "Error loading file: zeros.s2p holds binary data, not text"
                                     << 0xFFF44336u;
    }
    // Writes the row's bytes to a file of the row's name in a temporary folder and opens it as a
    // picked path.
    void filesThatCannotBeReadAreNamed() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, points);
        QFETCH(QString, message);
        QFETCH(QRgb, colour);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Fixture fx;
        QVERIFY(korvex::test::openPicked(fx.state, f.fileName()));
        QVERIFY2(fx.bar->currentText().startsWith(message), qPrintable(fx.bar->currentText()));
        // rgba() compares the whole colour, alpha included, with the row's QRgb.
        QCOMPARE(fx.bar->currentBackground().rgba(), colour);
        // -1 means no set may be added; any other value is the number of points of the single set.
        if (points < 0) {
            QVERIFY(fx.state.files().empty());
        } else {
            QCOMPARE(fx.state.files().size(), std::size_t(1));
            QCOMPARE(fx.state.files()[0]->s2pData.size(), std::size_t(points));
        }
    }

    // ---- saving
    void folderSaveNumbersRepeatsAsksOnceAndCountsWrites() {
        // asked counts the confirmations, and replace is the answer each one gives.
        QTemporaryDir dir;
        int asked = 0;
        bool replace = false;
        FileDialogs::Answers answers;
        // Answers only the dialog titled "Select Save Folder", so any other folder dialog would
        // get no folder.
        answers.folder = [&](const QString& title) {
            return title == "Select Save Folder" ? dir.path() : QString();
        };
        answers.confirm = [&](const QString&) {
            ++asked;
            return replace;
        };
        FileDialogs::setAnswers(&answers);
        Fixture fx;
        // The same name twice, the second set over 2 to 4 GHz: the repeat is saved as
        // filter_2.s2p.
        fx.state.addFile(twoPort("filter.s2p"));
        fx.state.addFile(twoPort("filter.s2p", 2.0, 4.0));
        fx.state.addFile(twoPort("sub/dir\\amp.s2p"));
        // A hidden set is not ticked for saving, so three sets are saved out of four.
        auto hidden = twoPort("hidden.s2p");
        hidden->isVisible = false;
        fx.state.addFile(hidden);

        {
            // An existing filter_2.s2p holding "old" makes the save ask once whether to replace
            // it.
            QFile old(dir.filePath("filter_2.s2p"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Made and written on a worker: the window says so until the closing message.
        ChartFileActions(&fx.state)._saveAllCheckedToSnP();
        // The message is shown before the worker finishes, so it can be read right after the call
        // returns.
        QCOMPARE(fx.bar->currentText(), QString::fromUtf8("Saving 3 file(s) to %1\u2026").arg(dir.path()));
        QTRY_VERIFY(!fx.bar->currentText().startsWith("Saving "));
        QCOMPARE(asked, 1);
        // With replace false, two files are written and filter_2.s2p still holds "old".
        QCOMPARE(fx.bar->currentText(), QString("Saved 2 file(s) to %1").arg(dir.path()));
        QFile kept(dir.filePath("filter_2.s2p"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        QVERIFY(QFile::exists(dir.filePath("filter.s2p")));
        QVERIFY(QFile::exists(dir.filePath("subdiramp.s2p")));
        QVERIFY(!QFile::exists(dir.filePath("hidden.s2p")));
        // Counting hidden files as well shows that exactly the three saved files remain, with no
        // temporary file left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary file left

        replace = true;
        saveAllChecked(fx);
        QCOMPARE(asked, 2);
        QCOMPARE(fx.bar->currentText(), QString("Saved 3 file(s) to %1").arg(dir.path()));
        // Replaced this time, filter_2.s2p holds the second set, which starts at 2.0 GHz.
        const RFFile second = readSharedTouchstonePath(dir.filePath("filter_2.s2p").toStdString()).file;
        QVERIFY(!second.s2pData.empty());
        QCOMPARE(second.s2pData.front().freq, 2.0);

        // Keeping every existing file writes nothing, and the message says so.
        replace = false;
        // All three files now exist; keeping them writes nothing, which the message says, after
        // the single confirmation.
        saveAllChecked(fx);
        QCOMPARE(asked, 3);
        QCOMPARE(fx.bar->currentText(),
                 QString("Nothing saved to %1: existing files were kept.").arg(dir.path()));

        // A folder standing where one file goes: the others are written, and the message names it.
        QVERIFY(QFile::remove(dir.filePath("subdiramp.s2p")));
        // A folder named subdiramp.s2p stands where that file would go: the other two are written,
        // and the message names it with the error text in brackets.
        QVERIFY(QDir(dir.path()).mkdir("subdiramp.s2p"));
        replace = true;
        saveAllChecked(fx);
        QVERIFY2(fx.bar->currentText().startsWith(
                     QString("Saved 2 file(s) to %1; not saved: subdiramp.s2p (").arg(dir.path())) &&
                     fx.bar->currentText().endsWith(": Is a directory)"),
                 qPrintable(fx.bar->currentText()));
    }

    // Saved and sent are the measured points: while the de-embedded traces are shown, the message
    // line says so after the save's own message and after the Simulator's load message.
    void measuredDataNamedWhenSavedOrSentWhileDeembedded() {
        QTemporaryDir dir;
        const QString fixture = dir.filePath("thru.s2p");
        {
            QFile f(fixture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two points at 1 and 3 GHz, S11 = 0, S21 = 1, S12 = 1 and S22 = 0 in RI form, used as
            // the de-embedding fixture.
            f.write("# GHz S RI R 50\n1 0 0 1 0 1 0 0 0\n3 0 0 1 0 1 0 0 0\n");
        }
        QTemporaryDir out;
        FileDialogs::Answers answers;
        answers.folder = [&](const QString&) { return out.path(); };
        // A single save is written as one_ followed by the suggested name, in the out folder.
        answers.saveFile = [&](const QString&, const QString& name) { return out.filePath("one_" + name); };
        answers.confirm = [](const QString&) { return true; };
        FileDialogs::setAnswers(&answers);
        // Starts null and is set only once the Fixture has made the bar, after cfg has been moved
        // into it.
        MessageBar* bar = nullptr;
        RFGraphScreenConfig cfg;
        // The Simulator names what it loaded once it has simulated it, a tenth of a second later, in
        // the step that handed the set over.
        cfg.onLoadToSimulator = [&](RFFilePtr f) {
            // bar is captured by reference because it is set after the callback is made; the name
            // is copied, so the message does not depend on f later.
            QTimer::singleShot(100, inCurrentStep(bar, [&bar, name = QString::fromStdString(f->name)] {
                                   bar->showMessage("Loaded from Plot: " + name);
                               }));
        };
        Fixture fx(cfg);
        bar = fx.bar;
        fx.window.show();
        TopControlRow row(&fx.state);
        fx.state.addFile(twoPort("filter.s2p"));
        bool applied = false;
        // The callback sets applied once de-embedding has been applied on its worker.
        fx.state._applyDeembed(fixture, std::nullopt, false, false, [&] { applied = true; });
        QTRY_VERIFY(applied);
        QVERIFY(fx.state.deembedApplied());

        const QString saved = "\nThe measured data were saved, not the de-embedded traces.";
        const QString sent =
            "\nThe Simulator got the measured data of filter.s2p, not the de-embedded traces.";
        // Both cases run with the same sets: with de-embedding shown every message gains its note,
        // and with it off the messages are plain.
        for (bool deembedShown : {true, false}) {
            fx.state.setDeembedEnabled(deembedShown);
            const QString note = deembedShown ? saved : QString();
            saveAllChecked(fx);
            QCOMPARE(fx.bar->currentText(), QString("Saved 1 file(s) to %1").arg(out.path()) + note);
            endUserStep();
            // A single save through the saveFile answer writes one_filter.s2p and gets the same
            // note.
            ChartFileActions(&fx.state)._saveToSnP(fx.state.files()[0]);
            QCOMPARE(fx.bar->currentText(), "Saved to " + out.filePath("one_filter.s2p") + note);
            endUserStep();
            // The Simulator's message comes 100 ms later; QTRY waits for it, and the note is added
            // to that message too.
            row.button("loadToSimulatorButton")->click();
            QTRY_VERIFY(fx.bar->currentText().startsWith("Loaded from Plot: filter.s2p"));
            QCOMPARE(fx.bar->currentText(),
                     "Loaded from Plot: filter.s2p" + (deembedShown ? sent : QString()));
        }
    }

    // A set holding a value that is not finite (a dB value beyond the range of a double reads so) is
    // refused before any dialog or file: the readers would refuse what it wrote.
    void aSetWithAValueThatIsNotFiniteIsNamedAndNeverWritten() {
        QTemporaryDir dir;
        int asked = 0;
        FileDialogs::Answers answers;
        answers.folder = [&](const QString&) { return dir.path(); };
        answers.saveFile = [&](const QString&, const QString& name) {
            ++asked;
            return dir.filePath(name);
        };
        answers.confirm = [](const QString&) { return true; };
        FileDialogs::setAnswers(&answers);
        Fixture fx;
        auto hot = twoPort("hot.s2p");
        // sParams[1] of point 2 is S21 at 2.0 GHz, which the cause below names.
        hot->s2pData[2].sParams[1] = {std::numeric_limits<double>::infinity(), 0.5};
        fx.state.addFile(twoPort("amp.s2p"));
        fx.state.addFile(hot);
        {
            QFile old(dir.filePath("hot.s2p"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // The cause text is expected in every message about the hot set.
        const QString cause =
            "S21 at 2.0 GHz is not a finite number: a file holding it could not be read again";

        ChartFileActions(&fx.state)._saveToSnP(hot);
        // The single save is refused before any dialog: the saveFile answer was never called.
        QCOMPARE(asked, 0);
        QCOMPARE(fx.bar->currentText(), "Error saving file: " + cause);

        // The folder save writes amp.s2p, names hot.s2p with its cause, and leaves the existing
        // hot.s2p holding "old".
        saveAllChecked(fx);
        QCOMPARE(fx.bar->currentText(),
                 QString("Saved 1 file(s) to %1; not saved: hot.s2p (%2)").arg(dir.path(), cause));
        QVERIFY(QFile::exists(dir.filePath("amp.s2p")));
        QFile kept(dir.filePath("hot.s2p"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));

        // With amp hidden only the hot set is ticked, so nothing is written and the message says
        // why.
        fx.state.files()[0]->isVisible = false;
        saveAllChecked(fx);
        QCOMPARE(fx.bar->currentText(),
                 QString("Nothing saved to %1: the files could not be written (%2).").arg(dir.path(), cause));
    }

    void folderSaveWithNothingCheckedOrCancelled() {
        int folderAsked = 0;
        FileDialogs::Answers answers;
        answers.folder = [&](const QString&) {
            ++folderAsked;
            return QString();
        };
        FileDialogs::setAnswers(&answers);
        Fixture fx;
        // The only set is hidden, so the save is refused before the folder is asked for.
        auto f = twoPort("a.s2p");
        f->isVisible = false;
        fx.state.addFile(f);
        saveAllChecked(fx);
        QCOMPARE(fx.bar->currentText(), QString("No files to save. Check the checkboxes."));
        QCOMPARE(folderAsked, 0);
        f->isVisible = true;
        // Once the set is ticked the folder is asked for once; the empty answer cancels the save.
        saveAllChecked(fx);
        QCOMPARE(folderAsked, 1);
        // The folder not chosen, nothing more is said.
        QCOMPARE(fx.bar->shownNotices(), QStringList{"No files to save. Check the checkboxes."});
    }

    // A CSV opened as a table holds no S-parameters: Save SNP names it with why, whether it writes the
    // other ticked sets or nothing at all.
    void aTickedTableIsNamedAsNotSaved() {
        // notes.csv is opened through Open CSV and becomes a table set, beside amp.s2p.
        QTemporaryDir dir, out;
        const QString table = dir.filePath("notes.csv");
        {
            QFile f(table);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Part,Value,Unit\nC1,1.5,pF\nL2,3.3,nH\n");
        }
        int folderAsked = 0;
        FileDialogs::Answers answers;
        // Open CSV gets notes.csv, and the folder dialog counts its calls.
        answers.openFile = [&](const QString&) { return table; };
        answers.folder = [&](const QString&) {
            ++folderAsked;
            return out.path();
        };
        answers.confirm = [](const QString&) { return true; };
        FileDialogs::setAnswers(&answers);
        Fixture fx;
        fx.window.show();
        fx.state.addFile(twoPort("amp.s2p"));
        openCsv(fx);
        QCOMPARE(fx.state.files().size(), std::size_t(2));
        RFFilePtr amp = fx.state.files()[0], notes = fx.state.files()[1];
        // A table set holds rows and no points.
        QVERIFY(notes->s2pData.empty() && notes->tableRows);
        const QString why = "notes.csv (opened as a table, not S-parameters)";
        // Each case ticks sets and gives the expected message, its colour and how often the folder
        // is asked for.
        struct Case {
            bool ampTicked, notesTicked;
            QString said;
            QColor colour;
            int folders;
        } cases[] = {
            {true, true, QString("Saved 1 file(s) to %1; not saved: %2").arg(out.path(), why),
             MessageBar::kOrange, 1},
            {false, true, "No files to save: " + why + ".", MessageBar::kRed, 0},
            {true, false, QString("Saved 1 file(s) to %1").arg(out.path()), MessageBar::kDefault, 1},
        };
        for (const Case& c : cases) {
            amp->isVisible = c.ampTicked;
            notes->isVisible = c.notesTicked;
            // Reset per case, since the refusal case must not ask for a folder at all.
            folderAsked = 0;
            saveAllChecked(fx);
            QCOMPARE(fx.bar->currentText(), c.said);
            QCOMPARE(fx.bar->currentBackground(), c.colour);
            QCOMPARE(folderAsked, c.folders);
            // Only amp.s2p is written, and only in the cases that asked for a folder.
            QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                     c.folders ? QStringList{"amp.s2p"} : QStringList{});
            // remove returns true only when amp.s2p was written, and the removal leaves the folder
            // empty for the next case.
            QVERIFY(QFile::remove(out.filePath("amp.s2p")) == (c.folders > 0));
        }
    }

    void singleSaveSuggestsAName() {
        QTemporaryDir dir;
        QString suggested;
        FileDialogs::Answers answers;
        // Records the name suggested and answers only the dialog titled "Save Result".
        answers.saveFile = [&](const QString& title, const QString& name) {
            suggested = name;
            return title == "Save Result" ? dir.filePath(name) : QString();
        };
        FileDialogs::setAnswers(&answers);
        RFGraphScreenConfig cfg;
        cfg.toolsMode = true;
        // The comment lines supplied here have to appear in the saved file.
        cfg.simResultComments = [] { return std::string("! Circuit: shunt C\n"); };
        Fixture fx(cfg);
        // Sim_Result_3 is suggested as Sim_result.s2p.
        auto sim = twoPort("Sim_Result_3");
        fx.state.addFile(sim);
        ChartFileActions(&fx.state)._saveToSnP(sim);
        QCOMPARE(suggested, QString("Sim_result.s2p"));
        QCOMPARE(fx.bar->currentText(), "Saved to " + dir.filePath("Sim_result.s2p"));
        QFile saved(dir.filePath("Sim_result.s2p"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // The file starts with the export header and its date line, followed by the comments
        // supplied.
        QVERIFY(text.startsWith("! Korvex export\n! Date: "));
        QVERIFY(text.contains("! Circuit: shunt C\n"));

        // A path in a folder that does not exist fails with a message; nothing is written.
        answers.saveFile = [&](const QString&, const QString&) { return dir.filePath("missing/x.s2p"); };
        // Ends the earlier save's step, so the error read next belongs to this save.
        endUserStep();
        ChartFileActions(&fx.state)._saveToSnP(sim);
        QVERIFY(fx.bar->currentText().startsWith("Error saving file: "));

        // A name of another port count would be refused by every way in: refused here, unwritten.
        answers.saveFile = [&](const QString&, const QString&) { return dir.filePath("div_result.s3p"); };
        // A 3-port name for 2-port data is refused before writing, and the message names the
        // suffix to use.
        endUserStep();
        ChartFileActions(&fx.state)._saveToSnP(sim);
        QCOMPARE(fx.bar->currentText(),
                 QString("Not saved: div_result.s3p would be read as 3-port data, and the data are 2-port: "
                         "name it .s2p"));
        QVERIFY(!QFile::exists(dir.filePath("div_result.s3p")));
    }

    // The Simulator's result saved under a typed name is saved only where Open SNP opens it again,
    // with every value in place.
    void aResultSavedUnderATypedNameOpensAgain() {
        // Names Open SNP reads again are saved; every other one is refused, and its name starts
        // the message.
        struct Row {
            const char* name;
            bool saved;
        } const rows[] = {{"res.snp", true},  {"RES.SNP", true},  {"res.txt", true}, {"res.s2p", true},
                          {"res.zip", false}, {"res.csv", false}, {"res", false},    {"res.s4p", false}};
        // Each row gets its own folder and its own answers, so one row's file cannot stand in for
        // another's.
        for (const Row& r : rows) {
            QTemporaryDir dir;
            const QString path = dir.filePath(r.name);
            FileDialogs::Answers answers;
            // The same path answers the save and, later, the open.
            answers.saveFile = [&](const QString&, const QString&) { return path; };
            answers.openFile = [&](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);
            RFGraphScreenConfig cfg;
            cfg.toolsMode = true;
            Fixture sim(cfg);
            const RFFilePtr result = twoPort("Sim_Result", 0.5, 2.5);
            sim.state.addFile(result);
            // Saved from a tools-mode state, and opened again below in a fresh one.
            ChartFileActions(&sim.state)._saveToSnP(result);
            QCOMPARE(QFile::exists(path), r.saved);
            if (!r.saved) {
                QVERIFY2(sim.bar->currentText().startsWith("Not saved: " + QString(r.name)),
                         qPrintable(sim.bar->currentText()));
                continue;
            }
            Fixture plot;
            // _loadFile reads on a worker, so the check waits until loading stops.
            ChartFileActions(&plot.state)._loadFile();
            QTRY_VERIFY(!plot.state.isLoading());
            QVERIFY2(plot.state.files().size() == 1,
                     qPrintable(QString(r.name) + ": " + plot.bar->currentText()));
            const auto& back = plot.state.files().front()->s2pData;
            QCOMPARE(back.size(), result->s2pData.size());
            for (std::size_t i = 0; i < back.size(); ++i) {
                // Frequencies agree to 1e-12 and values to 1e-9, every point and every parameter.
                QVERIFY(std::abs(back[i].freq - result->s2pData[i].freq) < 1e-12);
                QCOMPARE(back[i].sParams.size(), std::size_t{4});
                for (std::size_t k = 0; k < 4; ++k)
                    QVERIFY(std::abs(back[i].sParams[k].re - result->s2pData[i].sParams[k].re) < 1e-9 &&
                            std::abs(back[i].sParams[k].im - result->s2pData[i].sParams[k].im) < 1e-9);
            }
        }
        FileDialogs::setAnswers(nullptr);
    }

    void aRowSurvivesARefreshWhileItsSaveDialogIsOpen() {
        RFGraphScreenConfig cfg;
        cfg.toolsMode = true;
        Fixture fx(cfg);
        FileListPanel list(&fx.state);
        // Loaded as simulation data, the set is named Sim_Result, as the tooltip shows.
        fx.state.loadSimulationData(twoPort("x")->s2pData);
        list.refreshNow();
        int asked = 0;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) {
            ++asked;
            // Hiding the set while the dialog is open makes the list rebuild its rows during the
            // click.
            fx.state.setFilesVisible({fx.state.files()[0]},
                                     false);  // the list rebuilds while the dialog is open
            settle();
            return QString();
        };
        FileDialogs::setAnswers(&answers);
        // The QPointer tells whether the clicked button has been deleted.
        QPointer<QToolButton> save = list.findChild<QToolButton*>("saveSimResult");
        QVERIFY(save);
        QCOMPARE(save->toolTip(), QString("Save Sim_Result as SnP"));
        save->click();
        QCOMPARE(asked, 1);
        settle();
        // The old row goes only when the deferred deletions run, after the click has returned; a
        // new row then holds its own save button.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!save);  // the old row went once the click was over
        QVERIFY(list.findChild<QToolButton*>("saveSimResult"));
    }

    void openSaveReopenKeepsEveryPoint() {
        QTemporaryDir dir;
        const QString source = dir.filePath("amp.s2p");
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Three points with values of both signs, so a lost sign or a swapped part would show.
            f.write(
                "! two-port\n# GHz S RI R 50\n"
                "1.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n"
                "1.5 -0.1 0.25 0.35 -0.45 0.55 0.65 -0.75 0.85\n"
                "2.0 0.01 -0.02 0.03 0.04 -0.05 0.06 0.07 -0.08\n");
        }
        Fixture fx;
        // handleSharedPaths loads at once: the set is there on the next line, with no wait.
        ChartFileActions(&fx.state).handleSharedPaths({source});
        QCOMPARE(fx.state.files().size(), std::size_t(1));
        const QString out = dir.filePath("out");
        QVERIFY(QDir().mkpath(out));
        FileDialogs::Answers answers;
        answers.folder = [&](const QString&) { return out; };
        FileDialogs::setAnswers(&answers);
        saveAllChecked(fx);

        Fixture again;
        // The file saved as out/amp.s2p is read into a fresh state and compared point by point.
        ChartFileActions(&again.state).handleSharedPaths({out + "/amp.s2p"});
        QCOMPARE(again.state.files().size(), std::size_t(1));
        const auto& a = fx.state.files()[0]->s2pData;
        const auto& b = again.state.files()[0]->s2pData;
        QCOMPARE(b.size(), a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            QVERIFY(std::abs(a[i].freq - b[i].freq) < 1e-12);
            QCOMPARE(b[i].sParams.size(), a[i].sParams.size());
            for (std::size_t k = 0; k < a[i].sParams.size(); ++k) {
                QVERIFY(std::abs(a[i].sParams[k].re - b[i].sParams[k].re) < 1e-9);
                QVERIFY(std::abs(a[i].sParams[k].im - b[i].sParams[k].im) < 1e-9);
            }
        }
    }

    // ---- CSV
    void csvLongAndWideOpenWithEveryValueInPlace() {
        QString picked;
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return picked; };
        FileDialogs::setAnswers(&answers);
        Fixture fx;

        // A long-format CSV in real and imaginary parts loads two points.
        picked = csvFixture("amp_long_reIm.csv");
        openCsv(fx);
        QVERIFY(!fx.state.isLoading());
        QCOMPARE(fx.bar->currentText(), QString("Loaded CSV: amp_long_reIm.csv"));
        QCOMPARE(fx.state.chartType(), ChartType::magnitudeDB);
        const auto& longPts = fx.state.files().back()->s2pData;
        QCOMPARE(longPts.size(), std::size_t(2));
        QVERIFY(std::abs(longPts[1].freq - 2.0) < 1e-12);
        // Held order S11, S21, S12, S22; the fixture's value of Sij is 0.ij (+ 0.0ij j) at 1 GHz.
        const double expect[] = {0.11, 0.21, 0.12, 0.22};
        // For the first point, S21 has re 0.21 and im 0.021, as the fixture's 0.ij plus 0.0ij j
        // gives.
        for (int k = 0; k < 4; ++k) {
            QVERIFY(std::abs(longPts[0].sParams[static_cast<std::size_t>(k)].re - expect[k]) < 1e-12);
            QVERIFY(std::abs(longPts[0].sParams[static_cast<std::size_t>(k)].im - expect[k] / 10) < 1e-12);
        }
        // At the second point S21 holds 0.41.
        QVERIFY(std::abs(longPts[1].sParams[1].re - 0.41) < 1e-12);

        picked = csvFixture("amp_wide_dbPhase.csv");
        openCsv(fx);
        const auto& wide = fx.state.files().back();
        // A wide CSV in dB and phase keeps "DB" as its format.
        QCOMPARE(*wide->format, std::string("DB"));
        const Complex s21 = wide->s2pData[0].sParams[1], s12 = wide->s2pData[0].sParams[2];
        // S21 = -1 dB at 90 degrees: magnitude 10^(-1/20) and angle π/2.
        QVERIFY(std::abs(s21.abs() - std::pow(10.0, -1.0 / 20)) < 1e-12);
        QVERIFY(std::abs(std::atan2(s21.im, s21.re) - M_PI / 2) < 1e-12);
        // S12 has a magnitude of 0.01 and S11 one of 0.1, -40 dB and -20 dB.
        QVERIFY(std::abs(s12.abs() - 0.01) < 1e-12);
        QVERIFY(std::abs(wide->s2pData[0].sParams[0].abs() - 0.1) < 1e-12);

        picked = csvFixture("amp_long_magPhase_3port.csv");
        openCsv(fx);
        const auto& three = fx.state.files().back()->s2pData[0].sParams;
        QCOMPARE(three.size(), std::size_t(9));
        // Nine values, row by row: p = 5 gives row 5/3 + 1 = 2 and column 5 % 3 + 1 = 3, so 0.2 +
        // 0.03 = 0.23, for S23.
        for (std::size_t p = 0; p < 9; ++p)
            QVERIFY(std::abs(three[p].re - (0.1 * static_cast<double>(p / 3 + 1) +
                                            0.01 * static_cast<double>(p % 3 + 1))) < 1e-12);
    }

    void csvWithAValueThatIsNotFiniteIsRefusedNamingLineAndWord() {
        QTemporaryDir dir;
        const QString picked = dir.filePath("amp_inf.csv");
        {
            QFile f(picked);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(
                "Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,S22_PhaseDeg\n"
                "1,-12,-40,15,120,-30,-70,-9,25\n2,-13,-33,inf,111,-31,-65,-8,28\n");
        }
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return picked; };
        FileDialogs::setAnswers(&answers);
        Fixture fx;
        openCsv(fx);
        // The whole file is refused, naming the line and the word; no set is added.
        QCOMPARE(fx.bar->currentText(), QString("Open CSV failed: line 3: \"inf\" is not a finite number"));
        QVERIFY(fx.state.files().empty());
    }

    void spreadsheetCsvOpensAsATableAndLatin1IsDecoded() {
        QString picked;
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return picked; };
        FileDialogs::setAnswers(&answers);
        Fixture fx;
        // Latin-1 bytes are decoded to Unicode: the second header reads Temp (°C).
        picked = csvFixture("sensor_latin1.csv");
        openCsv(fx);
        QCOMPARE(fx.state.chartType(), ChartType::table);
        const auto& f = fx.state.files().back();
        QVERIFY(f->isSpreadsheet);
        QCOMPARE(QString::fromStdString((*f->tableHeaders)[1]), QString::fromUtf8("Temp (\u00B0C)"));

        picked = csvFixture("parts_sheet.csv");
        openCsv(fx);
        // The view shows the first visible table set, the sensor sheet, until that set is hidden.
        DataTableView view(&fx.state);
        view.resize(600, 300);
        view.show();
        view.refreshNow();
        // The first visible table set is the sensor sheet.
        QCOMPARE(cellText(view.firstColumn(), 0, 0), QString("A"));
        // Row 1 of the first grid column reads 22.25.
        QCOMPARE(cellText(view.grid(), 1, 0), QString("22.25"));
        // With the sensor sheet hidden, the parts sheet is shown.
        fx.state.files()[0]->isVisible = false;
        view.refreshNow();
        // A header with a comma and a cell with quotes are shown as their text, without the CSV
        // quoting.
        QCOMPARE(headerText(view.grid(), 0), QString("Value, nominal"));
        QCOMPARE(cellText(view.grid(), 0, 0), QString("1.23"));
        QCOMPARE(cellText(view.grid(), 0, 2), QString("say \"hi\""));
        QCOMPARE(cellText(view.grid(), 1, 0), QString("abc"));
        // 1e+21 is shown as written, and a short row gets empty cells.
        QCOMPARE(cellText(view.grid(), 2, 0), QString("1e+21"));
        QCOMPARE(cellText(view.grid(), 2, 1), QString(""));  // a short row gets empty cells

        // A single line with no S-parameter columns is refused: a table needs a header line and at
        // least one row.
        picked = csvFixture("one_line.csv");
        openCsv(fx);
        QCOMPARE(fx.bar->currentText(),
                 QString("Open CSV failed: one_line.csv holds no S-parameter columns and "
                         "fewer than two lines: a table needs a header line and a row"));
        // A file that cannot be found is refused too; the two sets already loaded remain, and
        // loading has ended.
        picked = csvFixture("does_not_exist.csv");
        openCsv(fx);
        QVERIFY(fx.bar->currentText().startsWith("Open CSV failed: "));
        QCOMPARE(fx.state.files().size(), std::size_t(2));
        QVERIFY(!fx.state.isLoading());
    }

    // ---- text and table views
    void textViewListsVisibleSetsOrSaysThereIsNothing() {
        Fixture fx;
        DataTextView view(&fx.state);
        view.resize(600, 300);
        view.show();
        fx.state.addFile(twoPort("a.s2p"));
        view.refreshNow();
        // Each set begins with its name line, a Comments line and the option line.
        QVERIFY(view.shownText().startsWith("--- a.s2p ---\nComments: (none)\n# GHz S RI R 50\n"));
        fx.state.files()[0]->isVisible = false;
        view.refreshNow();
        // With no visible set the view shows its empty message in place of a listing.
        QVERIFY(view.showsEmptyMessage());
        QCOMPARE(view.shownText(), QString("No visible data in current frequency range."));

        // A listed set is let go once it is no longer loaded, also by a hidden view.
        fx.state.files()[0]->isVisible = true;
        view.refreshNow();
        // The weak pointer expires only once nothing holds the set, so this checks that the view
        // lets go even while hidden.
        std::weak_ptr<RFFile> held = fx.state.files()[0];
        view.hide();
        fx.state.clearFiles();
        settle();
        QVERIFY(held.expired());
    }

    void textViewSelectsAndCopiesWhatItLists() {
        Fixture fx;
        DataTextView view(&fx.state);
        view.resize(600, 300);
        view.show();
        auto a = twoPort("a.s2p");
        // Two comment lines, so the listing's rows are known for the mouse positions below.
        a->s2pHeader = "! measured\n! port 1 at the antenna\n";
        fx.state.addFile(a);
        fx.state.addFile(twoPort("b.s2p", 2.0, 4.0));
        view.refreshNow();
        // The expected listing is built by the test helper from the same sets and view.
        const QString all =
            QString::fromStdString(korvex::test::listedText(fx.state.files(), fx.state.freqView()));
        QCOMPARE(view.shownText(), all);
        TextListingView* text = view.listingView();
        text->selectAll();
        text->copy();
        QCOMPARE(QApplication::clipboard()->text(), all);

        // A drag from the fifth character of "Comments:" to the third of the next line, and a
        // double click on a word of the option line.
        const QFontMetricsF fm(text->font());
        // at(row, column) puts the pointer in the middle of the row and one pixel into the column,
        // taking the width of '0' as the width of every character.
        const int line = static_cast<int>(std::ceil(fm.lineSpacing()));
        const auto at = [&](int row, int column) {
            return QPoint(static_cast<int>(fm.horizontalAdvance('0') * column) + 1, row * line + line / 2);
        };
        // Row 1 is "Comments:" and row 2 "! measured": from column 4 to column 2 of the next row
        // selects "ents:" and the line break, then "! ".
        QTest::mousePress(text->viewport(), Qt::LeftButton, {}, at(1, 4));
        QTest::mouseMove(text->viewport(), at(2, 2));
        QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, at(2, 2));
        QCOMPARE(text->selectedText(), QString("ents:\n! "));
        // Row 4 is the option line "# GHz S RI R 50"; column 3 falls inside GHz, so a double click
        // selects that word.
        QTest::mouseDClick(text->viewport(), Qt::LeftButton, {}, at(4, 3));
        QCOMPARE(text->selectedText(), QString("GHz"));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("GHz"));
    }

    // A long sweep is listed without holding the window: the rows are found on a worker while the
    // view answers, and a set hidden and shown again is listed from the rows already found.
    void textViewAnswersWhileAMillionPointsAreListed() {
        Fixture fx;
        std::vector<TouchstonePoint> pts;
        // A million points, enough that listing them on the window's thread would hold it.
        constexpr std::size_t n = 1'000'000;
        pts.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double u = static_cast<double>(i) / (n - 1);
            pts.emplace_back(1.0 + u, SParamList{{u, -u}, {0.5, u}, {0.5, -u}, {-u, 0.25}});
        }
        const RFFilePtr big = makeRFFile("long.s2p", std::move(pts));
        fx.state.addFile(big);
        fx.state.addFile(twoPort("small.s2p"));
        DataTextView view(&fx.state);
        view.resize(600, 300);
        // Counts listingShown, expected once for the whole build.
        QSignalSpy shown(&view, &DataTextView::listingShown);
        // Shown, the view hands the rows to a worker and returns: it paints and takes input meanwhile.
        view.show();
        // Right after show the build is still running, and grab still paints a picture.
        QVERIFY(view.isBuilding());
        QVERIFY(!view.grab().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isBuilding(), 60000);
        const auto listing = view.listingView()->listing();
        QVERIFY(listing);
        QCOMPARE(listing->lineCount(), std::size_t(2 * 4 + n + 5 + 2));
        std::string last;
        // The expected last row is formatted in RI by the same function the listing uses.
        appendTextRow(last, big->s2pData.back(), "RI");
        QCOMPARE(listing->line(4 + n - 1), last);
        QCOMPARE(shown.count(), 1);

        // Scrolled to the end, the last rows are painted from the same listing.
        TextListingView* text = view.listingView();
        // At the far end, the first visible line lies within 50 lines of the end of the listing.
        text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
        QVERIFY(text->firstVisibleLine() + 50 > listing->lineCount());
        QVERIFY(!view.grab().isNull());

        // Kept to check that showing the set again reuses these rows, not rows built anew.
        const TextListingSet* bigRows = listing->sets().front().get();
        fx.state.setFilesVisible({big}, false);
        view.refreshNow();
        // Hiding a set drops it from the listing with no build.
        QVERIFY(!view.isBuilding());
        QCOMPARE(view.listingView()->listing()->sets().size(), std::size_t(1));
        fx.state.setFilesVisible({big}, true);
        view.refreshNow();
        QVERIFY(!view.isBuilding());
        // Shown again, the set is listed from the very same rows.
        QCOMPARE(view.listingView()->listing()->sets().front().get(), bigRows);

        // A change of the view finds the rows again, on the worker; the next change supersedes it.
        fx.state.setFreqViewFromDialog({1.0, 1.5});
        // A new frequency view starts a build; the second change, made while it runs, sets the
        // listing that remains.
        view.refreshNow();
        QVERIFY(view.isBuilding());
        fx.state.setFreqViewFromDialog({1.25, 1.5});
        view.refreshNow();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isBuilding(), 60000);
        const auto& narrowed = *view.listingView()->listing()->sets().front();
        QCOMPARE(narrowed.view.start, 1.25);
        // Frequencies run evenly from 1 to 2, so 1.25 to 1.5 is a quarter of the span: about n / 4
        // = 250000 rows, give or take two at the ends.
        QVERIFY(narrowed.rowCount > n / 4 - 2 && narrowed.rowCount < n / 4 + 2);

        // A selection of many lines reaches the clipboard from a worker.
        QSignalSpy copied(text, &TextListingView::copied);
        // Copying a million lines is done on a worker; copied is emitted once it has finished.
        text->selectAll();
        text->copy();
        QTRY_COMPARE_WITH_TIMEOUT(copied.count(), 1, 60000);
        const QString clip = QApplication::clipboard()->text();
        QVERIFY(clip.startsWith("--- long.s2p ---\nComments: (none)\n"));
        QCOMPARE(clip, view.shownText());
    }

    // With no set loaded the table shows its empty message.
    void tableViewShowsTheSParameterGridOfTheFirstSet() {
        Fixture fx;
        DataTableView view(&fx.state);
        view.resize(600, 300);
        view.show();
        view.refreshNow();
        QVERIFY(view.showsEmptyMessage());
        auto f = twoPort("a.s2p");
        f->format = "DB";
        // A zero S11 in dB would be minus infinity; the grid shows -999.00 for it.
        f->s2pData[0].sParams[0] = {0, 0};
        fx.state.addFile(f);
        view.refreshNow();
        QVERIFY(!view.showsEmptyMessage());
        // Nine columns: the frequency and two columns for each of the four parameters, with S21_dB
        // in column 3.
        QCOMPARE(view.grid()->model()->columnCount(), 9);
        QCOMPARE(headerText(view.grid(), 3), QString("S21_dB"));
        QCOMPARE(cellText(view.grid(), 0, 0), QString("1.00"));
        QCOMPARE(cellText(view.grid(), 0, 1), QString("-999.00"));
        // For an S-parameter grid the frozen first column is hidden.
        QVERIFY(view.firstColumn()->isHidden());
    }

    // A long spreadsheet is one table: its frozen first column shows the rows the grid shows, at
    // any scroll position and at the very end; the set is let go once it is no longer loaded.
    void longSpreadsheetScrollsAsOneTableAndIsLetGoWhenCleared() {
        Fixture fx;
        auto sheet = makeRFFile("sheet.csv", std::vector<TouchstonePoint>{});
        sheet->isSpreadsheet = true;
        sheet->tableHeaders = std::vector<std::string>{"Row", "A", "B"};
        std::vector<std::vector<std::string>> rows;
        // Rows r0 to r4999, with column A holding the row number.
        for (int r = 0; r < 5000; ++r) rows.push_back({"r" + std::to_string(r), std::to_string(r), "x"});
        sheet->tableRows = std::move(rows);
        fx.state.addCsvFile(sheet);
        DataTableView view(&fx.state);
        view.resize(600, 300);
        view.show();
        view.refreshNow();
        QScrollBar* bar = view.grid()->verticalScrollBar();
        // Rows are 24 pixels high, so 24 × 3000 + 7 lands 7 pixels into row 3000; the maximum is
        // checked too.
        for (int at : {24 * 3000 + 7, bar->maximum()}) {
            bar->setValue(at);
            settle();
            const int top = view.grid()->rowAt(0);
            // The first column shows the same top row, at the same height, as the grid.
            QVERIFY(top > 2900);
            QCOMPARE(view.firstColumn()->rowAt(0), top);
            QCOMPARE(view.firstColumn()->rowViewportPosition(top), view.grid()->rowViewportPosition(top));
            QCOMPARE(cellText(view.firstColumn(), top, 0), QString("r%1").arg(top));
            // The grid shows column A with two decimals, 3000.00, while the first column shows
            // r3000 as written.
            QCOMPARE(cellText(view.grid(), top, 0), QString("%1.00").arg(top));
        }
        // At the maximum, the bottom row in view is the last one, 4999.
        QCOMPARE(view.grid()->rowAt(view.grid()->viewport()->height() - 1), 4999);
        // Wheeling over the frozen column moves the grid too.
        view.firstColumn()->verticalScrollBar()->setValue(240);
        // 240 pixels at 24 per row puts row 10 at the top of the grid.
        QCOMPARE(view.grid()->rowAt(0), 10);

        // The local pointer is reset so that only the state and the view hold the set.
        const std::weak_ptr<RFFile> held = sheet;
        sheet.reset();
        view.hide();
        fx.state.clearFiles();
        // QTRY: the view may let the set go a little after the clear.
        QTRY_VERIFY(held.expired());
    }

    // ---- the screen holds them all
    void screenShowsTheControlsOnceDataIsLoaded() {
        RFGraphScreenState state;
        RFGraphScreen screen(&state);
        screen.resize(1000, 700);
        screen.show();
        // The screen holds the file list, the chips, the control bar and the frequency row as
        // children.
        auto* list = screen.findChild<FileListPanel*>();
        auto* chips = screen.findChild<TraceVisibilityBar*>();
        QVERIFY(list && chips && screen.findChild<ControlBar*>() && screen.findChild<FreqRangeRow*>());
        QVERIFY(screen.findChild<QPushButton*>("openCsvButton"));
        settle();
        // The file list stays hidden while no set is loaded.
        QVERIFY(!list->isVisible());
        state.addFile(twoPort("a.s2p"));
        settle();
        // Once a set is loaded, the list, the chips and the save button show.
        QVERIFY(list->isVisible() && chips->isVisible());
        QVERIFY(!screen.findChild<QPushButton*>("saveSnpButton")->isHidden());

        // Choosing the text type shows the text view, already listing the set.
        state._chooseChartType(ChartType::text);
        settle();
        auto* text = screen.findChild<DataTextView*>();
        QVERIFY(text->isVisible());
        QVERIFY(text->shownText().startsWith("--- a.s2p ---"));
    }

    // ---- platform controls
    void dropdownMenuIsBoundedAndCompactBoxIsFixed() {
        QComboBox* box = _buildStyledDropdown(QColor(0xFFFFF9C4), 11, 26);
        for (int i = 0; i < 50; ++i) box->addItem(QString::number(i));
        // With 50 items the visible part of the menu stays within kDropdownMenuMaxHeight, at 24
        // pixels per item.
        QVERIFY(box->maxVisibleItems() * 24 <= kDropdownMenuMaxHeight);
        // The box keeps the height of 26 it was built with.
        QCOMPARE(box->height(), 26);
        // The dropdown was built without a parent, so the test deletes it.
        delete box;
        CompactCheckBox check(18);
        // The compact box is fixed at 18 × 18 and checkable.
        QCOMPARE(check.size(), QSize(18, 18));
        QVERIFY(check.isCheckable());
        RangeSlider empty;
        // Bounds of 2 and 2 leave no range: a click in the middle emits no valuesChanged.
        empty.setBounds(2, 2);
        empty.resize(200, 20);
        bool moved = false;
        connect(&empty, &RangeSlider::valuesChanged, this, [&] { moved = true; });
        QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(!moved);
    }
};

// QTEST_MAIN makes the application object and runs every slot; the .moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestChartControls)
#include "tst_chart_controls.moc"
