#include "shell/drop_router.h"

#include <QDebug>
#include <exception>

#include "common/background_work.h"
#include "common/message_bar.h"
#include "rf/file_gate.h"
#include "rf/read_warnings.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "shell/path_classes.h"

namespace korvex {

namespace pc = path_classes;

namespace {

// The paths the way in takes; each of the others is named in `notTaken` with what the way in takes.
QStringList taken(Intake way, const QStringList& paths, QStringList& notTaken) {
    QStringList out;
    for (const QString& p : paths) {
        if (pc::takes(way, p))
            out.push_back(p);
        else
            notTaken.push_back(pc::notTakenLine(way, p));
    }
    return out;
}

QStringList filtered(const QStringList& paths, bool (*keep)(const QString&)) {
    QStringList out;
    for (const QString& p : paths)
        if (keep(p)) out.push_back(p);
    return out;
}

QString failureLine(const QString& path, const QString& cause) {
    return QString::fromStdString(notLoadedFileText(pc::baseName(path).toStdString(), cause.toStdString()));
}

// An archive whose other entries loaded, named with the entries that did not.
QString entriesLine(const QString& path, const QString& entries) {
    return QString::fromStdString(
        entriesNotLoadedText(pc::baseName(path).toStdString(), entries.toStdString()));
}

const QString kNotLoaded = "Not loaded: ";
// How the Simulator's message names where a device came from: a file dropped from the desktop is
// named alone.
const QString kFromExplorer = "the explorer";

}  // namespace

void openPathsInChart(ShellHost& host, TabTargets& targets, const QStringList& paths, Intake way) {
    if (!targets.hasChart()) return;
    // A file the way in does not take is named with what it takes, never passed over unsaid.
    QStringList notTaken;
    const QStringList loadable = taken(way, paths, notTaken);
    if (loadable.isEmpty()) {
        if (!notTaken.isEmpty()) host.showFailure(kNotLoaded + boundedNames(notTaken, "; "));
        return;
    }
    // Reading and parsing run on a worker: a large drop never freezes the window. Each path is
    // loaded on its own, so one the chart cannot open stops none of the others, and one message
    // afterwards names every path that did not load. The reader's verdict decides, as at every
    // other way in.
    targets.loadSharedPathsInBackground(
        loadable, [&host, notTaken](const std::vector<SharedPathLoad>& loads) {
            QStringList failures = notTaken;
            QStringList partly;
            std::vector<std::string> warned;
            bool anyAdded = false;
            for (const SharedPathLoad& l : loads) {
                anyAdded = anyAdded || l.added > 0;
                warned.insert(warned.end(), l.warned.begin(), l.warned.end());
                const auto cause = notLoadedCause(l);
                if (!cause) continue;
                if (l.added > 0)
                    // The entries that did load are on the chart: the archive is not called unloaded.
                    partly.push_back(entriesLine(l.path, *cause));
                else
                    failures.push_back(failureLine(l.path, *cause));
            }
            if (!failures.isEmpty()) partly.prepend(kNotLoaded + boundedNames(failures, "; "));
            // Without a file left out, each file's own notice says the load.
            if (partly.isEmpty()) return false;
            // Each file's own notice is covered by this one: it names the warnings too.
            partly.first()[0] = partly.first()[0].toUpper();
            const QString text = boundedLists(partly, "; ") + QString::fromStdString(warnedFilesNote(warned));
            // Sets on the chart beside those left out: the drop did part of what was asked.
            if (anyAdded)
                host.showNotice(text);
            else
                host.showFailure(text);
            return true;
        });
}

DropRouter::DropRouter(ShellHost& host, TabTargets& targets) : host_(host), targets_(targets) {}

void DropRouter::osDragEntered() {
    if (targets_.hasChart()) targets_.setDragOver(true);
}

void DropRouter::osDragExited() {
    if (targets_.hasChart()) targets_.setDragOver(false);
}

void DropRouter::osDropped(const QStringList& paths) {
    osDragExited();
    if (paths.isEmpty() || routeConfigurations(paths)) return;
    if (host_.currentTab() == simulatorTab) {
        host_.afterNextFrame([this, paths] { loadIntoSimulator(paths, {}, Intake::desktopDropSimulator); });
        return;
    }
    host_.selectTab(plotTab);
    host_.afterNextFrame([this, paths] { openPathsInChart(host_, targets_, paths, Intake::desktopDrop); });
}

void DropRouter::explorerDragMoved() {
    if (isDragOver_) return;
    isDragOver_ = true;
    if (targets_.hasChart()) targets_.setDragOver(true);
}

void DropRouter::explorerDragLeft() {
    if (!isDragOver_) return;
    isDragOver_ = false;
    if (targets_.hasChart()) targets_.setDragOver(false);
}

bool DropRouter::explorerAccepts(const QStringList& paths) {
    for (const QString& p : paths)
        if (pc::takes(Intake::explorerDrag, p) || pc::isPlotConfig(p) || pc::isSimConfig(p)) return true;
    return false;
}

void DropRouter::explorerDropped(const QStringList& paths) {
    isDragOver_ = false;
    if (targets_.hasChart()) targets_.setDragOver(false);
    if (routeConfigurations(paths)) return;
    // Only Touchstone and zip paths: a txt file dragged from the explorer is never opened, and is
    // named with the rest the drag brought.
    if (host_.currentTab() == simulatorTab) {
        host_.afterNextFrame(
            [this, paths] { loadIntoSimulator(paths, kFromExplorer, Intake::explorerDrag); });
        return;
    }
    host_.selectTab(plotTab);
    host_.afterNextFrame([this, paths] { openPathsInChart(host_, targets_, paths, Intake::explorerDrag); });
}

void DropRouter::explorerOpenedOnSimulator(const QString& path) {
    loadIntoSimulator({path}, kFromExplorer, Intake::explorerOpen);
}

bool DropRouter::routeConfigurations(const QStringList& paths) {
    if (const QStringList sim = filtered(paths, pc::isSimConfig); !sim.isEmpty()) {
        host_.selectTab(simulatorTab);
        host_.afterNextFrame([this, sim] { restoreFirstLoadable(sim, true); });
        return true;
    }
    if (const QStringList plot = filtered(paths, pc::isPlotConfig); !plot.isEmpty()) {
        host_.selectTab(plotTab);
        host_.afterNextFrame([this, plot] { restoreFirstLoadable(plot, false); });
        return true;
    }
    return false;
}

void DropRouter::restoreFirstLoadable(QStringList paths, bool simulator) {
    if (paths.isEmpty()) return;
    const QString path = paths.takeFirst();
    // The next file is tried only when this one did not load.
    auto next = [this, paths, simulator](bool loaded) {
        if (!loaded) restoreFirstLoadable(paths, simulator);
    };
    if (simulator)
        targets_.loadSimConfigFile(path, next);
    else
        targets_.loadConfigFile(path, next);
}

DropRouter::SimulatorRead DropRouter::_readForSimulator(const QString& path) {
    SimulatorRead out;
    out.path = path;
    try {
        const std::string bytes = readFileBytes(path.toStdString());
        if (pc::isZip(path)) {
            auto first = readSharedTouchstoneZip(bytes);
            // A read of the whole archive gives back this set alone only when no entry follows it.
            const auto archive = std::make_shared<const ArchiveRead>(
                ArchiveRead{path.toStdString(), first.notTaken.empty() ? std::size_t{1} : std::size_t{0}});
            markArchiveSet(first.value, archive, first.entry, 0);
            out.entriesNote = QString::fromStdString(entriesNote(first));
            out.file = makeRFFile(std::move(first.value));
        } else {
            std::string decoded;
            RFFile file = readCheckedSharedTouchstone(pc::baseName(path).toStdString(),
                                                      textOfFileBytes(bytes, decoded));
            file.path = path.toStdString();
            out.file = makeRFFile(std::move(file));
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "loadSnpToSimulator error: " << e.what();
        out.error = QString::fromUtf8(e.what());
        out.file.reset();
    }
    return out;
}

std::optional<QString> DropRouter::_handToSimulator(const SimulatorRead& read, const QString& from) {
    if (!read.file) return read.error;
    if (targets_.hasSimulator()) targets_.loadSnpFileFromPlot(read.file, read.entriesNote, from);
    return std::nullopt;
}

std::optional<QString> DropRouter::_loadSnpToSimulator(const QString& path, const QString& from) {
    return _handToSimulator(_readForSimulator(path), from);
}

void DropRouter::loadIntoSimulator(const QStringList& all, const QString& from, Intake way) {
    QStringList notTaken;
    const QStringList paths = taken(way, all, notTaken);
    // Files are read away from the interface thread: a large one takes seconds.
    runInBackground(
        &owner_,
        [paths] {
            std::vector<SimulatorRead> reads;
            for (const QString& p : paths) reads.push_back(_readForSimulator(p));
            return reads;
        },
        inCurrentStep(host_.messageBar(), [this, from, notTaken](std::vector<SimulatorRead> reads) {
            QStringList failures = notTaken;
            SimulatorRead* device = nullptr;
            for (SimulatorRead& r : reads) {
                if (r.file)
                    device = &r;
                else
                    failures.push_back(failureLine(r.path, r.error));
            }
            // The device's own message comes once it is simulated and would hide one said now: the
            // files left out are named in it.
            if (device && !failures.isEmpty())
                device->entriesNote += "; not loaded: " + boundedNames(failures, "; ");
            // Each path in turn: the last one that loads is the simulator's device.
            for (const SimulatorRead& r : reads)
                if (r.file) _handToSimulator(r, from);
            if (!device && !failures.isEmpty()) host_.showFailure(kNotLoaded + boundedNames(failures, "; "));
        }));
}

}  // namespace korvex
