/*
 * Turns configuration data into JSON and back. Writing builds ordered_json, so keys keep the order
 * they were written in. Reading goes through small accessors that treat absent and null alike,
 * return the caller's default in that case, and throw Error naming the key on a wrong type. Graph
 * entries, chart state and de-embedding each have a writer and a reader; configDocument assembles
 * the top-level object, and decodeConfigText checks size and nesting before it parses.
 */
#include "config/korvex_config.h"

#include <climits>
#include <cmath>

#include "chart/marker_model.h"
#include "rf/json_budget.h"
#include "rf/number_text.h"
#include "sim/circuit_values.h"

namespace korvex {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kConfigFileKind = "a configuration file";

// The value under `key`, or null when it is absent or null.
const json* valueAt(const json& j, const char* key) {
    // Because null counts as absent, the nulls that orNull writes for empty optionals read back as
    // nullopt or as the field's default.
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongType(const char* key, const char* what) {
    // E.g. "'inputPort' is not an integer".
    throw Error(std::string("'") + key + "' is not " + what);
}

int intAt(const json& j, const char* key, int fallback) {
    const json* v = valueAt(j, key);
    if (!v) return fallback;
    // Any number with a fractional part, 1.0 included, is refused rather than truncated.
    if (!v->is_number_integer()) wrongType(key, "an integer");
    // nlohmann::json stores non-negative integers parsed from text as unsigned, so that case is
    // checked against INT_MAX on its own; e.g. 3000000000 is refused.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) wrongType(key, "an integer in range");
        return static_cast<int>(u);
    }
    const auto i = v->get<std::int64_t>();
    if (i < INT_MIN || i > INT_MAX) wrongType(key, "an integer in range");
    return static_cast<int>(i);
}

std::optional<double> numberAt(const json& j, const char* key) {
    const json* v = valueAt(j, key);
    if (!v) return std::nullopt;
    // Integers are accepted too, and they are converted to double.
    if (!v->is_number()) wrongType(key, "a number");
    return v->get<double>();
}

bool boolAt(const json& j, const char* key, bool fallback) {
    const json* v = valueAt(j, key);
    if (!v) return fallback;
    // The numbers 0 and 1 are not accepted in place of false and true.
    if (!v->is_boolean()) wrongType(key, "a bool");
    return v->get<bool>();
}

std::optional<std::string> stringAt(const json& j, const char* key) {
    const json* v = valueAt(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "a string");
    return v->get<std::string>();
}

// Deeper than any file this program writes. Copying, printing or dropping a JSON value walks it
// recursively, so a document nested far deeper would overflow the stack long after it was read.
constexpr int kMaxNesting = 256;

bool nestedTooDeeply(std::string_view text) {
    // Counts open brackets outside string literals. A backslash makes the next character literal,
    // so an escaped quote does not end a string; e.g. 257 "[" in a row return true, while brackets
    // inside a string never count.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNesting) return true;
        } else if (c == '}' || c == ']') {
            // Closing brackets only lower the depth, so the test is on the deepest point reached,
            // not on whether the text balances.
            --depth;
        }
    }
    return false;
}

ordered_json orNull(const std::optional<double>& v) {
    return v ? ordered_json(*v) : ordered_json(nullptr);
}

void putCoordinate(ordered_json& j, const char* key, const std::optional<double>& v) {
    // Absent coordinates, and coordinates at kUnmovedPosition or beyond, are left out, so reading
    // them back gives nullopt.
    if (v && *v < kUnmovedPosition) j[key] = *v;
}

}  // namespace

// ---------------------------------------------------------------- graph entries

ordered_json KorvexConfig::entryToMap(const GraphEntry& e) {
    ordered_json j;
    j["chartType"] = e.chartType;
    j["inputPort"] = e.inputPort;
    j["outputPort"] = e.outputPort;
    j["graphTitle"] = e.graphTitle;
    j["showTitle"] = e.showTitle;
    j["showMarkers"] = e.showMarkers;
    j["showLegend"] = e.showLegend;
    j["markerFreqsMhz"] = e.markerFreqsMhz;
    j["smithDisplayFormat"] = e.smithDisplayFormat;
    j["showFreqRange"] = e.showFreqRange;
    // Empty optionals are written as null rather than left out, so every entry carries every key.
    j["startFreqMhz"] = orNull(e.startFreqMhz);
    j["stopFreqMhz"] = orNull(e.stopFreqMhz);
    j["refLevel"] = orNull(e.refLevel);
    j["ySpan"] = orNull(e.ySpan);
    j["legendX"] = orNull(e.legendX);
    j["legendY"] = orNull(e.legendY);
    j["markerBoxX"] = orNull(e.markerBoxX);
    j["markerBoxY"] = orNull(e.markerBoxY);
    j["textStyles"] = e.textStyles.toJson();
    return j;
}

