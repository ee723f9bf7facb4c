#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <memory>

#include <sys/stat.h>

#include "../../support/event_order.h"
#include "../../support/held_pool.h"
#include "../../support/zip_builder.h"
#include "chart/chart_area.h"
#include "chart/chart_file_actions.h"
#include "chart/line_chart_view.h"
#include "chart/markers/floating_panels.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "config/korvex_config.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/chart_column.h"
#include "desktop/column/graph_entry_dialogs.h"
#include "desktop/column/graph_list_panel.h"
#include "desktop/column/plot_settings_panel.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

// A column bound to an attached chart, a settings store of its own and a temporary folder shown
// in the explorer; the messages it shows are collected.
struct Column {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("settings.ini")};
    RFGraphScreenState chart;
    QStringList messages;
    QList<StepOutcome> outcomes;
    int saved = 0;
    // Where the messages are also shown, when a test reads the window's notices.
    MessageBar* bar = nullptr;
    std::unique_ptr<ChartColumn> column;

    explicit Column(const QString& extension = ".pcf", ChartColumnSetup setup = {}) {
        chart.attach();
        setup.chart = &chart;
        setup.extension = extension;
        if (extension == ".pcfs") setup.pathKey = "korvex_sim_cfg_last_path";
        setup.getFolder = [this] { return dir.path(); };
        setup.onSaved = [this] { ++saved; };
        setup.snack = [this](const QString& t, StepOutcome o) {
            messages << t;
            outcomes << o;
            if (bar) bar->showOutcome(o, t);
        };
        setup.settings = &store;
        column = std::make_unique<ChartColumn>(std::move(setup));
        column->resize(390, 520);
        column->show();
    }
    GraphListPanel& list() { return *column->graphList(); }
    PlotSettingsPanel& settings() { return *column->plotSettings(); }

    // Adds a chart through the Add Chart dialog as a user would fill it in.
    void addChart(const QString& type, int in, int out) {
        list().runDialog = [&](QDialog& d) {
            auto& dialog = static_cast<ChartTypeDialog&>(d);
            dialog.chooseType(type);
            dialog.chooseInPort(in);
            dialog.chooseOutPort(out);
            return int(QDialog::Accepted);
        };
        list().addChart();
    }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A column whose messages, and its chart's, show on a shown window's message bar.
struct ShownColumn {
    QWidget window;
    Column c;
    ShownColumn() {
        window.resize(1024, 900);
        window.show();
        c.bar = new MessageBar(&window);
        c.chart.setMessageBar(c.bar);
    }
};

const QString kBandPass = QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p";

// A configuration saved with its de-embedding applied: the band-pass set as the input fixture and
// `outputFixture` as the output one.
void writeDeembeddedConfig(const QString& path, const QStringList& listed, const QString& outputFixture) {
    nlohmann::json files = nlohmann::json::array();
    for (const QString& f : listed) files.push_back(f.toStdString());
    writeFile(path, QByteArray::fromStdString(nlohmann::json{
                        {"graphs", nlohmann::json::array()},
                        {"chartState", {{"loadedFiles", files}}},
                        {"deembed",
                         {{"enabled", true},
                          {"inputPath", kBandPass.toStdString()},
                          {"outputPath", outputFixture.toStdString()},
                          {"applied", true}}}}.dump()));
}

// The plot settings follow the chart's markers and Smith format from the panel's first frame on, a
// one-frame timer started with the panel. A fixed wait can run out while a loaded machine keeps
// the test from running, leaving that timer unfired. Timers fire in the order they fall due, so
// once a longer one started after the panel's has fired, the panel's has too.
void waitPastTheFirstFrame() {
    auto passed = std::make_shared<bool>(false);
    QTimer::singleShot(50, qApp, [passed] { *passed = true; });
    QTRY_VERIFY(*passed);
}

// A two-port whose values all have |S| = 0.4: each trace is flat up to rounding.
const QByteArray kFlatTwoPort =
    "# GHz S MA R 50\n"
    "2.000 0.4 -155 0.4 -155 0.4 -155 0.4 -155\n"
    "2.500 0.4 -170 0.4 -170 0.4 -170 0.4 -170\n"
    "3.000 0.4 -179 0.4 -179 0.4 -179 0.4 -179\n"
    "3.500 0.4 -150 0.4 -150 0.4 -150 0.4 -150\n";

// The axes the chart paints: finite ends no closer than the view rule allows, a handful of ticks in
// order, and the labels between the ends each reading differently.
void verifySaneAxes(const LineChartData& d) {
    for (const auto& [range, side] : {std::pair{d.yRange, &d.left}, std::pair{d.xRange, &d.bottom}}) {
        const QString at = QString("%1 .. %2").arg(range.start, 0, 'g', 17).arg(range.end, 0, 'g', 17);
        QVERIFY2(std::isfinite(range.start) && std::isfinite(range.end), qPrintable(at));
        QVERIFY2(range.span() >= 0.9 * narrowestViewSpan(range.start / 2 + range.end / 2), qPrintable(at));
        const std::vector<double> ticks = LineChartView::axisValues(range, side->interval);
        QVERIFY2(ticks.size() >= 10 && ticks.size() <= 13, qPrintable(at));
        QVERIFY2(std::is_sorted(ticks.begin(), ticks.end()), qPrintable(at));
        QStringList labels;
        for (double v : ticks)
            if (const auto t = side->tickLabel(v, range)) labels << t->text;
        QVERIFY2(labels.size() >= 8, qPrintable(at + ": " + labels.join(" ")));
        for (int i = 1; i < labels.size(); ++i)
            QVERIFY2(labels[i] != labels[i - 1], qPrintable(labels.join(" ")));
    }
}

}  // namespace

class TestChartColumn : public QObject {
    Q_OBJECT

  private slots:
    // The theme sizes fonts in pixels; the empty list's smaller hint must not scale the point size
    // that such a font lacks.
    void theEmptyListsHintDrawsWithAPixelSizedFont() {
        const QFont appFont = QApplication::font();
        QFont pixelFont = appFont;
        pixelFont.setPixelSize(13);
        QApplication::setFont(pixelFont);
        {
            Column c;
            QTest::failOnWarning(QRegularExpression("Point size"));
            c.column->grab();
        }
        QApplication::setFont(appFont);
    }

    void addingAChartShowsItAndHandsItToThePlotSettings() {
        Column c;
        QCOMPARE(c.settings().headerText(), QString("Plot Settings"));
        c.addChart("smithChart", 1, 2);
        QCOMPARE(c.list().selectedIndex(), 0);
        QCOMPARE(c.chart.chartType(), ChartType::smithChart);
        QCOMPARE(c.chart.graphTitle(), QString("S21"));
        QCOMPARE(c.settings().headerText(), QString("Plot Settings  \u2014  S21"));
        QVERIFY(c.settings().rowShown("Data Format"));
        QVERIFY(!c.settings().rowShown("Ref Level (dB)"));

        // Changing the chart to a magnitude chart swaps the rows and resets a typed title.
        c.settings().titleField()->setText("My filter");
        emit c.settings().titleField()->returnPressed();
        QCOMPARE(c.chart.graphTitle(), QString("My filter"));
        c.settings().runDialog = [](QDialog& d) {
            static_cast<ChartTypeDialog&>(d).chooseType("magnitudeDB");
            return int(QDialog::Accepted);
        };
        c.settings().showChangeChartDialog();
        QCOMPARE(c.chart.chartType(), ChartType::magnitudeDB);
        QCOMPARE(c.list().entries()[0]->graphTitle, std::string("S21"));
        QCOMPARE(c.settings().titleField()->text(), QString("S21"));
        QVERIFY(c.settings().rowShown("Span (dB)"));
        QVERIFY(!c.settings().rowShown("Show Freq. Range"));
    }

    // The markers field takes only markers the Simulator's tune frequency may take, and a text of as
    // many markers as a chart takes whole; nothing is placed in part.
    void markersFieldRefusesByNameAndTakesLongTexts() {
        Column c;
        QWidget host;
        MessageBar bar(&host);
        c.chart.setMessageBar(&bar);
        c.addChart("magnitudeDB", 1, 2);
        QVERIFY(passTimersOf(16));  // the panel follows the chart's markers from its first frame on
        PlotSettingsPanel& p = c.settings();
        const GraphEntryPtr e = c.list().entries()[0];
        p.markerField()->setText("1920");
        emit p.markerField()->returnPressed();

        p.markerField()->setText("1980, -500");
        emit p.markerField()->returnPressed();
        QCOMPARE(c.chart.markers(), std::vector<double>{1.92});
        QCOMPARE(e->markerFreqsMhz, std::string("1920.00"));
        QCOMPARE(bar.currentText(), QString("\"Marker (MHz)\": a marker must be at least 0 MHz, not -500.0"));

        // 300 markers in a long form: well past the 32,767 characters a field holds by default.
        QString text;
        for (int i = 0; i < 300; ++i) text += QString("%1.%2, ").arg(1000 + i).arg(QString(110, '0') + "1");
        QVERIFY(text.size() > 32767);
        p.markerField()->setText(text);
        QCOMPARE(p.markerField()->text(), text);
        emit p.markerField()->returnPressed();
        QCOMPARE(c.chart.markers().size(), std::size_t(300));
        QCOMPARE(c.chart.markers()[299], 1.299);

        // A text the field had to cut is named, and nothing of it placed.
        p.markerField()->setText("1920, " + QString(p.markerField()->maxLength(), '0'));
        emit p.markerField()->returnPressed();
        QCOMPARE(c.chart.markers().size(), std::size_t(300));
        QVERIFY2(bar.currentText().contains("may have been cut: nothing was placed"),
                 qPrintable(bar.currentText()));
    }

