// How long the window stops answering while long work runs in the background: the longest stretch
// the event loop is held ("held_ms"), from the click that starts the work to the frame that shows
// its outcome, the hand-over of the results from the worker included.
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>

#include "../../tests/support/zip_builder.h"
#include "../ten_port_sweep.h"
#include "chart/chart_area.h"
#include "chart/chart_file_actions.h"
#include "chart/data_text_view.h"
#include "chart/line_chart_view.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "chart/smith_chart_frame.h"
#include "common/message_bar.h"
#include "common/theme.h"
#include "common/worker_pools.h"
#include "converter/converter_tab.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/chart_column.h"
#include "library/library_manager.h"
#include "platform/file_dialogs.h"
#include "shell/main_app_scaffold.h"
#include "simulator/match/real_match_dialog.h"
#include "simulator/match/real_match_runner.h"
#include "simulator/tools_tab.h"

#ifdef KORVEX_HAS_XCB
#include <poll.h>
#include <xcb/xcb.h>
#endif

#include "held_clock.h"

using namespace korvex;

namespace {

using bench::HeldClock;

// The longest hold of each named step, in wall and window-thread time, reported beside the case's
// own longest hold.
struct StepHolds {
    std::map<std::string, double> ms;
    void keep(const std::string& name, double wallMs, double cpuMs) {
        ms[name] = std::max(ms[name], wallMs);
        ms[name + "_cpu"] = std::max(ms[name + "_cpu"], cpuMs);
    }
    void report(benchmark::State& state, const HeldClock& clock) const {
        for (const auto& [name, held] : ms) state.counters[name] = held;
        state.counters["held_ms"] = clock.heldMs;
        state.counters["held_cpu_ms"] = clock.heldCpuMs;
    }
};

// Shows the chart screen at the benchmarks' size, up to its first frame with every trace drawn;
// the clock starts afresh from there.
void showScreen(RFGraphScreen& screen, HeldClock& clock) {
    screen.resize(1600, 900);
    screen.show();
    clock.runUntil([&] { return !screen.buildingTraces(); });
    clock.settle(screen);
    clock.heldMs = 0;
}

// The program's own theme over the application while it lives, whose style sheet every widget made
// goes through; the plain look again after.
class ProgramTheme {
  public:
    ProgramTheme()
        : app_(qobject_cast<QApplication*>(QCoreApplication::instance())), palette_(app_->palette()) {
        applyTheme(*app_);
    }
    ~ProgramTheme() {
        app_->setStyleSheet(QString());
        app_->setPalette(palette_);
    }
    ProgramTheme(const ProgramTheme&) = delete;
    ProgramTheme& operator=(const ProgramTheme&) = delete;

  private:
    QApplication* app_;
    QPalette palette_;
};

// The chart screen with its message bar, attached and shown up to its first full frame.
struct ScreenWithBar {
    RFGraphScreen screen;
    MessageBar bar;
    ScreenWithBar(RFGraphScreenState& chart, HeldClock& clock) : screen(&chart), bar(&screen) {
        chart.setMessageBar(&bar);
        chart.attach();
        showScreen(screen, clock);
    }
};

const QString& tenPortPath() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("ten_port.s10p");
        korvex::bench::writeTenPortSweep(p.toStdString());
        return p;
    }();
    return path;
}

// A measured-looking two-port of n points from 1 to 6 GHz: a filter's pass band seen through a
// long cable.
std::vector<TouchstonePoint> longTwoPort(std::size_t n) {
    std::vector<TouchstonePoint> pts;
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n - 1);
        const double f = 1.0 + 5.0 * u;
        const double a = -2 * std::numbers::pi * 40.0 * u;
        const Complex s21 = Complex::fromPolar(0.9 / (1.0 + std::pow((f - 3.5) / 1.5, 6)), a);
        const Complex s11 = Complex::fromPolar(0.3, 0.5 * a);
        pts.emplace_back(f, SParamList{s11, s21, s21, s11});
    }
    return pts;
}

// ---------------------------------------------------------------- the Converter tab

enum Scenario {
    csvRun,
    formatRun,
    mappingRun,
    exportAll,
    sendToPlot,
    deembed,
    realMatch,
    handOver,
    realMatchApplied,
    textView,
    drift,
    tableCsv,
    openMarkers,
    imagePaste,
    manySetsPlot,
    manySetsConverter,
};

struct ConverterWindow {
    ConverterTabState state;
    std::vector<RFFilePtr> sent;
    ConverterTab tab{&state, [this](std::vector<RFFilePtr> f, const QString&) { sent = std::move(f); }};
    QTemporaryDir out;

    ConverterWindow() {
        state.folderDialog = [this](const QString&) { return out.path(); };
        state.confirmReplace = [](const QString&) { return true; };
        tab.resize(900, 1000);
        tab.show();
    }
};

