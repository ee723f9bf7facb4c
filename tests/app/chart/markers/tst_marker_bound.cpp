// Every way markers reach a chart takes as many as a chart may take, and what it took is written by
// Save Mkr and opened again by Open Mkr as the same markers; one marker more is refused with its
// count named, and nothing changes.
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "../../../support/event_order.h"
#include "../../../support/tools_tab_harness.h"
#include "chart/chart_file_actions.h"
#include "chart/marker_files.h"
#include "chart/marker_model.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/markers/multi_marker_dialog.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "desktop/column/chart_column.h"
#include "desktop/column/graph_entry_dialogs.h"
#include "desktop/column/graph_list_panel.h"
#include "desktop/column/plot_settings_panel.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// Markers files are read on a worker: lets the reads under way end and hand over their results.
void finishReads() {
    QVERIFY(workersEnded());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The Plot tab's chart with a file of 1.8 to 3 GHz and one marker, its side-panel column with one
// graph entry selected, and the Simulator tab with a device of 1 to 3 GHz and one tuning marker.
struct Tabs {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("settings.ini")};
    QWidget host;
    MessageBar bar{&host};
    RFGraphScreenState plot;
    QStringList snacks;
    std::unique_ptr<ChartColumn> column;
    ToolsTabHarness tools;

    Tabs() {
        plot.setMessageBar(&bar);
        plot.attach();
        ChartColumnSetup setup;
        setup.chart = &plot;
        setup.getFolder = [this] { return dir.path(); };
        setup.snack = [this](const QString& t, StepOutcome) { snacks << t; };
        setup.settings = &store;
        column = std::make_unique<ChartColumn>(std::move(setup));
        column->resize(390, 520);
        column->show();
        column->graphList()->runDialog = [](QDialog& d) {
            static_cast<ChartTypeDialog&>(d).chooseType("magnitudeDB");
            return int(QDialog::Accepted);
        };
        column->graphList()->addChart();
        ChartFileActions(&plot).handleSharedPaths({QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p"});
        plot.replaceMarkersGhz({2.4});
        tools.state.loadSnpFileFromPlot(twoPort("dut.s2p"));
        tools.state.chartState()->restoreMarkersFromCkt({2.4}, {}, {});
        finishReads();
        // The device's sweep, and the column's steps after the frame.
        QTRY_VERIFY_WITH_TIMEOUT(!tools.state.model().simPoints.empty(), kConditionLimitMs);
        QVERIFY(passTimersOf(16));
    }
    RFGraphScreenState& simChart() { return *tools.state.chartState(); }
};

std::string mhzText(const std::vector<double>& mhz) {
    std::string s;
    for (double v : mhz) s += (s.empty() ? "" : ", ") + toFixed(v, 2);
    return s;
}

std::vector<double> ghzOf(const std::vector<double>& mhz) {
    std::vector<double> out;
    for (double v : mhz) out.push_back(v / 1000.0);
    return out;
}

// One way in: gives the chart the markers (MHz) as a user would, and names the chart it fed and the
// message the user then reads. `prepare` readies the chart first; a way that is not `exact` places
// markers of its own choosing.
struct Way {
    const char* name;
    std::function<RFGraphScreenState&(Tabs&, const std::vector<double>& mhz)> give;
    std::function<QString(Tabs&)> message;
    std::function<void(Tabs&, const std::vector<double>& mhz)> prepare = [](Tabs&,
                                                                            const std::vector<double>&) {};
    bool exact = true;
};

QString barText(Tabs& t) {
    return t.bar.currentText();
}

QString cfgLoad(Tabs& t, const std::string& text) {
    const QString path = t.dir.filePath("markers.pcf");
    writeFile(path, text);
    bool done = false;
    t.column->loadConfigFile(path, [&](bool) { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, kConditionLimitMs)) return "not done";
    if (!passTimersOf(16)) return "no frame";  // the entry's markers reach the chart after the next frame
    return t.snacks.isEmpty() ? QString() : t.snacks.last();
}

const Way kWays[] = {
    {"Open Mkr",
     [](Tabs& t, const std::vector<double>& mhz) -> RFGraphScreenState& {
         const QString path = t.dir.filePath("in.json");
         writeFile(path, markersJsonText(ghzOf(mhz)));
         _loadMarkersFile(&t.plot, path);
         finishReads();
         return t.plot;
     },
     barText},
    {"Cfg. Load, the chart state's markers",
     [](Tabs& t, const std::vector<double>& mhz) -> RFGraphScreenState& {
         cfgLoad(
             t, nlohmann::json{{"graphs", nlohmann::json::array()}, {"chartState", {{"markers", ghzOf(mhz)}}}}
                    .dump());
         return t.plot;
     },
     [](Tabs& t) { return t.snacks.last(); }},
    {"Cfg. Load, a graph entry's markers",
     [](Tabs& t, const std::vector<double>& mhz) -> RFGraphScreenState& {
         cfgLoad(
             t,
             nlohmann::json{{"graphs", {{{"markerFreqsMhz", mhzText(mhz)}}}}, {"selectedIndex", 0}}.dump());
         return t.plot;
     },
     [](Tabs& t) { return t.snacks.last(); }},
    {"the side panel's markers field",
     [](Tabs& t, const std::vector<double>& mhz) -> RFGraphScreenState& {
         QLineEdit* field = t.column->plotSettings()->markerField();
         field->setText(QString::fromStdString(mhzText(mhz)));
         emit field->returnPressed();
         return t.plot;
     },
     barText},
    {"Multi. Mkr's Table page",
     [](Tabs& t, const std::vector<double>& mhz) -> RFGraphScreenState& {
         MultiMarkerDialog dialog(&t.plot);
         dialog.pages()->setCurrentIndex(1);
         while (dialog.inputs().size() < mhz.size()) dialog.addInput();
         for (std::size_t i = 0; i < mhz.size(); ++i)
             dialog.inputs()[i]->setText(QString::fromStdString(toShortString(mhz[i] / 1000.0)));
         dialog.apply();
         return t.plot;
     },
     barText, [](Tabs& t, const std::vector<double>&) { t.plot.replaceMarkersGhz({}); }},
    {"the add button, the chart one marker short",
     [](Tabs& t, const std::vector<double>&) -> RFGraphScreenState& {
         t.plot._addNewMarker();
         return t.plot;
     },
     barText,
     [](Tabs& t, const std::vector<double>& mhz) {
         t.plot.replaceMarkersGhz(ghzOf({mhz.begin(), mhz.end() - 1}));
     },
     false},
    {"a circuit file's tuning markers",
     [](Tabs& t, const std::vector<double>& mhz) -> RFGraphScreenState& {
         QString error;
         auto doc = nlohmann::json::parse(t.tools.state.circuitFileBytes(&error).toStdString());
         doc["tuningMarkers"]["markers"] = ghzOf(mhz);
         openCircuitText(t.tools.state, QByteArray::fromStdString(doc.dump()));
         return t.simChart();
     },
     [](Tabs& t) { return t.tools.messages().last(); }},
};

}  // namespace

class TestMarkerBound : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    FileDialogs::Answers answers_;

  private slots:
    void init() {
        answers_ = {};
        answers_.openFile = [this](const QString&) { return path_; };
        answers_.saveFile = [this](const QString&, const QString&) { return path_; };
        FileDialogs::setAnswers(&answers_);
    }
    void cleanup() { FileDialogs::setAnswers(nullptr); }

    void everyWayInTakesTheBoundAndRefusesOneMarkerMore() {
        path_ = dir_.filePath("Markers.json");
        std::vector<double> mhz;
        for (std::size_t i = 0; i <= kMaxChartMarkers; ++i)
            mhz.push_back(2000.0 + 0.25 * static_cast<double>(i));
        const std::vector<double> atBound(mhz.begin(), mhz.end() - 1);
        for (const Way& way : kWays) {
            {
                Tabs t;
                way.prepare(t, atBound);
                RFGraphScreenState& chart = way.give(t, atBound);
                QVERIFY2(chart.markers().size() == kMaxChartMarkers, way.name);
                if (way.exact) QVERIFY2(chart.markers() == ghzOf(atBound), way.name);
                // What the chart took, Save Mkr writes and Open Mkr opens again.
                const std::vector<double> made = chart.markers();
                _saveMarkersToJson(&chart);
                chart.replaceMarkersGhz({});
                _openMarkersFromJson(&chart);
                finishReads();
                QVERIFY2(chart.markers() == made, way.name);
            }
            {
                Tabs t;
                way.prepare(t, mhz);
                const std::size_t entries = t.column->graphList()->entries().size();
                const std::vector<double> before = t.plot.markers(), simBefore = t.simChart().markers();
                RFGraphScreenState& chart = way.give(t, mhz);
                const QString said = way.message(t);
                QVERIFY2(said.endsWith(QString(" %1 markers, more than the %2 a chart may take")
                                           .arg(kMaxChartMarkers + 1)
                                           .arg(kMaxChartMarkers)),
                         qPrintable(QString(way.name) + ": " + said));
                QVERIFY2(chart.markers() == (&chart == &t.plot ? before : simBefore), way.name);
                QVERIFY2(t.column->graphList()->entries().size() == entries, way.name);
            }
        }
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestMarkerBound)
#include "tst_marker_bound.moc"