    void plotSettingsEditTheEntryAndTheChart() {
        Column c;
        c.addChart("magnitudeDB", 1, 2);
        waitPastTheFirstFrame();
        PlotSettingsPanel& p = c.settings();
        const GraphEntryPtr e = c.list().entries()[0];

        p.markerField()->setText("1920, abc, 1980");
        emit p.markerField()->returnPressed();
        QCOMPARE(c.chart.markers(), (std::vector<double>{1.92, 1.98}));
        QCOMPARE(p.markerField()->text(), QString("1920.00, 1980.00"));
        QCOMPARE(e->markerFreqsMhz, std::string("1920.00, 1980.00"));

        // Refused silently: start not below stop, span not above 0, text that is not a number.
        const ViewRange before = c.chart.freqView();
        p.startField()->setText("2000");
        p.stopField()->setText("1000");
        p.applyFreqRange();
        QCOMPARE(c.chart.freqView(), before);
        p.startField()->setText("1000");
        p.stopField()->setText("2000");
        p.applyFreqRange();
        QCOMPARE(c.chart.freqView(), (ViewRange{1, 2}));
        QCOMPARE(*e->startFreqMhz, 1000.0);
        p.refField()->setText("-10");
        p.spanField()->setText("0");
        p.applyRefSpan();
        QVERIFY(!e->ySpan);
        p.spanField()->setText("50");
        p.applyRefSpan();
        QCOMPARE(c.chart.yView(), (ViewRange{-60, -10}));
        QCOMPARE(*e->refLevel, -10.0);

        // A Smith format chosen on the chart itself comes back into the entry and the list.
        c.chart.setSmithFormatByName("magPhase");
        QCOMPARE(e->smithDisplayFormat, std::string("magPhase"));
        p.tapVisibility(1, false);
        QVERIFY(!c.chart.showMarkerBox());
        QVERIFY(!e->showMarkers);
    }

    // A view a few rounding steps wide, however it is asked for, is widened to one whose ticks move:
    // the chart paints it with labelled, distinct ticks instead of holding the window for ever.
    void aNarrowViewIsWidenedUntilItsTicksMove_data() {
        QTest::addColumn<QString>("way");
        for (const char* way :
             {"open flat file", "y zoom", "typed span", "typed stop", "pcf y", "pcf freq", "open crystal"})
            QTest::newRow(way) << way;
    }
    void aNarrowViewIsWidenedUntilItsTicksMove() {
        QFETCH(QString, way);
        Column c;
        RFGraphScreen view{&c.chart};
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString flat = c.dir.filePath("flat.s2p");
        writeFile(flat, kFlatTwoPort);
        const auto openSnp = [&](const QString& path) {
            FileDialogs::Answers answers;
            answers.openFile = [path](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);
            ChartFileActions(&c.chart)._loadFile();
            FileDialogs::setAnswers(nullptr);
            QTRY_VERIFY(!c.chart.isLoading());
            QCOMPARE(c.chart.files().size(), std::size_t(1));
        };
        const auto loadPcf = [&](nlohmann::json chartState) {
            chartState["loadedFiles"] = {std::string(KORVEX_TEST_DATA) + "/bpf_2g4.s2p"};
            const QString path = c.dir.filePath("narrow.pcf");
            writeFile(
                path,
                QByteArray::fromStdString(
                    nlohmann::json{{"graphs", nlohmann::json::array()}, {"chartState", chartState}}.dump()));
            bool done = false, ok = false;
            c.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
            QTRY_VERIFY(done);
            QVERIFY(ok);
        };
        if (way == "open flat file") {
            openSnp(flat);
            // Flat traces are scaled as one flat value: a unit and its margin each way.
            QCOMPARE(qRound(c.chart.yView().span() * 10), 24);
        } else if (way == "y zoom") {
            openSnp(QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p");
            c.addChart("magnitudeDB", 2, 1);
            // The entry's steps after the next frame and the one after.
            QVERIFY(passTimersOf(16) && passTimersOf(16));
            auto* zoomIn = view.findChild<QToolButton*>("viewButton6");
            QVERIFY(zoomIn);
            for (int i = 0; i < 120; ++i) zoomIn->click();
            const ViewRange y = c.chart.yView();
            QVERIFY(std::abs(y.span() / narrowestViewSpan(y.start / 2 + y.end / 2) - 1) < 0.1);
        } else if (way == "typed span" || way == "typed stop") {
            openSnp(QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p");
            c.addChart("magnitudeDB", 2, 1);
            PlotSettingsPanel& p = c.settings();
            if (way == "typed span") {
                p.refField()->setText("1");
                p.spanField()->setText("1e-16");
                p.applyRefSpan();
                QVERIFY(std::abs(c.chart.yView().end - 1) < 1e-6);
            } else {
                p.startField()->setText("1000");
                p.stopField()->setText("1000.000000000001");
                p.applyFreqRange();
                QVERIFY(std::abs(c.chart.freqView().start - 1) < 1e-6);
            }
        } else if (way == "open crystal") {
            // A 32.768 kHz crystal measured over 10 Hz: the view is the data's range.
            QByteArray text = "# Hz S RI R 50\n";
            for (int i = 0; i <= 200; ++i) {
                const double t = i / 200.0;
                text += QByteArray::number(32763 + 10 * t, 'f', 2) + " " + QByteArray::number(0.9 - 0.5 * t) +
                        " " + QByteArray::number(-0.1 + 0.3 * t) + " " + QByteArray::number(0.01 + 0.2 * t) +
                        " 0.02 0.003 " + QByteArray::number(-0.004 * t) + " " +
                        QByteArray::number(0.7 - t / 4) + " 0.05\n";
            }
            const QString crystal = c.dir.filePath("crystal.s2p");
            writeFile(crystal, text);
            openSnp(crystal);
            const auto& points = c.chart.files().front()->s2pData;
            QCOMPARE(c.chart.freqView(), (ViewRange{points.front().freq, points.back().freq}));
        } else if (way == "pcf y") {
            loadPcf({{"yMin", 1e20}, {"yMax", 1e20 + 65536}});
            QCOMPARE(c.chart.yView().start / 2 + c.chart.yView().end / 2, 1e20 + 32768);
        } else {
            loadPcf({{"freqStartGhz", 1e14}, {"freqEndGhz", 1e14 + 0.0625}});
            QCOMPARE(c.chart.freqView().start / 2 + c.chart.freqView().end / 2, 1e14);
        }
        if (QTest::currentTestFailed()) return;
        // What the window paints once the move to the new view has ended, every tick of it drawn.
        QTRY_VERIFY(!view.chartView()->isAnimating());
        const auto shown = [&]() -> const LineChartData& { return view.chartView()->shownData(); };
        QTRY_COMPARE(shown().yRange, c.chart.yView());
        QTRY_COMPARE(shown().xRange, c.chart.freqView());
        QVERIFY(!view.grab().isNull());
        verifySaneAxes(shown());
    }

    void selectingAnEntryStoresTheChartIntoTheOldOneAndAppliesTheNew() {
        Column c;
        c.addChart("magnitudeDB", 1, 2);
        c.addChart("phase", 1, 1);
        waitPastTheFirstFrame();
        c.chart.replaceMarkersGhz({2.5});
        c.list().tapRow(0, false);
        QCOMPARE(c.list().entries()[1]->markerFreqsMhz, std::string("2500.00"));
        QCOMPARE(c.chart.chartType(), ChartType::magnitudeDB);
        QVERIFY(c.chart.markers().empty());  // entry 0 has no markers
        c.list().selectIdx(1);
        QCOMPARE(c.chart.chartType(), ChartType::phase);
        QCOMPARE(c.chart.markers(), std::vector<double>{2.5});

        // An entry without stored ranges shows the chart's view; reference and span keep their text.
        c.settings().refField()->setText("-3");
        c.chart.setFreqRangeGhz(0.5, 0.75);
        c.addChart("groupDelay", 1, 2);
        QCOMPARE(c.settings().startField()->text(), QString("500.00"));
        QCOMPARE(c.settings().stopField()->text(), QString("750.00"));
        QCOMPARE(c.settings().refField()->text(), QString("-3"));
    }

    void rowsAnswerTapsCtrlClicksDragsAndKeys() {
        Column c;
        c.addChart("magnitudeDB", 1, 1);
        c.addChart("smithChart", 1, 1);
        c.addChart("phase", 1, 2);
        auto* rows = c.column->findChild<QWidget*>("graphRows");
        QVERIFY(rows);
        auto rowCentre = [](int i) { return QPoint(60, i * 22 + 11); };
        auto names = [&] {
            std::string s;
            for (const auto& e : c.list().entries()) s += e->chartType.substr(0, 1);
            return s;
        };
        QTest::mouseClick(rows, Qt::LeftButton, {}, rowCentre(0));
        QCOMPARE(c.list().selectedIndex(), 0);
        QCOMPARE(c.chart.chartType(), ChartType::magnitudeDB);
        QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
        QCOMPARE(c.list().selectedIndex(), 0);
        QVERIFY(c.list().list().isPicked(c.list().entries()[2]->id));

        // The selected row dragged below the last row lands last and stays selected.
        QTest::mousePress(rows, Qt::LeftButton, {}, rowCentre(0));
        QMouseEvent move(QEvent::MouseMove, QPointF(60, 3 * 22 + 2), rows->mapToGlobal(QPointF(60, 68)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
        QTest::mouseRelease(rows, Qt::LeftButton, {}, QPoint(60, 3 * 22 + 2));
        QCOMPARE(names(), std::string("spm"));
        QCOMPARE(c.list().selectedIndex(), 2);

        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_Up);
        QCOMPARE(c.list().selectedIndex(), 1);
        QCOMPARE(c.chart.chartType(), ChartType::phase);
        QTest::keyClick(rows, Qt::Key_Delete);
        QCOMPARE(names(), std::string("sm"));
        QCOMPARE(c.list().selectedIndex(), 1);
        QCOMPARE(c.chart.chartType(), ChartType::magnitudeDB);
    }

    void syncGoesToThePickedEntriesEvenAfterRowsMoved() {
        Column c;
        c.addChart("magnitudeDB", 1, 1);  // A
        c.addChart("magnitudeDB", 1, 2);  // B
        c.addChart("magnitudeDB", 2, 2);  // C
        c.list().tapRow(0, false);
        c.list().syncSelected(nullptr);
        QCOMPARE(c.messages.last(), QString("Ctrl+click to select target graphs first."));

        c.list().tapRow(2, true);  // pick C
        c.list().entries()[0]->graphTitle = "From A";
        c.list().removeSelected();  // A goes; B is selected, C moved up to row 1
        QCOMPARE(c.list().selectedIndex(), 0);
        QString headline;
        c.list().runDialog = [&](QDialog& d) {
            auto& dialog = static_cast<SyncDialog&>(d);
            headline = dialog.headline();
            for (const char* k :
                 {"legend", "markers", "markerFreqs", "freqRange", "yAxis", "smithFmt", "textStyles"})
                dialog.setChoice(k, false);
            return int(QDialog::Accepted);
        };
        c.list().entries()[0]->graphTitle = "From B";
        c.list().syncSelected(nullptr);
        QCOMPARE(headline, QString("Sync from  \"S21\"  \u2192  selected"));
        QCOMPARE(c.list().entries()[1]->graphTitle, std::string("From B"));
    }

    void theDialogsShowEveryTextWhole() {
        SyncDialog sync("S21");
        ChartTypeDialog add("Add Chart", "magnitudeDB", 1, 1);
        for (QDialog* d : {static_cast<QDialog*>(&sync), static_cast<QDialog*>(&add)}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            for (QWidget* w : d->findChildren<QWidget*>()) {
                auto* label = qobject_cast<QLabel*>(w);
                if (label && label->wordWrap())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                             qPrintable(label->text()));
                else if (label || qobject_cast<QAbstractButton*>(w))
                    QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->property("text").toString()));
            }
            d->hide();
        }
    }