// A two-port of 1,000,000 points handed over from the Plot tab, then converted to CSV.
void handOverCase(benchmark::State& state) {
    ConverterWindow w;
    HeldClock clock;
    const RFFilePtr set = makeRFFile("long_sweep", longTwoPort(1'000'000));
    w.state.openTool(ToolType::snpToCsv);
    clock.settle(w.tab);
    clock.heldMs = 0;
    for (auto _ : state) {
        clock.turn([&] { w.state.receiveFilesFromPlot({set}); });
        clock.turn([&] { w.state._run(); });
        clock.runUntil([&] { return !w.state._busy; });
        clock.settle(w.tab);
        state.PauseTiming();
        if (!w.state._status || *w.state._status != "Done: 1 success / 0 failed")
            state.SkipWithError("the run did not end as expected");
        w.state._clearInputs();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}

void converterCase(benchmark::State& state, Scenario which) {
    ConverterWindow w;
    HeldClock clock;
    w.state.addFiles({tenPortPath()});
    // Two inputs, so that an export writes a folder of files.
    if (which == exportAll) w.state.addFiles({tenPortPath()});
    clock.runUntil([&] { return w.state._inputs.size() == (which == exportAll ? 2u : 1u); });
    const ToolType tool = which == csvRun       ? ToolType::snpToCsv
                          : which == mappingRun ? ToolType::portMapping
                                                : ToolType::formatConvert;
    w.state.openTool(tool);
    if (tool == ToolType::portMapping) clock.runUntil([&] { return w.state.sel.mapPortCount == 10; });
    const bool afterRun = which == exportAll || which == sendToPlot;
    if (afterRun) {
        w.state._run();
        clock.runUntil([&] { return !w.state._busy; });
    }
    clock.settle(w.tab);
    clock.heldMs = 0;
    for (auto _ : state) {
        clock.turn([&] {
            if (which == exportAll)
                w.state._exportFiles();
            else if (which == sendToPlot)
                w.state._sendToPlotTab();
            else
                w.state._run();
        });
        clock.runUntil([&] { return !w.state._busy; });
        clock.settle(w.tab);
        state.PauseTiming();
        const bool ok = which == sendToPlot  ? !w.sent.empty()
                        : which == exportAll ? w.state._statusBadge == QString("Saved")
                                             : w.state._status && w.state._status->startsWith("Done");
        if (!ok) state.SkipWithError("the run did not end as expected");
        w.sent.clear();
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}

// ---------------------------------------------------------------- de-embedding on the chart

void deembedCase(benchmark::State& state) {
    QTemporaryDir dir;
    // A 3 dB pad as the input fixture.
    const QString fixture = dir.filePath("pad.s2p");
    {
        QByteArray t = "# GHz S RI R 50\n";
        for (int i = 0; i <= 200; ++i)
            t += QByteArray::number(0.5 + 0.03 * i) + " 0.01 0 0.707 0 0.707 0 0.01 0\n";
        QFile f(fixture);
        f.open(QIODevice::WriteOnly);
        f.write(t);
    }
    RFGraphScreenState chart;
    chart.addFile(makeRFFile("long_sweep.s2p", longTwoPort(1'000'000)));
    RFGraphScreen screen(&chart);
    HeldClock clock;
    showScreen(screen, clock);
    for (auto _ : state) {
        bool done = false;
        clock.turn([&] { chart._applyDeembed(fixture, std::nullopt, false, true, [&] { done = true; }); });
        clock.runUntil([&] { return done; });
        clock.settle(screen);
        state.PauseTiming();
        if (!chart.deembedApplied()) state.SkipWithError("de-embedding was not applied");
        chart._clearDeembed();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}

// ---------------------------------------------------------------- the real match dialog

// The real-part match of a device of 1,000,000 points; `apply` answers the dialog with its result
// and waits for the sweep of the rebuilt circuit, else the dialog is closed unapplied.
void realMatchCase(benchmark::State& state, bool apply) {
    if (!LibraryManager::instance().loaded() &&
        !LibraryManager::instance().loadIndex(KORVEX_SOURCE_DIR "/assets/library/index.json")) {
        state.SkipWithError("no component library");
        return;
    }
    ToolsTabState tabState;
    ToolsTab view{&tabState, [](RFFilePtr, bool) {}};
    view.resize(1200, 900);
    view.show();
    SimulatorModel& m = tabState.model();
    auto points = longTwoPort(1'000'000);
    m.dutBlock = CircuitBlock{.id = "DUT_SNP",
                              .type = BlockType::s2p,
                              .s2pFile = makeRFFile("long_sweep.s2p", points),
                              .snpPortIn = 1,
                              .snpPortOut = 2};
    const MatchingResult ideal(CircuitConfig::seriesL, MatchTopology::l_sh_dut, {{1, CircuitConfig::seriesL}},
                               {{1, MatchTopology::l_sh_dut}}, {true, false}, 3.3e-9, 1.2e-12, std::nullopt,
                               "SE 3.30 nH\nSH 1.20 pF", std::move(points), {{1, "SE 2.70 nH\nSH 1.50 pF"}},
                               {{1, {2.7e-9, 1.5e-12}}}, "ideal");
    m.lastMatchCenterGHz = 3.5;
    m.lastMatchBwMHz = 100;
    HeldClock clock;
    RealMatchRunner* runner = view.realMatchRunner();
    // The dialog is answered as a user would: it runs its search on screen and is then applied or
    // closed, so that every round starts from the same circuit.
    bool searched = false;
    // The parts of run() before the dialog opens and after it closes are turns of their own.
    QElapsedTimer outside;
    runner->execDialog = [&](QDialog& d) {
        clock.heldMs = std::max(clock.heldMs, outside.nsecsElapsed() / 1e6);
        auto* dialog = qobject_cast<RealMatchDialog*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        bool finished = false;
        QObject::connect(dialog, &RealMatchDialog::searchFinished, [&] { finished = true; });
        clock.turn([&] { d.show(); });
        searched = clock.runUntil([&] { return finished; }) && dialog->result().has_value();
        clock.settle(d);
        outside.start();
        return int(apply && searched ? QDialog::Accepted : QDialog::Rejected);
    };
    clock.settle(view);
    clock.heldMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.inputBlocks.clear();
        m.outputBranches = {{2, {}}};
        m.isRealMode = false;
        m.undoStack.clear();
        m.simPoints.clear();
        m.lastMatchResult = ideal;
        searched = false;
        state.ResumeTiming();
        outside.start();
        runner->run();
        clock.heldMs = std::max(clock.heldMs, outside.nsecsElapsed() / 1e6);
        if (apply) clock.runUntil([&] { return !m.simPoints.empty(); });
        clock.settle(view);
        state.PauseTiming();
        if (!searched) state.SkipWithError("the search found nothing");
        if (apply && (!m.isRealMode || m.inputBlocks.empty() || m.simPoints.empty()))
            state.SkipWithError("the result was not applied");
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}

// ---------------------------------------------------------------- the Text view

// A noisy two-port of 1,000,000 points listed in the Text view: each round unticks the set and ticks
// it again, as a user does with its check box, each up to the frame that shows the outcome. The
// choice of the Text view that makes the first listing counts too.
void textViewCase(benchmark::State& state) {
    RFGraphScreenState chart;
    auto points = longTwoPort(1'000'000);
    std::uint64_t seed = 1;
    for (auto& p : points)
        for (Complex& v : p.sParams) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const double noise = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
            v = v + Complex{0.01 * noise, -0.01 * noise};
        }
    const RFFilePtr set = makeRFFile("noisy_sweep.s2p", std::move(points));
    chart.addFile(set);
    RFGraphScreen screen(&chart);
    screen.resize(1600, 900);
    screen.show();
    HeldClock clock;
    clock.settle(screen);
    auto* text = screen.findChild<DataTextView*>();
    clock.heldMs = 0;
    clock.turn([&] { chart._chooseChartType(ChartType::text); });
    clock.runUntil(
        [&] { return text->isVisible() && text->listingView()->listing() && !text->isBuilding(); });
    clock.settle(screen);
    for (auto _ : state) {
        clock.turn([&] { chart.setFilesVisible({set}, false); });
        clock.runUntil([&] { return text->showsEmptyMessage(); });
        clock.settle(screen);
        clock.turn([&] { chart.setFilesVisible({set}, true); });
        clock.runUntil([&] { return !text->showsEmptyMessage() && !text->isBuilding(); });
        clock.settle(screen);
        state.PauseTiming();
        const auto& listing = text->listingView()->listing();
        if (!listing || listing->lineCount() != 1'000'005) state.SkipWithError("the listing is not whole");
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}

// ---------------------------------------------------------------- the drift analysis

// The drift analysis's 100 runs of a circuit around a device of 1,000,000 points shown on the
// Simulator tab's chart, from the command to the frame that shows the runs.
void driftCase(benchmark::State& state) {
    ToolsTabState tabState;
    ToolsTab view{&tabState, [](RFFilePtr, bool) {}};
    view.resize(1200, 900);
    view.show();
    HeldClock clock;
    tabState.loadSnpFileFromPlot(makeRFFile("long_sweep.s2p", longTwoPort(1'000'000)));
    SimulatorModel& m = tabState.model();
    m.inputBlocks = {CircuitBlock{.type = BlockType::seriesL, .value = 3.3e-9},
                     CircuitBlock{.type = BlockType::shuntC, .value = 1.2e-12}};
    m.driftRuns = 100;
    int completed = 0;
    QObject::connect(&tabState, &ToolsTabState::message, [&](const QString& text, const QColor&, int) {
        if (text.startsWith("Monte-Carlo")) ++completed;
    });
    clock.runUntil([&] { return !m.simPoints.empty(); });
    tabState.runSimulation();
    clock.settle(view);
    clock.heldMs = 0;
    for (auto _ : state) {
        const int before = completed;
        clock.turn([&] { tabState.runDriftAnalysis(); });
        clock.runUntil([&] { return completed > before; });
        clock.settle(view);
        state.PauseTiming();
        const auto& files = tabState.chartState()->files();
        const auto runs = std::count_if(files.begin(), files.end(),
                                        [](const RFFilePtr& f) { return f->name.starts_with("Drift MC #"); });
        if (runs != 100) state.SkipWithError("the runs did not reach the chart");
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}

// ---------------------------------------------------------------- a spreadsheet CSV in the Table view

// A field of /proc/self/status ("VmRSS", "VmHWM") in MiB.
double statusMiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// Starts the process's peak resident size afresh at its present size.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The resident size once the workers have ended, the peak started afresh from it: what a measured
// step's memory is counted from.
double settledResidentMiB() {
    QThreadPool::globalInstance()->waitForDone();
    chartWorkerPool()->waitForDone();
    const double resident = statusMiB("VmRSS");
    resetPeakResident();
    return resident;
}

// A mouse event of the left button on `plot` at `at`, the buttons `held` after it.
void sendMouse(QWidget* plot, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, plot->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &e);
}

// A spreadsheet of 200,001 lines of 20 numbers (the first line names the columns), about 25 MB.
QString writeSpreadsheetCsv(const QString& dir) {
    const QString path = QDir(dir).filePath("sheet.csv");
    std::string text;
    text.reserve(26'000'000);
    for (int c = 0; c < 20; ++c) text += (c ? ",col" : "col") + std::to_string(c);
    text += '\n';
    std::uint64_t seed = 7;
    char buf[32];
    for (int r = 0; r < 200'000; ++r) {
        for (int c = 0; c < 20; ++c) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const double v = static_cast<double>(seed >> 11) / 9007199254740992.0 * 200.0 - 100.0;
            if (c) text += ',';
            text.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3).ptr);
        }
        text += '\n';
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// Open CSV of the spreadsheet, shown in the Table view, then Clear, each up to its frame. Reports
// the peak resident size the round added ("peak_mib") and what stays after Clear ("kept_mib").
void tableCsvCase(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeSpreadsheetCsv(dir.path());
    FileDialogs::Answers answers;
    answers.openFile = [&](const QString&) { return path; };
    FileDialogs::setAnswers(&answers);
    RFGraphScreenState chart;
    RFGraphScreen screen(&chart);
    HeldClock clock;
    showScreen(screen, clock);
    double peak = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = statusMiB("VmRSS");
        resetPeakResident();
        state.ResumeTiming();
        clock.turn([&] { ChartFileActions(&chart)._loadCsvFile(); });
        clock.runUntil([&] { return !chart.isLoading(); });
        clock.settle(screen);
        state.PauseTiming();
        auto* table = screen.findChild<DataTableView*>();
        if (chart.files().size() != 1 || !table || !table->isVisible() ||
            table->grid()->model()->rowCount() != 200'000)
            state.SkipWithError("the table is not shown");
        const std::weak_ptr<RFFile> shown = chart.files().front();
        state.ResumeTiming();
        // Clear, up to the moment the set is freed.
        clock.turn([&] { chart.clearFiles(); });
        clock.runUntil([&] { return shown.expired(); });
        clock.settle(screen);
        state.PauseTiming();
        // The memory a worker hands back once the set is freed.
        QThreadPool::globalInstance()->waitForDone();
        peak = std::max(peak, statusMiB("VmHWM") - before);
        kept = std::max(kept, statusMiB("VmRSS") - before);
        state.ResumeTiming();
    }
    FileDialogs::setAnswers(nullptr);
    state.counters["held_ms"] = clock.heldMs;
    state.counters["peak_mib"] = peak;
    state.counters["kept_mib"] = kept;
}

// ---------------------------------------------------------------- markers opened onto long sweeps

// A two-port of n points from 1 to 6 GHz whose every value is random: S21 around an amplifier's
// gain, S12 around its isolation.
RFFilePtr noisyTwoPort(const std::string& name, std::size_t n, std::uint64_t seed) {
    std::vector<TouchstonePoint> pts;
    pts.reserve(n);
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double f = 1.0 + 5.0 * static_cast<double>(i) / static_cast<double>(n - 1);
        SParamList s;
        for (double level : {0.3, 5.6, 0.03, 0.4}) s.push_back(Complex{level * next(), level * next()});
        pts.emplace_back(f, std::move(s));
    }
    return makeRFFile(name, std::move(pts));
}

// A markers file of `count` markers spread over 1 to 6 GHz in `dir`; empty when it cannot be written.
QString writeMarkersFile(const QString& dir, int count) {
    const QString path = QDir(dir).filePath(QString("markers%1.json").arg(count));
    std::string text = "{\"version\": 1, \"unit\": \"GHz\", \"markers\": [";
    for (int k = 0; k < count; ++k)
        text += (k ? ", " : "") + std::to_string(1.0 + 5.0 * (k + 1) / (count + 1.0));
    text += "]}";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return QString();
    return path;
}

// Open Mkr of a markers file of 300 markers onto four noisy two-ports of 1,000,001 points on the
// Plot tab's chart, from the file picked to the frame that shows the markers; each round opens
// the file again over the markers of the last.
void openMarkersCase(benchmark::State& state) {
    // Under the program's own theme, whose style sheet every widget the rebuild makes goes through.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QPalette palette = app->palette();
    applyTheme(*app);
    QTemporaryDir dir;
    const QString path = writeMarkersFile(dir.path(), 300);
    RFGraphScreenState chart;
    for (int k = 0; k < 4; ++k)
        chart.addFile(noisyTwoPort("noisy" + std::to_string(k + 1) + ".s2p", 1'000'001, k + 1));
    chart.setParamVisible(std::vector<bool>(4, true));
    RFGraphScreen screen(&chart);
    HeldClock clock;
    showScreen(screen, clock);
    for (auto _ : state) {
        state.PauseTiming();
        chart.loadMarkerList({});
        clock.runUntil([&] { return !screen.buildingTraces(); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
        clock.turn([&] { _loadMarkersFile(&chart, path); });
        clock.runUntil([&] { return chart.markers().size() == 300; });
        clock.runUntil([&] { return !screen.buildingTraces(); });
        clock.settle(screen);
    }
    app->setStyleSheet(QString());
    app->setPalette(palette);
    state.counters["held_ms"] = clock.heldMs;
}

// ---------------------------------------------------------------- the chart picture pasted

#ifdef KORVEX_HAS_XCB
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Takes and deletes the property `prop` of `win`: its bytes and type.
std::pair<QByteArray, xcb_atom_t> takeProperty(xcb_connection_t* c, xcb_window_t win, xcb_atom_t prop) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 1, win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 28),
                               nullptr),
        &std::free);
    if (!r) return {{}, XCB_ATOM_NONE};
    const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
    return {QByteArray(data, xcb_get_property_value_length(r.get())), r->type};
}

// Pastes the clipboard's picture as another program does, over a connection of its own: asks for
// "image/png" and takes it, piece by piece when the owner sends it so. Empty on failure.
QByteArray pastePngFromClipboard() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c)) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t prop = atomNamed(c, "KORVEX_BENCH_PASTE"), incr = atomNamed(c, "INCR");
    xcb_convert_selection(c, win, atomNamed(c, "CLIPBOARD"), atomNamed(c, "image/png"), prop,
                          XCB_CURRENT_TIME);
    xcb_flush(c);
    QByteArray out;
    bool pieces = false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && !xcb_connection_has_error(c)) {
        pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&wait, 1, 50);
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> e(raw, &std::free);
            const int type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_NOTIFY) {
                const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e.get());
                if (n->property == XCB_ATOM_NONE) return {};
                auto [bytes, kind] = takeProperty(c, win, prop);
                xcb_flush(c);
                if (kind != incr) return bytes;
                pieces = true;
            } else if (type == XCB_PROPERTY_NOTIFY && pieces) {
                const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
                if (n->atom != prop || n->state != XCB_PROPERTY_NEW_VALUE) continue;
                auto [bytes, kind] = takeProperty(c, win, prop);
                xcb_flush(c);
                if (bytes.isEmpty()) return out;
                out += bytes;
            }
        }
    }
    return {};
}
#endif

// The chart of four noisy two-ports of 1,000,001 points copied as a picture, then pasted by another
// program again and again: each round is one paste, while the window's event loop runs. The copy
// itself, up to its message, is reported as "copy_held_ms".
void imagePasteCase(benchmark::State& state) {
#ifndef KORVEX_HAS_XCB
    state.SkipWithError("built without the X client library");
#else
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display (QT_QPA_PLATFORM=xcb)");
        return;
    }
    RFGraphScreenState chart;
    for (int k = 0; k < 4; ++k)
        chart.addFile(noisyTwoPort("noisy" + std::to_string(k + 1) + ".s2p", 1'000'001, k + 1));
    chart.setParamVisible(std::vector<bool>(4, true));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    MessageBar& bar = shown.bar;
    clock.turn([&] { chart._copyChartToClipboard(); });
    clock.runUntil([&] {
        return bar.currentText().startsWith("Chart image copied") ||
               bar.currentText().startsWith("Copy image failed");
    });
    clock.settle(screen);
    const double copyHeld = clock.heldMs;
    const QByteArray png = QGuiApplication::clipboard()->mimeData()->data("image/png");
    if (png.isEmpty()) {
        state.SkipWithError("the picture did not reach the clipboard");
        return;
    }
    clock.heldMs = 0;
    for (auto _ : state) {
        std::atomic<bool> done = false;
        QByteArray pasted;
        std::thread paste([&] {
            pasted = pastePngFromClipboard();
            done = true;
        });
        clock.runUntil([&] { return done.load(); }, 30000);
        paste.join();
        if (pasted != png) state.SkipWithError("the paste did not receive the picture");
    }
    state.counters["held_ms"] = clock.heldMs;
    state.counters["copy_held_ms"] = copyHeld;
    state.counters["png_kib"] = png.size() / 1024.0;
#endif
}

// ---------------------------------------------------------------- many small sets

// Small two-ports of 11 points, each an amplifier whose values all differ: S21 around +15 dB, S12
// around -30 dB, ports matched to about -10 and -12 dB. The k-th text of a run from one seed.
class AmplifierTexts {
  public:
    // `points` from 1 to 6 GHz.
    explicit AmplifierTexts(int points = 11) : points_(points) {}
    QString next(int k) {
        QString text = QString("! amplifier %1\n# GHz S DB R 50\n").arg(k);
        for (int i = 0; i < points_; ++i)
            text += QString("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                        .arg(1.0 + 5.0 * i / (points_ - 1))
                        .arg(-10 - random(), 0, 'f', 3)
                        .arg(-40 - 3 * i)
                        .arg(15 + random(), 0, 'f', 3)
                        .arg(120 - 5 * i)
                        .arg(-30 - random(), 0, 'f', 3)
                        .arg(-70 + 2 * i)
                        .arg(-12 - random(), 0, 'f', 3)
                        .arg(30 + i);
        return text;
    }

  private:
    double random() {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed_ >> 11) / 9007199254740992.0;
    }
    int points_;
    std::uint64_t seed_ = 11;
};

