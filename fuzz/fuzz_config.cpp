// A .pcf or .pcfs configuration file through each of its three readers, applied to a target that
// holds a chart and a simulator, so the graph entries, the chart state, the de-embedding record and
// the simulator snapshot inside are all read.
#include <exception>
#include <functional>
#include <vector>

#include "config/config_reader.h"
#include "config/korvex_config.h"
#include "fuzz_input.h"
#include "rf/number_text.h"
#include "sim/circuit_file.h"

namespace {

using namespace korvex;

class Target final : public ConfigTarget {
  public:
    void applyEntries(std::vector<GraphEntry> entries, int) override { entries_ = std::move(entries); }
    bool hasChart() const override { return true; }
    void restoreDeembedState(const DeembedRecord&) override {}
    void clearFiles() override {}
    void loadFiles(const std::vector<std::string>& paths,
                   std::function<void(const ListedFilesLoad&)> done) override {
        ListedFilesLoad load;
        for (const std::string& p : paths) load.notLoaded.push_back({p, "no such file"});
        done(load);
    }
    void showSingleParam(int, int) override {}
    void setChartTypeByName(const std::string&) override {}
    void setFreqRangeGhz(double, double) override {}
    void setYRange(double, double) override {}
    void setSmithFormatByName(const std::string&) override {}
    void setShowLegend(bool) override {}
    void setShowMarkerBox(bool) override {}
    void setShowHoverInfo(bool) override {}
    void setShowMarkerTable(bool) override {}
    void setLegendOffset(double, double) override {}
    void setMarkerBoxOffset(double, double) override {}
    void replaceMarkersGhz(const std::vector<double>&) override {}
    void reapplyDeembedLater() override {}
    bool hasSimulator() const override { return true; }
    void applySimSnapshot(SimulatorSnapshot snapshot) override {
        SimulatorModel model;
        (void)applySimulatorSnapshot(model, std::move(snapshot));
    }
    void restoreWindowSizeLater(double, double) override {}
    void wait(int, std::function<void()> then) override { pending_.push_back(std::move(then)); }

    // The waits end after the reader has returned, as the event loop would run them.
    void runPending() {
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.erase(pending_.begin());
            next();
        }
    }

    std::vector<GraphEntry> entries_;

  private:
    std::vector<std::function<void()>> pending_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json doc;
    try {
        doc = decodeConfigText(fuzz::bytesOf(data, size));
    } catch (const Error&) {
        return 0;
    }
    for (const ConfigReader reader : {ConfigReader::row, ConfigReader::plotLoader, ConfigReader::simLoader}) {
        Target target;
        int calls = 0;
        applyConfigDocument(reader, doc, target, [&](const ConfigReadResult&) { ++calls; });
        target.runPending();
        // The caller hears of every read exactly once.
        if (calls != 1) std::terminate();
        for (const GraphEntry& e : target.entries_)
            (void)KorvexConfig::entryFromMap(KorvexConfig::entryToMap(e));
    }
    return 0;
}
