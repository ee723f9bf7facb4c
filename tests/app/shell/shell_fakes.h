#pragma once

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <set>
#include <vector>

#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "shell/tab_targets.h"

namespace korvex::test {

// One log that both fakes write to, so that a test reads the order of calls and tab switches.
using CallLog = QStringList;

inline QString namesOf(const std::vector<RFFilePtr>& files) {
    QStringList n;
    for (const auto& f : files) n << QString::fromStdString(f ? f->name : "-");
    return n.join(",");
}

// Delivers a drag that enters, moves and drops on the widget, as the window system would.
inline void dragAndDrop(QWidget* target, QMimeData* mime) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The window: tab switches go to the log; deferred calls wait for runFrame().
class FakeHost : public ShellHost {
  public:
    explicit FakeHost(CallLog& log) : log_(log) {}
    int currentTab() const override { return tab; }
    void selectTab(int index) override {
        tab = index;
        log_ << QString("select %1").arg(index);
    }
    void afterNextFrame(std::function<void()> fn) override { queue_.push_back(std::move(fn)); }
    void showFailure(const QString& text) override { failures << text; }
    void showNotice(const QString& text) override { notices << text; }

    // Draws a frame: runs what was registered before it, in order.
    void runFrame() {
        auto due = std::move(queue_);
        queue_.clear();
        log_ << "frame";
        for (auto& f : due) f();
    }
    bool framePending() const { return !queue_.empty(); }

    int tab = 0;
    QStringList failures;
    QStringList notices;

  private:
    CallLog& log_;
    std::vector<std::function<void()>> queue_;
};

// The other tabs: each present state logs the operations called on it.
class FakeTargets : public TabTargets {
  public:
    explicit FakeTargets(CallLog& log) : log_(log) {}

    bool chart = true, sim = true, converter = true, others = true;
    // The configuration files that load; the rest answer false.
    std::set<QString> loadableConfigs;
    std::vector<RFFilePtr> received;  // every record handed to a target, by reference
    int chartFiles = 0;
    // Paths the chart's loader opens (each adds one data set).
    std::function<bool(const QString&)> chartOpens = [](const QString&) { return true; };
    // What the chart's loader says of an archive's entries it did not load.
    std::function<QString(const QString&)> entriesNotLoaded = [](const QString&) { return QString(); };
    // What the chart's loader says of the sets of a path that the reader warned of.
    std::function<std::vector<std::string>(const QString&)> warned = [](const QString&) {
        return std::vector<std::string>();
    };

    bool hasChart() const override { return chart; }
    void addFiles(std::vector<RFFilePtr> files) override {
        for (const auto& f : files) received.push_back(f);
        log_ << "chart.addFiles(" + namesOf(files) + ")";
    }
    void addExampleFile(RFFilePtr file) override { keep("chart.addExampleFile", file); }
    void setMagnitudeDbMode() override { log_ << "chart.magnitudeDb"; }
    void loadSimulationData(const RFFile& r, bool clearAll) override {
        log_ << QString("chart.loadSimulationData(%1,%2,%3 points,%4)")
                    .arg(QString::fromStdString(r.name), QString::fromStdString(r.s2pHeader))
                    .arg(r.s2pData.size())
                    .arg(clearAll);
    }
    void resetFitView() override { log_ << "chart.resetFitView"; }
    void handleSharedPaths(const QStringList& paths) override {
        QStringList names;
        for (const QString& p : paths) {
            names << QFileInfo(p).fileName();
            if (chartOpens(p)) ++chartFiles;
        }
        log_ << "chart.handleSharedPaths(" + names.join(",") + ")";
    }
    // The worker's part and the interface thread's, one after the other: each path is read by the
    // chart's reader (archives are not), and loaded as handleSharedPaths loads it.
    void loadSharedPathsInBackground(const QStringList& paths, SharedLoadDone done) override {
        std::vector<SharedPathLoad> loads;
        for (const QString& p : paths) {
            if (!p.toLower().endsWith(".zip")) {
                // The chart's own verdict, as its read of a path gives it.
                try {
                    if (readChartTouchstoneFile(p.toStdString()).file.s2pData.empty()) {
                        loads.push_back({p, 0, std::nullopt, {}, QString(kNoRecordCause), {}});
                        continue;
                    }
                } catch (const FileReadError& e) {
                    loads.push_back({p, 0, QString::fromUtf8(e.what()), {}, std::nullopt, {}});
                    continue;
                } catch (const std::exception& e) {
                    loads.push_back({p, 0, std::nullopt, {}, QString::fromUtf8(e.what()), {}});
                    continue;
                }
            }
            const int before = chartFiles;
            handleSharedPaths({p});
            loads.push_back(
                {p, chartFiles - before, std::nullopt, entriesNotLoaded(p), std::nullopt, warned(p)});
        }
        if (done) done(loads);
    }
    void applyB71MultiMarkerAndEnableTable() override { log_ << "chart.b71Markers"; }
    void setDragOver(bool over) override { log_ << QString("chart.dragOver(%1)").arg(over); }
    int chartFileCount() const override { return chartFiles; }

