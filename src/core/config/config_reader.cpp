#include "config/config_reader.h"

#include <optional>

#include <algorithm>
#include <memory>

#include "rf/number_text.h"
#include "rf/read_warnings.h"
#include "rf/step_outcome.h"
#include "rf/ways_in.h"
#include "sim/circuit_file.h"

namespace korvex {

namespace {

using nlohmann::json;
using Outcome = ConfigReadResult::Outcome;

// The two loaders of dropped files differ only in their kind of file and the simulator snapshot.
ConfigReaderRules loaderRules(const char* extension, ConfigReaderRules::SimState simState,
                              const char* pathKey, const std::string& what) {
    ConfigReaderRules r;
    r.extension = extension;
    r.graphsRequired = true;
    r.fileLoadWaitMs = 80;
    r.simState = simState;
    r.needsChart = true;
    r.pathKey = pathKey;
    r.successPrefix = what + " loaded: ";
    r.failurePrefix = what + " load failed: ";
    r.refusedPrefix = what + " load refused: ";
    return r;
}

ConfigReaderRules makeRules(ConfigReader reader) {
    using Sim = ConfigReaderRules::SimState;
    if (reader == ConfigReader::plotLoader)
        return loaderRules(".pcf", Sim::never, "korvex_cfg_last_path", "Config");
    if (reader == ConfigReader::simLoader)
        return loaderRules(".pcfs", Sim::whenPresent, "korvex_sim_cfg_last_path", "Sim config");
    ConfigReaderRules r;
    r.fileLoadWaitMs = 100;
    r.simState = Sim::onlyAfterChartState;
    r.windowNeedsChartState = true;
    r.successPrefix = "Loaded: ";
    r.failurePrefix = "Load failed: ";
    r.refusedPrefix = "Load refused: ";
    return r;
}

// What the read's message adds of the listed data sets: each not loaded named with why, in the words
// of every other "not loaded" message, then those read with warnings.
std::string listedFilesNote(const ListedFilesLoad& files) {
    const auto nameOf = [](const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); };
    BoundedNames notLoaded("; ");
    for (const auto& f : files.notLoaded) {
        const std::string text = notLoadedFileText(nameOf(f.path), f.cause);
        f.entries ? notLoaded.addList(text) : notLoaded.add(text);
    }
    std::string out = notLoaded.empty() ? std::string() : "not loaded: " + notLoaded.text();
    // An archive whose other entries are on the chart is not called unloaded: its entries are named.
    BoundedNames partly("; ");
    for (const auto& f : files.entriesNotLoaded)
        partly.addList(entriesNotLoadedText(nameOf(f.path), f.cause));
    if (!partly.empty()) out += (out.empty() ? "" : "; ") + partly.text();
    const std::string warned = warnedFilesNote(files.warned);
    return out.empty() && !warned.empty() ? warned.substr(2) : out + warned;
}

// One read under way: the document and where it has got to.
struct Read {
    ConfigReader reader;
    ConfigReaderRules rules;
    ConfigDocument file;
    const json& doc = file.doc;
    ConfigTarget* target;
    std::function<void(const ConfigReadResult&)> done;
    bool chartStateRan = false;
    // Listed data sets that were not loaded, and those read with warnings: the rest is applied, and
    // the read reports them, so that a chart restored without them is never announced as if it were
    // whole.
    ListedFilesLoad files;
    // The causes of the stored markers left out because the marker field's rule refuses them.
    std::vector<std::string> droppedMarkers;
    // The de-embedding fixtures left out because a fixture row refuses their names.
    std::vector<ListedFilesLoad::NotLoaded> fixturesLeftOut;

    Read(ConfigReader k, ConfigReaderRules r, ConfigDocument d, ConfigTarget* t,
         std::function<void(const ConfigReadResult&)> f)
        : reader(k), rules(std::move(r)), file(std::move(d)), target(t), done(std::move(f)) {}
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    // A read whose pending step was dropped (the tab went away while it waited) is reported as
    // not done, so that whoever handed the file over does not wait for ever.
    ~Read() {
        try {
            finish(Outcome::failed, "the tab went away before the file was applied");
        } catch (...) {
        }
    }

    void finish(Outcome o, std::string error = {}, std::string note = {}) {
        auto d = std::move(done);
        done = nullptr;
        if (d) d({o, std::move(error), std::move(note)});
    }
};

// What the read's message adds: the listed data sets not loaded or read with warnings, then the
// stored markers left out.
std::string readNote(const Read& r) {
    ListedFilesLoad files = r.files;
    files.notLoaded.insert(files.notLoaded.begin(), r.fixturesLeftOut.begin(), r.fixturesLeftOut.end());
    std::string note = listedFilesNote(files);
    if (!r.droppedMarkers.empty()) {
        note += note.empty() ? "markers left out: " : "; markers left out: ";
        note += boundedNames(r.droppedMarkers, "; ");
    }
    return note;
}

// Runs a step; a failure ends the read with its cause.
template <typename Fn>
bool guarded(const std::shared_ptr<Read>& r, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        r->finish(Outcome::failed, e.what());
        return false;
    }
}

