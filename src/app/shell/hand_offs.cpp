/*
 * Routes requests between tabs through ShellHost (tab switching, notices and deferral to the next
 * frame) and TabTargets (the tabs' entry points, each guarded by its has-check). A target that may
 * not exist yet is called inside an afterNextFrame callback after selectTab and checked again
 * there. A missing target turns the call into a no-op, while most paths still switch tabs. The
 * Home runners load assets with loadExampleFile and stop on any std::exception, which only goes to
 * the debug output.
 */
#include "shell/hand_offs.h"

#include <QDebug>
#include <exception>

#include "rf/read_warnings.h"
#include "shell/drop_router.h"
#include "shell/example_files.h"

namespace korvex {

HandOffs::HandOffs(ShellHost& host, TabTargets& targets, AssetStore& assets)
    : host_(host), targets_(targets), assets_(assets) {}

void HandOffs::onSelectTab(int index) {
    host_.selectTab(index);
}

void HandOffs::onShowVideoClips() {
    host_.selectTab(othersTab);
    // The clip list is opened only after the Others tab has been selected and a frame has passed.
    host_.afterNextFrame([this] {
        if (targets_.hasOthers()) targets_.showVideoClips();
    });
}

void HandOffs::onLoadToSimulator(RFFilePtr file) {
    // Called before the switch, so the simulator already holds the file when it is shown.
    if (targets_.hasSimulator()) targets_.loadSnpFileFromPlot(std::move(file), {}, "Plot");
    host_.selectTab(simulatorTab);
}

void HandOffs::onSendToConverter(const std::vector<RFFilePtr>& files) {
    if (targets_.hasConverter()) targets_.receiveFilesFromPlot(files);
    host_.selectTab(converterTab);
}

void HandOffs::onSendToPlot(const std::vector<RFFilePtr>& files, const QString& notSent) {
    // With no chart nothing happens, not even a tab switch.
    if (!targets_.hasChart()) return;
    // The sets come as an open of their files reads them: the chart shows values as the files
    // store them, and says, as an open does, what the reader warned of and a reference other than
    // 50 ohms, so that no set passes for 50-ohm data.
    std::vector<std::string> warned;
    // Null entries are skipped, and an empty text means no warning for that set.
    for (const RFFilePtr& f : files)
        if (f)
            if (std::string text = warnedSetText(*f); !text.empty()) warned.push_back(std::move(text));
    // One update for the whole list: one per set rescaled and redrew over every set before it, and
    // a few thousand held the window for seconds.
    targets_.addFiles(files);
    host_.selectTab(plotTab);
    // A source that gave no set is named: the chart holds less than was sent.
    if (!warned.empty() || !notSent.isEmpty())
        host_.showNotice(QString("Sent %1 set(s) to the Plot tab").arg(files.size()) +
                         (notSent.isEmpty() ? QString() : "; not sent: " + notSent) +
                         QString::fromStdString(warnedFilesNote(warned)));
}

void HandOffs::onSendSimToPlot(RFFilePtr file, bool replaceAll) {
    // A null file or a missing chart ends here, without a tab switch.
    if (!targets_.hasChart() || !file) return;
    targets_.loadSimulationData(*file, replaceAll);
    host_.selectTab(plotTab);
    // The fit is reset after the chart has been shown and drawn.
    host_.afterNextFrame([this] {
        if (targets_.hasChart()) targets_.resetFitView();
    });
}

void HandOffs::onSendToSimulator(std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                 std::optional<SubstrateData> substrateData) {
    host_.selectTab(simulatorTab);
    // The blocks and the substrate are moved into the callback, so they live until the deferred
    // call.
    host_.afterNextFrame([this, blocks = std::move(blocks), mode, substrateData = std::move(substrateData)] {
        if (targets_.hasSimulator()) targets_.loadCircuitFromUtils(blocks, mode, substrateData);
    });
}

void HandOffs::onOpenPaths(const QStringList& paths) {
    host_.selectTab(plotTab);
    // The paths are copied into the callback and opened with the explorer's intake kind.
    host_.afterNextFrame([this, paths] { openPathsInChart(host_, targets_, paths, Intake::explorerOpen); });
}

void HandOffs::onPlot(RFFilePtr file) {
    if (!file) return;
    if (targets_.hasChart()) {
        // dB mode is set before the file is added.
        targets_.setMagnitudeDbMode();
        targets_.addExampleFile(file);
    }
    host_.selectTab(plotTab);
    // The band-71 preset follows the name alone, compared in upper case.
    if (QString::fromStdString(file->name).toUpper().contains("B71_DUX"))
        host_.afterNextFrame([this] {
            if (targets_.hasChart()) targets_.applyB71MultiMarkerAndEnableTable();
        });
}

void HandOffs::magnitudeThenSimExample(SimExample example, RFFilePtr file) {
    // The mode is set at once, not deferred, and only when the chart exists.
    if (targets_.hasChart()) targets_.setMagnitudeDbMode();
    switchThenSimExample(example, std::move(file));
}

void HandOffs::switchThenSimExample(SimExample example, RFFilePtr file) {
    host_.selectTab(simulatorTab);
    // The file, which may be null (as for Z2PE), is moved into the deferred call.
    host_.afterNextFrame([this, example, file = std::move(file)] {
        if (targets_.hasSimulator()) targets_.loadSimExample(example, file);
    });
}

void HandOffs::onSimIdeal(RFFilePtr file) {
    magnitudeThenSimExample(SimExample::twoPortMatching, std::move(file));
}

void HandOffs::onSimWifiBpf(RFFilePtr file) {
    magnitudeThenSimExample(SimExample::wifiBpf, std::move(file));
}

void HandOffs::onSimS1pLb(RFFilePtr file) {
    magnitudeThenSimExample(SimExample::lbAntennaS1P, std::move(file));
}

void HandOffs::onSimZ2pe() {
    switchThenSimExample(SimExample::twoPortMatchingZ2PE, nullptr);
}

void HandOffs::onDuplexerSummary() {
    host_.selectTab(converterTab);
    host_.afterNextFrame([this] {
        if (targets_.hasConverter()) targets_.runDuplexerSummaryExample();
    });
}

void HandOffs::_runExampleB7Dux() {
    RFFilePtr file;
    try {
        // A throw is logged and ends the runner: no file is added and no tab switches.
        file = loadExampleFile(assets_, example_assets::kB71Duplexer);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Example load failed: " << e.what();
        return;
    }
    // The file is added before the switch; the marker preset waits for the next frame.
    if (targets_.hasChart()) targets_.addExampleFile(file);
    host_.selectTab(plotTab);
    host_.afterNextFrame([this] {
        if (targets_.hasChart()) targets_.applyB71MultiMarkerAndEnableTable();
    });
}

void HandOffs::runSimExampleFromAsset(SimExample example, const QString& assetPath) {
    RFFilePtr file;
    try {
        file = loadExampleFile(assets_, assetPath);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Example load failed: " << e.what();
        return;
    }
    switchThenSimExample(example, std::move(file));
}

void HandOffs::_runExample2PortMatching() {
    runSimExampleFromAsset(SimExample::twoPortMatching, example_assets::kTwoPortLine);
}

void HandOffs::_runExampleLBAntennaS1P() {
    runSimExampleFromAsset(SimExample::lbAntennaS1P, example_assets::kLbAntenna);
}

void HandOffs::_runExampleWiFiBPF() {
    runSimExampleFromAsset(SimExample::wifiBpf, example_assets::kWifiBpf);
}

void HandOffs::_runExample2PortMatchingZ2PE() {
    switchThenSimExample(SimExample::twoPortMatchingZ2PE, nullptr);
}

void HandOffs::_runExampleDuplexerSummary() {
    // Same path as the Others tab's duplexer summary.
    onDuplexerSummary();
}

}  // namespace korvex