// The archive `zip` written to `p`; empty when it cannot be written.
QString writeZip(const QString& p, const korvex::test::ZipBuilder& zip) {
    const std::string bytes = zip.bytes();
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(bytes.data(), static_cast<qint64>(bytes.size())) != qint64(bytes.size()))
        return QString();
    return p;
}

// A zip of `count` such two-ports of `points` points stored in `dir`; empty when it cannot be written.
QString writeManySetsZip(const QString& dir, int count, int points = 11) {
    const QString p = QDir(dir).filePath(QString("lot_of_%1.zip").arg(count));
    AmplifierTexts texts(points);
    korvex::test::ZipBuilder zip;
    for (int k = 0; k < count; ++k)
        zip.add(QString("lot/dut_%1.s2p").arg(k, 4, 10, QChar('0')).toStdString(),
                texts.next(k).toStdString());
    return writeZip(p, zip);
}

// `count` such two-ports as files of their own in `dir`; empty when they cannot be written.
QStringList writeManySetFiles(const QString& dir, int count) {
    AmplifierTexts texts;
    QStringList paths;
    for (int k = 0; k < count; ++k) {
        const QString p = QDir(dir).filePath(QString("dut_%1.s2p").arg(k, 4, 10, QChar('0')));
        const QByteArray text = texts.next(k).toUtf8();
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return {};
        paths << p;
    }
    return paths;
}

// The zip of 2,000 of them.
const QString& manySetsZipPath() {
    static QTemporaryDir dir;
    static const QString path = writeManySetsZip(dir.path(), 2000);
    return path;
}

// Plot -> Open SNP of the zip of 2,000 two-ports up to the frame that shows every trace, every set
// hidden and shown again by the file list's group tick, then Clear, each up to its frame. Reports
// each step's longest turn too ("open_ms", "shown_ms", "clear_ms").
void manySetsPlotCase(benchmark::State& state) {
    const QString path = manySetsZipPath();
    if (path.isEmpty()) {
        state.SkipWithError("could not write the zip");
        return;
    }
    FileDialogs::Answers answers;
    answers.openFile = [&](const QString&) { return path; };
    FileDialogs::setAnswers(&answers);
    RFGraphScreenState chart;
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    double openMs = 0, shownMs = 0, clearMs = 0;
    const auto step = [&](double& into, auto&& act, auto&& done) {
        const double before = clock.heldMs;
        clock.heldMs = 0;
        clock.turn(act);
        clock.runUntil(done);
        clock.runUntil([&] { return !screen.buildingTraces(); });
        clock.settle(screen);
        // Thousands of traces are stroked on a worker and laid over the frame once done.
        clock.runUntil([&] { return !screen.chartView()->strokingOnWorker(); });
        clock.settle(screen);
        into = std::max(into, clock.heldMs);
        clock.heldMs = std::max(before, clock.heldMs);
    };
    for (auto _ : state) {
        step(
            openMs, [&] { ChartFileActions(&chart)._loadFile(); }, [&] { return !chart.isLoading(); });
        state.PauseTiming();
        if (chart.files().size() != 2000) state.SkipWithError("the sets were not all loaded");
        const std::vector<RFFilePtr> sets = chart.files();
        state.ResumeTiming();
        step(
            shownMs, [&] { chart.setFilesVisible(sets, false); }, [] { return true; });
        step(
            shownMs, [&] { chart.setFilesVisible(sets, true); }, [] { return true; });
        step(
            clearMs, [&] { chart.clearFiles(); }, [] { return true; });
        state.PauseTiming();
        if (!chart.files().empty()) state.SkipWithError("the sets were not cleared");
        state.ResumeTiming();
    }
    FileDialogs::setAnswers(nullptr);
    state.counters["held_ms"] = clock.heldMs;
    state.counters["open_ms"] = openMs;
    state.counters["shown_ms"] = shownMs;
    state.counters["clear_ms"] = clearMs;
}

// Converter: Select Files of the zip of 2,000 two-ports, a format conversion Run over all its
// entries and the Export of the 2,000 outputs to a folder, each up to its frame; then the inputs
// are cleared. Reports each step's longest turn too ("select_ms", "run_ms", "export_ms").
void manySetsConverterCase(benchmark::State& state) {
    const QString path = manySetsZipPath();
    if (path.isEmpty()) {
        state.SkipWithError("could not write the zip");
        return;
    }
    ConverterWindow w;
    HeldClock clock;
    w.state.openFilesDialog = [&] { return QStringList{path}; };
    w.state.openTool(ToolType::formatConvert);
    clock.settle(w.tab);
    clock.heldMs = 0;
    double selectMs = 0, runMs = 0, exportMs = 0;
    const auto step = [&](double& into, auto&& act, auto&& done) {
        const double before = clock.heldMs;
        clock.heldMs = 0;
        clock.turn(act);
        clock.runUntil(done);
        clock.settle(w.tab);
        into = std::max(into, clock.heldMs);
        clock.heldMs = std::max(before, clock.heldMs);
    };
    for (auto _ : state) {
        step(
            selectMs, [&] { w.state._pickFiles(); }, [&] { return w.state._inputs.size() == 2000; });
        step(
            runMs, [&] { w.state._run(); }, [&] { return !w.state._busy; });
        state.PauseTiming();
        if (!w.state._status || *w.state._status != "Done: 2000 success / 0 failed")
            state.SkipWithError("the run did not end as expected");
        state.ResumeTiming();
        step(
            exportMs, [&] { w.state._exportFiles(); }, [&] { return !w.state._busy; });
        state.PauseTiming();
        if (w.state._statusBadge != QString("Saved"))
            state.SkipWithError("the export did not end as expected");
        w.state._clearInputs();
        clock.settle(w.tab);
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
    state.counters["select_ms"] = selectMs;
    state.counters["run_ms"] = runMs;
    state.counters["export_ms"] = exportMs;
}

// Arguments: 0 Converter SNP to CSV (wide, dB and phase) of the ten-port sweep of 20,001 points;
// 1 its format rewrite to RI; 2 its port mapping; 3 the export of two such format rewrites to a
// folder; 4 the hand-over of a format rewrite (source and output) to the Plot tab; 5 de-embedding
// a two-port of 1,000,000 points on the chart with an input fixture; 6 the real-part match of a
// device of 1,000,000 points, from the command to the dialog's outcome; 7 a two-port of 1,000,000
// points handed over from the Plot tab to the Converter and converted to CSV; 8 the real-part match
// of case 6 applied, up to the sweep of the rebuilt circuit on screen; 9 the Text view of a noisy
// two-port of 1,000,000 points, its set unticked and ticked again; 10 the drift analysis's 100 runs
// around a device of 1,000,000 points, up to the chart showing them; 11 Open CSV of a spreadsheet
// of 200,001 lines of 20 numbers shown in the Table view, then Clear; 12 Open Mkr of 300 markers
// onto four noisy two-ports of 1,000,001 points; 13 the chart of those four sets copied as a
// picture and pasted by another program (needs an X display: QT_QPA_PLATFORM=xcb); 14 Open SNP of
// a zip of 2,000 small two-ports on the Plot tab, every set hidden and shown, then Clear; 15 the
// Converter's Select Files, Run and Export of that zip.
void BM_WindowHeldDuringRun(benchmark::State& state) {
    const auto which = static_cast<Scenario>(state.range(0));
    if (which == deembed)
        deembedCase(state);
    else if (which == realMatch || which == realMatchApplied)
        realMatchCase(state, which == realMatchApplied);
    else if (which == handOver)
        handOverCase(state);
    else if (which == textView)
        textViewCase(state);
    else if (which == drift)
        driftCase(state);
    else if (which == tableCsv)
        tableCsvCase(state);
    else if (which == openMarkers)
        openMarkersCase(state);
    else if (which == imagePaste)
        imagePasteCase(state);
    else if (which == manySetsPlot)
        manySetsPlotCase(state);
    else if (which == manySetsConverter)
        manySetsConverterCase(state);
    else
        converterCase(state, which);
}
BENCHMARK(BM_WindowHeldDuringRun)
    ->DenseRange(0, 15)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);

// ---------------------------------------------------------------- the steps of many sets

