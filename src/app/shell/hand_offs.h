#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "rf/rf_file.h"
#include "shell/tab_targets.h"

namespace korvex {

class AssetStore;

// Every way a file, a result or a request travels from one tab to another, and the Home tab's
// example runners. Two orders occur: the sends between the Plot, Converter and Simulator tabs call
// the target at once and switch after it, so the target holds the data when it is shown; the
// examples, the calculators' circuits, the explorer's paths and the clip list switch first and call
// the target after the next frame, when it is sure to exist. Records travel by reference.
class HandOffs {
  public:
    HandOffs(ShellHost& host, TabTargets& targets, AssetStore& assets);

    // ---- the callbacks the tab views get
    void onSelectTab(int index);
    void onShowVideoClips();
    void onLoadToSimulator(RFFilePtr file);
    void onSendToConverter(const std::vector<RFFilePtr>& files);
    // `notSent` names the sources that gave no set, each with why ("; "-joined; empty for none).
    void onSendToPlot(const std::vector<RFFilePtr>& files, const QString& notSent = {});
    void onSendSimToPlot(RFFilePtr file, bool replaceAll);
    void onSendToSimulator(std::vector<CircuitBlock> blocks,
                           SimulatorInsertionMode mode = SimulatorInsertionMode::replace,
                           std::optional<SubstrateData> substrateData = std::nullopt);
    void onOpenPaths(const QStringList& paths);
    // The Others tab's examples (its examples screen has read the file).
    void onPlot(RFFilePtr file);
    void onSimIdeal(RFFilePtr file);
    void onSimWifiBpf(RFFilePtr file);
    void onSimS1pLb(RFFilePtr file);
    void onSimZ2pe();
    void onDuplexerSummary();

    // ---- the Home tab's example runners: they read the asset themselves, and a file that cannot
    // be read or parsed ends the runner without a message and without a tab switch.
    void _runExampleB7Dux();
    void _runExample2PortMatching();
    void _runExampleLBAntennaS1P();
    void _runExampleWiFiBPF();
    void _runExample2PortMatchingZ2PE();
    void _runExampleDuplexerSummary();

  private:
    void magnitudeThenSimExample(SimExample example, RFFilePtr file);
    void switchThenSimExample(SimExample example, RFFilePtr file);
    void runSimExampleFromAsset(SimExample example, const QString& assetPath);

    ShellHost& host_;
    TabTargets& targets_;
    AssetStore& assets_;
};

}  // namespace korvex