    void saveWritesToTheShownFolderAndRemembersTheFile() {
        Column c;
        c.addChart("smithChart", 1, 1);
        c.addChart("groupDelay", 1, 2);
        c.column->configRow()->save();
        QTRY_VERIFY_WITH_TIMEOUT(!c.column->configRow()->isSaving(), 20000);
        const QString target = QDir(c.dir.path()).filePath("PLOT.pcf");
        QVERIFY(QFile::exists(target));
        QCOMPARE(c.store.getString("korvex_cfg_last_path").value_or(""), target);
        QCOMPARE(c.messages.last(), QString("Saved \u2713  PLOT.pcf"));
        QCOMPARE(c.outcomes.last(), StepOutcome::done);
        QCOMPARE(c.saved, 1);
        const auto doc = decodeConfigText(readFile(target).toStdString());
        QCOMPARE(doc["graphs"].size(), std::size_t(2));
        QCOMPARE(doc["selectedIndex"].get<int>(), 1);
        QVERIFY(doc.contains("chartState"));

        // The next save goes to the same file; no temporary file is left beside it.
        c.list().selectIdx(0);
        c.column->configRow()->save();
        QTRY_VERIFY_WITH_TIMEOUT(!c.column->configRow()->isSaving(), 20000);
        QCOMPARE(decodeConfigText(readFile(target).toStdString())["selectedIndex"].get<int>(), 0);
        QCOMPARE(QDir(c.dir.path()).entryList({".korvex-*"}, QDir::Files | QDir::Hidden).size(), 0);

        // A failed write says why and changes neither the row's file nor the remembered one.
        const QString unreachable = c.dir.filePath("missing/PLOT.pcf");
        c.column->configRow()->setExternalPath(unreachable);
        c.column->configRow()->save();
        QTRY_VERIFY_WITH_TIMEOUT(!c.column->configRow()->isSaving(), 20000);
        QVERIFY(c.messages.last().startsWith("Save failed: "));
        QCOMPARE(c.outcomes.last(), StepOutcome::refused);
        QCOMPARE(c.column->configRow()->lastPath().value_or(""), unreachable);
        QCOMPARE(c.store.getString("korvex_cfg_last_path").value_or(""), target);
        QCOMPARE(c.saved, 2);

        // A remembered ".json" file of an older run is saved as ".pcf".
        Column next;
        next.store.setString("korvex_cfg_last_path", next.dir.filePath("old.JSON"));
        ChartColumnSetup setup = ChartColumnSetup::plot(&next.chart);
        setup.settings = &next.store;
        ChartColumn again(setup);
        again.configRow()->save();
        QTRY_VERIFY_WITH_TIMEOUT(!again.configRow()->isSaving(), 20000);
        QVERIFY(QFile::exists(next.dir.filePath("old.pcf")));
    }

    void saveAsAndLoadGoThroughTheDialogs() {
        Column c;
        c.addChart("phase", 2, 1);
        QString suggested, answer;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString& name) {
            suggested = name;
            return answer;
        };
        answers.openFile = [&](const QString&) { return answer; };
        FileDialogs::setAnswers(&answers);
        CfgMenuPanel& row = *c.column->configRow();

        // Cancelled: nothing changes, nothing is said.
        row.saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        row.load();
        QCOMPARE(suggested, QString("PLOT.pcf"));
        QVERIFY(c.messages.isEmpty());
        QVERIFY(!row.lastPath());