// Many small sets dropped onto the Plot tab as one zip (argument 1: 0) or as separate files (1),
// `count` of them (argument 0), then each step a user takes, each up to the frame that shows its
// outcome: the drop ("open_ms"), Single Mkr ("marker_ms"), the marker table shown and hidden
// ("table_ms"), pointer moves over the dB chart with the marker selected ("pointer_db_ms"), the
// Smith chart chosen ("smith_ms") and the pointer over it ("pointer_smith_ms"), back to dB
// ("db_ms"), the Text view listing every set ("text_ms") and back to dB ("text_db_ms"), Copy Image up
// to its message ("copy_ms"), Save SNP of every set into a folder up to its message ("save_ms"), then
// Clear ("clear_ms"). Each counter is the step's longest turn of the window's event
// loop; "held_ms" is the longest of all. The resident size the round added at its peak ("peak_mib")
// and what stays after Clear ("kept_mib") are counted from the size before the drop.
void BM_ManySetsSteps(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool zip = state.range(1) == 0;
    QTemporaryDir dir;
    const QStringList paths =
        zip ? QStringList{writeManySetsZip(dir.path(), count)} : writeManySetFiles(dir.path(), count);
    if (paths.isEmpty() || paths.front().isEmpty()) {
        state.SkipWithError("could not write the sets");
        return;
    }
    RFGraphScreenState chart;
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    auto* smith = screen.chartArea()->smithFrame()->chartView();
    // Up to the frame with every trace drawn, those stroked on a worker laid over it.
    const auto drawn = [&] {
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !screen.buildingTraces(); });
            clock.settle(screen);
            clock.runUntil(
                [&] { return !screen.chartView()->strokingOnWorker() && !smith->isStrokingTraces(); });
            clock.settle(screen);
        }
    };
    std::map<std::string, double> steps;
    const auto step = [&](const std::string& name, auto&& act, auto&& done) {
        bool ended = true;
        steps[name] = std::max(steps[name], clock.step(act, done, drawn, &ended));
        if (!ended) state.SkipWithError(("no end to the step " + name).c_str());
    };
    // Moves of the pointer across `w` with no button held, each a turn of its own as the window
    // gets them, up to the frame that shows the read-out.
    const auto moves = [&](const std::string& name, QWidget* w, QPointF from, QPointF to) {
        constexpr int kMoves = 5;
        for (int i = 0; i < kMoves; ++i) {
            const QPointF at = from + (to - from) * (static_cast<double>(i) / (kMoves - 1));
            step(
                name,
                [&] {
                    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                     Qt::NoModifier);
                    QCoreApplication::sendEvent(w, &move);
                },
                [] { return true; });
        }
    };
    double peak = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double residentBefore = settledResidentMiB();
        state.ResumeTiming();
        bool loaded = false;
        step(
            "open_ms",
            [&] {
                ChartFileActions(&chart).loadSharedPathsInBackground(paths,
                                                                     [&](const std::vector<SharedPathLoad>&) {
                                                                         loaded = true;
                                                                         return false;
                                                                     });
            },
            [&] { return loaded && !chart.isLoading(); });
        state.PauseTiming();
        if (chart.files().size() != static_cast<std::size_t>(count))
            state.SkipWithError("the sets were not all loaded");
        state.ResumeTiming();
        step(
            "marker_ms", [&] { chart._addNewMarker(); }, [] { return true; });
        // The marker table shown and hidden again.
        for (int i = 0; i < 2; ++i)
            step(
                "table_ms", [&] { chart.toggleMarkerTableMode(); }, [] { return true; });
        const QRectF plot = screen.chartView()->plotRect();
        moves("pointer_db_ms", screen.chartView(), plot.center() - QPointF(plot.width() / 4, 0),
              plot.center() + QPointF(plot.width() / 4, 0));
        step(
            "smith_ms", [&] { chart._chooseChartType(ChartType::smithChart); },
            [&] { return !smith->traces().empty(); });
        // Along S11 of the sets, where the read-out shows.
        const SmithViewport vp = smith->viewport();
        const ChartPoint a = vp.toPixel(Complex::fromPolar(0.31, -40 * std::numbers::pi / 180));
        const ChartPoint b = vp.toPixel(Complex::fromPolar(0.31, -70 * std::numbers::pi / 180));
        moves("pointer_smith_ms", smith, QPointF(a.x, a.y), QPointF(b.x, b.y));
        state.PauseTiming();
        if (!smith->isVisible()) state.SkipWithError("the Smith chart is not shown");
        state.ResumeTiming();
        step(
            "db_ms", [&] { chart._chooseChartType(ChartType::magnitudeDB); }, [] { return true; });
        auto* text = screen.findChild<DataTextView*>();
        step(
            "text_ms", [&] { chart._chooseChartType(ChartType::text); },
            [&] { return text->isVisible() && text->listingView()->listing() && !text->isBuilding(); });
        step(
            "text_db_ms", [&] { chart._chooseChartType(ChartType::magnitudeDB); }, [] { return true; });
        // The outcome is read as it shows: the message goes after a few seconds.
        QString copied;
        step(
            "copy_ms", [&] { chart._copyChartToClipboard(); },
            [&] {
                const QString text = shown.bar.currentText();
                if (text.startsWith("Chart image copied") || text.startsWith("Copy image failed"))
                    copied = text;
                return !copied.isEmpty();
            });
        state.PauseTiming();
        if (!copied.startsWith("Chart image copied")) {
            state.SkipWithError(("the copy failed: " + copied.left(200)).toStdString().c_str());
            break;
        }
        QTemporaryDir saved;
        FileDialogs::Answers answers;
        answers.folder = [&](const QString&) { return saved.path(); };
        FileDialogs::setAnswers(&answers);
        state.ResumeTiming();
        step(
            "save_ms", [&] { ChartFileActions(&chart)._saveAllCheckedToSnP(); },
            [&] { return shown.bar.currentText().startsWith("Saved "); });
        state.PauseTiming();
        FileDialogs::setAnswers(nullptr);
        if (QDir(saved.path()).entryList(QDir::Files).size() != count) {
            state.SkipWithError("the sets were not all saved");
            break;
        }
        state.ResumeTiming();
        step(
            "clear_ms", [&] { chart.clearFiles(); }, [&] { return chart.files().empty(); });
        state.PauseTiming();
        // The memory the workers hand back once the sets are freed.
        QThreadPool::globalInstance()->waitForDone();
        chartWorkerPool()->waitForDone();
        QCoreApplication::processEvents();
        peak = std::max(peak, statusMiB("VmHWM") - residentBefore);
        kept = std::max(kept, statusMiB("VmRSS") - residentBefore);
        state.ResumeTiming();
    }
    for (const auto& [name, ms] : steps) state.counters[name] = ms;
    state.counters["held_ms"] = clock.heldMs;
    state.counters["peak_mib"] = peak;
    state.counters["kept_mib"] = kept;
}
// A round of 10,000 sets takes tens of seconds: one round each.
BENCHMARK(BM_ManySetsSteps)
    ->ArgsProduct({{2000, 5000, 10000}, {0, 1}})
    ->ArgNames({"sets", "files"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---------------------------------------------------------------- the Converter's sends and status

// Converter -> Select Files of a zip of `count` small two-ports -> SNP to CSV -> Run, then Send to
// Plot Tab in the real window, from the click to the Plot tab's frame that shows every trace of the
// sources and outputs ("held_ms"). The chart is cleared between rounds.
void BM_SendToPlot(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString zip = writeManySetsZip(dir.path(), count);
    if (zip.isEmpty()) {
        state.SkipWithError("could not write the zip");
        return;
    }
    MainAppScaffold window;
    window.resize(1600, 900);
    window.show();
    window.completeFirstFrame();
    ConverterTabState* converter = window.converterState();
    RFGraphScreenState* chart = window.graphState();
    HeldClock clock;
    converter->openFilesDialog = [&] { return QStringList{zip}; };
    converter->_pickFiles();
    clock.runUntil([&] { return converter->_inputs.size() == static_cast<std::size_t>(count); });
    converter->openTool(ToolType::snpToCsv);
    converter->_run();
    clock.runUntil([&] { return !converter->_busy; });
    window.selectTab(2);
    clock.settle(window);
    RFGraphScreen* screen = nullptr;
    const auto plotScreen = [&] {
        for (auto* candidate : window.findChildren<RFGraphScreen*>())
            if (candidate->state() == chart) return candidate;
        return static_cast<RFGraphScreen*>(nullptr);
    };
    const auto drawn = [&] {
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !screen->buildingTraces(); });
            clock.settle(window);
            clock.runUntil([&] { return !screen->chartView()->strokingOnWorker(); });
            clock.settle(window);
        }
    };
    clock.heldMs = 0;
    for (auto _ : state) {
        clock.turn([&] { converter->_sendToPlotTab(); });
        if (!clock.runUntil([&] { return !converter->_busy; })) state.SkipWithError("the send did not end");
        clock.runUntil([&] { return (screen = plotScreen()) != nullptr; });
        drawn();
        state.PauseTiming();
        if (chart->files().size() != 2 * static_cast<std::size_t>(count))
            state.SkipWithError("the sets did not all reach the chart");
        chart->clearFiles();
        window.selectTab(2);
        QThreadPool::globalInstance()->waitForDone();
        clock.settle(window);
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
}
BENCHMARK(BM_SendToPlot)
    ->Arg(2000)
    ->Arg(10000)
    ->ArgName("entries")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A zip of one amplifier and `bad` entries that are no Touchstone data, each refused with its cause.
QString writeCausesZip(const QString& dir, int bad) {
    const QString p = QDir(dir).filePath(QString("causes_%1.zip").arg(bad));
    AmplifierTexts texts;
    korvex::test::ZipBuilder zip;
    zip.add("lot/good.s2p", texts.next(0).toStdString());
    for (int k = 0; k < bad; ++k)
        zip.add(QString("lot/bench_note_%1.s2p").arg(k, 5, 10, QChar('0')).toStdString(),
                QString("Cable %1 of the bench was damaged\n").arg(k).toStdString());
    return writeZip(p, zip);
}

// Converter -> Select Files of a zip of one good and 10,000 bad entries ("select_ms"), SNP to
// Table run over them up to the frame that shows its status naming every cause ("status_ms"), then
// the pointer resting on the status line up to the frame that shows its whole text ("hover_ms").
// "held_ms" is the longest of all.
void BM_ConverterStatusCauses(benchmark::State& state) {
    QTemporaryDir dir;
    const QString zip = writeCausesZip(dir.path(), 10000);
    if (zip.isEmpty()) {
        state.SkipWithError("could not write the zip");
        return;
    }
    ConverterWindow w;
    HeldClock clock;
    w.state.openFilesDialog = [&] { return QStringList{zip}; };
    w.state.openTool(ToolType::snpSummaryTable);
    clock.settle(w.tab);
    std::map<std::string, double> steps;
    bool failed = false;
    const auto step = [&](const std::string& name, auto&& act, auto&& done) {
        const double before = clock.heldMs;
        clock.heldMs = 0;
        clock.turn(act);
        if (!clock.runUntil(done, 120000)) {
            state.SkipWithError(("no end to the step " + name).c_str());
            failed = true;
        }
        clock.settle(w.tab);
        steps[name] = std::max(steps[name], clock.heldMs);
        clock.heldMs = std::max(before, clock.heldMs);
    };
    const auto statusLine = [&] { return w.tab.findChild<QWidget*>("statusLine"); };
    for (auto _ : state) {
        step(
            "select_ms", [&] { w.state._pickFiles(); }, [&] { return w.state._inputs.size() == 10001; });
        if (failed) break;
        step(
            "status_ms", [&] { w.state._run(); },
            [&] { return !w.state._busy && statusLine() && statusLine()->isVisible(); });
        if (failed) break;
        if (!w.state._status || !w.state._status->contains("bench_note_09999")) {
            state.SkipWithError("the status does not name every cause");
            break;
        }
        step(
            "hover_ms",
            [&] {
                QWidget* line = statusLine();
                QEnterEvent enter(QPointF(5, 5), line->mapTo(line->window(), QPointF(5, 5)),
                                  line->mapToGlobal(QPointF(5, 5)));
                QCoreApplication::sendEvent(line, &enter);
                QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), line->mapToGlobal(QPoint(5, 5)));
                QCoreApplication::sendEvent(line, &tip);
            },
            [] { return true; });
        state.PauseTiming();
        w.state._clearInputs();
        clock.settle(w.tab);
        state.ResumeTiming();
    }
    for (const auto& [name, ms] : steps) state.counters[name] = ms;
    state.counters["held_ms"] = clock.heldMs;
}
BENCHMARK(BM_ConverterStatusCauses)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- de-embedding over many sets

// A lossy, mismatched and non-reciprocal fixture over the sets' band, stored in `dir`; empty when it
// cannot be written.
QString writeFixture(const QString& dir) {
    const QString p = QDir(dir).filePath("fixture.s2p");
    QByteArray t = "# GHz S RI R 50\n";
    for (int i = 0; i <= 50; ++i)
        t += QByteArray::number(1.0 + 0.1 * i) + " 0.05 0.01 0.8 -0.3 0.75 -0.28 0.04 -0.02\n";
    QFile f(p);
    return f.open(QIODevice::WriteOnly) && f.write(t) == t.size() ? p : QString();
}

// Up to the frame at rest with every trace drawn: those stroked on a worker laid over it, the Smith
// chart's too, and its glide ended.
void drawnAtRest(HeldClock& clock, RFGraphScreen& screen) {
    auto* smith = screen.chartArea()->smithFrame()->chartView();
    for (int round = 0; round < 2; ++round) {
        clock.runUntil([&] { return !screen.buildingTraces(); });
        clock.settle(screen);
        clock.runUntil([&] {
            return !screen.chartView()->strokingOnWorker() && !smith->isStrokingTraces() &&
                   !smith->isAnimating();
        });
        clock.settle(screen);
    }
}

// `count` small two-ports of one zip on the Plot tab (argument 0), then each de-embedding step a
// user takes, each up to the frame that shows its outcome: the panel opened ("panel_open_ms"), an
// input fixture applied with the switch off ("apply_ms"), the switch ticked ("first_tick_ms"), a band
// preset of six markers ("preset_ms"), the switch ticked off and on again with those markers
// ("tick_off_ms", "tick_ms"), "All" hidden ("hide_ms") and shown ("show_ms"), the legend hidden and shown
// ("legend_ms"), the panel closed ("panel_close_ms"). Each counter is the step's longest turn of
// the window's event loop; "held_ms" is the longest of all; each "_cpu" counter the same turn's time on the
// processor.
void BM_ManySetsDeembed(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString zip = writeManySetsZip(dir.path(), count);
    const QString fixture = writeFixture(dir.path());
    if (zip.isEmpty() || fixture.isEmpty()) {
        state.SkipWithError("could not write the sets or the fixture");
        return;
    }
    RFGraphScreenState chart;
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    // Up to the frame with every trace drawn, those stroked on a worker laid over it.
    const auto drawn = [&] {
        clock.runUntil([&] { return !screen.buildingTraces(); });
        clock.settle(screen);
        clock.runUntil([&] { return !screen.chartView()->strokingOnWorker(); });
        clock.settle(screen);
    };
    StepHolds steps;
    const auto step = [&](const std::string& name, auto&& act, auto&& done) {
        bool ended = true;
        const double cpuBefore = std::exchange(clock.heldCpuMs, 0.0);
        const double wall = clock.step(act, done, drawn, &ended);
        steps.keep(name, wall, clock.heldCpuMs);
        clock.heldCpuMs = std::max(cpuBefore, clock.heldCpuMs);
        if (!ended) state.SkipWithError(("no end to the step " + name).c_str());
    };
    const auto now = [] { return true; };
    for (auto _ : state) {
        bool loaded = false;
        step(
            "open_ms",
            [&] {
                ChartFileActions(&chart).loadSharedPathsInBackground({zip},
                                                                     [&](const std::vector<SharedPathLoad>&) {
                                                                         loaded = true;
                                                                         return false;
                                                                     });
            },
            [&] { return loaded && !chart.isLoading(); });
        state.PauseTiming();
        if (chart.files().size() != static_cast<std::size_t>(count))
            state.SkipWithError("the sets were not all loaded");
        const std::vector<RFFilePtr> sets = chart.files();
        state.ResumeTiming();
        step(
            "panel_open_ms", [&] { chart.toggleDeembedPanel(); }, now);
        bool applied = false;
        step(
            "apply_ms",
            [&] { chart._applyDeembed(fixture, std::nullopt, true, true, [&] { applied = true; }); },
            [&] { return applied; });
        state.PauseTiming();
        if (!chart.deembedApplied()) state.SkipWithError("de-embedding was not applied");
        state.ResumeTiming();
        step(
            "first_tick_ms", [&] { chart.setDeembedEnabled(true); }, now);
        step(
            "preset_ms",
            [&] {
                chart.placeMultiMarkers({1.5, 2.0, 2.5, 3.5, 4.5, 5.5});
            },
            now);
        step(
            "tick_off_ms", [&] { chart.setDeembedEnabled(false); }, now);
        step(
            "tick_ms", [&] { chart.setDeembedEnabled(true); }, now);
        step(
            "hide_ms", [&] { chart.setFilesVisible(sets, false); }, now);
        step(
            "show_ms", [&] { chart.setFilesVisible(sets, true); }, now);
        step(
            "legend_ms", [&] { chart.setShowLegend(false); }, now);
        step(
            "legend_ms", [&] { chart.setShowLegend(true); }, now);
        step(
            "panel_close_ms", [&] { chart.toggleDeembedPanel(); }, now);
        state.PauseTiming();
        chart.setDeembedEnabled(false);
        chart._clearDeembed();
        chart.clearFiles();
        clock.settle(screen);
        state.ResumeTiming();
    }
    steps.report(state, clock);
}
// A round of 10,000 sets takes tens of seconds: one round each.
BENCHMARK(BM_ManySetsDeembed)
    ->Arg(2000)
    ->Arg(10000)
    ->ArgName("sets")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---------------------------------------------------------------- steps that grow with the count