    bool hasSimulator() const override { return sim; }
    // The Simulator says what the reader warned of from the set itself: the set carries it, shown
    // here between braces.
    void loadSnpFileFromPlot(RFFilePtr file, const QString& entriesNote, const QString& from) override {
        QString carried;
        for (const std::string& w : file ? file->readWarnings : std::vector<std::string>())
            carried += (carried.isEmpty() ? " {" : "; ") + QString::fromStdString(w);
        keep("sim.loadSnpFileFromPlot", file,
             carried + (carried.isEmpty() ? "" : "}") + entriesNote +
                 (from.isEmpty() ? QString() : " [from " + from + "]"));
    }
    void loadSimExample(SimExample e, RFFilePtr file) override {
        static const char* names[] = {"twoPortMatching", "lbAntennaS1P", "wifiBpf", "z2pe"};
        keep(QString("sim.example.") + names[static_cast<int>(e)], file);
    }
    void loadCircuitFromUtils(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                              std::optional<SubstrateData> substrate) override {
        static const char* modes[] = {"replace", "addToPort1", "addToPort2"};
        log_ << QString("sim.loadCircuitFromUtils(%1 blocks,SimulatorInsertionMode.%2,%3)")
                    .arg(blocks.size())
                    .arg(modes[static_cast<int>(mode)])
                    .arg(substrate ? QString::number(substrate->at("er")) : "none");
    }

    bool hasConverter() const override { return converter; }
    void receiveFilesFromPlot(const std::vector<RFFilePtr>& files) override {
        for (const auto& f : files) received.push_back(f);
        log_ << "converter.receiveFilesFromPlot(" + namesOf(files) + ")";
    }
    void runDuplexerSummaryExample() override { log_ << "converter.duplexerSummary"; }

    bool hasOthers() const override { return others; }
    void showVideoClips() override { log_ << "others.showVideoClips"; }

    void loadConfigFile(const QString& path, std::function<void(bool)> done) override {
        log_ << "side.loadConfigFile(" + QFileInfo(path).fileName() + ")";
        done(loadableConfigs.count(QFileInfo(path).fileName()) > 0);
    }
    void loadSimConfigFile(const QString& path, std::function<void(bool)> done) override {
        log_ << "side.loadSimConfigFile(" + QFileInfo(path).fileName() + ")";
        done(loadableConfigs.count(QFileInfo(path).fileName()) > 0);
    }

  private:
    void keep(const QString& op, const RFFilePtr& file, const QString& note = {}) {
        received.push_back(file);
        log_ << op + "(" + QString::fromStdString(file ? file->name : "-") + note + ")";
    }
    CallLog& log_;
};

inline RFFilePtr twoPort(const std::string& name) {
    return makeRFFile(name, std::vector<TouchstonePoint>{{1.0, SParamList(4)}, {2.0, SParamList(4)}});
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A short two-port Touchstone text (dB, MHz).
inline QByteArray twoPortText() {
    return "! test\n# MHz S DB R 50\n"
           "1000 -10 0 -1 0 -1 0 -12 0\n"
           "2000 -11 0 -2 0 -2 0 -13 0\n";
}

}  // namespace korvex::test