const json* objectAt(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_object() ? &*it : nullptr;
}

// Whether the read applies the file's simulator snapshot, by its rules and its tab. One rule for both
// uses: the check before anything changes judges the snapshot later applied.
bool simStateApplies(const Read& r, bool chartStateRuns) {
    using Sim = ConfigReaderRules::SimState;
    const bool allowed = r.rules.simState == Sim::whenPresent ||
                         (r.rules.simState == Sim::onlyAfterChartState && chartStateRuns);
    return r.file.hasSimState && allowed && r.target->hasSimulator();
}

// The snapshot as read; throws its cause when it could not be read.
SimulatorSnapshot& simStateOf(ConfigDocument& file) {
    if (!file.simState) throw Error(file.simStateError);
    return *file.simState;
}

// Steps 5.3 onwards of the chart state, then the simulator and the window.
void finishRead(const std::shared_ptr<Read>& r, const ChartStateRecord* cs, bool deembedToRerun) {
    ConfigTarget& t = *r->target;
    if (cs && !guarded(r, [&] {
            t.setChartTypeByName(cs->chartType);
            if (cs->freqStartGhz && cs->freqEndGhz && *cs->freqStartGhz < *cs->freqEndGhz)
                t.setFreqRangeGhz(*cs->freqStartGhz, *cs->freqEndGhz);
            if (cs->yMin && cs->yMax && *cs->yMin < *cs->yMax) t.setYRange(*cs->yMin, *cs->yMax);
            t.setSmithFormatByName(cs->smithFormat);
            t.setShowLegend(cs->showLegend);
            t.setShowMarkerBox(cs->showMarkerBox);
            t.setShowHoverInfo(cs->showHoverInfo);
            t.setShowMarkerTable(cs->showMarkerTable);
            if (cs->legendX && cs->legendY) t.setLegendOffset(*cs->legendX, *cs->legendY);
            if (cs->markerBoxX && cs->markerBoxY) t.setMarkerBoxOffset(*cs->markerBoxX, *cs->markerBoxY);
            t.replaceMarkersGhz(cs->markers);
            if (deembedToRerun) t.reapplyDeembedLater();
            r->chartStateRan = true;
        }))
        return;

    const json& doc = r->doc;
    if (simStateApplies(*r, r->chartStateRan) &&
        !guarded(r, [&] { t.applySimSnapshot(std::move(simStateOf(r->file))); }))
        return;

    if (!r->rules.windowNeedsChartState || r->chartStateRan) {
        if (const json* w = objectAt(doc, "window")) {
            auto wi = w->find("width"), hi = w->find("height");
            if (wi != w->end() && hi != w->end() && wi->is_number() && hi->is_number())
                t.restoreWindowSizeLater(wi->get<double>(), hi->get<double>());
        }
    }
    r->finish(Outcome::applied, {}, readNote(*r));
}

}  // namespace

const ConfigReaderRules& rulesFor(ConfigReader reader) {
    static const ConfigReaderRules row = makeRules(ConfigReader::row);
    static const ConfigReaderRules plot = makeRules(ConfigReader::plotLoader);
    static const ConfigReaderRules sim = makeRules(ConfigReader::simLoader);
    return reader == ConfigReader::row ? row : reader == ConfigReader::plotLoader ? plot : sim;
}