// The step's longest turn over its three phases, and each phase's own.
void heldCounters(benchmark::State& state, const HeldClock& click, const HeldClock& waiting,
                  const HeldClock& frame) {
    state.counters["held_ms"] = std::max({click.heldMs, waiting.heldMs, frame.heldMs});
    state.counters["held_cpu_ms"] = std::max({click.heldCpuMs, waiting.heldCpuMs, frame.heldCpuMs});
    state.counters["click_cpu_ms"] = click.heldCpuMs;
    state.counters["wait_cpu_ms"] = waiting.heldCpuMs;
    state.counters["frame_cpu_ms"] = frame.heldCpuMs;
}

// 10,000 small two-ports whose values all differ, made in memory: sets no file gives back.
std::vector<RFFilePtr> manyUnfiledSets(int count, std::size_t points = 11) {
    std::vector<RFFilePtr> sets;
    sets.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        sets.push_back(
            noisyTwoPort("amp_" + std::to_string(k) + ".s2p", points, static_cast<std::uint64_t>(k) + 1));
    return sets;
}

// The longest stretch the event loop works between two waits, nested loops (a modal dialog's)
// included: what the window holds while code the benchmark does not call turn by turn runs.
class DispatcherClock {
  public:
    DispatcherClock() {
        auto* d = QAbstractEventDispatcher::instance();
        awake_ = QObject::connect(d, &QAbstractEventDispatcher::awake, [this] {
            if (!running_) start();
        });
        block_ = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
            if (running_) {
                heldMs = std::max(heldMs, t_.nsecsElapsed() / 1e6);
                heldCpuMs = std::max(heldCpuMs, HeldClock::threadCpuMs() - cpu_);
            }
            running_ = false;
        });
    }
    ~DispatcherClock() {
        QObject::disconnect(awake_);
        QObject::disconnect(block_);
    }
    void start() {
        t_.start();
        cpu_ = HeldClock::threadCpuMs();
        running_ = true;
    }
    double heldMs = 0, heldCpuMs = 0;

  private:
    QElapsedTimer t_;
    double cpu_ = 0;
    bool running_ = false;
    QMetaObject::Connection awake_, block_;
};

// The window's pulse: a timer due every millisecond, whose longest gap between two ticks is the
// longest the event loop was held in between, nested loops (a modal dialog's) included; the same
// gap's time on the processor beside it.
class Heartbeat {
  public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double cpu = HeldClock::threadCpuMs();
            heldMs = std::max(heldMs, t_.nsecsElapsed() / 1e6);
            heldCpuMs = std::max(heldCpuMs, cpu - cpu_);
            t_.start();
            cpu_ = cpu;
        });
        t_.start();
        cpu_ = HeldClock::threadCpuMs();
        timer_.start();
    }
    // The longest gap so far into `steps` under `name`, and a fresh start for the next step.
    void keepStep(StepHolds& steps, const std::string& name) {
        steps.keep(name, heldMs, heldCpuMs);
        longestMs = std::max(longestMs, heldMs);
        longestCpuMs = std::max(longestCpuMs, heldCpuMs);
        heldMs = heldCpuMs = 0;
    }
    double heldMs = 0, heldCpuMs = 0, longestMs = 0, longestCpuMs = 0;

  private:
    QTimer timer_;
    QElapsedTimer t_;
    double cpu_ = 0;
};

enum CountStep {
    plotToConverter,
    converterTools,
    saveAsNotKept,
    bandPreset,
    freqChangeRun,
    alignRun,
    fileDialog,
    smithMarkers,
    groupDelayLong,
    saveCircuitLong,
    loadMissingListed,
    typedFolderDialog,
};

// Plot "->" of 10,000 sets to the Converter, up to its frame; the inputs are cleared between rounds.
void plotToConverterCase(benchmark::State& state) {
    ConverterWindow w;
    HeldClock clock;
    const auto sets = manyUnfiledSets(10000);
    clock.settle(w.tab);
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        clock.turn([&] { w.state.receiveFilesFromPlot(sets); });
        clock.runUntil([&] { return w.state._inputs.size() == sets.size() && !w.state._busy; });
        clock.settle(w.tab);
        QThreadPool::globalInstance()->waitForDone();
        clock.settle(w.tab);
        state.PauseTiming();
        if (w.state._inputs.size() != sets.size()) state.SkipWithError("the sets did not all arrive");
        w.state._clearInputs();
        clock.settle(w.tab);
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
    state.counters["held_cpu_ms"] = clock.heldCpuMs;
}

// Each Converter tool opened over 10,000 inputs and left again, each up to its frame and the
// answers of the workers it starts; "<tool>_ms" for each, "held_ms" the longest.
void converterToolsCase(benchmark::State& state) {
    ConverterWindow w;
    HeldClock clock;
    w.state.receiveFilesFromPlot(manyUnfiledSets(10000));
    clock.runUntil([&] { return !w.state._busy; });
    clock.settle(w.tab);
    StepHolds steps;
    const std::pair<const char*, ToolType> tools[] = {
        {"table_ms", ToolType::snpSummaryTable}, {"csv_ms", ToolType::snpToCsv},
        {"slice_ms", ToolType::sxpToS2p},        {"mapping_ms", ToolType::portMapping},
        {"format_ms", ToolType::formatConvert},  {"range_ms", ToolType::freqRangeModify},
        {"align_ms", ToolType::alignTwoSnp}};
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        for (const auto& [name, tool] : tools) {
            const double before = clock.heldMs, beforeCpu = clock.heldCpuMs;
            clock.heldMs = clock.heldCpuMs = 0;
            clock.turn([&] { w.state.openTool(tool); });
            for (int i = 0; i < 3; ++i) {
                clock.runUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
                clock.settle(w.tab);
            }
            clock.turn([&] { w.state._onBackToToolHome(); });
            clock.settle(w.tab);
            steps.keep(name, clock.heldMs, clock.heldCpuMs);
            clock.heldMs = std::max(before, clock.heldMs);
            clock.heldCpuMs = std::max(beforeCpu, clock.heldCpuMs);
        }
    }
    steps.report(state, clock);
}

// The Plot tab's column: Cfg. Save As of a chart of 10,000 sets no file gives back, from the
// click to the frame that shows the message naming them.
void saveAsNotKeptCase(benchmark::State& state) {
    QTemporaryDir dir;
    RFGraphScreenState chart;
    chart.addFiles(manyUnfiledSets(10000));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    ChartColumnSetup setup = ChartColumnSetup::plot(&chart);
    setup.snack = [&](const QString& t, StepOutcome outcome) { shown.bar.showOutcome(outcome, t); };
    ChartColumn column(setup);
    column.resize(300, 900);
    column.show();
    FileDialogs::Answers answers;
    answers.saveFile = [&](const QString&, const QString&) { return dir.filePath("many.pcf"); };
    FileDialogs::setAnswers(&answers);
    clock.settle(column);
    // The click's own turn, the turns until its message shows, the frame. The click says "Saving…"
    // at once: the notice read from then on is the round's own.
    HeldClock click, waiting, frame;
    for (auto _ : state) {
        state.PauseTiming();
        clock.settle(shown.screen);
        state.ResumeTiming();
        click.turn([&] { column.configRow()->saveAs(); });
        const bool said =
            waiting.runUntil([&] { return shown.bar.currentText().startsWith("many.pcf saved;"); }, 60000);
        frame.settle(shown.screen);
        if (!said || !shown.bar.currentText().contains("9,990 more")) {
            state.SkipWithError(
                ("the message counts not all: " + shown.bar.currentText().left(300)).toStdString().c_str());
            break;
        }
    }
    FileDialogs::setAnswers(nullptr);
    heldCounters(state, click, waiting, frame);
}

// A band's three channels placed as markers on a chart of 10,000 sets, up to the frame that shows
// them; the markers are taken away between rounds.
void bandPresetCase(benchmark::State& state) {
    RFGraphScreenState chart;
    chart.addFiles(manyUnfiledSets(10000));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    const auto drawn = [&] {
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !shown.screen.buildingTraces(); });
            clock.settle(shown.screen);
            clock.runUntil([&] { return !shown.screen.chartView()->strokingOnWorker(); });
            clock.settle(shown.screen);
        }
    };
    drawn();
    clock.heldMs = clock.heldCpuMs = 0;
    double placeMs = 0;
    for (auto _ : state) {
        HeldClock place;
        place.turn([&] { chart.placeMultiMarkers({1.92, 1.95, 1.98}); });
        placeMs = std::max(placeMs, place.heldMs);
        clock.heldMs = std::max(clock.heldMs, place.heldMs);
        clock.heldCpuMs = std::max(clock.heldCpuMs, place.heldCpuMs);
        drawn();
        state.PauseTiming();
        if (chart.markers().size() != 3) state.SkipWithError("the markers were not placed");
        chart.loadMarkerList({});
        drawn();
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
    state.counters["held_cpu_ms"] = clock.heldCpuMs;
    state.counters["place_ms"] = placeMs;
}

// Open Mkr of a file of six markers onto a chart of 10,000 sets, from the file picked to the frame
// that shows the markers and their read-outs ("open_ms", its "_cpu" the same turn's time on the
// processor); the markers are taken away between rounds.
void BM_ManySetsOpenMarkers(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("six_markers.json");
    {
        const QByteArray text = R"({"version": 1, "unit": "GHz", "markers": [1.5, 2.0, 2.5, 3.5, 4.5, 5.5]})";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            state.SkipWithError("could not write the markers file");
            return;
        }
    }
    const ProgramTheme theme;
    RFGraphScreenState chart;
    chart.addFiles(manyUnfiledSets(10000));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    const auto drawn = [&] {
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !shown.screen.buildingTraces(); });
            clock.settle(shown.screen);
            clock.runUntil([&] { return !shown.screen.chartView()->strokingOnWorker(); });
            clock.settle(shown.screen);
        }
    };
    drawn();
    StepHolds steps;
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        bool ended = true;
        const double cpuBefore = std::exchange(clock.heldCpuMs, 0.0);
        const double wall = clock.step([&] { _loadMarkersFile(&chart, path); },
                                       [&] { return chart.markers().size() == 6; }, drawn, &ended);
        steps.keep("open_ms", wall, clock.heldCpuMs);
        clock.heldCpuMs = std::max(cpuBefore, clock.heldCpuMs);
        state.PauseTiming();
        if (!ended) state.SkipWithError("the markers were not opened");
        const HeldClock kept = clock;
        chart.loadMarkerList({});
        drawn();
        clock = kept;
        state.ResumeTiming();
    }
    steps.report(state, clock);
}
BENCHMARK(BM_ManySetsOpenMarkers)->Unit(benchmark::kMillisecond)->Iterations(3);

// Freq. Change (argument false) or Align (true) of two-ports of 1,000,000 points handed over from
// the Plot tab, from Run to the frame that shows the outcome.
void converterLongRunCase(benchmark::State& state, bool align) {
    ConverterWindow w;
    HeldClock clock;
    std::vector<RFFilePtr> sets{makeRFFile("long_a.s2p", longTwoPort(1'000'000))};
    if (align) sets.push_back(noisyTwoPort("long_b.s2p", 1'000'000, 3));
    w.state.receiveFilesFromPlot(sets);
    w.state.openTool(align ? ToolType::alignTwoSnp : ToolType::freqRangeModify);
    clock.runUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
    clock.settle(w.tab);
    if (!align) {
        w.state._rangeUsePoints = true;
        w.state._rangePoints = "1000000";
    }
    clock.heldMs = clock.heldCpuMs = 0;
    // The click's own turn, the turns while the worker runs and its outcome is taken, the frame.
    HeldClock click, waiting, frame;
    for (auto _ : state) {
        click.turn([&] { w.state._run(); });
        waiting.runUntil([&] { return !w.state._busy; });
        frame.settle(w.tab);
        clock.heldMs = std::max({clock.heldMs, click.heldMs, waiting.heldMs, frame.heldMs});
        clock.heldCpuMs = std::max({clock.heldCpuMs, click.heldCpuMs, waiting.heldCpuMs, frame.heldCpuMs});
        state.PauseTiming();
        if (!w.state._status || !w.state._status->startsWith("Done"))
            state.SkipWithError(
                ("the run did not end as expected: " + w.state._status.value_or("")).toStdString().c_str());
        state.ResumeTiming();
    }
    state.counters["held_ms"] = clock.heldMs;
    state.counters["held_cpu_ms"] = clock.heldCpuMs;
    state.counters["click_ms"] = click.heldMs;
    state.counters["wait_ms"] = waiting.heldMs;
    state.counters["wait_cpu_ms"] = waiting.heldCpuMs;
    state.counters["frame_ms"] = frame.heldMs;
}

