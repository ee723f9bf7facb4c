#include "shell/drop_router.h"

#include <QDebug>
#include <exception>

#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_text_check.h"
#include "rf/zip_reader.h"
#include "shell/path_classes.h"

namespace korvex {

namespace pc = path_classes;

namespace {

QStringList filtered(const QStringList& paths, bool (*keep)(const QString&)) {
    QStringList out;
    for (const QString& p : paths)
        if (keep(p)) out.push_back(p);
    return out;
}

QString failureLine(const QString& path, const QString& cause) {
    return pc::baseName(path) + " (" + cause + ")";
}

const QString kNotLoaded = "Not loaded: ";

// Text that is not Touchstone is refused before the chart parses it; zip archives are the chart's
// to look into. Runs on the worker, on the text it read for the parse.
std::optional<QString> whyNotTouchstoneFile(const std::string& text) {
    if (auto why = whyNotTouchstoneText(text))
        return "not a Touchstone file: " + QString::fromStdString(*why);
    return std::nullopt;
}

}  // namespace

void openPathsInChart(ShellHost& host, TabTargets& targets, const QStringList& paths) {
    if (!targets.hasChart()) return;
    // The chart opens its own kinds and passes over the rest without a word.
    const QStringList loadable = filtered(paths, pc::isChartLoadable);
    if (loadable.isEmpty()) return;
    // Reading, the look at the text and parsing all run on a worker: a large drop never freezes
    // the window. Each path is loaded on its own, so one the chart cannot open stops none of the
    // others, and one message afterwards names every path that did not load.
    targets.loadSharedPathsInBackground(
        loadable, whyNotTouchstoneFile, [&host](const std::vector<SharedPathLoad>& loads) {
            QStringList failures;
            for (const SharedPathLoad& l : loads) {
                if (l.refused) {
                    failures.push_back(failureLine(l.path, *l.refused));
                } else if (l.readError) {
                    failures.push_back(failureLine(l.path, *l.readError));
                } else if (l.added == 0) {
                    failures.push_back(failureLine(l.path, pc::isZip(l.path)
                                                               ? "no Touchstone file in the archive"
                                                               : "no complete data record"));
                }
            }
            if (!failures.isEmpty()) host.showFailure(kNotLoaded + failures.join("; "));
        });
}

bool DropRouter::_isSnpOrZipPath(const QString& path) {
    return pc::isSnpOrZip(path);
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
        const QStringList snp = filtered(paths, _isSnpOrZipPath);
        host_.afterNextFrame([this, snp] { loadIntoSimulator(snp); });
        return;
    }
    host_.selectTab(plotTab);
    host_.afterNextFrame([this, paths] { openPathsInChart(host_, targets_, paths); });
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
        if (_isSnpOrZipPath(p) || pc::isPlotConfig(p) || pc::isSimConfig(p)) return true;
    return false;
}

void DropRouter::explorerDropped(const QStringList& paths) {
    isDragOver_ = false;
    if (targets_.hasChart()) targets_.setDragOver(false);
    if (routeConfigurations(paths)) return;
    // Only Touchstone and zip paths: a txt file dragged from the explorer is never opened.
    const QStringList snp = filtered(paths, _isSnpOrZipPath);
    if (snp.isEmpty()) return;
    if (host_.currentTab() == simulatorTab) {
        host_.afterNextFrame([this, snp] { loadIntoSimulator(snp); });
        return;
    }
    host_.selectTab(plotTab);
    host_.afterNextFrame([this, snp] { openPathsInChart(host_, targets_, snp); });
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

std::optional<QString> DropRouter::_loadSnpToSimulator(const QString& path) {
    try {
        std::string name = pc::baseName(path).toStdString();
        std::string text;
        if (pc::isZip(path)) {
            auto entry = extractSnpFromZipBytes(readFileBytes(path.toStdString()));
            if (!entry) return QString("no Touchstone file in the archive");
            name = entry->first;
            text = std::move(entry->second);
        } else {
            text = textFromFileBytes(readFileBytes(path.toStdString()));
        }
        if (auto why = whyNotTouchstoneText(text))
            return "not a Touchstone file: " + QString::fromStdString(*why);
        RFFile file = _parseContent(name, text);
        if (file.s2pData.empty()) return QString("no complete data record");
        file.path = path.toStdString();
        if (targets_.hasSimulator()) targets_.loadSnpFileFromPlot(makeRFFile(std::move(file)));
        return std::nullopt;
    } catch (const std::exception& e) {
        qDebug().noquote() << "loadSnpToSimulator error: " << e.what();
        return QString::fromUtf8(e.what());
    }
}

void DropRouter::loadIntoSimulator(const QStringList& paths) {
    QStringList failures;
    // Each path in turn: the last one that loads is the simulator's device.
    for (const QString& p : paths)
        if (auto why = _loadSnpToSimulator(p)) failures.push_back(failureLine(p, *why));
    reportFailures(failures);
}

void DropRouter::reportFailures(const QStringList& failures) {
    if (!failures.isEmpty()) host_.showFailure(kNotLoaded + failures.join("; "));
}

}  // namespace korvex