        answer = c.dir.filePath("bench.pcf");
        row.saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString("Saved As \u2713  bench.pcf"));
        QCOMPARE(row.lastPath().value_or(""), answer);
        row.saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(suggested, QString("bench.pcf"));

        // The row's load reads a file without "graphs" as an empty list; a broken file is reported.
        writeFile(c.dir.filePath("empty.pcf"), R"({"selectedIndex": 0})");
        answer = c.dir.filePath("empty.pcf");
        row.load();
        QTRY_COMPARE(c.messages.last(), QString("Loaded: empty.pcf"));
        QCOMPARE(c.outcomes.last(), StepOutcome::done);
        QVERIFY(c.list().entries().empty());
        QCOMPARE(c.store.getString("korvex_cfg_last_path").value_or(""), answer);
        writeFile(c.dir.filePath("broken.pcf"), "{");
        answer = c.dir.filePath("broken.pcf");
        row.load();
        QTRY_VERIFY(c.messages.last().startsWith("Load failed: "));
        QCOMPARE(c.outcomes.last(), StepOutcome::refused);
        QCOMPARE(row.lastPath().value_or(""), c.dir.filePath("empty.pcf"));
        FileDialogs::setAnswers(nullptr);
    }

    // A file refused for any of its records, through the row's Cfg. Load: the graph list, the
    // chart's sets and markers, its de-embedding and the simulator are as they were, and the
    // message names the cause.
    void aLoadRefusedForAnyRecordChangesNothing() {
        const std::string other = std::string(KORVEX_TEST_DATA) + "/antenna_900m.s1p";
        const nlohmann::json graphs = nlohmann::json::array({{{"inputPort", 2}, {"outputPort", 2}}});
        const nlohmann::json files = {other, other};
        struct Case {
            const char* file;
            nlohmann::json body;
            QString message;
            nlohmann::json entries = nullptr;  // the file's graph list, when not `graphs`
        };
        const Case cases[] = {
            {"x.pcf",
             {{"chartState", {{"markers", {"x"}}, {"loadedFiles", files}}}},
             "Load failed: 'markers' is not a list of numbers"},
            {"files.pcf",
             {{"chartState", {{"markers", {2.4}}, {"loadedFiles", {1}}}}},
             "Load failed: 'loadedFiles' is not a list of texts"},
            {"fixture.pcf",
             {{"chartState", {{"loadedFiles", files}}}, {"deembed", {{"enabled", true}, {"inputPath", 7}}}},
             "Load failed: 'inputPath' is not a string"},
            {"sim.pcfs",
             {{"chartState", {{"markers", {2.4}}, {"loadedFiles", files}}},
              {"simState", {{"inputPortIndex", 0}}}},
             "Load failed: "},
        };
        for (const Case& k : cases) {
            std::vector<SimulatorSnapshot> applied;
            ChartColumnSetup setup;
            setup.applySimSnapshot = [&](SimulatorSnapshot s) { applied.push_back(std::move(s)); };
            setup.getSimSnapshot = [] { return [] { return nlohmann::json{{"numPoints", 201}}; }; };
            Column c(QString(k.file).endsWith(".pcfs") ? ".pcfs" : ".pcf", setup);
            c.addChart("magnitudeDB", 1, 2);
            c.addChart("phase", 2, 1);
            ChartFileActions(&c.chart).handleSharedPaths({QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p"});
            QTRY_COMPARE(c.chart.files().size(), std::size_t(1));
            c.chart.replaceMarkersGhz({1.5, 2.5});
            c.chart.restoreDeembedState(false, true, false, QString::fromStdString(other), "");
            const QString filesBefore = QString::fromStdString(c.chart.files()[0]->name);
            const std::vector<double> markersBefore = c.chart.markers();

            nlohmann::json doc = k.body;
            doc["graphs"] = k.entries.is_null() ? graphs : k.entries;
            doc["selectedIndex"] = 0;
            const QString path = c.dir.filePath(k.file);
            writeFile(path, QByteArray::fromStdString(doc.dump()));
            FileDialogs::Answers answers;
            answers.openFile = [&](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);
            c.messages.clear();
            c.column->configRow()->load();
            FileDialogs::setAnswers(nullptr);
            QTRY_VERIFY2(!c.messages.isEmpty(), k.file);
            QVERIFY2(c.messages.last().startsWith(k.message), qPrintable(c.messages.last()));
            if (QString(k.file).endsWith(".pcfs"))
                QVERIFY2(c.messages.last().contains("port numbers start at 1"),
                         qPrintable(c.messages.last()));
            else
                QCOMPARE(c.messages.last(), k.message);
            QCOMPARE(c.list().entries().size(), std::size_t(2));
            QCOMPARE(c.list().entries()[0]->graphTitle, std::string("S21"));
            QCOMPARE(c.list().entries()[1]->graphTitle, std::string("S12"));
            QCOMPARE(c.chart.files().size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(c.chart.files()[0]->name), filesBefore);
            QCOMPARE(c.chart.markers(), markersBefore);
            QCOMPARE(c.chart.deembedInputPath(), QString::fromStdString(other));
            QVERIFY(c.chart.deembedFlipInput());
            QVERIFY(!c.chart.deembedEnabled());
            QVERIFY(applied.empty());
            QVERIFY(!c.column->configRow()->lastPath());
        }
    }

    // A stored configuration with a marker the marker field refuses (earlier versions wrote some
    // below 0 MHz) opens: that marker is left out and named, everything else loads, and the file
    // then saved opens with no word of it.
    void aMarkerBelowZeroIsLeftOutAndTheRestLoads() {
        Column c;
        const std::string amp = std::string(KORVEX_TEST_DATA) + "/bpf_2g4.s2p";
        const nlohmann::json doc = {
            {"selectedIndex", 0},
            {"graphs",
             {{{"chartType", "phase"},
               {"inputPort", 1},
               {"outputPort", 2},
               {"markerFreqsMhz", "2400.00, -500.00"}},
              {{"inputPort", 2}, {"outputPort", 2}, {"markerFreqsMhz", "2450.00"}}}},
            {"chartState", {{"chartType", "phase"}, {"markers", {2.4, -0.5}}, {"loadedFiles", {amp}}}}};
        const QString path = c.dir.filePath("old.pcf");
        writeFile(path, QByteArray::fromStdString(doc.dump()));
        bool done = false, ok = false;
        c.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
        QCOMPARE(c.messages.last(),
                 QString("Config loaded: old.pcf; markers left out: graph 1's 'markerFreqsMhz': "
                         "a marker must be at least 0 MHz, not -500.0; 'markers': a marker "
                         "must be at least 0 MHz, not -500.0"));
        QCOMPARE(c.list().entries().size(), std::size_t(2));
        QCOMPARE(c.list().entries()[0]->markerFreqsMhz, std::string("2400.00"));
        QCOMPARE(c.list().entries()[1]->markerFreqsMhz, std::string("2450.00"));
        QCOMPARE(c.chart.files().size(), std::size_t(1));
        QCOMPARE(c.chart.chartType(), ChartType::phase);
        QCOMPARE(c.chart.markers(), std::vector<double>{2.4});

        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return c.dir.filePath("new.pcf"); };
        answers.openFile = [&](const QString&) { return c.dir.filePath("new.pcf"); };
        FileDialogs::setAnswers(&answers);
        c.column->configRow()->saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!c.column->configRow()->isSaving(), 20000);
        c.column->configRow()->load();
        FileDialogs::setAnswers(nullptr);
        QTRY_VERIFY(c.messages.last().startsWith("Loaded: new.pcf"));
        QVERIFY2(!c.messages.last().contains("markers left out"), qPrintable(c.messages.last()));
        QCOMPARE(c.chart.markers(), std::vector<double>{2.4});
    }

    // Markers typed at the edges of what the marker field takes are saved, and the saved file opens
    // again with them.
    void markersTypedAtTheFieldsEdgesSaveAndOpenAgain() {
        Column source;
        source.addChart("magnitudeDB", 1, 2);
        waitPastTheFirstFrame();
        source.settings().markerField()->setText("0, 10000000");
        emit source.settings().markerField()->returnPressed();
        QCOMPARE(source.chart.markers(), (std::vector<double>{0.0, 10000.0}));
        const QString path = source.dir.filePath("edges.pcf");
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return path; };
        answers.openFile = [&](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);
        source.column->configRow()->saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!source.column->configRow()->isSaving(), 20000);
        QCOMPARE(source.messages.last(), QString("Saved As \u2713  edges.pcf"));

        Column c;
        c.column->configRow()->load();
        FileDialogs::setAnswers(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!c.messages.isEmpty(), kConditionLimitMs);
        QCOMPARE(c.messages.last(), QString("Loaded: edges.pcf"));
        QCOMPARE(c.list().entries().size(), std::size_t(1));
        QCOMPARE(c.list().entries()[0]->markerFreqsMhz, std::string("0.00, 10000000.00"));
        QCOMPARE(c.chart.markers(), (std::vector<double>{0.0, 10000.0}));
    }

    void aDroppedFileRestoresTheEntriesTheFilesAndTheMarkers() {
        Column source;
        source.addChart("smithChart", 1, 1);
        source.addChart("magnitudeDB", 1, 2);
        source.list().entries()[1]->markerFreqsMhz = "2400.00";
        source.list().entries()[1]->refLevel = -5;
        waitPastTheFirstFrame();
        QStringList toLoad{QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p"};
        ChartFileActions(&source.chart).handleSharedPaths(toLoad);
        source.chart.replaceMarkersGhz({2.4, 2.45});
        source.column->configRow()->save();
        QTRY_VERIFY_WITH_TIMEOUT(!source.column->configRow()->isSaving(), 20000);
        const QString file = QDir(source.dir.path()).filePath("PLOT.pcf");

        Column c;
        bool done = false, ok = false;
        c.column->loadConfigFile(file, [&](bool r) { done = true, ok = r; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
        QCOMPARE(c.list().entries().size(), std::size_t(2));
        // The selected entry took the chart's state just before the save, and follows the Smith
        // format the loaded dB file gave the chart once the restore publishes it.
        source.list().entries()[1]->smithDisplayFormat = "logPhase";
        for (std::size_t i = 0; i < 2; ++i) {
            QVERIFY(KorvexConfig::entryToMap(*c.list().entries()[i]) ==
                    KorvexConfig::entryToMap(*source.list().entries()[i]));
            QVERIFY(c.list().entries()[i]->id != source.list().entries()[i]->id);
        }
        QCOMPARE(c.list().entries()[1]->markerFreqsMhz, std::string("2400.00, 2450.00"));
        QCOMPARE(*c.list().entries()[1]->refLevel, -5.0);
        QCOMPARE(c.chart.files().size(), std::size_t(1));
        QCOMPARE(c.chart.markers(), (std::vector<double>{2.4, 2.45}));
        QCOMPARE(c.messages.last(), QString("Config loaded: PLOT.pcf"));
        QCOMPARE(c.store.getString("korvex_cfg_last_path").value_or(""), file);
        QCOMPARE(c.column->configRow()->lastPath().value_or(""), file);
    }

    // Panels the user never moved are saved without a position, in the entry and in the chart's
    // state alike (the legend keeps its y of 8), and a file without one leaves the panels at their
    // homes; a dragged panel is saved and put back where it was.
    void panelPositionsAreSavedOnlyOnceMoved() {
        struct Shown {
            Column c;
            RFGraphScreen view{&c.chart};
            Shown() {
                view.resize(900, 600);
                view.show();
                ChartFileActions(&c.chart).handleSharedPaths({QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p"});
            }
            LegendPanel* legend() const { return view.chartArea()->floatingPanels()->legend(false); }
            MarkerBoxPanel* box() const { return view.chartArea()->floatingPanels()->markerBox(false); }
            nlohmann::json save() {
                c.column->configRow()->save();
                if (!QTest::qWaitFor([&] { return !c.column->configRow()->isSaving(); }, 20000)) return {};
                return decodeConfigText(readFile(c.dir.filePath("PLOT.pcf")).toStdString());
            }
            void load(const nlohmann::json& doc) {
                const QString path = c.dir.filePath("in.pcf");
                writeFile(path, QByteArray::fromStdString(doc.dump()));
                bool done = false, ok = false;
                c.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
                QTRY_VERIFY(done);
                QVERIFY(ok);
                // The entry's steps after the next frame and the one after.
                QVERIFY(passTimersOf(16) && passTimersOf(16));
            }
        };
        const std::vector<const char*> keys{"legendX", "legendY", "markerBoxX", "markerBoxY"};

        Shown a;
        QTRY_COMPARE(a.c.chart.files().size(), std::size_t(1));
        a.c.addChart("magnitudeDB", 1, 2);
        a.c.chart.replaceMarkersGhz({2.4, 2.45});
        QTRY_VERIFY(a.box()->isVisible());
        QVERIFY(a.legend()->isVisible());
        const QPoint legendHome = a.legend()->pos(), boxHome = a.box()->pos();
        const nlohmann::json untouched = a.save();
        for (const char* key : keys) QVERIFY2(untouched["graphs"][0][key].is_null(), key);
        const nlohmann::json& state = untouched["chartState"];
        QVERIFY(!state.contains("legendX"));
        QCOMPARE(state["legendY"].get<double>(), 8.0);
        QVERIFY(!state.contains("markerBoxX"));
        QVERIFY(!state.contains("markerBoxY"));

        a.legend()->onDrag(-30, 40);
        a.box()->onDrag(12, -20);
        QTRY_COMPARE(a.legend()->pos(), legendHome + QPoint(-30, 40));
        const QPointF legendAt = a.c.chart.legendOffsetState(), boxAt = a.c.chart.markerBoxOffsetState();
        const QPoint legendMoved = a.legend()->pos(), boxMoved = a.box()->pos();
        QCOMPARE(boxMoved, boxHome + QPoint(12, -20));
        const nlohmann::json moved = a.save();
        for (const nlohmann::json* at : {&moved["graphs"][0], &moved["chartState"]}) {
            QCOMPARE((*at)["legendX"].get<double>(), legendAt.x());
            QCOMPARE((*at)["legendY"].get<double>(), legendAt.y());
            QCOMPARE((*at)["markerBoxX"].get<double>(), boxAt.x());
            QCOMPARE((*at)["markerBoxY"].get<double>(), boxAt.y());
        }

        // Read back into a chart the user has arranged otherwise.
        Shown b;
        QTRY_COMPARE(b.c.chart.files().size(), std::size_t(1));
        b.c.chart.replaceMarkersGhz({2.4});
        QTRY_VERIFY(b.box()->isVisible());
        b.legend()->onDrag(100, 100);
        b.box()->onDrag(-100, -100);
        b.load(moved);
        QCOMPARE(b.c.chart.legendOffsetState(), legendAt);
        QCOMPARE(b.c.chart.markerBoxOffsetState(), boxAt);
        QTRY_COMPARE(b.legend()->pos(), legendMoved);
        QTRY_COMPARE(b.box()->pos(), boxMoved);
        b.load(untouched);
        QCOMPARE(b.c.chart.legendOffsetState(), QPointF(9999, 8));
        QCOMPARE(b.c.chart.markerBoxOffsetState(), QPointF(9999, 9999));
        QTRY_COMPARE(b.legend()->pos(), legendHome);
        QTRY_COMPARE(b.box()->pos(), boxHome);
    }

    void aLoadedFileKeepsDeEmbeddingOnAndAppliesItAgain() {
        // As saved with both fixtures set and De-embed on; the chart already shows data, as it does
        // when the file is loaded while the program runs.
        const QString data = QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p";
        Column c;
        ChartFileActions(&c.chart).handleSharedPaths({data});
        const QString path = c.dir.filePath("view.pcf");
        const nlohmann::json saved{{"graphs", nlohmann::json::array()},
                                   {"chartState", {{"loadedFiles", {data.toStdString()}}}},
                                   {"deembed",
                                    {{"enabled", true},
                                     {"inputPath", data.toStdString()},
                                     {"outputPath", data.toStdString()},
                                     {"flipInput", true},
                                     {"flipOutput", false},
                                     {"applied", true}}}};
        writeFile(path, QByteArray::fromStdString(saved.dump()));
        bool done = false, ok = false;
        c.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
        QCOMPARE(c.chart.files().size(), std::size_t(1));
        QVERIFY(c.chart.deembedEnabled());
        QCOMPARE(c.chart.deembedInputPath(), data);
        QCOMPARE(c.chart.deembedOutputPath(), data);
        QVERIFY(!c.chart.deembedFlipOutput());
        QTRY_VERIFY_WITH_TIMEOUT(c.chart.deembedApplied(), 10000);
        QVERIFY(c.chart.deembedEnabled());
    }

    // A load's de-embedding re-run joins the load's notice; the notice of a click made before it came
    // stays beside it, and the partial load keeps its colour.
    void aLoadsReRunJoinsItsNoticeBesideTheNextClicks() {
        ShownColumn s;
        Column& c = s.c;
        const QString kept = c.dir.filePath("kept.s2p");
        QVERIFY(QFile::copy(kBandPass, kept));
        const QString path = c.dir.filePath("view.pcf");
        writeDeembeddedConfig(path, {kept, c.dir.filePath("gone2.s2p")}, "");
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);
        c.column->configRow()->load();
        QTRY_VERIFY(!c.messages.isEmpty() && c.messages.last().startsWith("Loaded: view.pcf; not loaded: "));
        const QString loaded = c.messages.last();
        QVERIFY(!c.chart.deembedApplied());
        endUserStep();
        _saveMarkersToCsv(&c.chart);
        QElapsedTimer sinceRefusal;
        sinceRefusal.start();
        QStringList atJoin;
        qint64 joinedAfterMs = 0;
        QColor joinedColour;
        connect(c.bar, &MessageBar::messageShown, c.bar, [&](const QString& text) {
            if (!text.contains("De-embedding applied")) return;
            atJoin = c.bar->shownNotices();
            joinedAfterMs = sinceRefusal.elapsed();
            joinedColour = c.bar->currentBackground();
        });
        QTRY_VERIFY_WITH_TIMEOUT(c.chart.deembedApplied(), kConditionLimitMs);
        QCOMPARE(atJoin.value(0), loaded + "\nDe-embedding applied (1 file(s) processed).");
        QCOMPARE(joinedColour, MessageBar::kOrange);
        QVERIFY2(joinedAfterMs >= 4000 || atJoin.value(1) == "No markers or files to save.",
                 qPrintable(atJoin.join(" | ")));
        FileDialogs::setAnswers(nullptr);
    }

    // A save that comes before a load's de-embedding re-run waits for it: the file says, as the one
    // loaded did, that the de-embedding is applied, and the save's own outcome is the one left shown.
    void aSaveWaitsForTheLoadsDeEmbeddingReRun() {
        ShownColumn s;
        Column& c = s.c;
        const QString path = c.dir.filePath("view.pcf");
        writeDeembeddedConfig(path, {kBandPass}, kBandPass);
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);
        CfgMenuPanel& row = *c.column->configRow();
        row.load();
        QTRY_VERIFY(!c.messages.isEmpty() && c.messages.last() == "Loaded: view.pcf");
        QVERIFY(!c.chart.deembedApplied());
        endUserStep();
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QVERIFY(c.chart.deembedApplied());
        QCOMPARE(c.messages.last(), QString("Saved \u2713  view.pcf"));
        const auto written = nlohmann::json::parse(readFile(path).toStdString());
        QCOMPARE(written["deembed"]["applied"], true);
        QCOMPARE(c.bar->shownNotices(), QStringList{"Saved \u2713  view.pcf"});
        FileDialogs::setAnswers(nullptr);
    }

    // Save As while Open CSV or Open SNP still reads its file waits for the set, saying "Saving…"
    // meanwhile: the file it writes lists the set, and its notice ends on how it went.
    void aSaveDuringAnOpenWaitsForTheSet() {
        for (const bool csv : {true, false}) {
            ShownColumn s;
            Column& c = s.c;
            const QString set = csv ? QString(KORVEX_TEST_DATA) + "/csv/amp_long_reIm.csv" : kBandPass;
            const QString target = c.dir.filePath(csv ? "during_csv.pcf" : "during_snp.pcf");
            FileDialogs::Answers answers;
            answers.openFile = [&](const QString&) { return set; };
            answers.saveFile = [&](const QString&, const QString&) { return target; };
            FileDialogs::setAnswers(&answers);
            if (csv)
                ChartFileActions(&c.chart)._loadCsvFile();
            else
                ChartFileActions(&c.chart)._loadFile();
            QVERIFY(c.chart.isLoading());
            // The user clicks on in a step of its own, before the read's answer has been taken.
            QCoreApplication::sendPostedEvents(c.bar, QEvent::MetaCall);
            CfgMenuPanel& row = *c.column->configRow();
            row.saveAs();
            QVERIFY(row.isSaving());
            QCOMPARE(c.bar->currentText(), QString::fromUtf8("Saving\u2026"));
            QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
            QCOMPARE(c.chart.files().size(), std::size_t(1));
            const QString saved = QString::fromUtf8("Saved As \u2713  ") + QFileInfo(target).fileName();
            QCOMPARE(c.messages.last(), saved);
            QCOMPARE(c.bar->currentText(), saved);
            const auto written = nlohmann::json::parse(readFile(target).toStdString());
            QCOMPARE(written["chartState"]["loadedFiles"], nlohmann::json::array({set.toStdString()}));
            FileDialogs::setAnswers(nullptr);
        }
    }

    // The explorer's open of a small file comes and goes while Open CSV is under way: the chart stays
    // loading until the CSV is in, a configuration's load is refused meanwhile, naming the CSV, and
    // Save As waits for it and lists both sets.
    void overlappingLoadsKeepTheChartLoadingUntilTheLastEnds() {
        ShownColumn s;
        Column& c = s.c;
        const QString csv = QString(KORVEX_TEST_DATA) + "/csv/amp_long_reIm.csv";
        const QString target = c.dir.filePath("both.pcf");
        bool loadingAfterTheSmallOne = false;
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) {
            ChartFileActions(&c.chart).loadSharedPathsInBackground({kBandPass});
            QTest::qWaitFor([&] { return c.chart.files().size() == 1; }, kConditionLimitMs);
            loadingAfterTheSmallOne = c.chart.isLoading();
            return csv;
        };
        answers.saveFile = [&](const QString&, const QString&) { return target; };
        FileDialogs::setAnswers(&answers);
        ChartFileActions(&c.chart)._loadCsvFile();
        QCOMPARE(c.chart.files().size(), std::size_t(1));
        QVERIFY(loadingAfterTheSmallOne);
        QVERIFY(c.chart.isLoading());
        // The user clicks on in a step of its own, before the read's answer has been taken.
        QCoreApplication::sendPostedEvents(c.bar, QEvent::MetaCall);
        CfgMenuPanel& row = *c.column->configRow();
        row.load();
        QCOMPARE(c.messages.last(),
                 QString("Load refused: amp_long_reIm.csv is still loading; load once it has loaded"));
        row.saveAs();
        QVERIFY(row.isSaving());
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QVERIFY(!c.chart.isLoading());
        QCOMPARE(c.chart.files().size(), std::size_t(2));
        QCOMPARE(c.messages.last(), QString::fromUtf8("Saved As \u2713  both.pcf"));
        const auto written = nlohmann::json::parse(readFile(target).toStdString());
        QCOMPARE(written["chartState"]["loadedFiles"],
                 nlohmann::json::array({kBandPass.toStdString(), csv.toStdString()}));
        FileDialogs::setAnswers(nullptr);
    }

    // A save waits while the de-embedding is about to change: another configuration is not loaded
    // meanwhile, and the save writes the file the row named at its click, leaving the other as it was.
    void aWaitingSaveWritesTheFileOfItsClick() {
        Column c;
        const QString first = c.dir.filePath("first.pcf"), other = c.dir.filePath("other.pcf");
        const QByteArray plain = R"({"graphs": [], "chartState": {"loadedFiles": []}})";
        writeFile(first, plain);
        writeFile(other, plain);
        QString answer = first;
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return answer; };
        FileDialogs::setAnswers(&answers);
        CfgMenuPanel& row = *c.column->configRow();
        row.load();
        QTRY_VERIFY(!c.messages.isEmpty() && c.messages.last() == "Loaded: first.pcf");
        std::shared_ptr<void> due = c.chart.deembedState()->markRerunDue();
        row.save();
        QVERIFY(row.isSaving());
        answer = other;
        // Loaded now, the other configuration would be what the waiting save writes.
        row.load();
        QCOMPARE(c.messages.last(), QString("Load refused: a save is still under way; load once it has ended"));
        QCOMPARE(row.lastPath(), std::optional<QString>(first));
        due.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString::fromUtf8("Saved \u2713  first.pcf"));
        QCOMPARE(readFile(other), plain);
        QVERIFY(readFile(first) != plain);
        FileDialogs::setAnswers(nullptr);
    }

    // Whatever the chart shows at a save, a load shows again. A set opened after de-embedding was
    // applied resets it, and the configuration then gives every set back as measured; applied over
    // every set, it gives every set back de-embedded.
    void aLoadShowsTheDeEmbeddingTheSaveShowed() {
        Column c;
        const QString snp = c.dir.filePath("amp.s2p"), csv = c.dir.filePath("amp_long.csv");
        const QString fixture = c.dir.filePath("pad.s2p");
        writeFile(snp, QByteArray::fromStdString(test::kAmplifierDb));
        QVERIFY(QFile::copy(QString(KORVEX_TEST_DATA) + "/csv/amp_long_reIm.csv", csv));
        writeFile(fixture, "# GHz S RI R 50\n0.5 0 0 0.5 0 0.5 0 0 0\n5 0 0 0.5 0 0.5 0 0 0\n");
        const QString saved = c.dir.filePath("x.pcf");
        QString answer;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return saved; };
        answers.openFile = [&](const QString&) { return answer; };
        FileDialogs::setAnswers(&answers);
        // Which sets are drawn de-embedded, in the chart's order.
        const auto picture = [&c] {
            QList<bool> deembedded;
            for (const RFFilePtr& f : c.chart.files())
                deembedded << (&c.chart.dataShownFor(*f) != &f->s2pData);
            return deembedded;
        };
        const auto saveAndLoad = [&] {
            answer = saved;
            c.column->configRow()->saveAs();
            c.chart.clearFiles();
            c.column->configRow()->load();
            QTRY_VERIFY(c.messages.last().startsWith("Loaded: "));
            QTRY_COMPARE(c.chart.files().size(), std::size_t(2));
        };

        answer = snp;
        ChartFileActions(&c.chart)._loadFile();
        QTRY_COMPARE(c.chart.files().size(), std::size_t(1));
        c.chart.setDeembedEnabled(true);
        c.chart._applyDeembed(fixture, fixture, true, true);
        QTRY_VERIFY(c.chart.deembedApplied());
        answer = csv;
        ChartFileActions(&c.chart)._loadCsvFile();
        QTRY_COMPARE(c.chart.files().size(), std::size_t(2));
        QVERIFY(!c.chart.isLoading());
        const QList<bool> raw{false, false};
        QCOMPARE(picture(), raw);
        saveAndLoad();
        QVERIFY(!c.chart.deembedApplied());
        // The re-run would come after the load's wait: it must not come at all.
        QTest::qWait(1200);
        QCOMPARE(picture(), raw);
        QVERIFY(c.chart.deembedEnabled());

        c.chart._applyDeembed(fixture, fixture, true, true);
        QTRY_VERIFY(c.chart.deembedApplied());
        const QList<bool> both{true, true};
        QCOMPARE(picture(), both);
        saveAndLoad();
        QTRY_VERIFY_WITH_TIMEOUT(c.chart.deembedApplied(), 10000);
        QCOMPARE(picture(), both);
        FileDialogs::setAnswers(nullptr);
    }

    void refusedAndFailedDropsReportNotDone() {
        struct Case {
            const char* name;
            QByteArray text;
            bool message;
        } cases[] = {{"x.pcfs", R"({"graphs": []})", false},
                     {"nographs.pcf", R"({"selectedIndex": 0})", false},
                     {"badport.pcf", R"({"graphs": [{"inputPort": 1.0}]})", true},
                     {"notjson.PCF", "graphs", true}};
        for (const Case& k : cases) {
            Column c;
            c.addChart("phase", 1, 1);
            const QString path = c.dir.filePath(k.name);
            writeFile(path, k.text);
            c.messages.clear();
            bool done = false, ok = true;
            c.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
            QTRY_VERIFY(done);
            QVERIFY2(!ok, k.name);
            QCOMPARE(c.list().entries().size(), std::size_t(1));
            QCOMPARE(c.messages.size(), k.message ? 1 : 0);
            if (k.message) QVERIFY(c.messages[0].startsWith("Config load failed: "));
            QVERIFY(!c.store.getString("korvex_cfg_last_path"));
        }
    }

    // Every listed file that does not load is named with its cause, and every file read with a
    // warning with the warning, from a drop and from the row's Cfg. Load alike; the rest loads.
    void listedFilesNotLoadedAreNamedWithTheirCause() {
        Column c;
        const QByteArray amp =
            "# GHz S DB R 50\n1 -10 -40 15 120 -30 60 -12 30\n2 -11 -41 14.5 121 -30.5 61 -11 29\n";
        writeFile(c.dir.filePath("word.s2p"),
                  "# GHz S DB R 50\n1 -10 -40 15 120 -30 60 -12 30\n2 -11 abc 1 2 3 4 5 6\n");
        writeFile(c.dir.filePath("empty.s2p"), "");
        writeFile(c.dir.filePath("falls.s2p"),
                  "# GHz S DB R 50\n2 -10 -40 15 120 -30 60 -12 30\n1 -11 -41 14.5 121 -30.5 61 -11 29\n");
        QByteArray quad = "# GHz S RI R 50\n";
        for (int f = 1; f <= 2; ++f) {
            quad += QByteArray::number(f);
            for (int v = 0; v < 32; ++v) quad += " -0." + QByteArray::number(175 + v + 3 * f);
            quad += "\n";
        }
        writeFile(c.dir.filePath("quad.s2p"), quad);
        writeFile(c.dir.filePath("cut.s2p"), amp + "3 -12 28 14 119\n");
        const std::string zip = test::ZipBuilder()
                                    .add("ok.s2p", amp.toStdString())
                                    .add("bad.s2p", "# GHz S DB R 50\n1 x\n")
                                    .bytes();
        writeFile(c.dir.filePath("mixed.zip"), QByteArray::fromStdString(zip));
        QByteArray listed;
        for (const char* name :
             {"gone.s2p", "word.s2p", "empty.s2p", "falls.s2p", "quad.s2p", "cut.s2p", "mixed.zip"})
            listed += "\"" + c.dir.filePath(name).toUtf8() + "\", ";
        const QString path = c.dir.filePath("moved.pcf");
        writeFile(path, R"({"graphs": [], "chartState": {"markers": [2.4], "loadedFiles": [)" + listed +
                            "\"" + KORVEX_TEST_DATA + "/bpf_2g4.s2p\"]}}");
        const QString notLoaded =
            "; not loaded: gone.s2p (no such file); word.s2p (line 3: \"abc\" is not a number); empty.s2p "
            "(it "
            "holds no complete S-parameter record); falls.s2p (record 2 (line 3): the frequency \"1\" is "
            "below "
            "that of record 1); quad.s2p (its data are 4-port, not 2-port); from mixed.zip, not loaded: "
            "bad.s2p: line 2: \"x\" is not a number; read with warnings: cut.s2p (the last record is "
            "incomplete: 5 "
            "value(s) left over)";

        bool done = false, ok = true;
        c.column->loadConfigFile(path, [&](bool r) { done = true, ok = r; });
        QTRY_VERIFY(done);
        QVERIFY(ok);
        QCOMPARE(c.chart.files().size(), std::size_t(3));
        QCOMPARE(c.chart.markers(), std::vector<double>{2.4});
        // The file is the column's configuration now, so that Save goes to it, not to the last one.
        QCOMPARE(c.column->configRow()->lastPath().value_or(""), path);
        QCOMPARE(c.messages.last(), "Config loaded: moved.pcf" + notLoaded);
        QCOMPARE(c.outcomes.last(), StepOutcome::partial);

        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);
        c.column->configRow()->load();
        FileDialogs::setAnswers(nullptr);
        QTRY_COMPARE(c.messages.last(), "Loaded: moved.pcf" + notLoaded);
        QCOMPARE(c.outcomes.last(), StepOutcome::partial);
        QCOMPARE(c.chart.files().size(), std::size_t(3));
    }

    // Save As, then Cfg. Load of what was saved, gives back the same sets in the same order, the
    // sets of an archive among them; sets the file cannot give back as they stand are named when it
    // is saved.
    void aSavedConfigurationGivesBackTheSetsOfAnArchive() {
        Column c;
        const QString amp = c.dir.filePath("amp.s2p");
        writeFile(amp, QByteArray::fromStdString(test::kAmplifierDb));
        // Two non-reciprocal two-ports, each at its own reference and with values of its own.
        const std::string zip = test::ZipBuilder()
                                    .add("lot/filt.s2p",
                                         "# GHz S RI R 75\n1 0.1 -0.2 0.7 0.3 0.05 0.01 -0.3 0.4\n"
                                         "2 0.15 -0.25 0.6 0.35 0.04 0.02 -0.35 0.45\n")
                                    .add("att.s2p",
                                         "# MHz S MA R 50\n1000 0.11 30 0.5 -10 0.45 -12 0.12 40\n"
                                         "2500 0.13 35 0.49 -20 0.44 -22 0.14 45\n")
                                    .bytes();
        const QString archive = c.dir.filePath("pair.zip");
        writeFile(archive, QByteArray::fromStdString(zip));
        const QString start = c.dir.filePath("start.pcf");
        writeFile(start, QByteArray::fromStdString(nlohmann::json{
                             {"graphs", nlohmann::json::array()},
                             {"chartState", {{"loadedFiles", {amp.toStdString(), archive.toStdString()}}}}}
                                                       .dump()));
        QString answer = start;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return answer; };
        answers.openFile = [&](const QString&) { return answer; };
        FileDialogs::setAnswers(&answers);
        CfgMenuPanel& row = *c.column->configRow();
        const auto load = [&](const QString& path) {
            answer = path;
            c.messages.clear();
            row.load();
            QTRY_VERIFY(!c.messages.isEmpty());
            QVERIFY2(c.messages.last().startsWith("Loaded: " + fileNameOf(path)),
                     qPrintable(c.messages.last()));
        };
        const auto setsShown = [&] {
            std::vector<std::pair<std::string, std::vector<TouchstonePoint>>> out;
            for (const RFFilePtr& f : c.chart.files()) out.emplace_back(f->name, f->s2pData);
            return out;
        };
        const auto sameSets = [](const auto& a, const auto& b) {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
                       return x.first == y.first && x.second.size() == y.second.size() &&
                              std::equal(x.second.begin(), x.second.end(), y.second.begin(),
                                         [](const TouchstonePoint& p, const TouchstonePoint& q) {
                                             return p.freq == q.freq && p.sParams == q.sParams;
                                         });
                   });
        };
        load(start);
        const auto loaded = setsShown();
        QCOMPARE(loaded.size(), std::size_t(3));
        QCOMPARE(loaded[1].first, std::string("filt.s2p"));
        QCOMPARE(loaded[2].first, std::string("att.s2p"));

        const QString saved = c.dir.filePath("x.pcf");
        answer = saved;
        row.saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString("Saved As \u2713  x.pcf"));
        c.chart.clearFiles();
        load(saved);
        QTRY_COMPARE(c.chart.files().size(), std::size_t(3));
        QVERIFY(sameSets(setsShown(), loaded));

        // An archive's set removed: listing the archive would bring it back, so its other set is
        // named instead; a set read from no file is named too.
        c.chart.removeFileAt(1);
        c.chart.addFile(makeRFFile("Sim_Result", loaded[0].second));
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(),
                 QString("x.pcf saved; not kept: Sim_Result (read from no file); att.s2p of pair.zip "
                         "(the archive gives back all the sets read from it together, in its order)"));
        // A save that leaves sets out did part of what was asked: orange, not the grey of a whole one.
        QCOMPARE(c.outcomes.last(), StepOutcome::partial);
        load(saved);
        QTRY_COMPARE(c.chart.files().size(), std::size_t(1));
        QCOMPARE(c.chart.files()[0]->name, std::string("amp.s2p"));

        // A set whose file is gone since it was read: still listed, and named as the load would.
        QVERIFY(QFile::remove(amp));
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString("x.pcf saved; not kept: amp.s2p (no such file)"));
        FileDialogs::setAnswers(nullptr);
    }

    // Sets opened with Open CSV are listed by their files and come back at Cfg. Load as Open CSV
    // reads them, a table as a table; a de-embedding fixture deleted since Apply is named at save.
    void csvSetsAreKeptAndAFixtureGoneIsNamed() {
        Column c;
        const QString sparams = c.dir.filePath("amp_long.csv"), table = c.dir.filePath("notes.csv");
        QFile::copy(QString(KORVEX_TEST_DATA) + "/csv/amp_long_reIm.csv", sparams);
        writeFile(table, "Name,Value\nA,1\nB,2\n");
        QString answer;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return answer; };
        answers.openFile = [&](const QString&) { return answer; };
        FileDialogs::setAnswers(&answers);
        for (const QString& path : {sparams, table}) {
            answer = path;
            ChartFileActions(&c.chart)._loadCsvFile();
            QTRY_VERIFY(!c.chart.isLoading());
        }
        QCOMPARE(c.chart.files().size(), std::size_t(2));
        const RFFile opened = *c.chart.files()[0], openedTable = *c.chart.files()[1];
        QVERIFY(!opened.isSpreadsheet && openedTable.isSpreadsheet);

        CfgMenuPanel& row = *c.column->configRow();
        const QString saved = c.dir.filePath("x.pcf");
        answer = saved;
        row.saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString("Saved As \u2713  x.pcf"));
        const auto doc = nlohmann::json::parse(readFile(saved).toStdString());
        QCOMPARE(doc["chartState"]["loadedFiles"],
                 (nlohmann::json{sparams.toStdString(), table.toStdString()}));
        c.chart.clearFiles();
        row.load();
        QTRY_COMPARE(c.chart.files().size(), std::size_t(2));
        QTRY_VERIFY(c.messages.last().startsWith("Loaded: "));
        QCOMPARE(c.messages.last(), QString("Loaded: x.pcf"));
        const RFFile& back = *c.chart.files()[0];
        QCOMPARE(back.name, opened.name);
        QCOMPARE(back.s2pData.size(), opened.s2pData.size());
        for (std::size_t i = 0; i < back.s2pData.size(); ++i) {
            QCOMPARE(back.s2pData[i].freq, opened.s2pData[i].freq);
            QVERIFY(back.s2pData[i].sParams == opened.s2pData[i].sParams);
        }
        QVERIFY(c.chart.files()[1]->isSpreadsheet);
        QVERIFY(c.chart.files()[1]->tableRows == openedTable.tableRows);

        // A fixture applied, then deleted: the configuration still names its path, which a load
        // would fail to read.
        const QString fixture = c.dir.filePath("fix.s2p");
        QFile::copy(QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p", fixture);
        c.chart.clearFiles();
        auto measured = makeRFFile(readChartTouchstoneFile(KORVEX_TEST_DATA "/bpf_2g4.s2p").file);
        measured->path = KORVEX_TEST_DATA "/bpf_2g4.s2p";
        c.chart.addFile(measured);
        c.chart._applyDeembed(fixture, std::nullopt, false, false);
        QTRY_VERIFY(c.chart.deembedApplied());
        QVERIFY(QFile::remove(fixture));
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(),
                 QString("x.pcf saved; not kept: de-embedding fixture fix.s2p (no such file)"));

        // An analyser's export reads under its heading, as Open CSV reads it; a table in the same frame
        // is named among the outcome with why it is one.
        Column d;
        const QString exported = d.dir.filePath("analyser_export.csv"),
                      receivers = d.dir.filePath("analyser_receivers.csv"),
                      framed = d.dir.filePath("frame.pcf");
        QFile::copy(QString(KORVEX_TEST_DATA) + "/csv/tools/analyser_export.csv", exported);
        QFile::copy(QString(KORVEX_TEST_DATA) + "/csv/tools/analyser_receivers.csv", receivers);
        writeFile(framed,
                  QByteArray::fromStdString(nlohmann::json{
                      {"graphs", nlohmann::json::array()},
                      {"chartState", {{"loadedFiles", {exported.toStdString(), receivers.toStdString()}}}}}
                                                .dump()));
        answer = framed;
        d.column->configRow()->load();
        QTRY_VERIFY(!d.messages.isEmpty() && d.messages.last().startsWith("Loaded: frame.pcf"));
        QTRY_COMPARE(d.chart.files().size(), std::size_t(2));
        QVERIFY(!d.chart.files()[0]->isSpreadsheet);
        QCOMPARE(d.chart.files()[0]->s2pData.size(), std::size_t(3));
        QVERIFY(d.chart.files()[1]->isSpreadsheet);
        QVERIFY(
            d.messages.last().contains("analyser_receivers.csv (read as a table, not as S-parameters: its "
                                       "header names no S-parameter columns"));
        QCOMPARE(d.outcomes.last(), StepOutcome::partial);

        // numpy's rows under no heading: every row a row, the load saying why they are a table.
        const QString numpy = d.dir.filePath("numpy_default.csv"), rows = d.dir.filePath("rows.pcf");
        QFile::copy(QString(KORVEX_TEST_DATA) + "/csv/tools/numpy_default.csv", numpy);
        writeFile(rows, QByteArray::fromStdString(
                            nlohmann::json{{"graphs", nlohmann::json::array()},
                                           {"chartState", {{"loadedFiles", {numpy.toStdString()}}}}}
                                .dump()));
        answer = rows;
        d.column->configRow()->load();
        QTRY_VERIFY(d.messages.last().startsWith("Loaded: rows.pcf"));
        QCOMPARE(d.messages.last(),
                 QString("Loaded: rows.pcf; read with warnings: numpy_default.csv (read as a table, not as "
                         "S-parameters: no line above its rows heads them with a frequency and S-parameter "
                         "columns (such as \"Freq(GHz),S11_Re,S11_Im\"))"));
        QCOMPARE(d.outcomes.last(), StepOutcome::partial);
        QTRY_COMPARE(d.chart.files().size(), std::size_t(1));
        QCOMPARE(d.chart.files()[0]->tableRows->size(), std::size_t(3));
        FileDialogs::setAnswers(nullptr);
    }

    // While a load runs (its files held on the worker, the chart already cleared), Save and Save As
    // are refused with a word and the configuration last saved keeps its sets and markers.
    void saveIsRefusedWhileALoadRuns() {
        Column c;
        const QString amp = c.dir.filePath("amp.s2p");
        writeFile(amp, QByteArray::fromStdString(test::kAmplifierDb));
        const QString first = c.dir.filePath("out1.pcf"), second = c.dir.filePath("slow2.pcf");
        for (const QString& p : {first, second})
            writeFile(p, QByteArray::fromStdString(nlohmann::json{
                             {"graphs", nlohmann::json::array()},
                             {"chartState", {{"markers", {1.5}}, {"loadedFiles", {amp.toStdString()}}}}}
                                                       .dump()));
        QString answer = first;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return answer; };
        answers.openFile = [&](const QString&) { return answer; };
        FileDialogs::setAnswers(&answers);
        CfgMenuPanel& row = *c.column->configRow();
        row.load();
        QTRY_VERIFY(!c.messages.isEmpty() && c.messages.last().startsWith("Loaded: out1.pcf"));
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString("Saved \u2713  out1.pcf"));
        const QByteArray saved = readFile(first);

        // Every worker of the pool held: the load's files wait on it.
        HeldPool held;
        QVERIFY(held.held());
        answer = second;
        row.load();
        QTRY_VERIFY(c.chart.isLoading());
        QVERIFY(c.chart.files().empty());
        QVERIFY(row.isLoading());
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(),
                 QString("Save refused: slow2.pcf is still loading; save once it has loaded"));
        answer = c.dir.filePath("other.pcf");
        row.saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(),
                 QString("Save As refused: slow2.pcf is still loading; save once it has loaded"));
        // A second load would add its sets to the first's: it is refused as the save is, at the row and
        // for a dropped file.
        answer = first;
        row.load();
        QCOMPARE(c.messages.last(),
                 QString("Load refused: slow2.pcf is still loading; load once it has loaded"));
        bool dropLoaded = true;
        c.column->loadConfigFile(first, [&](bool loaded) { dropLoaded = loaded; });
        QVERIFY(!dropLoaded);
        QCOMPARE(c.messages.last(),
                 QString("Config load refused: slow2.pcf is still loading; load once it has loaded"));
        held.release();
        QTRY_VERIFY(!c.messages.isEmpty() && c.messages.last().startsWith("Loaded: slow2.pcf"));
        QVERIFY(!row.isLoading());
        QCOMPARE(readFile(first), saved);
        QVERIFY(!QFile::exists(c.dir.filePath("other.pcf")));
        QCOMPARE(c.chart.files().size(), std::size_t(1));
        QCOMPARE(std::count_if(c.messages.begin(), c.messages.end(),
                               [](const QString& m) { return m.startsWith("Loaded: "); }),
                 2);
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(), QString("Saved \u2713  slow2.pcf"));

        // A dropped configuration is read through the same row, and holds its saves alike.
        c.column->loadConfigFile(first, {});
        QVERIFY(row.isLoading());
        row.save();
        QTRY_VERIFY_WITH_TIMEOUT(!row.isSaving(), 20000);
        QCOMPARE(c.messages.last(),
                 QString("Save refused: out1.pcf is still loading; save once it has loaded"));
        QTRY_VERIFY(!row.isLoading());
        FileDialogs::setAnswers(nullptr);
    }

    // A listed path of a kind the chart does not open is named, not passed over; a pipe or a folder
    // is named for what it is, as the files' gate names it at every way in.
    void listedPathsThatAreNoTouchstoneFileAreNamed() {
        Column c;
        writeFile(c.dir.filePath("amp.ts"), "# GHz S DB R 50\n1 -12 10\n2 -11 20\n");
        QVERIFY(QDir(c.dir.path()).mkdir("sweeps.s2p"));
        const QString pipe = c.dir.filePath("pipe.s2p");
        QCOMPARE(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
        QByteArray listed;
        for (const char* name : {"amp.ts", "sweeps.s2p", "pipe.s2p"})
            listed += "\"" + c.dir.filePath(name).toUtf8() + "\", ";
        const QString path = c.dir.filePath("kinds.pcf");
        writeFile(path, R"({"graphs": [], "chartState": {"loadedFiles": [)" + listed + "\"" +
                            KORVEX_TEST_DATA + "/bpf_2g4.s2p\"]}}");
        bool done = false;
        c.column->loadConfigFile(path, [&](bool) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(c.chart.files().size(), std::size_t(1));
        QCOMPARE(
            c.messages.last(),
            "Config loaded: kinds.pcf; not loaded: amp.ts (the chart opens .s1p \u2026 .s99p, .snp, "
            ".txt, .zip and .csv files only); sweeps.s2p is a folder, not a file; pipe.s2p is a named pipe, "
            "not a file: it is not read");
    }

    void aColumnGoneWhileItsLoadWaitsReportsNotDone() {
        Column c;
        const QString path = c.dir.filePath("wait.pcf");
        writeFile(path, QByteArray(R"({"graphs": [], "chartState": {"loadedFiles": [")") + KORVEX_TEST_DATA +
                            "/bpf_2g4.s2p\"]}}");
        int calls = 0;
        bool ok = true;
        c.column->loadConfigFile(path, [&](bool r) { ++calls, ok = r; });
        QCOMPARE(calls, 0);  // waiting between clearing and loading the files
        c.column.reset();
        QTRY_COMPARE(calls, 1);
        QVERIFY(!ok);
        QVERIFY(passTimersOf(100));  // the load's pause between clearing and loading has had its turn
        QCOMPARE(calls, 1);
        QVERIFY(c.chart.files().empty());
    }

    void theSimulatorColumnRestoresTheSnapshotEvenWithoutChartState() {
        std::vector<SimulatorSnapshot> applied;
        ChartColumnSetup setup;
        setup.applySimSnapshot = [&](SimulatorSnapshot s) { applied.push_back(std::move(s)); };
        setup.getSimSnapshot = [] { return [] { return nlohmann::json{{"numPoints", 201}}; }; };
        Column c(".pcfs", setup);
        writeFile(c.dir.filePath("a.pcfs"), R"({"graphs": [], "simState": {"numPoints": 401}})");
        bool ok = false;
        c.column->loadConfigFile(c.dir.filePath("a.pcfs"), [&](bool r) { ok = r; });
        QTRY_VERIFY(ok);
        QCOMPARE(applied.size(), std::size_t(1));
        QCOMPARE(applied[0].numPoints.value_or(0), 401);
        QCOMPARE(c.messages.last(), QString("Sim config loaded: a.pcfs"));

        // The dropped file became the row's file: Save writes it back with the simulator's snapshot.
        c.column->configRow()->save();
        QTRY_VERIFY_WITH_TIMEOUT(!c.column->configRow()->isSaving(), 20000);
        const auto doc = decodeConfigText(readFile(c.dir.filePath("a.pcfs")).toStdString());
        QCOMPARE(doc["simState"]["numPoints"].get<int>(), 201);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestChartColumn)
#include "tst_chart_column.moc"