// The Converter's Select Files dialog opened on a folder of 10,000 Touchstone files, up to the frame
// that shows them listed, then cancelled.
void fileDialogCase(benchmark::State& state) {
    QTemporaryDir dir;
    if (writeManySetFiles(dir.path(), 10000).isEmpty()) {
        state.SkipWithError("could not write the files");
        return;
    }
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QWidget parent;
    parent.resize(900, 700);
    parent.show();
    for (auto _ : state) {
        DispatcherClock clock;
        bool listed = false;
        QElapsedTimer t;
        // Once the dialog shows: waits for its listing of the folder, then for its frame.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            auto* model = dlg->findChild<QFileSystemModel*>();
            auto check = std::make_shared<QTimer>();
            check->setInterval(20);
            QObject::connect(check.get(), &QTimer::timeout, dlg, [dlg, model, check, &listed] {
                const QModelIndex root = model ? model->index(model->rootPath()) : QModelIndex();
                if (!model || model->rowCount(root) < 10000) return;
                listed = true;
                check->stop();
                QTimer::singleShot(300, dlg, [dlg] { dlg->reject(); });
            });
            check->start();
        });
        clock.start();
        FileDialogs::openFiles(&parent, "Select Files", {"S-parameter files (*.s2p *.zip)"});
        state.PauseTiming();
        if (!listed) state.SkipWithError("the folder was not listed");
        state.counters["held_ms"] = std::max(static_cast<double>(state.counters["held_ms"]), clock.heldMs);
        state.counters["held_cpu_ms"] =
            std::max(static_cast<double>(state.counters["held_cpu_ms"]), clock.heldCpuMs);
        state.ResumeTiming();
    }
    QDir::setCurrent(before);
}

// Plot -> Open SNP, opened on a folder beside one of 10,000 Touchstone files: that folder's path typed
// into the dialog's name box a key at a time, as a user types it ("type_ms": the last separator makes
// the box's completer list the 10,000 files), up to half a second after the folder has been read,
// then Return ("enter_ms"), up to half a second after the dialog lists the folder, then cancelled.
// Each counter is the step's longest gap in the window's pulse, its "_cpu" that gap's time on the
// processor. The dialog opens where it was last left: each round types a folder of its own. With
// `sets`, the dialog is over a chart of that many two-ports of 201 points with six markers placed.
void typedFolderDialogCase(benchmark::State& state, int sets = 0) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display (QT_QPA_PLATFORM=xcb): the completer lists only in a window");
        return;
    }
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    // Every row the dialog lays out goes through the program's style sheet.
    const ProgramTheme theme;
    RFGraphScreenState chart;
    if (sets > 0) chart.addFiles(manyUnfiledSets(sets, 201));
    HeldClock settle;
    ScreenWithBar shown(chart, settle);
    if (sets > 0) {
        chart.placeMultiMarkers({1.5, 2.0, 2.5, 3.5, 4.5, 5.5});
        for (int round = 0; round < 2; ++round) {
            settle.runUntil([&] { return !shown.screen.buildingTraces(); });
            settle.settle(shown.screen);
            settle.runUntil([&] { return !shown.screen.chartView()->strokingOnWorker(); });
            settle.settle(shown.screen);
        }
    }
    StepHolds steps;
    double held = 0, heldCpu = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = QDir(dir.path()).filePath(QString("many_%1").arg(round++));
        if (!QDir().mkpath(folder) || writeManySetFiles(folder, 10000).isEmpty()) {
            state.SkipWithError("could not write the files");
            break;
        }
        state.ResumeTiming();
        bool typed = false, listed = false;
        Heartbeat clock;
        QElapsedTimer waited;
        waited.start();
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit = dlg ? dlg->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!edit || !edit->completer()) {
                if (dlg) dlg->reject();
                return;
            }
            const QString text = QDir::toNativeSeparators(folder) + QDir::separator();
            dlg->activateWindow();
            edit->setFocus();
            auto next = std::make_shared<int>(0);
            auto loaded = std::make_shared<bool>(false);
            if (auto* model = dlg->findChild<QFileSystemModel*>())
                QObject::connect(model, &QFileSystemModel::directoryLoaded, dlg, [=](const QString& path) {
                    if (QDir(path) == QDir(folder)) *loaded = true;
                });
            auto keys = std::make_shared<QTimer>();
            keys->setInterval(10);
            // As the window system hands keys on: to the completer's list while it shows.
            const auto press = [edit](int key, const QString& t) {
                QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : edit;
                QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, t);
                QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, t);
                QCoreApplication::sendEvent(to, &down);
                QCoreApplication::sendEvent(to, &up);
            };
            QObject::connect(
                keys.get(), &QTimer::timeout, dlg, [=, &typed, &listed, &clock, &steps, &waited] {
                    if (waited.elapsed() > 60000) {
                        keys->stop();
                        dlg->reject();
                        return;
                    }
                    if (*next < text.size()) {
                        const QString c = text.mid((*next)++, 1);
                        press(c == "/" ? Qt::Key_Slash : Qt::Key_unknown, c);
                        return;
                    }
                    QAbstractItemView* popup = edit->completer()->popup();
                    if (!typed) {
                        if (!*loaded || !popup->isVisible() || popup->model()->rowCount() < 10000) return;
                        typed = true;
                        // The list as the user reads it, sorted, then Return.
                        QTimer::singleShot(500, dlg, [=, &clock, &steps] {
                            clock.keepStep(steps, "type_ms");
                            press(Qt::Key_Return, "\r");
                        });
                        return;
                    }
                    auto* model = dlg->findChild<QFileSystemModel*>();
                    if (listed || !model || model->rowCount(model->index(folder)) < 10000 ||
                        QDir(dlg->directory()) != QDir(folder))
                        return;
                    listed = true;
                    keys->stop();
                    QTimer::singleShot(500, dlg, [dlg, &clock, &steps] {
                        clock.keepStep(steps, "enter_ms");
                        dlg->reject();
                    });
                });
            keys->start();
        });
        ChartFileActions(&chart)._loadFile();
        state.PauseTiming();
        held = std::max(held, clock.longestMs);
        heldCpu = std::max(heldCpu, clock.longestCpuMs);
        state.ResumeTiming();
        if (!typed || !listed) {
            state.SkipWithError("the folder was not listed");
            break;
        }
    }
    for (const auto& [name, ms] : steps.ms) state.counters[name] = ms;
    state.counters["held_ms"] = held;
    state.counters["held_cpu_ms"] = heldCpu;
}

// 10,000 sets with markers at `placed` (six by default): the chart type switched to Smith
// ("smith_ms", up to the frame that shows every dot), then wheel steps in and out on the Smith chart
// ("wheel_ms"), each up to the frame at rest that shows its dots, and back to dB between rounds.
// "dots" is how many marker dots the chart shows, "peak_rss_mib" the process's peak resident size
// over the rounds.
void smithMarkersCase(benchmark::State& state, std::vector<double> placed = {1.5, 2.0, 2.5, 3.5, 4.5, 5.5}) {
    RFGraphScreenState chart;
    chart.addFiles(manyUnfiledSets(10000));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    auto* smith = screen.chartArea()->smithFrame()->chartView();
    const auto drawn = [&] { drawnAtRest(clock, screen); };
    if (!chart.placeMultiMarkers(placed)) {
        state.SkipWithError("the markers were not placed");
        return;
    }
    drawn();
    StepHolds steps;
    // Each step's longest turn, and that turn's time on the processor ("<step>_cpu").
    const auto step = [&](const std::string& name, auto&& act, auto&& done) {
        bool ended = true;
        const double cpuBefore = std::exchange(clock.heldCpuMs, 0.0);
        const double wall = clock.step(act, done, drawn, &ended);
        steps.keep(name, wall, clock.heldCpuMs);
        clock.heldCpuMs = std::max(cpuBefore, clock.heldCpuMs);
        if (!ended) state.SkipWithError(("no end to the step " + name).c_str());
    };
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        const std::size_t everyDot = 10000 * placed.size();
        step(
            "smith_ms", [&] { chart._chooseChartType(ChartType::smithChart); },
            [&] {
                return !smith->traces().empty() && smith->data().markerDots &&
                       smith->data().markerDots->size() >= everyDot;
            });
        state.PauseTiming();
        if (!smith->isVisible() || !smith->data().markerDots || smith->data().markerDots->size() < everyDot)
            state.SkipWithError("the Smith chart does not show every marker");
        else
            state.counters["dots"] = static_cast<double>(smith->data().markerDots->size());
        state.ResumeTiming();
        const double w = smith->width(), h = smith->height();
        for (double k : {0.9, 0.9, 0.9, 1.1, 1.1, 1.1})
            step(
                "wheel_ms", [&] { chart.wheelZoom(true, w * 0.45, h * 0.55, k, w, h); }, [] { return true; });
        step(
            "db_ms", [&] { chart._chooseChartType(ChartType::magnitudeDB); }, [] { return true; });
    }
    steps.report(state, clock);
    state.counters["peak_rss_mib"] = statusMiB("VmHWM");
}

// The Smith chart of 10,000 sets as above, with `count` markers spread over their band (argument 0).
void BM_SmithManyMarkers(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<double> placed;
    for (int k = 0; k < count; ++k) placed.push_back(1.0 + 5.0 * (k + 1) / (count + 1.0));
    smithMarkersCase(state, std::move(placed));
}
BENCHMARK(BM_SmithManyMarkers)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

// A two-port of 1,000,000 points on the dB chart: the chart type switched to G.Delay ("delay_ms"),
// a wheel step on it ("wheel_ms"), and back to dB, each up to the frame that shows it.
void groupDelayLongCase(benchmark::State& state) {
    RFGraphScreenState chart;
    chart.addFile(makeRFFile("long_sweep.s2p", longTwoPort(1'000'000)));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    const auto drawn = [&] {
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !screen.buildingTraces(); });
            clock.settle(screen);
            clock.runUntil([&] {
                return !screen.chartView()->strokingOnWorker() && !screen.chartView()->isAnimating();
            });
            clock.settle(screen);
        }
    };
    drawn();
    StepHolds steps;
    const auto step = [&](const std::string& name, auto&& act) {
        const double cpuBefore = std::exchange(clock.heldCpuMs, 0.0);
        const double wall = clock.step(
            act, [] { return true; }, drawn);
        steps.keep(name, wall, clock.heldCpuMs);
        clock.heldCpuMs = std::max(cpuBefore, clock.heldCpuMs);
    };
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        step("delay_ms", [&] { chart._chooseChartType(ChartType::groupDelay); });
        const QRectF plot = screen.chartView()->plotRect();
        for (double k : {0.9, 1.1})
            step("wheel_ms", [&] {
                chart.wheelZoom(false, plot.center().x(), plot.center().y(), k, plot.width(), plot.height());
            });
        step("db_ms", [&] { chart._chooseChartType(ChartType::magnitudeDB); });
    }
    steps.report(state, clock);
}