bool acceptsConfigPath(ConfigReader reader, std::string_view path) {
    const std::string& ext = rulesFor(reader).extension;
    if (ext.empty()) return true;
    if (path.size() < ext.size()) return false;
    const std::string_view tail = path.substr(path.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

ConfigDocument splitConfigDocument(json doc) {
    ConfigDocument out;
    if (auto sim = doc.find("simState"); doc.is_object() && sim != doc.end() && sim->is_object()) {
        out.hasSimState = true;
        try {
            out.simState = readSimulatorSnapshot(*sim);
        } catch (const std::exception& e) {
            out.simStateError = e.what();
        }
        doc.erase(sim);
    }
    out.doc = std::move(doc);
    return out;
}

void applyConfigDocument(ConfigReader reader, json doc, ConfigTarget& target,
                         std::function<void(const ConfigReadResult&)> done) {
    applyConfigDocument(reader, splitConfigDocument(std::move(doc)), target, std::move(done));
}

void applyConfigDocument(ConfigReader reader, ConfigDocument doc, ConfigTarget& target,
                         std::function<void(const ConfigReadResult&)> done) {
    auto r = std::make_shared<Read>(reader, rulesFor(reader), std::move(doc), &target, std::move(done));
    ConfigTarget& t = target;

    if (!r->doc.is_object()) return r->finish(Outcome::failed, "not a configuration file (no JSON object)");
    if (r->rules.needsChart && !t.hasChart()) return r->finish(Outcome::failed, "the tab is not ready");

    // Every record is read and checked before anything changes: graph entries, chart state,
    // de-embedding and the simulator snapshot.
    const json* csJson = objectAt(r->doc, "chartState");
    const bool chartStateRuns = csJson && t.hasChart();
    auto cs = std::make_shared<ChartStateRecord>();
    std::optional<DeembedRecord> deembed;
    std::vector<GraphEntry> entries;
    int selected = -1;
    std::optional<std::pair<int, int>> selectedParam;
    auto graphs = r->doc.find("graphs");
    const bool hasGraphs = graphs != r->doc.end() && !graphs->is_null();
    if (!hasGraphs && r->rules.graphsRequired) return r->finish(Outcome::refused);
    if (!guarded(r, [&] {
            if (hasGraphs) {
                if (!graphs->is_array()) throw Error("'graphs' is not a list");
                for (const json& g : *graphs)
                    entries.push_back(KorvexConfig::entryFromMap(
                        g, &r->droppedMarkers,
                        "graph " + std::to_string(entries.size() + 1) + "'s 'markerFreqsMhz'"));
            }
            // A chart state of more markers than a chart takes is refused before anything changes.
            if (csJson) ChartStateRecord::requireMarkerBound(*csJson);
            // So is a simulator snapshot the tab would refuse: a file is not half applied for it.
            // The chart state runs when the file holds one and the tab has a chart.
            if (simStateApplies(*r, chartStateRuns)) checkSimulatorSnapshot(simStateOf(r->file));
            if (auto s = r->doc.find("selectedIndex"); s != r->doc.end() && !s->is_null()) {
                if (!s->is_number_integer()) throw Error("'selectedIndex' is not an integer");
                selected = static_cast<int>(std::clamp<std::int64_t>(s->get<std::int64_t>(), -1, 1 << 30));
            }
            if (selected >= 0 && selected < static_cast<int>(entries.size()))
                selectedParam = {entries[selected].outputPort, entries[selected].inputPort};
            // The chart state and de-embedding records too: a record refused after the graph list
            // was replaced would leave the chart half loaded.
            if (chartStateRuns) {
                if (const json* d = objectAt(r->doc, "deembed")) deembed = DeembedRecord::fromJson(*d);
                *cs = ChartStateRecord::fromJson(*csJson, &r->droppedMarkers);
            }
            t.applyEntries(std::move(entries), selected);
        }))
        return;

    if (!chartStateRuns) return finishRead(r, nullptr, false);

    // A simulator snapshot gives back the sets its chart shows from the data it holds. A file an
    // older save listed for them (its device's) is not read again: read, it would speak of a file
    // no longer needed (deleted since, or referred to an impedance the snapshot's data is not),
    // and read a long device a second time only for the snapshot to replace it.
    if (simStateApplies(*r, chartStateRuns)) cs->loadedFiles.clear();

    // Removing the chart's data sets switches its de-embedding off: the stored settings go in after
    // it, or a file saved with de-embedding on would always come back with it off.
    if (!cs->loadedFiles.empty() && !guarded(r, [&] { t.clearFiles(); })) return;
    // A fixture enters a row by the rule the row's Browse and Apply hold it to: one whose name the
    // rows refuse is named and left out, and the picture saved with it cannot be given back, so the
    // de-embedding is not re-run.
    if (deembed)
        for (std::string* path : {&deembed->inputPath, &deembed->outputPath})
            if (!path->empty() && !takesName(Intake::fixture, *path)) {
                r->fixturesLeftOut.push_back(
                    {"de-embedding fixture " + path->substr(path->find_last_of("/\\") + 1),
                     notTakenCause(Intake::fixture)});
                path->clear();
            }
    const bool rerun = deembed && deembed->enabled && deembed->applied && r->fixturesLeftOut.empty() &&
                       (!deembed->inputPath.empty() || !deembed->outputPath.empty());
    if (deembed && !guarded(r, [&] { t.restoreDeembedState(*deembed); })) return;

    if (cs->loadedFiles.empty()) return finishRead(r, cs.get(), rerun);
    t.wait(r->rules.fileLoadWaitMs, [r, cs, rerun, selectedParam] {
        guarded(r, [&] {
            r->target->loadFiles(cs->loadedFiles, [r, cs, rerun, selectedParam](const ListedFilesLoad& load) {
                if (!guarded(r, [&] {
                        r->files = load;
                        // Freshly loaded sets show every S-parameter: the selected graph shows its own
                        // again.
                        if (selectedParam)
                            r->target->showSingleParam(selectedParam->first, selectedParam->second);
                    }))
                    return;
                finishRead(r, cs.get(), rerun);
            });
        });
    });
}

}  // namespace korvex