GraphEntry KorvexConfig::entryFromMap(const json& m, std::vector<std::string>* droppedMarkers,
                                      const std::string& owner) {
    // create gives the entry a new id, and ids are never read from the file. Without devicePorts,
    // the title is create's default name until "graphTitle" replaces it.
    if (!m.is_object()) throw Error("a graph entry is not an object");
    GraphEntry e = GraphEntry::create(stringAt(m, "chartType").value_or("magnitudeDB"),
                                      intAt(m, "inputPort", 1), intAt(m, "outputPort", 1));
    if (auto t = stringAt(m, "graphTitle")) e.graphTitle = *t;
    e.showTitle = boolAt(m, "showTitle", true);
    e.showMarkers = boolAt(m, "showMarkers", true);
    e.showLegend = boolAt(m, "showLegend", true);
    // The marker field's own rule, so that a file the program writes from the entry always opens
    // again. A marker it refuses (earlier versions stored some below 0 MHz) is left out and named,
    // not the whole file refused for it.
    std::vector<std::string> dropped;
    // markerTextWithinRule still throws when the text holds too many markers, which refuses the
    // entry; only the frequencies outside the rule are dropped.
    e.markerFreqsMhz = markerTextWithinRule(stringAt(m, "markerFreqsMhz").value_or(""), owner, dropped);
    // The causes are collected only when the caller passes a list; the markers are dropped either
    // way.
    if (droppedMarkers) droppedMarkers->insert(droppedMarkers->end(), dropped.begin(), dropped.end());
    e.smithDisplayFormat = stringAt(m, "smithDisplayFormat").value_or("resistReact50");
    e.showFreqRange = boolAt(m, "showFreqRange", true);
    e.startFreqMhz = numberAt(m, "startFreqMhz");
    e.stopFreqMhz = numberAt(m, "stopFreqMhz");
    e.refLevel = numberAt(m, "refLevel");
    e.ySpan = numberAt(m, "ySpan");
    e.legendX = numberAt(m, "legendX");
    e.legendY = numberAt(m, "legendY");
    e.markerBoxX = numberAt(m, "markerBoxX");
    e.markerBoxY = numberAt(m, "markerBoxY");
    // The styles are replaced only when present; otherwise the defaults that create set stay.
    if (const json* styles = valueAt(m, "textStyles")) {
        if (!styles->is_object()) wrongType("textStyles", "an object");
        e.textStyles = ChartTextStyles::fromJson(*styles);
    }
    return e;
}

// ---------------------------------------------------------------- chart state and de-embedding

ordered_json ChartStateRecord::toJson() const {
    ordered_json j;
    j["chartType"] = chartType;
    // Here absent ranges are left out, whereas graph entries write null.
    if (freqStartGhz) j["freqStartGhz"] = *freqStartGhz;
    if (freqEndGhz) j["freqEndGhz"] = *freqEndGhz;
    if (yMin) j["yMin"] = *yMin;
    if (yMax) j["yMax"] = *yMax;
    j["smithFormat"] = smithFormat;
    j["showLegend"] = showLegend;
    j["showMarkerBox"] = showMarkerBox;
    j["showHoverInfo"] = showHoverInfo;
    j["showMarkerTable"] = showMarkerTable;
    putCoordinate(j, "legendX", legendX);
    putCoordinate(j, "legendY", legendY);
    putCoordinate(j, "markerBoxX", markerBoxX);
    putCoordinate(j, "markerBoxY", markerBoxY);
    j["markers"] = markers;
    j["loadedFiles"] = loadedFiles;
    return j;
}

ChartStateRecord ChartStateRecord::fromJson(const json& j, std::vector<std::string>* droppedMarkers) {
    ChartStateRecord r;
    r.chartType = stringAt(j, "chartType").value_or("magnitudeDB");
    r.freqStartGhz = numberAt(j, "freqStartGhz");
    r.freqEndGhz = numberAt(j, "freqEndGhz");
    r.yMin = numberAt(j, "yMin");
    r.yMax = numberAt(j, "yMax");
    r.smithFormat = stringAt(j, "smithFormat").value_or("resistReact50");
    r.showLegend = boolAt(j, "showLegend", true);
    r.showMarkerBox = boolAt(j, "showMarkerBox", true);
    r.showHoverInfo = boolAt(j, "showHoverInfo", true);
    r.showMarkerTable = boolAt(j, "showMarkerTable", false);
    r.legendX = numberAt(j, "legendX");
    r.legendY = numberAt(j, "legendY");
    r.markerBoxX = numberAt(j, "markerBoxX");
    r.markerBoxY = numberAt(j, "markerBoxY");
    // Markers are held in GHz but checked in MHz, so 1.2 is checked as 1200 MHz.
    if (const json* list = valueAt(j, "markers")) {
        if (!list->is_array()) wrongType("markers", "a list");
        // The count is bounded before any element is read, so an over-long list is refused without
        // building anything.
        requireMarkerBound(j);
        for (const json& v : *list) {
            // A single element that is not a number refuses the whole record, while a number
            // outside the rule is only dropped.
            if (!v.is_number()) wrongType("markers", "a list of numbers");
            // Bounded as a marker typed in the plot settings is, so that a file places none the
            // field would refuse; such a marker is left out and named, the others placed.
            try {
                checkMarkerFrequencyMhz(v.get<double>() * 1000.0, "'markers'");
                r.markers.push_back(v.get<double>());
            } catch (const Error& e) {
                if (droppedMarkers) droppedMarkers->push_back(e.what());
            }
        }
    }
    if (const json* list = valueAt(j, "loadedFiles")) {
        if (!list->is_array()) wrongType("loadedFiles", "a list");
        for (const json& v : *list) {
            if (!v.is_string()) wrongType("loadedFiles", "a list of texts");
            r.loadedFiles.push_back(v.get<std::string>());
        }
    }
    return r;
}