// Save Circuit of a Simulator circuit around a device of 100,000 points, from the click to the frame
// that shows its message.
void saveCircuitLongCase(benchmark::State& state) {
    QTemporaryDir dir;
    ToolsTabState tabState;
    ToolsTab view{&tabState, [](RFFilePtr, bool) {}};
    view.resize(1200, 900);
    view.show();
    HeldClock clock;
    tabState.loadSnpFileFromPlot(makeRFFile("long_sweep.s2p", longTwoPort(100'000)));
    clock.runUntil([&] { return !tabState.model().simPoints.empty(); });
    clock.settle(view);
    bool saved = false;
    QObject::connect(&tabState, &ToolsTabState::circuitSaved, [&](bool ok) { saved = ok; });
    clock.heldMs = clock.heldCpuMs = 0;
    // The click's own turn, the turns while the worker runs and its outcome is said, the frame.
    HeldClock click, waiting, frame;
    for (auto _ : state) {
        saved = false;
        click.turn([&] { tabState.saveCircuitTo(dir.filePath("long.json")); });
        waiting.runUntil([&] { return saved; });
        frame.settle(view);
    }
    heldCounters(state, click, waiting, frame);
    state.counters["click_ms"] = click.heldMs;
    state.counters["wait_ms"] = waiting.heldMs;
    state.counters["frame_ms"] = frame.heldMs;
}

// Cfg. Load of a configuration listing 10,000 files that are no longer there, from the click to the
// frame that shows its message naming them.
void loadMissingListedCase(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pcf = dir.filePath("gone.pcf");
    RFGraphScreenState chart;
    {
        auto sets = manyUnfiledSets(10000);
        for (std::size_t k = 0; k < sets.size(); ++k)
            sets[k]->path = dir.filePath(QString("moved/amp_%1.s2p").arg(k)).toStdString();
        chart.addFiles(std::move(sets));
    }
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    ChartColumnSetup setup = ChartColumnSetup::plot(&chart);
    setup.snack = [&](const QString& t, StepOutcome outcome) { shown.bar.showOutcome(outcome, t); };
    ChartColumn column(setup);
    column.resize(300, 900);
    column.show();
    FileDialogs::Answers answers;
    answers.saveFile = [&](const QString&, const QString&) { return pcf; };
    answers.openFile = [&](const QString&) { return pcf; };
    FileDialogs::setAnswers(&answers);
    column.configRow()->saveAs();
    clock.runUntil([&] { return shown.bar.currentText().startsWith("Saved As"); });
    chart.clearFiles();
    clock.settle(column);
    // The round's own notice, as it is said: the one of the round before may still show.
    QString said;
    QObject::connect(&shown.bar, &MessageBar::messageShown, [&](const QString& t) { said = t; });
    HeldClock click, waiting, frame;
    for (auto _ : state) {
        state.PauseTiming();
        clock.settle(shown.screen);
        said.clear();
        state.ResumeTiming();
        click.turn([&] { column.configRow()->load(); });
        waiting.runUntil([&] { return said.startsWith("Load"); });
        frame.settle(shown.screen);
        frame.settle(column);
        state.PauseTiming();
        const bool named = said.contains("amp_");
        state.ResumeTiming();
        if (!named) {
            state.SkipWithError(
                ("the message names none of the files: " + said.left(200)).toStdString().c_str());
            break;
        }
    }
    FileDialogs::setAnswers(nullptr);
    heldCounters(state, click, waiting, frame);
}

// Arguments: 0 Plot "->" of 10,000 sets to the Converter; 1 each Converter tool opened over
// 10,000 inputs; 2 Cfg. Save As of a chart of 10,000 sets no file gives back; 3 a band's channels
// placed as markers on 10,000 sets; 4 Freq. Change and 5 Align of two-ports of 1,000,000 points;
// 6 the file dialog on a folder of 10,000 files; 7 the Smith chart of 10,000 sets with six markers; 8 G.Delay
// of a two-port of 1,000,000 points; 9 Save Circuit of a device of 100,000 points; 10 Cfg. Load of a
// configuration listing 10,000 missing files; 11 Open SNP's dialog with a folder of 10,000 files typed in.
void BM_CountSteps(benchmark::State& state) {
    switch (static_cast<CountStep>(state.range(0))) {
        case plotToConverter:
            return plotToConverterCase(state);
        case converterTools:
            return converterToolsCase(state);
        case saveAsNotKept:
            return saveAsNotKeptCase(state);
        case bandPreset:
            return bandPresetCase(state);
        case freqChangeRun:
            return converterLongRunCase(state, false);
        case alignRun:
            return converterLongRunCase(state, true);
        case fileDialog:
            return fileDialogCase(state);
        case smithMarkers:
            return smithMarkersCase(state);
        case groupDelayLong:
            return groupDelayLongCase(state);
        case saveCircuitLong:
            return saveCircuitLongCase(state);
        case loadMissingListed:
            return loadMissingListedCase(state);
        case typedFolderDialog:
            return typedFolderDialogCase(state);
    }
}
BENCHMARK(BM_CountSteps)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- configurations and many sets

// One named step of a case: `act` as a turn of its own, the loop until `done`, then `after` up to
// the frame that shows the outcome; the step's longest turn and that turn's time on the processor
// are kept under its name ("<name>" and "<name>_cpu").
template <class Act, class Done, class After>
void heldStep(benchmark::State& state, HeldClock& clock, StepHolds& steps, const std::string& name, Act&& act,
              Done&& done, After&& after) {
    bool ended = true;
    const double cpuBefore = std::exchange(clock.heldCpuMs, 0.0);
    const double wall = clock.step(act, done, after, &ended);
    steps.keep(name, wall, clock.heldCpuMs);
    clock.heldCpuMs = std::max(cpuBefore, clock.heldCpuMs);
    if (!ended) state.SkipWithError(("no end to the step " + name).c_str());
}

// The Simulator tab around a device of `points` points, with its column of the side panel bound as
// the window binds it, the column's messages said on a bar over the tab.
struct SimulatorWithColumn {
    ToolsTabState state;
    ToolsTab view{&state, [](RFFilePtr, bool) {}};
    MessageBar bar{&view};
    std::unique_ptr<ChartColumn> column;

    SimulatorWithColumn(std::size_t points, HeldClock& clock) {
        view.resize(1200, 900);
        view.show();
        ChartColumnSetup setup = ChartColumnSetup::simulator(
            state.chartState(),
            [this] { return [make = state.simulatorSnapshotLater()] { return nlohmann::json(make()); }; },
            [this](SimulatorSnapshot snapshot) { state.applySimulatorSnapshot(std::move(snapshot)); },
            [this](const RFFile& set) { return state.snapshotGivesBack(set); });
        setup.snack = [this](const QString& t, StepOutcome outcome) { bar.showOutcome(outcome, t); };
        column = std::make_unique<ChartColumn>(std::move(setup));
        column->resize(300, 900);
        column->show();
        state.loadSnpFileFromPlot(makeRFFile("long_sweep.s2p", longTwoPort(points)));
        clock.runUntil([&] { return !state.model().simPoints.empty(); });
        drawn(clock);
    }
    // Up to the frame with every trace drawn, those stroked on a worker laid over it.
    void drawn(HeldClock& clock) {
        RFGraphScreen& screen = *view.screen();
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !screen.buildingTraces(); });
            clock.settle(view);
            clock.runUntil([&] { return !screen.chartView()->strokingOnWorker(); });
            clock.settle(view);
            clock.settle(*column);
        }
    }
};

// Simulator -> Cfg. Save As of a device of `points` points ("save_ms"), then Cfg. Load of the file
// written ("load_ms"), each from the click to the frame that shows its message and the chart; with
// `overLimit`, a device too large for the file, whose refusal is timed alone.
void longDeviceConfigCase(benchmark::State& state, std::size_t points, bool overLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.pcfs");
    HeldClock clock;
    SimulatorWithColumn sim(points, clock);
    FileDialogs::Answers answers;
    answers.saveFile = [&](const QString&, const QString&) { return path; };
    answers.openFile = [&](const QString&) { return path; };
    FileDialogs::setAnswers(&answers);
    StepHolds steps;
    const auto after = [&] { sim.drawn(clock); };
    const auto says = [&](const char* a, const char* b) {
        return [&sim, a, b] {
            const QString t = sim.bar.currentText();
            return t.startsWith(a) || t.startsWith(b);
        };
    };
    // The load's own notice, as it is said: the save's may still show. The save says "Saving…" at
    // its click, and its notice is the one read from then on.
    QString said;
    QObject::connect(&sim.bar, &MessageBar::messageShown, [&](const QString& t) { said = t; });
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clock.settle(sim.view);
        state.ResumeTiming();
        heldStep(
            state, clock, steps, "save_ms", [&] { sim.column->configRow()->saveAs(); },
            says("Saved As", "Save As failed"), after);
        state.PauseTiming();
        const QString saved = sim.bar.currentText();
        state.ResumeTiming();
        if (overLimit != saved.startsWith("Save As failed")) {
            state.SkipWithError(("the save ended otherwise: " + saved.left(200)).toStdString().c_str());
            break;
        }
        if (overLimit) continue;
        state.PauseTiming();
        clock.settle(sim.view);
        said.clear();
        state.ResumeTiming();
        heldStep(
            state, clock, steps, "load_ms", [&] { sim.column->configRow()->load(); },
            [&] {
                return (said.startsWith("Loaded") || said.startsWith("Load failed")) &&
                       !sim.state.model().simPoints.empty();
            },
            after);
        state.PauseTiming();
        const QString loaded = said;
        const auto& device = sim.state.model().dutBlock;
        const bool whole = device && device->s2pFile && device->s2pFile->s2pData.size() == points;
        state.ResumeTiming();
        if (!loaded.startsWith("Loaded") || !whole) {
            state.SkipWithError(("the load ended otherwise: " + loaded.left(200)).toStdString().c_str());
            break;
        }
    }
    FileDialogs::setAnswers(nullptr);
    steps.report(state, clock);
}

// The Plot tab's chart of `count` small two-ports: Open SNP of a zip of them ("open_ms"), or
// Cfg. Load of a configuration listing them as files of their own ("load_ms"), each from the click
// to the frame that shows every trace and the message; the chart is cleared between rounds.
void manySetsOpenCase(benchmark::State& state, int count, bool listedFiles) {
    QTemporaryDir dir;
    const QStringList paths =
        listedFiles ? writeManySetFiles(dir.path(), count) : QStringList{writeManySetsZip(dir.path(), count)};
    if (paths.isEmpty() || paths.front().isEmpty()) {
        state.SkipWithError("could not write the sets");
        return;
    }
    const QString pcf = dir.filePath("many.pcf");
    RFGraphScreenState chart;
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    ChartColumnSetup setup = ChartColumnSetup::plot(&chart);
    setup.snack = [&](const QString& t, StepOutcome outcome) { shown.bar.showOutcome(outcome, t); };
    ChartColumn column(setup);
    column.resize(300, 900);
    column.show();
    FileDialogs::Answers answers;
    answers.saveFile = [&](const QString&, const QString&) { return pcf; };
    answers.openFile = [&](const QString&) { return listedFiles ? pcf : paths.front(); };
    FileDialogs::setAnswers(&answers);
    const auto drawn = [&] {
        for (int round = 0; round < 2; ++round) {
            clock.runUntil([&] { return !screen.buildingTraces(); });
            clock.settle(screen);
            clock.runUntil([&] { return !screen.chartView()->strokingOnWorker(); });
            clock.settle(screen);
            clock.settle(column);
        }
    };
    if (listedFiles) {
        bool loaded = false;
        ChartFileActions(&chart).loadSharedPathsInBackground(paths, [&](const std::vector<SharedPathLoad>&) {
            loaded = true;
            return false;
        });
        clock.runUntil([&] { return loaded && !chart.isLoading(); });
        column.configRow()->saveAs();
        clock.runUntil([&] { return shown.bar.currentText().startsWith("Saved As"); });
    }
    const std::size_t all = static_cast<std::size_t>(count);
    // The message is taken as it shows: drawing every trace may outlast it.
    QString said;
    QObject::connect(&shown.bar, &MessageBar::messageShown, [&](const QString& t) { said = t; });
    StepHolds steps;
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chart.clearFiles();
        QThreadPool::globalInstance()->waitForDone();
        drawn();
        state.ResumeTiming();
        said.clear();
        if (listedFiles)
            heldStep(
                state, clock, steps, "load_ms", [&] { column.configRow()->load(); },
                [&] { return said.startsWith("Load"); }, drawn);
        else
            heldStep(
                state, clock, steps, "open_ms", [&] { ChartFileActions(&chart)._loadFile(); },
                [&] { return !chart.isLoading() && chart.files().size() == all; }, drawn);
        state.PauseTiming();
        const bool whole = chart.files().size() == all;
        state.ResumeTiming();
        if (!whole || !said.startsWith("Loaded")) {
            state.SkipWithError(("the sets did not all load: " + said.left(200)).toStdString().c_str());
            break;
        }
    }
    FileDialogs::setAnswers(nullptr);
    steps.report(state, clock);
}

