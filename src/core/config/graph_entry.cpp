/*
 * Creates graph entries under fresh random ids, and reads, bounds and writes the comma-separated
 * marker text (MHz). It also moves settings between an entry and a chart in both directions.
 * applyEntryToChart sets most properties at once, using values copied out of the entry, and queues
 * the frequency view for the next frame and the Y view for the frame after that; storeChartState
 * reads back the markers, the frequency view, the fonts and any moved positions.
 * copySyncedSettings copies whole groups between entries, by the keys that syncGroups lists.
 */
#include "config/graph_entry.h"

#include <atomic>
#include <cmath>
#include <random>

#include "chart/frequency_text.h"
#include "chart/marker_model.h"
#include "rf/number_text.h"
#include "rf/sparam_names.h"
#include "sim/circuit_values.h"

namespace korvex {

std::string newGraphEntryId() {
    // A version-4 style identity; the counter keeps two ids of one run apart even if the generator
    // should repeat.
    static std::atomic<std::uint64_t> counter{0};
    // Each thread seeds its own generator once from std::random_device, so threads share no
    // generator state.
    thread_local std::mt19937_64 random{std::random_device{}()};
    // The counter is shifted left one bit before it is mixed into the high half, which supplies
    // the first three groups.
    const std::uint64_t hi = random() ^ (counter.fetch_add(1) << 1);
    const std::uint64_t lo = random();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(36);
    auto put = [&](std::uint64_t v, int from, int count) {
        for (int i = from; i < from + count; ++i) s += kHex[(v >> (60 - 4 * i)) & 0xF];
    };
    // The layout is 8-4-4-4-12 hex digits, 36 characters in all. Nibble 12 of the high half is
    // replaced by the fixed '4'. The fourth group's first digit is 8, 9, a or b, taken from bits
    // 60-61 of the low half, whose nibble 0 is otherwise unused.
    put(hi, 0, 8);
    s += '-';
    put(hi, 8, 4);
    s += "-4";
    put(hi, 13, 3);
    s += '-';
    s += kHex[8 | ((lo >> 60) & 0x3)];
    put(lo, 1, 3);
    s += '-';
    put(lo, 4, 12);
    return s;
}

GraphEntry GraphEntry::create(std::string chartType, int inputPort, int outputPort, int devicePorts) {
    GraphEntry e;
    e.id = newGraphEntryId();
    e.chartType = std::move(chartType);
    e.inputPort = inputPort;
    e.outputPort = outputPort;
    e.graphTitle = e.sParamName(devicePorts);
    return e;
}

std::string GraphEntry::sParamName(int devicePorts) const {
    return korvex::sParamName(devicePorts, outputPort, inputPort);
}

std::string GraphEntry::displayName(int devicePorts) const {
    // Any other type, "magnitudeDB" among them, is labelled as a magnitude graph, e.g. "Magnitude
    // Graph (S21)".
    const char* label = chartType == "smithChart"   ? "Smith Chart"
                        : chartType == "phase"      ? "Phase Graph"
                        : chartType == "groupDelay" ? "Group Delay"
                                                    : "Magnitude Graph";
    return std::string(label) + " (" + sParamName(devicePorts) + ")";
}

GraphEntry GraphEntry::copyWith() const {
    // Every field, including the optional positions and the text styles, is copied; only the id is
    // new, so indexOf and sync picks never confuse the copy with its source.
    GraphEntry e = *this;
    e.id = newGraphEntryId();
    return e;
}

namespace {

// Calls `take` with each number of a marker text, in order.
template <class Take>
void forEachMarkerFreqMhz(std::string_view text, Take take) {
    while (true) {
        const std::size_t comma = text.find(',');
        // With no comma left, substr(0, npos) takes the rest of the text; e.g. "100, x, 250"
        // yields 100 and 250, since "x" is no number.
        const std::string_view piece = trim(text.substr(0, comma));
        // A marker at an infinite or undefined frequency cannot be placed.
        if (auto v = parseDouble(piece); v && std::isfinite(*v)) take(*v);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

std::vector<double> parseMarkerFreqsMhz(std::string_view text) {
    std::vector<double> out;
    forEachMarkerFreqMhz(text, [&out](double v) { out.push_back(v); });
    return out;
}

std::size_t countMarkerFreqsMhz(std::string_view text) {
    std::size_t n = 0;
    forEachMarkerFreqMhz(text, [&n](double) { ++n; });
    return n;
}

std::vector<double> checkedMarkerFreqsMhz(std::string_view text, const std::string& owner) {
    // The count is checked first, so an over-long text throws before anything is parsed; then the
    // first frequency that the rule refuses throws.
    requireMarkerCount(owner + " holds", countMarkerFreqsMhz(text));
    std::vector<double> mhz = parseMarkerFreqsMhz(text);
    for (const double f : mhz) checkMarkerFrequencyMhz(f, owner);
    return mhz;
}

std::string markerTextWithinRule(std::string_view text, const std::string& owner,
                                 std::vector<std::string>& dropped) {
    requireMarkerCount(owner + " holds", countMarkerFreqsMhz(text));
    std::string kept;
    bool any = false;
    for (std::string_view rest = text;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = trim(rest.substr(0, comma));
        // A piece that is no finite number counts as within, so it is kept, and
        // parseMarkerFreqsMhz skips it later.
        bool within = true;
        if (auto v = parseDouble(piece); v && std::isfinite(*v)) {
            try {
                checkMarkerFrequencyMhz(*v, owner);
            } catch (const Error& e) {
                dropped.push_back(e.what());
                within = false;
                any = true;
            }
        }
        // Kept pieces are rejoined trimmed with ", "; e.g. "5,  -3 , x" with -3 refused becomes
        // "5, x", and one cause is added to dropped.
        if (within) kept += (kept.empty() ? "" : ", ") + std::string(piece);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // When nothing was dropped, the original text is returned unchanged, spacing included, rather
    // than the rejoined one.
    return any ? kept : std::string(text);
}

std::string markerTextFromGhz(const std::vector<double>& ghz, double stepGhz) {
    std::vector<double> mhz;
    for (double g : ghz) mhz.push_back(g * 1000.0);
    // Decimals are chosen on the MHz values against the step in MHz, at least two; e.g. {1.5,
    // 2.25} GHz at two decimals gives "1500.00, 2250.00".
    const int digits = frequencyDecimals(mhz, stepGhz * 1000.0, 2);
    std::string s;
    for (double m : mhz) {
        if (!s.empty()) s += ", ";
        s += toFixed(m, digits);
    }
    return s;
}

void applyEntryToChart(const GraphEntry& e, EntryChart& chart) {
    chart.setChartTypeByName(e.chartType);
    chart.showSingleParam(e.outputPort, e.inputPort);
    chart.setShowGraphTitle(e.showTitle);
    chart.setGraphTitle(e.graphTitle);
    chart.setShowLegend(e.showLegend);
    // Only a Smith chart shows the frequency range label; other types always get it off, whatever
    // the entry holds.
    chart.setShowFreqRangeLabel(e.chartType == "smithChart" ? e.showFreqRange : false);
    chart.setSmithFormatByName(e.smithDisplayFormat);
    std::vector<double> ghz;
    for (double mhz : parseMarkerFreqsMhz(e.markerFreqsMhz)) ghz.push_back(mhz / 1000.0);
    chart.replaceMarkersGhz(ghz);
    chart.setTextStyles(e.textStyles);
    // A position is used only when both coordinates are present; otherwise defaults at or beyond
    // kUnmovedPosition are set, and storeChartState does not store those back.
    if (e.legendX && e.legendY)
        chart.setLegendOffset(*e.legendX, *e.legendY);
    else
        chart.setLegendOffset(9999, 8);
    if (e.markerBoxX && e.markerBoxY)
        chart.setMarkerBoxOffset(*e.markerBoxX, *e.markerBoxY);
    else
        chart.setMarkerBoxOffset(9999, 9999);

    const auto start = e.startFreqMhz, stop = e.stopFreqMhz, ref = e.refLevel, span = e.ySpan;
    // The lambdas hold the chart by pointer and the optionals by value, so later edits to the
    // entry don't reach them.
    EntryChart* c = &chart;
    chart.afterNextFrame([c, start, stop, ref, span] {
        // The range is set and locked only when both ends exist and start lies below stop; e.g.
        // 2000..1000 MHz unlocks the range instead.
        if (start && stop && *start < *stop)
            c->setFreqRangeGhz(*start / 1000.0, *stop / 1000.0, true);
        else
            c->unlockFreqRange();
        // This is queued from inside the first step, so the Y view is set a frame after the
        // frequency view. A missing reference or span, or a span of zero or less, falls back to
        // auto-scale.
        c->afterNextFrame([c, ref, span] {
            if (ref && span && *span > 0)
                c->setYFromRefSpan(*ref, *span);
            else
                c->autoScaleYAxis();
        });
    });
}

void storeChartState(GraphEntry& e, const EntryChart& chart) {
    const std::vector<double> markers = chart.markersGhz();
    // A chart without markers leaves the entry's marker text as it is rather than emptying it.
    if (!markers.empty()) e.markerFreqsMhz = markerTextFromGhz(markers, chart.freqStepGhz());
    const auto [start, stop] = chart.freqViewGhz();
    // The view is always stored, converted to MHz; the Y view (refLevel, ySpan) is not read back
    // here.
    e.startFreqMhz = start * 1000.0;
    e.stopFreqMhz = stop * 1000.0;
    e.textStyles = chart.textStyles();
    // Positions at kUnmovedPosition or beyond are not stored, so the entry keeps its previous
    // coordinates.
    if (const auto [x, y] = chart.legendOffset(); x < kUnmovedPosition) {
        e.legendX = x;
        e.legendY = y;
    }
    if (const auto [x, y] = chart.markerBoxOffset(); x < kUnmovedPosition) {
        e.markerBoxX = x;
        e.markerBoxY = y;
    }
}

const std::vector<SyncGroup>& syncGroups() {
    static const std::vector<SyncGroup> groups{
        {"title", "Title (Show, Text)"},
        {"legend", "Legend (Visibility)"},
        {"markers", "Marker Table (Visibility)"},
        {"markerFreqs", "Marker Frequencies (MHz)"},
        {"freqRange", "Freq. Range (Show, Start, Stop)"},
        {"yAxis", "Y-Axis (Ref Level, Span)"},
        {"smithFmt", "Smith Data Format"},
        {"textStyles", "Font Settings (Title / Axes / Legend / Marker Box)"},
    };
    return groups;
}

void copySyncedSettings(const GraphEntry& s, GraphEntry& t, const std::map<std::string, bool>& chosen) {
    auto on = [&](const char* key) {
        auto it = chosen.find(key);
        return it != chosen.end() && it->second;
    };
    if (on("title")) {
        t.showTitle = s.showTitle;
        t.graphTitle = s.graphTitle;
    }
    if (on("legend")) t.showLegend = s.showLegend;
    // The "markers" group copies only the marker table's visibility; the frequencies are their own
    // group.
    if (on("markers")) t.showMarkers = s.showMarkers;
    if (on("markerFreqs")) t.markerFreqsMhz = s.markerFreqsMhz;
    if (on("freqRange")) {
        // Start and stop are copied as optionals, so an empty range on the source also empties the
        // target's range.
        t.showFreqRange = s.showFreqRange;
        t.startFreqMhz = s.startFreqMhz;
        t.stopFreqMhz = s.stopFreqMhz;
    }
    if (on("yAxis")) {
        t.refLevel = s.refLevel;
        t.ySpan = s.ySpan;
    }
    if (on("smithFmt")) t.smithDisplayFormat = s.smithDisplayFormat;
    if (on("textStyles")) t.textStyles = s.textStyles;
}

}  // namespace korvex