void ChartStateRecord::requireMarkerBound(const json& j) {
    // A missing "markers", or one that is not a list, passes here; fromJson reports the wrong type
    // itself.
    if (const json* list = valueAt(j, "markers"); list && list->is_array())
        requireMarkerCount("'markers' holds", list->size());
}

ordered_json DeembedRecord::toJson() const {
    ordered_json j;
    j["enabled"] = enabled;
    j["inputPath"] = inputPath;
    j["outputPath"] = outputPath;
    j["flipInput"] = flipInput;
    j["flipOutput"] = flipOutput;
    j["applied"] = applied;
    return j;
}

DeembedRecord DeembedRecord::fromJson(const json& j) {
    DeembedRecord r;
    r.enabled = boolAt(j, "enabled", false);
    r.inputPath = stringAt(j, "inputPath").value_or("");
    r.outputPath = stringAt(j, "outputPath").value_or("");
    r.flipInput = boolAt(j, "flipInput", true);
    r.flipOutput = boolAt(j, "flipOutput", true);
    // A file without "applied" takes the value of "enabled", so an enabled de-embedding counts as
    // applied.
    r.applied = boolAt(j, "applied", r.enabled);
    return r;
}

// ---------------------------------------------------------------- the document

ordered_json configDocument(const ConfigSnapshot& s) {
    ordered_json j;
    j["version"] = 2;
    j["selectedIndex"] = s.selectedIndex;
    ordered_json graphs = ordered_json::array();
    for (const GraphEntry& e : s.graphs) graphs.push_back(KorvexConfig::entryToMap(e));
    j["graphs"] = std::move(graphs);
    if (s.chartState) j["chartState"] = s.chartState->toJson();
    if (s.deembed) j["deembed"] = s.deembed->toJson();
    // "window" is always written, as an empty object when no size is known.
    ordered_json window = ordered_json::object();
    if (s.window) {
        window["width"] = s.window->width;
        window["height"] = s.window->height;
    }
    j["window"] = std::move(window);
    // simState is called for its value only after it tests as set.
    if (s.simState) j["simState"] = ordered_json(s.simState());
    return j;
}

std::string encodeConfigDocument(const ConfigSnapshot& s) {
    // Texts that are not valid UTF-8 are written with replacement characters rather than failing
    // the whole save.
    std::string text = configDocument(s).dump(-1, ' ', false, json::error_handler_t::replace);
    // A Simulator configuration holds its device's data: one too large to load again is not written.
    checkJsonTextToWrite(text, kConfigFileKind);
    return text;
}

json decodeConfigText(std::string_view text) {
    // The size check and the nesting scan both run before parsing, so text that fails either is
    // never parsed or copied.
    checkJsonTextToRead(text, kConfigFileKind);
    if (nestedTooDeeply(text)) throw Error("not a configuration file (nested too deeply)");
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        // Not only a syntax error: a number beyond the range of a double throws out_of_range.
        throw Error(std::string("not a configuration file (") + e.what() + ")");
    }
    // Valid JSON whose top level is an array, number or string is refused as well.
    if (!j.is_object()) throw Error("not a configuration file (no JSON object)");
    return j;
}

std::optional<WindowSize> parseMeasuredWindowSize(std::string_view text) {
    text = trim(text);
    const std::size_t comma = text.find(',');
    // Exactly one comma is required; "1280,800,1" and "1280" both give nullopt.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return std::nullopt;
    const auto w = parseDouble(text.substr(0, comma));
    const auto h = parseDouble(text.substr(comma + 1));
    // Both sides must be finite and above 200; e.g. "1280,800" gives 1280 by 800, while "150,900"
    // gives nullopt.
    if (!w || !h || !std::isfinite(*w) || !std::isfinite(*h) || !(*w > 200) || !(*h > 200))
        return std::nullopt;
    return WindowSize{*w, *h};
}

bool isRestorableWindowSize(double width, double height) {
    // This is stricter than parseMeasuredWindowSize's 200. 400 by 300 passes and 399 by 300 does
    // not, so a parsed 300 by 300 is still not restored.
    return width >= 400 && height >= 300;
}

}  // namespace korvex