// Arguments: 0 Simulator Cfg. Save As and Cfg. Load of a device of 100,000 points; 1 Cfg. Save As
// of a device of 600,000 points, too large for the file and refused; 2 Plot Open SNP of a zip of
// 10,000 small two-ports; 3 Plot Cfg. Load of a configuration listing 10,000 such files.
void BM_ConfigHolds(benchmark::State& state) {
    switch (state.range(0)) {
        case 0:
            return longDeviceConfigCase(state, 100'000, false);
        case 1:
            return longDeviceConfigCase(state, 600'000, true);
        case 2:
            return manySetsOpenCase(state, 10000, false);
        case 3:
            return manySetsOpenCase(state, 10000, true);
    }
}
BENCHMARK(BM_ConfigHolds)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- many sets with markers placed

// The Plot tab with six markers placed over one set, then each step a user takes, each up to the
// frame at rest that shows its outcome: Open SNP of a zip of 10,000 two-ports of 201 points
// ("open_ms"), the Smith chart chosen ("smith_ms") and dB again ("db_ms"), "All" hidden ("hide_ms")
// and shown ("show_ms"), an input fixture applied with the de-embedding switch off ("apply_ms") and
// the switch ticked ("first_tick_ms"). Each counter is the step's longest turn of the window's event
// loop, its "_cpu" that turn's time on the processor; the chart is cleared between rounds.
void BM_MarkedManySets(benchmark::State& state) {
    constexpr int kSets = 10000;
    QTemporaryDir dir;
    const QString zip = writeManySetsZip(dir.path(), kSets, 201);
    const QString fixture = writeFixture(dir.path());
    if (zip.isEmpty() || fixture.isEmpty()) {
        state.SkipWithError("could not write the sets or the fixture");
        return;
    }
    FileDialogs::Answers answers;
    answers.openFile = [&](const QString&) { return zip; };
    FileDialogs::setAnswers(&answers);
    RFGraphScreenState chart;
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    auto* smith = screen.chartArea()->smithFrame()->chartView();
    const auto drawn = [&] { drawnAtRest(clock, screen); };
    StepHolds steps;
    const auto now = [] { return true; };
    const std::vector<double> markers{1.5, 2.0, 2.5, 3.5, 4.5, 5.5};
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        const double wall = clock.heldMs, cpu = clock.heldCpuMs;
        chart.clearFiles();
        chart.addFiles({noisyTwoPort("first.s2p", 201, 7)});
        chart.placeMultiMarkers(markers);
        drawn();
        clock.heldMs = first ? 0 : wall;
        clock.heldCpuMs = first ? 0 : cpu;
        first = false;
        state.ResumeTiming();
        heldStep(
            state, clock, steps, "open_ms", [&] { ChartFileActions(&chart)._loadFile(); },
            [&] { return !chart.isLoading() && chart.files().size() == kSets + 1; }, drawn);
        state.PauseTiming();
        if (chart.markers() != markers) state.SkipWithError("the markers did not stay placed");
        const std::vector<RFFilePtr> sets = chart.files();
        state.ResumeTiming();
        heldStep(
            state, clock, steps, "smith_ms", [&] { chart._chooseChartType(ChartType::smithChart); },
            [&] { return !smith->traces().empty(); }, drawn);
        heldStep(
            state, clock, steps, "db_ms", [&] { chart._chooseChartType(ChartType::magnitudeDB); }, now,
            drawn);
        heldStep(
            state, clock, steps, "hide_ms", [&] { chart.setFilesVisible(sets, false); }, now, drawn);
        heldStep(
            state, clock, steps, "show_ms", [&] { chart.setFilesVisible(sets, true); }, now, drawn);
        bool applied = false;
        heldStep(
            state, clock, steps, "apply_ms",
            [&] { chart._applyDeembed(fixture, std::nullopt, true, true, [&] { applied = true; }); },
            [&] { return applied; }, drawn);
        heldStep(
            state, clock, steps, "first_tick_ms", [&] { chart.setDeembedEnabled(true); }, now, drawn);
        state.PauseTiming();
        if (!chart.deembedApplied()) state.SkipWithError("de-embedding was not applied");
        chart.setDeembedEnabled(false);
        chart._clearDeembed();
        state.ResumeTiming();
    }
    FileDialogs::setAnswers(nullptr);
    steps.report(state, clock);
}
// A round of 10,000 sets takes tens of seconds: one round each.
BENCHMARK(BM_MarkedManySets)->Unit(benchmark::kMillisecond)->Iterations(2);

// Open SNP's dialog over a chart of 10,000 two-ports with six markers placed, a folder of 10,000
// files typed into it a key at a time (needs an X display: QT_QPA_PLATFORM=xcb).
void BM_TypedFolderOverMarkedSets(benchmark::State& state) {
    typedFolderDialogCase(state, 10000);
}
BENCHMARK(BM_TypedFolderOverMarkedSets)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------- markers placed on many sets

// 10,000 noisy two-ports of 201 points on the Plot tab with the marker box shown, under the
// program's theme, and `count` markers (argument 0: 6 or 300) placed by Open Mkr of a markers file
// ("open_ms"); then the first marker dragged across the dB chart by the pointer, each move up to the
// frame that shows it ("drag_ms"), and let go ("release_ms"). Each counter's "_cpu" is the same
// turn's time on the processor; "peak_rss_mib" is the process's peak resident size over the rounds,
// "rss_before_mib" its resident size with the sets drawn before them.
// The markers are taken away between rounds.
void BM_MarkersPlaced(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = writeMarkersFile(dir.path(), count);
    if (path.isEmpty()) {
        state.SkipWithError("could not write the markers file");
        return;
    }
    const ProgramTheme theme;
    RFGraphScreenState chart;
    {
        std::vector<RFFilePtr> sets;
        for (int k = 0; k < 10000; ++k)
            sets.push_back(
                noisyTwoPort("amp_" + std::to_string(k) + ".s2p", 201, static_cast<std::uint64_t>(k) + 1));
        chart.addFiles(std::move(sets));
    }
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    const auto drawn = [&] { drawnAtRest(clock, screen); };
    drawn();
    QWidget* plot = screen.chartView();
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        sendMouse(plot, type, at, held);
    };
    StepHolds steps;
    const double residentBefore = settledResidentMiB();
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        heldStep(
            state, clock, steps, "open_ms", [&] { _loadMarkersFile(&chart, path); },
            [&] { return chart.markers().size() == static_cast<std::size_t>(count); }, drawn);
        const double before = chart.markers().front();
        chart.selectMarker(0);
        drawn();
        const double y = plot->height() * 0.5, x0 = plot->width() * 0.3;
        mouse(QEvent::MouseButtonPress, {x0, y}, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i)
            heldStep(
                state, clock, steps, "drag_ms",
                [&] {
                    mouse(QEvent::MouseMove, {x0 + 20.0 * i, y}, Qt::LeftButton);
                },
                [] { return true; }, drawn);
        heldStep(
            state, clock, steps, "release_ms",
            [&] {
                mouse(QEvent::MouseButtonRelease, {x0 + 100.0, y}, Qt::NoButton);
            },
            [] { return true; }, drawn);
        state.PauseTiming();
        const bool moved = chart.markers().front() != before;
        const HeldClock kept = clock;
        chart.loadMarkerList({});
        drawn();
        clock = kept;
        state.ResumeTiming();
        if (!moved) {
            state.SkipWithError("the drag did not move the marker");
            break;
        }
    }
    steps.report(state, clock);
    state.counters["peak_rss_mib"] = statusMiB("VmHWM");
    state.counters["rss_before_mib"] = residentBefore;
}
BENCHMARK(BM_MarkersPlaced)->Arg(6)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

namespace {

// ---------------------------------------------------------------- the marker table over many sets

// `sets` noisy two-ports of 201 points on the Plot tab under the program's theme, with the marker
// display on and `count` markers placed (arguments 0 and 1), then each step a user takes in table
// mode, each up to the frame at rest that shows it: the "Table" button ("table_on_ms"), a wheel step
// on the chart ("wheel_ms"), the first marker dragged by the pointer ("drag_ms", each move) and "Single
// Mkr" with one marker fewer placed ("single_mkr_ms"). Each counter's "_cpu" is the same turn's time
// on the processor; "peak_rss_mib" the process's peak resident size over the rounds, "rss_before_mib"
// its resident size with the sets drawn before them.
void BM_MarkerTableManySets(benchmark::State& state) {
    const int sets = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const ProgramTheme theme;
    RFGraphScreenState chart;
    chart.addFiles(manyUnfiledSets(sets, 201));
    std::vector<double> markers;
    for (int k = 0; k < count; ++k) markers.push_back(1.0 + 5.0 * (k + 1) / (count + 1.0));
    chart.setShowMarkerTable(true);
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    const auto drawn = [&] { drawnAtRest(clock, screen); };
    chart.loadMarkerList(markers);
    drawn();
    QWidget* plot = screen.chartView();
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        sendMouse(plot, type, at, held);
    };
    StepHolds steps;
    const double residentBefore = settledResidentMiB();
    clock.heldMs = clock.heldCpuMs = 0;
    const auto now = [] { return true; };
    for (auto _ : state) {
        heldStep(
            state, clock, steps, "table_on_ms", [&] { chart.toggleMarkerTableMode(); }, now, drawn);
        const QRectF area = screen.chartView()->plotRect();
        heldStep(
            state, clock, steps, "wheel_ms",
            [&] {
                chart.wheelZoom(false, area.center().x(), area.center().y(), 0.9, area.width(),
                                area.height());
            },
            now, drawn);
        chart.selectMarker(0);
        drawn();
        const double before = chart.markers().front();
        const double y = plot->height() * 0.5, x0 = plot->width() * 0.3;
        mouse(QEvent::MouseButtonPress, {x0, y}, Qt::LeftButton);
        for (int i = 1; i <= 3; ++i)
            heldStep(
                state, clock, steps, "drag_ms",
                [&] {
                    mouse(QEvent::MouseMove, {x0 + 20.0 * i, y}, Qt::LeftButton);
                },
                now, drawn);
        mouse(QEvent::MouseButtonRelease, {x0 + 60.0, y}, Qt::NoButton);
        const bool moved = chart.markers().front() != before;
        chart.deselectMarker();
        chart.loadMarkerList(std::vector<double>(markers.begin(), markers.end() - 1));
        drawn();
        heldStep(
            state, clock, steps, "single_mkr_ms", [&] { chart._addNewMarker(); }, now, drawn);
        state.PauseTiming();
        const bool added = chart.markers().size() == markers.size();
        const bool tableShown = chart.markerTableMode();
        const HeldClock kept = clock;
        chart.deselectMarker();
        chart.toggleMarkerTableMode();
        chart.setFreqRangeGhz(1.0, 6.0);
        chart.loadMarkerList(markers);
        drawn();
        clock = kept;
        state.ResumeTiming();
        if (!moved || !added || !tableShown) {
            state.SkipWithError("a step did not do what it should");
            break;
        }
    }
    steps.report(state, clock);
    state.counters["peak_rss_mib"] = statusMiB("VmHWM");
    state.counters["rss_before_mib"] = residentBefore;
}
BENCHMARK(BM_MarkerTableManySets)
    ->Args({2000, 6})
    ->Args({10000, 6})
    ->Args({10000, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// "Mkr2CSV" over `sets` noisy two-ports of 201 points with `count` markers placed (arguments 0 and
// 1): the window's longest turn from the click up to its save dialog ("dialog_ms", "dialog_cpu_ms"),
// then from the path given up to the message that names the file written ("csv_ms"); "peak_rss_mib"
// the process's peak resident size over the rounds, "rss_before_mib" its resident size before them.
void BM_MarkerCsvManySets(benchmark::State& state) {
    const int sets = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    const QString path = dir.filePath("Markers_Data.csv");
    RFGraphScreenState chart;
    chart.addFiles(manyUnfiledSets(sets, 201));
    std::vector<double> markers;
    for (int k = 0; k < count; ++k) markers.push_back(1.0 + 5.0 * (k + 1) / (count + 1.0));
    HeldClock clock;
    ScreenWithBar shown(chart, clock);
    RFGraphScreen& screen = shown.screen;
    chart.loadMarkerList(markers);
    drawnAtRest(clock, screen);
    // The turn of the click up to the dialog, timed from inside the dialog's answer.
    QElapsedTimer sinceClick;
    double clickCpu = 0, dialogMs = 0, dialogCpuMs = 0;
    FileDialogs::Answers answers;
    answers.saveFile = [&](const QString&, const QString&) {
        dialogMs = std::max(dialogMs, sinceClick.nsecsElapsed() / 1e6);
        dialogCpuMs = std::max(dialogCpuMs, HeldClock::threadCpuMs() - clickCpu);
        return path;
    };
    FileDialogs::setAnswers(&answers);
    bool saved = false;
    QObject::connect(&shown.bar, &MessageBar::messageShown, &shown.bar,
                     [&](const QString& text) { saved = saved || text.contains("Saved to"); });
    StepHolds steps;
    const double residentBefore = settledResidentMiB();
    clock.heldMs = clock.heldCpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        saved = false;
        state.ResumeTiming();
        heldStep(
            state, clock, steps, "csv_ms",
            [&] {
                sinceClick.start();
                clickCpu = HeldClock::threadCpuMs();
                runMarkerFunction(&chart, "csv");
            },
            [&] { return saved; }, [&] { clock.settle(screen); });
        if (!QFile::exists(path)) {
            state.SkipWithError("the marker CSV was not written");
            break;
        }
    }
    FileDialogs::setAnswers(nullptr);
    steps.report(state, clock);
    state.counters["dialog_ms"] = dialogMs;
    state.counters["dialog_cpu_ms"] = dialogCpuMs;
    state.counters["peak_rss_mib"] = statusMiB("VmHWM");
    state.counters["rss_before_mib"] = residentBefore;
}
BENCHMARK(BM_MarkerCsvManySets)
    ->Args({10000, 7})
    ->Args({10000, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
