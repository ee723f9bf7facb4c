/*
 * Holds one chart tab's state and defines how it changes. That state is the list of loaded sets,
 * the per-S-parameter visibility flags, the frequency, Y and Smith views, the markers, the zoom
 * drags and the reference lines. Adding or removing sets runs _updateGlobalState, which recomputes
 * the port count, the data's frequency extent and the visibility list. _applyYScale then fits the
 * Y view to what is visible, reusing a cached extent when its key digest is unchanged.
 * De-embedding is handed to deembedState_, whose shown points take the place of a set's own
 * wherever traces are read. Nearly every setter ends by emitting changed(). The publish* methods
 * additionally push the frequency range, markers and Smith format to outside listeners. Messages
 * and timers only act between attach() and detach().
 */
#include "chart/rf_graph_screen_state.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "chart/chunked_digest.h"
#include "chart/data_views.h"
#include "chart/freq_zoom.h"
#include "chart/frequency_text.h"
#include "chart/line_chart_view.h"
#include "chart/smith_chart_frame.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "common/worker_pools.h"
#include "sim/circuit_values.h"

namespace korvex {

namespace {

// Each byte goes through unsigned char before toupper, since a negative char value is undefined
// behaviour there.
std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool startsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

// A short list's points in `view`, read whole: its order is checked here instead of kept.
std::span<const TouchstonePoint> shortPointsInView(std::span<const TouchstonePoint> points, ViewRange view,
                                                   std::vector<TouchstonePoint>& storage) {
    // Whether the list is sorted is checked on every call and passed to pointsInView.
    const bool sorted = std::is_sorted(points.begin(), points.end(),
                                       [](const auto& a, const auto& b) { return a.freq < b.freq; });
    return pointsInView(points, view, storage, sorted);
}

}  // namespace

// The host callbacks give the de-embed state read access to the set list, the attachment flag, the
// message bar and the Y autoscale. Forwarding its changed signal makes de-embed updates reach
// views as this state's own changes.
RFGraphScreenState::RFGraphScreenState(RFGraphScreenConfig config, QObject* parent)
    : TabState(parent), config_(std::move(config)) {
    deembedState_->setHost(
        {[this]() -> const std::vector<RFFilePtr>& { return files_; }, [this] { return attached_; },
         [this](const QString& text, std::uint32_t background, int ms) { showMessage(text, background, ms); },
         [this] { _autoScaleYAxis(); }, [this] { return laterPartOfStep(messageBar_); }});
    connect(deembedState_, &ChartDeembedState::changed, this, &RFGraphScreenState::changed);
}

RFGraphScreenState::~RFGraphScreenState() = default;

// ---------------------------------------------------------------- lifecycle

void RFGraphScreenState::setConfig(RFGraphScreenConfig config) {
    config_ = std::move(config);
    emit changed();
}

void RFGraphScreenState::setCircuit(ChartCircuit circuit) {
    circuit_ = std::move(circuit);
    // Without matching paths there is nothing for the trace check box to draw.
    if (circuit_.smithTraces.empty()) showSmithTrace_ = false;
    emit changed();
}

// The first attach seeds the published frequency range, markers and Smith format name. The blink
// timer is created once and reused on later attaches.
void RFGraphScreenState::attach() {
    attached_ = true;
    if (!notifiersMade_) {
        notifiersMade_ = true;
        freqRangeValue_ = freqView_;
        markersValue_ = marks_.markers;
        smithFormatName_ = "resistReact50";
    }
    if (!blinkTimer_) {
        blinkTimer_ = new QTimer(this);
        // The bandwidth-edit marker blinks by flipping blinkOn_ every 500 ms, and only while such
        // a marker is chosen.
        connect(blinkTimer_, &QTimer::timeout, this, [this] {
            if (!attached_ || marks_.bwEditMarker == -1) return;
            blinkOn_ = !blinkOn_;
            emit changed();
        });
    }
    blinkTimer_->start(500);
}

// Stopping a held marker move here keeps its repeat timer from outliving the attachment.
void RFGraphScreenState::detach() {
    attached_ = false;
    if (blinkTimer_) blinkTimer_->stop();
    _stopContinuousMove();
}

void RFGraphScreenState::showMessage(const QString& text, std::uint32_t background, int ms,
                                     std::uint32_t textColor) {
    // Messages are dropped while detached or while there is no message bar; the same holds for
    // showOutcome and showUnderWay.
    if (!attached_ || !messageBar_) return;
    messageBar_->showMessage(text, QColor::fromRgba(background), ms, QColor::fromRgba(textColor));
}

void RFGraphScreenState::showOutcome(StepOutcome outcome, const QString& text, int ms) {
    if (!attached_ || !messageBar_) return;
    messageBar_->showOutcome(outcome, text, ms);
}

void RFGraphScreenState::showUnderWay(const QString& text, int ms) {
    if (!attached_ || !messageBar_) return;
    messageBar_->showUnderWay(text, ms);
}

void RFGraphScreenState::publishFreqRange() {
    freqRangeValue_ = freqView_;
    emit freqRangeNotified(freqRangeValue_);
}

void RFGraphScreenState::publishMarkers() {
    markersValue_ = marks_.markers;
    emit markersNotified(markersValue_);
}

void RFGraphScreenState::publishSmithFormat(const QString& name) {
    smithFormatName_ = name;
    emit smithFormatNotified(name);
}

// ---------------------------------------------------------------- data sets

void RFGraphScreenState::addFile(RFFilePtr file) {
    addFiles({std::move(file)});
}

// Null entries are removed first. A set whose format tag is RI, MA or DB (in any case) sets the
// Smith data format, and a later set in the batch overrides an earlier one: tags "ma" then "db"
// leave logPhase. Other tags change nothing.
void RFGraphScreenState::addFiles(std::vector<RFFilePtr> files) {
    std::erase(files, nullptr);
    if (files.empty()) return;
    files_.reserve(files_.size() + files.size());
    for (auto& file : files) {
        if (file->format) {
            const std::string f = upper(*file->format);
            if (f == "RI")
                smithFormat_ = SmithDataFormat::realImage;
            else if (f == "MA")
                smithFormat_ = SmithDataFormat::magPhase;
            else if (f == "DB")
                smithFormat_ = SmithDataFormat::logPhase;
        }
        files_.push_back(std::move(file));
    }
    // What follows reads every set: done once for the whole batch, an archive of thousands of sets
    // is added in one step instead of one per set.
    _updateGlobalState(true);
    _applyYScale();
    // Zoom markers and the saved view belong to the old data range, so they are dropped.
    marks_.zoomMarkers.clear();
    savedFreqView_.reset();
    _setsAdded();
}

void RFGraphScreenState::_setsAdded() {
    // A running apply counts as applied: it would otherwise finish over a set it never saw.
    const bool wasApplied = deembedState_->resetForNewFile();
    emit changed();
    // Said with the step that added the set, after what the step says of it: the user reads both.
    if (wasApplied && attached_ && messageBar_)
        messageBar_->showConsequence(
            QString::fromUtf8("De-embedding was reset \u2014 a new file was added.\nOpen the De-embed panel "
                              "and press Apply to re-apply."),
            QColor::fromRgba(0xFFE65100), 4000);
}

void RFGraphScreenState::adoptTraceSummaries(TraceSummaryCache built) {
    traceSummaries_.adopt(std::move(built));
}

// Unlike addFiles, no format tag is read. A set with table headers switches the chart to the table
// view.
void RFGraphScreenState::addCsvFile(RFFilePtr file) {
    if (!file) return;
    files_.push_back(file);
    if (file->tableHeaders) chartType_ = ChartType::table;
    _updateGlobalState(true);
    _applyYScale();
    marks_.zoomMarkers.clear();
    savedFreqView_.reset();
    _setsAdded();
}

// Replaces or adds the named simulation set, and is ignored while detached. When a set of that
// name already existed, the visibility flags are saved so the user's choice survives the
// replacement.
void RFGraphScreenState::loadSimulationData(std::vector<TouchstonePoint> points, bool clearAll,
                                            const std::string& headerComments, const std::string& name,
                                            bool reflectionOnlyFor2Port) {
    if (!attached_) return;
    const bool existed =
        std::any_of(files_.begin(), files_.end(), [&](const RFFilePtr& f) { return f->name == name; });
    std::optional<std::vector<bool>> saved;
    if (existed && !paramVisible_.empty()) saved = paramVisible_;

    // clearAll drops every set; otherwise only the sets with this name are removed.
    if (clearAll)
        files_.clear();
    else
        std::erase_if(files_, [&](const RFFilePtr& f) { return f->name == name; });

    const bool hasPoints = !points.empty();
    std::size_t n = 0;
    if (hasPoints) {
        n = points.front().sParams.size();
        auto f = makeRFFile(name, std::move(points));
        f->s2pHeader = headerComments;
        files_.push_back(f);
        // Grows the visibility list to the new set's value count before the global update reads
        // it.
        _ensureSeriesVisibility(n);
    }
    _updateGlobalState();
    reflectionOnly_ = reflectionOnlyFor2Port && hasPoints;
    // Saved flags are copied onto the first min(n, saved, current) entries. For a 2-port
    // reflection-only run, entries 1 and 2 are then forced off: with saved [T,F,T,T] the result is
    // [T,F,F,T].
    if (hasPoints && saved && !paramVisible_.empty()) {
        const std::size_t m = std::min({n, saved->size(), paramVisible_.size()});
        for (std::size_t k = 0; k < m; ++k) paramVisible_[k] = (*saved)[k];
        if (reflectionOnlyFor2Port && n == 4 && paramVisible_.size() >= 3) {
            paramVisible_[1] = false;
            paramVisible_[2] = false;
        }
    }
    _applyYScale();
    // Only a run that actually added points goes through _setsAdded, which also resets
    // de-embedding.
    if (hasPoints)
        _setsAdded();
    else
        emit changed();
    publishFreqRange();
}

// Empty points only remove the named set; otherwise its replacement goes to the end of the list.
void RFGraphScreenState::addOrReplaceNamedData(const std::string& name, std::vector<TouchstonePoint> points) {
    std::erase_if(files_, [&](const RFFilePtr& f) { return f->name == name; });
    const bool added = !points.empty();
    if (added) files_.push_back(makeRFFile(name, std::move(points)));
    _updateGlobalState();
    if (added)
        _setsAdded();
    else
        emit changed();
}

void RFGraphScreenState::removeFilesByPrefix() {
    // Removes only the sets whose names start with the fixed prefix "Drift MC #".
    std::erase_if(files_, [](const RFFilePtr& f) { return startsWith(f->name, "Drift MC #"); });
    _updateGlobalState();
    emit changed();
}

void RFGraphScreenState::setMonteCarloMeta(int totalRuns) {
    monteCarloTotalRuns_ = totalRuns;
    emit changed();
}

void RFGraphScreenState::clearFiles() {
    files_.clear();
    // The summaries kept for the sets' traces go with them: no build follows to forget them.
    traceSummaries_ = TraceSummaryCache();
    marks_.clear();
    externalFreqLock_ = false;
    deembedState_->resetForNoData();
    _updateGlobalState();
    emit changed();
}

void RFGraphScreenState::keepOnlyFile(const RFFilePtr& file) {
    // Sets are compared by pointer, so another set with the same name is removed too.
    std::erase_if(files_, [&](const RFFilePtr& f) { return f != file; });
    _updateGlobalState();
    emit changed();
}

// The named set is removed first so it cannot appear twice. It is then inserted before the first
// simulation result, or at the end when there is none.
void RFGraphScreenState::placeBeforeSimResult(RFFilePtr file) {
    if (!file) return;
    std::erase_if(files_, [&](const RFFilePtr& f) { return f->name == file->name; });
    const auto at =
        std::find_if(files_.begin(), files_.end(), [](const RFFilePtr& f) { return f->isSimResult(); });
    files_.insert(at, std::move(file));
    _updateGlobalState();
    _setsAdded();
}

ListedFiles RFGraphScreenState::currentFilePaths(
    const std::function<bool(const RFFile&)>& keptOtherwise) const {
    return listedFilesOf(files_, keptOtherwise);
}

// The list only ever grows, and new entries start visible; existing flags are never cut.
void RFGraphScreenState::_ensureSeriesVisibility(std::size_t n) {
    if (paramVisible_.size() >= n) return;
    paramVisible_.resize(n, true);
}

// Every entry becomes visible, including any beyond n*n left from sets with more ports.
void RFGraphScreenState::_setAllVisibility() {
    if (files_.empty()) return;
    const auto n = static_cast<std::size_t>(loadedFilePortCount());
    _ensureSeriesVisibility(n * n);
    std::fill(paramVisible_.begin(), paramVisible_.end(), true);
}

// Shows only the reflection terms, the diagonal where row and column match: for 3 ports, entries
// 0, 4 and 8. With 4 entries these are 0 and 3. Entries past n*n keep their state.
void RFGraphScreenState::_setReflectionOnlyVisibility() {
    if (files_.empty()) return;
    const auto n = static_cast<std::size_t>(loadedFilePortCount());
    _ensureSeriesVisibility(n * n);
    for (std::size_t k = 0; k < n * n; ++k)
        paramVisible_[k] = (n * n == 4) ? (k == 0 || k == 3) : (k % n == k / n);
}

// i and j are 1-based. With exactly 4 entries the fixed order maps (1,1), (2,1), (1,2), (2,2) to 0
// to 3. Otherwise the index is row-major: 3 ports and (2,3) give 3*1+2 = 5. Pairs out of range
// change nothing.
void RFGraphScreenState::showSingleParam(int i, int j) {
    if (paramVisible_.empty()) return;
    int index = -1;
    if (paramVisible_.size() == 4) {
        const std::pair<int, int> order[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
        for (int k = 0; k < 4; ++k)
            if (order[k] == std::make_pair(i, j)) index = k;
    } else {
        const int n = std::max(loadedFilePortCount(), 1);
        if (i >= 1 && i <= n && j >= 1 && j <= n) index = n * (i - 1) + (j - 1);
    }
    if (index < 0 || static_cast<std::size_t>(index) >= paramVisible_.size()) return;
    for (std::size_t k = 0; k < paramVisible_.size(); ++k) paramVisible_[k] = (static_cast<int>(k) == index);
    emit changed();
}

// ---------------------------------------------------------------- trace maths

const std::vector<TouchstonePoint>& RFGraphScreenState::dataShownFor(const RFFile& f) const {
    // De-embedded points replace the set's own whenever the de-embed state holds a list for it.
    if (const auto* shown = deembedState_->shownPointsFor(f)) return *shown;
    return f.s2pData;
}

ShownData RFGraphScreenState::shownDataFor(const RFFile& f) const {
    const auto& points = dataShownFor(f);
    // De-embedding cascades 50-ohm networks: its results are referred to 50 ohms at every port.
    if (&points != &f.s2pData) return {points, {}};
    return ownShownData(f);
}

ShownDataOf RFGraphScreenState::shownDataSource() const {
    return [this](const RFFile& f) { return shownDataFor(f); };
}

// Takes a snapshot of the shared de-embedded lists, keyed by set address. The returned function
// keeps those lists alive and keeps reading them even if the de-embed state later replaces them.
// Sets missing from the snapshot fall back to their own data.
ShownDataOf RFGraphScreenState::heldShownDataSource() const {
    using Held = std::unordered_map<const RFFile*, ChartDeembedState::SharedPoints>;
    auto held = std::make_shared<Held>();
    for (const auto& f : files_)
        if (auto shown = deembedState_->sharedShownPointsFor(*f)) held->emplace(f.get(), std::move(shown));
    return [held = std::shared_ptr<const Held>(std::move(held))](const RFFile& f) -> ShownData {
        // De-embedding cascades 50-ohm networks: its results are referred to 50 ohms at every port.
        if (const auto it = held->find(&f); it != held->end()) return {*it->second, {}};
        return ownShownData(f);
    };
}

// The input holds pointers into files_ and paramVisible_, so it is only valid while this state
// lives and those members stay unchanged.
MarkerBoxInput RFGraphScreenState::markerReadoutsInput(std::vector<int> tableChips) const {
    MarkerBoxInput in;
    in.files = &files_;
    in.shownOf = shownDataSource();
    in.paramVisible = &paramVisible_;
    in.loadedPortCount = loadedFilePortCount();
    in.chartType = chartType_;
    in.smithFormat = smithFormat_;
    in.markersGhz = markers();
    in.freqStepGhz = readoutFreqStepGhz();
    in.useFileNames = markerBoxUseFileNames_;
    in.tableChips = std::move(tableChips);
    in.tableSortColumn = tableSortColumn_;
    in.tableSortAscending = tableSortAscending_;
    in.deltaMode = deltaMode_;
    return in;
}

// Flattens into doubles everything the marker readouts depend on: markers, label hashes,
// visibility flags and, per set, its identity, its shown list, its style, its name hash and sample
// values from its end points. The -1 entries separate the groups so lists of different lengths
// cannot run together.
void RFGraphScreenState::addMarkerReadoutsKey(std::vector<double>& key) const {
    for (double m : markers()) key.push_back(m);
    for (int m = 0; m < markerCount(); ++m) key.push_back(static_cast<double>(qHash(_getMarkerLabel(m))));
    key.push_back(-1);
    for (bool v : paramVisible_) key.push_back(v);
    key.push_back(-1);
    key.reserve(key.size() + 9 * files_.size());
    for (const RFFilePtr& f : files_) {
        const auto& shown = dataShownFor(*f);
        key.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(f.get())));
        key.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(shown.data())));
        key.push_back(static_cast<double>(shown.size()));
        key.push_back(f->isVisible);
        key.push_back(f->lineColor ? static_cast<double>(*f->lineColor) : -1.0);
        key.push_back(static_cast<double>(std::hash<std::string>{}(f->name)));
        // The first and last points each add their first value's real part and last value's
        // imaginary part, so a list refilled in place at the same address still changes the key.
        for (const auto* p :
             {shown.empty() ? nullptr : &shown.front(), shown.empty() ? nullptr : &shown.back()})
            if (p && !p->sParams.empty())
                key.push_back(p->sParams.front().re), key.push_back(p->sParams.back().im);
    }
}

// Recomputes everything derived from the whole set list. Passing true asks for the view to return
// to the full data range, subject to the locks as decided by viewFollowsData.
void RFGraphScreenState::_updateGlobalState(bool forceFullRange) {
    // The table is only a choice while a spreadsheet set is loaded; a table choice left behind would
    // scale every later trace as if it had no values.
    if (chartType_ == ChartType::table && !anyTableData(files_)) chartType_ = ChartType::magnitudeDB;
    // The port count comes from the largest value count found in any set's first point.
    std::size_t values = 0;
    for (const auto& f : files_)
        if (!f->s2pData.empty()) values = std::max(values, f->s2pData.front().sParams.size());
    portCount_ = values == 0 ? 0 : portCountOf(values);
    // With no sets the data range falls back to 0–1 GHz, and the visibility list is emptied.
    if (files_.empty()) {
        dataFreqMinGhz_ = 0.0;
        dataFreqMaxGhz_ = 1.0;
        dataFreqStepGhz_ = 0.0;
        dataPointDigits_ = 0;
        _setFreqView({0.0, 1.0});
        paramVisible_.clear();
        return;
    }
    const DataExtent e = dataExtentOf(files_);
    dataFreqStepGhz_ = finestFrequencyStep(files_);
    dataPointDigits_ = pointDecimals(files_);
    // The data's range is what the view returns to: it is held to the same narrowest span.
    if (const auto data = e.anyPoints ? boundedView({e.lo, e.hi}) : std::nullopt) {
        dataFreqMinGhz_ = data->start;
        dataFreqMaxGhz_ = data->end;
        if (viewFollowsData(freqView_, data->start, data->end, freqRangeLocked_ || externalFreqLock_,
                            forceFullRange))
            _setFreqView(*data);
    }
    // A lone set resets the visibility flags to all on for its own value count; with several sets
    // the flags only grow, so the user's choices are kept.
    if (files_.size() == 1)
        paramVisible_.assign(e.maxValues, true);
    else
        _ensureSeriesVisibility(e.maxValues);
    // Publishing waits for a zero-delay timer so it runs after the current step finishes, and only
    // if the state is still attached then.
    QTimer::singleShot(0, this, [this] {
        if (attached_) publishFreqRange();
    });
}

// Covers everything the Y scale depends on: chart type, frequency view, port count, visibility and
// each set's identity and shown list. Per set, the values at the first, middle and last points are
// added: for a 1000-point list those are points 0, 500 and 999.
KeyDigest RFGraphScreenState::_yScaleKey(int ports) const {
    KeyDigest k;
    k.add(static_cast<double>(chartType_));
    k.add(freqView_.start);
    k.add(freqView_.end);
    k.add(ports);
    for (bool v : paramVisible_) k.add(v);
    k.add(-1);
    k.add(digestInChunks(files_.size(), [&](KeyDigest& part, std::size_t at) {
        const RFFile& f = *files_[at];
        part.add(static_cast<const void*>(&f));
        part.add(f.isVisible);
        part.add(f.isSpreadsheet);
        part.add(static_cast<const void*>(f.s2pData.data()));
        const auto& shown = dataShownFor(f);
        part.add(static_cast<const void*>(shown.data()));
        part.add(shown.size());
        // A list may be refilled in place: a few of its values go into the key with its address.
        if (shown.empty()) return;
        for (std::size_t i : {std::size_t{0}, shown.size() / 2, shown.size() - 1}) {
            part.add(shown[i].freq);
            for (const Complex& v : shown[i].sParams) part.add(v.re), part.add(v.im);
        }
    }));
    return k;
}

std::span<const TouchstonePoint> RFGraphScreenState::_pointsInView(std::span<const TouchstonePoint> points,
                                                                   std::vector<TouchstonePoint>& storage) {
    // Lists of at least kReadWhole points are read through the summary cache; shorter ones are
    // read directly.
    if (points.size() >= kReadWhole) return traceSummaries_.pointsInView(points, freqView_, storage);
    return shortPointsInView(points, freqView_, storage);
}

void RFGraphScreenState::_applyYScale() {
    // Smith and text charts have no Y axis to scale.
    if (files_.empty() || chartType_ == ChartType::smithChart || chartType_ == ChartType::text) return;
    // Read once: it looks at every set, and thousands of sets made the scale a quadratic cost.
    const int ports = loadedFilePortCount();
    // The scale is applied once a worker has summarised the long sweeps' delays.
    if (chartType_ == ChartType::groupDelay && !_delaysSummarised(ports)) return;
    // The same sets in the same view give the same scale: a configuration's load and the chart type
    // it sets each asked again for the scale of thousands of sets just read.
    ValueExtent extent;
    // The key reads every set: it is made once, and again only where the reading below widens the
    // parameters it covers.
    KeyDigest key = _yScaleKey(ports);
    const std::size_t parameters = paramVisible_.size();
    // A matching key reuses the stored extent without reading any points.
    if (yScaleKey_ && *yScaleKey_ == key) {
        extent = yScaleExtent_;
    } else {
        std::vector<TouchstonePoint> storage;
        // Thousands of short sets are read on the chart's workers, each chunk into an extent of its
        // own: reading every point of them on the window thread held it at each change of what shows.
        struct ShortSet {
            std::span<const TouchstonePoint> shown;
            std::vector<bool> visible;
        };
        std::vector<ShortSet> shortSets;
        for (const auto& f : files_) {
            // Hidden sets and sets without points add nothing to the scale.
            if (!f->isVisible || f->s2pData.empty()) continue;
            const auto& shown = dataShownFor(*f);
            if (shown.empty()) continue;
            // A short set is read point by point: its summaries would cost more than its points.
            const bool whole = shown.size() < kReadWhole;
            const std::size_t values = shown.front().sParams.size();
            _ensureSeriesVisibility(values);
            std::vector<bool> visible = visibleValuesOf(values, paramVisible_, ports);
            // Short non-spreadsheet sets are only collected here; they are read in the parallel
            // pass below.
            if (whole && !f->isSpreadsheet) {
                shortSets.push_back({shown, std::move(visible)});
                continue;
            }
            auto inView = _pointsInView(shown, storage);
            // The line crossing the view's ends is drawn too, also where no point lies in view.
            const ViewCut cut{shown, freqView_};
            // The sets already loaded are not read point by point again each time one is added.
            if (f->isSpreadsheet)
                accumulateYExtent(extent, chartType_, inView, visible);
            else if (!accumulateYExtentFromSummaries(extent, chartType_, traceSummaries_, shown, inView,
                                                     visible, &cut))
                accumulateYExtent(extent, chartType_, inView, visible, &cut);
        }
        constexpr std::size_t kSetsPerChunk = 256;
        // Rounds up: 600 short sets make 3 chunks of 256, 256 and 88.
        const std::size_t chunks = (shortSets.size() + kSetsPerChunk - 1) / kSetsPerChunk;
        std::vector<ValueExtent> parts(chunks);
        const ChartType type = chartType_;
        const ViewRange view = freqView_;
        // Each chunk writes only its own slot in parts, so no two tasks share an extent. The merge
        // below reads parts right after this call.
        runInParallel(
            static_cast<int>(chunks),
            [&](int c) {
                std::vector<TouchstonePoint> own;
                const std::size_t from = static_cast<std::size_t>(c) * kSetsPerChunk;
                for (std::size_t i = from; i < std::min(shortSets.size(), from + kSetsPerChunk); ++i) {
                    const ShortSet& set = shortSets[i];
                    const ViewCut cut{set.shown, view};
                    accumulateYExtent(parts[static_cast<std::size_t>(c)], type,
                                      shortPointsInView(set.shown, view, own), set.visible, &cut);
                }
            },
            // The chart's threads are mostly busy stroking the traces the step before drew, and
            // the window thread then read nearly every chunk itself; a chunk is short enough for
            // Qt's pool.
            generalWorkerPool());
        // Chunks that found no value add nothing.
        for (const ValueExtent& part : parts)
            if (part.found) extent.add(part.min), extent.add(part.max);
        // _ensureSeriesVisibility above may have grown the flags. The key is then rebuilt, so the
        // next call compares against the state as it is now.
        if (paramVisible_.size() != parameters) key = _yScaleKey(ports);
        yScaleKey_ = key;
        yScaleExtent_ = extent;
    }
    // The fitted range sets both the auto limits, which later resets return to, and the Y view
    // itself.
    const ViewRange r = autoYRange(extent, chartType_);
    autoYMin_ = r.start;
    autoYMax_ = r.end;
    _setYView(r);
    // Peak markers that are shown are searched again in the new view.
    if (maxPeak_) findPeakMarkers(true);
    if (minPeak_) findPeakMarkers(false);
}

// Returns true when the delay summaries the group-delay scale needs are ready, or when there is no
// pool to compute them on. Otherwise it returns false; when no summary is running it first starts
// one on a background thread, and the scale is applied again once that finishes.
bool RFGraphScreenState::_delaysSummarised(int ports) {
    // A long sweep's delays take tens of milliseconds a parameter, most of it filling the memory
    // they need: they are summarised once, on a worker, each parameter on a thread of its own, and
    // the scale and the traces then read them. Meanwhile the chart keeps the picture it shows.
    constexpr std::size_t kLongSweep = 100'000;
    struct Wanted {
        // Keeping both owners in the work item keeps the span below valid on the worker while the
        // set or de-embed list is replaced.
        RFFilePtr set;                               // holds the set's own points
        ChartDeembedState::SharedPoints deembedded;  // or the de-embedded points shown
        std::span<const TouchstonePoint> points;
        std::size_t param = 0;
    };
    std::vector<Wanted> wanted;
    for (const auto& f : files_) {
        if (!f->isVisible || f->isSpreadsheet) continue;
        const auto& shown = dataShownFor(*f);
        // Only sweeps of 100000 points or more are summarised ahead of time.
        if (shown.size() < kLongSweep) continue;
        const std::vector<bool> visible = visibleValuesOf(shown.front().sParams.size(), paramVisible_, ports);
        for (std::size_t p = 0; p < visible.size(); ++p)
            if (visible[p] && !traceSummaries_.delaysKnown(shown, p))
                wanted.push_back({f, deembedState_->sharedShownPointsFor(*f), shown, p});
    }
    if (wanted.empty()) return true;
    // One summary at a time: what the state asks for once it is back is summarised then.
    if (summarisingDelays_) return false;
    // As the program ends no pool is handed out: the delays are then read where they are needed.
    QThreadPool* const pool = chartWorkerPool();
    if (!pool) return true;
    summarisingDelays_ = true;
    runInBackground(
        this, pool,
        [wanted = std::move(wanted)] {
            TraceSummaryCache built;
            runInParallel(
                static_cast<int>(wanted.size()),
                [&](int i) {
                    const Wanted& w = wanted[static_cast<std::size_t>(i)];
                    built.delays(w.points, w.param);
                },
                chartWorkerPool());
            return built;
        },
        [this](TraceSummaryCache built) {
            summarisingDelays_ = false;
            traceSummaries_.adopt(std::move(built));
            if (chartType_ == ChartType::groupDelay && !files_.empty()) _autoScaleYAxis();
        });
    return false;
}

void RFGraphScreenState::_autoScaleYAxis() {
    _applyYScale();
    emit changed();
    publishFreqRange();
}

// Scans the visible parameters of every visible set within the frequency view. The best point
// becomes the max or min peak and turns peaks on. When nothing is found, the previous peak stays
// as it was.
void RFGraphScreenState::findPeakMarkers(bool findMax) {
    if (files_.empty() || chartType_ == ChartType::smithChart) return;
    std::optional<PeakResult> best;
    std::vector<TouchstonePoint> storage;
    const int ports = loadedFilePortCount();
    for (const auto& f : files_) {
        if (!f->isVisible || f->s2pData.empty()) continue;
        auto inView = pointsInView(dataShownFor(*f), freqView_, storage);
        if (inView.empty()) continue;
        _ensureSeriesVisibility(inView.front().sParams.size());
        scanPeak(best, findMax, chartType_, inView,
                 visibleValuesOf(inView.front().sParams.size(), paramVisible_, ports));
    }
    if (!best) return;
    showPeaks_ = true;
    (findMax ? maxPeak_ : minPeak_) = ChartPoint{best->freq, best->value};
    emit changed();
}

// ---------------------------------------------------------------- chart settings

QPointF RFGraphScreenState::markerBoxOffsetState() const {
    // Index 1 holds the Smith chart's position and index 0 the other charts', so each keeps its
    // own.
    return markerBoxOffset_[chartType_ == ChartType::smithChart ? 1 : 0];
}

QPointF RFGraphScreenState::legendOffsetState() const {
    return legendOffset_[chartType_ == ChartType::smithChart ? 1 : 0];
}

void RFGraphScreenState::setMarkerBoxOffset(double dx, double dy) {
    markerBoxOffset_[chartType_ == ChartType::smithChart ? 1 : 0] = QPointF(dx, dy);
    emit changed();
}

void RFGraphScreenState::setLegendOffset(double dx, double dy) {
    legendOffset_[chartType_ == ChartType::smithChart ? 1 : 0] = QPointF(dx, dy);
    emit changed();
}

void RFGraphScreenState::setTextStyles(const ChartTextStyles& styles) {
    textStyles_ = styles;
    emit changed();
}

// An unknown name falls back to resistReact50, while the given name is still published.
void RFGraphScreenState::setSmithFormatByName(const QString& name) {
    smithFormat_ = smithDataFormatFromName(name.toStdString()).value_or(SmithDataFormat::resistReact50);
    emit changed();
    publishSmithFormat(name);
}

void RFGraphScreenState::setShowFreqRangeLabel(bool on) {
    showFreqRangeLabel_ = on;
    emit changed();
}
void RFGraphScreenState::setShowLegend(bool on) {
    showLegend_ = on;
    emit changed();
}
void RFGraphScreenState::setGraphTitle(const QString& title) {
    graphTitle_ = title;
    emit changed();
}
void RFGraphScreenState::setShowGraphTitle(bool on) {
    showGraphTitle_ = on;
    emit changed();
}
void RFGraphScreenState::setShowMarkerTable(bool on) {
    showMarkerTable_ = on;
    emit changed();
}
void RFGraphScreenState::setShowHoverInfo(bool on) {
    showHoverInfo_ = on;
    emit changed();
}
void RFGraphScreenState::setShowMarkerBox(bool on) {
    showMarkerBox_ = on;
    emit changed();
}

void RFGraphScreenState::setChartTypeByName(const QString& name) {
    // Only the charts of a configuration are set by name; the text and table views are not.
    const auto type = chartTypeFromName(name.toStdString());
    // An unknown name, and the text and table views, all fall back to magnitudeDB.
    chartType_ =
        type && *type != ChartType::text && *type != ChartType::table ? *type : ChartType::magnitudeDB;
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::unlockFreqRange() {
    externalFreqLock_ = false;
    emit changed();
}

void RFGraphScreenState::setFreqRangeGhz(double start, double stop, bool lock) {
    // Rejects start ≥ stop, NaN (both comparisons are false) and any range boundedView refuses.
    // The data range is then widened to take in the view: data 1–2 GHz and a view of 0.5–3 GHz
    // leave a data range of 0.5–3 GHz.
    if (!(start < stop) || !_setFreqView({start, stop})) return;
    dataFreqMinGhz_ = std::min(dataFreqMinGhz_, freqView_.start);
    dataFreqMaxGhz_ = std::max(dataFreqMaxGhz_, freqView_.end);
    if (lock) externalFreqLock_ = true;
    emit changed();
    publishFreqRange();
    _autoScaleYAxis();
}

void RFGraphScreenState::setYFromRefSpan(double ref, double span) {
    // ref is the top of the axis: ref 0 with span 50 gives −50 to 0.
    if (!(span > 0) || !_setYView({ref - span, ref})) return;
    emit changed();
}

void RFGraphScreenState::setYRange(double min, double max) {
    if (!(min < max) || !_setYView({min, max})) return;
    emit changed();
}

void RFGraphScreenState::setMagnitudeDbMode() {
    if (!attached_) return;
    chartType_ = ChartType::magnitudeDB;
    // A 2-port reflection-only simulation keeps only its reflection terms; any other data shows
    // every term.
    if (reflectionOnly_ && loadedFilePortCount() == 2)
        _setReflectionOnlyVisibility();
    else
        _setAllVisibility();
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::setDragOver(bool over) {
    if (over == dragOver_ || !attached_) return;
    dragOver_ = over;
    emit changed();
}

void RFGraphScreenState::resetFitView() {
    // The Smith chart returns to a fixed ±1.03 window, just past the unit circle.
    if (chartType_ == ChartType::smithChart) {
        _setSmithViews({-1.03, 1.03}, {-1.03, 1.03});
    } else {
        _updateGlobalState(true);
        _applyYScale();
        marks_.zoomMarkers.clear();
        savedFreqView_.reset();
    }
    emit changed();
}

// Like setFreqRangeGhz, but without the lock, the publish and the rescale.
void RFGraphScreenState::setFreqRangeFromSetup(double startGhz, double stopGhz) {
    if (!(startGhz < stopGhz) || !_setFreqView({startGhz, stopGhz})) return;
    dataFreqMinGhz_ = std::min(dataFreqMinGhz_, freqView_.start);
    dataFreqMaxGhz_ = std::max(dataFreqMaxGhz_, freqView_.end);
    emit changed();
}

void RFGraphScreenState::setSmithFormat(SmithDataFormat format) {
    smithFormat_ = format;
    emit changed();
    publishSmithFormat(QString::fromStdString(std::string(name(format))));
}

void RFGraphScreenState::setSmithControls(const SmithControls& c) {
    showSmithTrace_ = c.showSmithTrace;
    showSmithMarkers_ = c.showSmithMarkers;
    showSmithMarkerValues_ = c.showSmithMarkerValues;
    showQCircles_ = c.showQCircles;
    showQSlider_ = c.showQSlider;
    qCircleValue_ = c.qCircleValue;
    emit changed();
}

void RFGraphScreenState::setMarkerBoxUseFileNames(bool on) {
    markerBoxUseFileNames_ = on;
    emit changed();
}

void RFGraphScreenState::toggleMonoColors() {
    monoColors_ = !monoColors_;
    emit changed();
}

void RFGraphScreenState::toggleMarkerTableMode() {
    markerTableMode_ = !markerTableMode_;
    // Delta rows only exist in table mode, so leaving it also ends delta mode.
    if (!markerTableMode_) deltaMode_ = false;
    emit changed();
}

void RFGraphScreenState::toggleDeltaMode() {
    deltaMode_ = !deltaMode_;
    if (!deltaMode_) {
        emit changed();
        return;
    }
    // Delta rows compare one S-parameter: the first one alone stays visible.
    for (std::size_t k = 0; k < paramVisible_.size(); ++k) paramVisible_[k] = (k == 0);
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::setCapturingImage(bool on) {
    isCapturingImage_ = on;
    emit changed();
}

// ---------------------------------------------------------------- frequency range row

void RFGraphScreenState::setFreqRangeLocked(bool on) {
    freqRangeLocked_ = on;
    emit changed();
}

void RFGraphScreenState::setFreqViewFromSlider(double startGhz, double stopGhz) {
    // The slider's moves are neither published nor rescaled.
    _setFreqView({startGhz, stopGhz});
    emit changed();
}

void RFGraphScreenState::setFreqViewFromDialog(ViewRange view) {
    _setFreqView(view);
    emit changed();
    publishFreqRange();
}

void RFGraphScreenState::setZoomMarker(int index, bool ticked) {
    if (ticked)
        marks_.zoomMarkers.insert(index);
    else
        marks_.zoomMarkers.erase(index);
    _updateFreqZoomRange();
}

// Returns false and leaves the view unchanged when boundedView refuses the range; _setYView works
// the same way.
bool RFGraphScreenState::_setFreqView(ViewRange v) {
    const auto bounded = boundedView(v);
    if (bounded) freqView_ = *bounded;
    return bounded.has_value();
}

bool RFGraphScreenState::_setYView(ViewRange v) {
    const auto bounded = boundedView(v);
    if (bounded) yView_ = *bounded;
    return bounded.has_value();
}

void RFGraphScreenState::_setSmithViews(ViewRange x, ViewRange y) {
    const auto bx = boundedView(x), by = boundedView(y);
    if (!bx || !by) return;
    smithXView_ = *bx;
    smithYView_ = *by;
}

void RFGraphScreenState::_smithViewChanged() {
    // The flag is true only during the emit, so slots connected directly can tell a Smith-only pan
    // or zoom from other changes.
    smithViewOnly_ = true;
    emit changed();
    smithViewOnly_ = false;
}

// Without zoom markers, the view returns to the view saved before zooming, or to the full data
// range. The first zoom marker saves the current view so that clearing them all can restore it.
void RFGraphScreenState::_updateFreqZoomRange() {
    if (marks_.zoomMarkers.empty()) {
        _setFreqView(savedFreqView_.value_or(ViewRange{dataFreqMinGhz_, dataFreqMaxGhz_}));
        savedFreqView_.reset();
    } else {
        if (!savedFreqView_) savedFreqView_ = freqView_;
        if (auto v = markerZoomView(marks_.markers, marks_.zoomMarkers, dataFreqMinGhz_, dataFreqMaxGhz_))
            _setFreqView(*v);
    }
    _autoScaleYAxis();
}

// ---------------------------------------------------------------- range-zoom and reference-line overlays

void RFGraphScreenState::setRangeZoomPointer(bool frequency, double value, bool start) {
    auto& a = frequency ? xZoomStart_ : yZoomStart_;
    auto& b = frequency ? xZoomEnd_ : yZoomEnd_;
    // A start sets both ends to the pointer; later calls move only the end.
    if (start) a = value;
    b = value;
    emit changed();
}

void RFGraphScreenState::setReferenceLineLive(bool horizontal, double value) {
    (horizontal ? hLineLive_ : vLineLive_) = value;
    emit changed();
}

void RFGraphScreenState::finishRangeZoom(bool frequency) {
    auto& a = frequency ? xZoomStart_ : yZoomStart_;
    auto& b = frequency ? xZoomEnd_ : yZoomEnd_;
    const ViewRange bounds =
        frequency ? ViewRange{dataFreqMinGhz_, dataFreqMaxGhz_} : ViewRange{autoYMin_, autoYMax_};
    // A drag narrower than any view may be (a click without a move) is no zoom.
    const auto wideEnough = [](double lo, double hi) {
        // Halving each end before adding avoids overflow in lo + hi.
        return hi - lo >= narrowestViewSpan(lo / 2 + hi / 2);
    };
    if (a && b) {
        double lo = std::min(*a, *b), hi = std::max(*a, *b);
        if (wideEnough(lo, hi)) {
            // std::max keeps the clamp's upper bound from falling below its lower bound when the
            // limits are inverted. Clamping can shrink the drag, so its width is checked again.
            lo = std::clamp(lo, bounds.start, std::max(bounds.start, bounds.end));
            hi = std::clamp(hi, bounds.start, std::max(bounds.start, bounds.end));
            if (wideEnough(lo, hi)) {
                // Zoom mode ends only when the new view is accepted. Both drag ends are cleared in
                // every case.
                if (frequency) {
                    if (_setFreqView({lo, hi})) xZoomMode_ = false;
                } else {
                    if (_setYView({lo, hi})) yZoomMode_ = false;
                }
            }
        }
    }
    a.reset();
    b.reset();
    emit changed();
}

void RFGraphScreenState::removeReferenceLine(bool horizontal, std::size_t index) {
    auto& list = horizontal ? hLines_ : vLines_;
    // An index past the end changes nothing, but changed() is still emitted.
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    emit changed();
}

void RFGraphScreenState::togglePeak(bool findMax) {
    auto& peak = findMax ? maxPeak_ : minPeak_;
    // A peak is searched for only when none is shown; otherwise it is removed.
    if (!peak)
        findPeakMarkers(findMax);
    else
        peak.reset();
    emit changed();
}

// ---------------------------------------------------------------- view buttons

void RFGraphScreenState::_resetView() {
    if (chartType_ == ChartType::smithChart) {
        _setSmithViews({-1.03, 1.03}, {-1.03, 1.03});
        emit changed();
        return;
    }
    // Unlike resetFitView, the external frequency lock is lifted here too, and the Y range drag is
    // cleared.
    externalFreqLock_ = false;
    _updateGlobalState();
    _setFreqView({dataFreqMinGhz_, dataFreqMaxGhz_});
    publishFreqRange();
    _applyYScale();
    _setYView({autoYMin_, autoYMax_});
    marks_.zoomMarkers.clear();
    savedFreqView_.reset();
    yZoomMode_ = false;
    yZoomStart_.reset();
    yZoomEnd_.reset();
    emit changed();
    publishFreqRange();
}

void RFGraphScreenState::_yZoom(double factor) {
    // Scales the Y view about its centre: a view of −40 to 0 with factor 0.5 becomes −30 to −10.
    const double c = (yView_.start + yView_.end) / 2, h = (yView_.end - yView_.start) / 2;
    _setYView({c - h * factor, c + h * factor});
    emit changed();
}

void RFGraphScreenState::_yReset() {
    _setYView({autoYMin_, autoYMax_});
    emit changed();
}

void RFGraphScreenState::_toggleXZoomMode() {
    xZoomMode_ = !xZoomMode_;
    if (!xZoomMode_) xZoomStart_.reset(), xZoomEnd_.reset();
    emit changed();
}

void RFGraphScreenState::_toggleYZoomMode() {
    yZoomMode_ = !yZoomMode_;
    if (!yZoomMode_) yZoomStart_.reset(), yZoomEnd_.reset();
    emit changed();
}

namespace {
// A tap arms line placement, places the line being shown, or disarms; a long press clears them all.
template <class T>
void referenceLineTap(bool& mode, std::optional<T>& live, std::vector<T>& lines) {
    // A tap arms line placement, places the live line if there is one, and otherwise disarms; a
    // long press clears every line.
    if (!mode)
        mode = true;
    else if (live) {
        lines.push_back(*live);
        live.reset();
    } else
        mode = false;
}
template <class T>
void referenceLineClear(bool& mode, std::optional<T>& live, std::vector<T>& lines) {
    lines.clear();
    live.reset();
    mode = false;
}
}  // namespace

void RFGraphScreenState::_hLineTap() {
    referenceLineTap(hLineMode_, hLineLive_, hLines_);
    emit changed();
}

void RFGraphScreenState::_hLineLongPress() {
    referenceLineClear(hLineMode_, hLineLive_, hLines_);
    emit changed();
}

void RFGraphScreenState::_vLineTap() {
    referenceLineTap(vLineMode_, vLineLive_, vLines_);
    emit changed();
}

void RFGraphScreenState::_vLineLongPress() {
    referenceLineClear(vLineMode_, vLineLive_, vLines_);
    emit changed();
}

void RFGraphScreenState::_chooseChartType(ChartType type) {
    chartType_ = type;
    // The Smith and VSWR charts show only reflection terms and have no use for zoom drags or
    // reference lines, so those are cleared.
    if (type == ChartType::smithChart || type == ChartType::vswr) {
        _setReflectionOnlyVisibility();
        xZoomMode_ = yZoomMode_ = false;
        xZoomStart_.reset(), xZoomEnd_.reset(), yZoomStart_.reset(), yZoomEnd_.reset();
        hLineMode_ = vLineMode_ = false;
        hLineLive_.reset(), vLineLive_.reset();
        hLines_.clear(), vLines_.clear();
    } else if (reflectionOnly_ && loadedFilePortCount() == 2) {
        _setReflectionOnlyVisibility();
    } else {
        _setAllVisibility();
    }
    emit changed();
    _autoScaleYAxis();
}

// ---------------------------------------------------------------- markers

int RFGraphScreenState::maxTuneMarkers() const {
    // The port count reads every set, and a label is asked for per marker: outside tools mode,
    // where it counts for nothing, thousands of sets made each marker step hold the window.
    return korvex::maxTuneMarkers(config_.toolsMode, marks_.count(),
                                  config_.toolsMode ? loadedFilePortCount() : 0);
}

// The tuning frequencies, bandwidths and output ports are all limited to the marker count allowed
// for tuning.
std::vector<double> RFGraphScreenState::tuningFrequencies() const {
    return korvex::tuningFrequencies(marks_, config_.toolsMode, maxTuneMarkers());
}

std::map<int, double> RFGraphScreenState::tuningMarkerBWs() const {
    return korvex::tuningBandwidths(marks_, config_.toolsMode, maxTuneMarkers());
}

std::map<int, int> RFGraphScreenState::tuningMarkerOutPorts() const {
    return korvex::tuningOutPorts(marks_, config_.toolsMode, maxTuneMarkers(), loadedFilePortCount());
}

void RFGraphScreenState::restoreMarkersFromCkt(const std::vector<double>& ghz,
                                               const std::map<int, double>& bws,
                                               const std::map<int, int>& ports) {
    // Too many markers are refused with a message. A restore is not published to listeners.
    if (refusesMarkerCount(ghz.size())) return;
    marks_.restore(ghz, bws, ports);
    emit changed();
}

void RFGraphScreenState::replaceMarkersGhz(const std::vector<double>& ghz) {
    if (refusesMarkerCount(ghz.size())) return;
    marks_.replace(ghz);
    emit changed();
    publishMarkers();
}

// A marker's label depends on whether it counts as a tune marker, which depends on the tools mode
// and the tuning marker limit.
QString RFGraphScreenState::_getMarkerLabel(int index) const {
    return QString::fromStdString(markerLabel(index, config_.toolsMode, maxTuneMarkers()));
}

bool RFGraphScreenState::_isTuneMarker(int index) const {
    return isTuneMarker(index, config_.toolsMode, maxTuneMarkers());
}

// Adds a marker at the centre of the frequency view. The T1/T2 notice appears only in tools mode,
// when the first marker is added with 3 or more ports; with no port count, p takes 2.
void RFGraphScreenState::_addNewMarker() {
    if (files_.empty()) return;
    const int ports = loadedFilePortCount();
    const int p = ports < 1 ? 2 : ports;
    const int before = marks_.count();
    if (refusesMarkerCount(marks_.markers.size() + 1)) return;
    const double ghz = (freqView_.start + freqView_.end) / 2;
    if (refusesMarkerFrequency(ghz)) return;
    marks_.add(ghz, defaultOutPort(config_.toolsMode, ports), true);
    notifyMarkersChanged();
    emit changed();
    publishMarkers();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
    _showLongPressNoticeIfNeeded();
    if (config_.toolsMode && p >= 3 && before == 0)
        showOutcome(StepOutcome::done, "Please map T1 and T2 to the correct ports.");
    // Scrolling waits for the next turn of the event loop so that views first take in the changed
    // marker list.
    QTimer::singleShot(0, this, [this] {
        if (attached_) _scrollToMarker(marks_.selectedMarker);
    });
}

// Frequencies outside the data range are ignored. Unlike _addNewMarker, this does not publish,
// scroll or show the long-press notice.
void RFGraphScreenState::_addMarkerAtGHz(double ghz) {
    if (files_.empty() || ghz < dataFreqMinGhz_ || ghz > dataFreqMaxGhz_) return;
    const int ports = loadedFilePortCount();
    const int p = ports < 1 ? 2 : ports;
    const int before = marks_.count();
    if (refusesMarkerCount(marks_.markers.size() + 1) || refusesMarkerFrequency(ghz)) return;
    marks_.add(ghz, defaultOutPort(config_.toolsMode, ports), false);
    notifyMarkersChanged();
    emit changed();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
    if (config_.toolsMode && p >= 3 && before == 0)
        showOutcome(StepOutcome::done, "Please map T1 and T2 to the correct ports.");
}

// Only the data's point spacing and decimals are used; no markers are passed.
double RFGraphScreenState::dataReadoutStepGhz() const {
    return distinctReadoutStepGhz(dataFreqStepGhz_, dataPointDigits_, {});
}

double RFGraphScreenState::readoutFreqStepGhz() const {
    return distinctReadoutStepGhz(
        readoutStepGhz(freqView_.span(), dataFreqMaxGhz_ - dataFreqMinGhz_, dataFreqStepGhz_),
        dataPointDigits_, marks_.markers);
}

// The step comes from the view span, the data span and the point spacing, and is then multiplied
// and clamped to the data range. A marker at 1.0 GHz with a step of 0.01 and multiplier 5, moving
// up, goes to 1.05 GHz.
bool RFGraphScreenState::_stepMarkerFrequency(int index, bool up, int multiplier) {
    if (!attached_ || !marks_.isValidIndex(index)) return false;
    const double step = markerStepGhz(freqView_.span(), dataFreqMaxGhz_ - dataFreqMinGhz_, dataFreqStepGhz_);
    const double f = marks_.markers[static_cast<std::size_t>(index)] + (up ? step : -step) * multiplier;
    const double to = std::clamp(f, dataFreqMinGhz_, dataFreqMaxGhz_);
    // A held button would otherwise repeat the refusal for as long as it is held.
    if (refusesMarkerFrequency(to)) {
        _stopContinuousMove();
        return false;
    }
    marks_.markers[static_cast<std::size_t>(index)] = to;
    // Stepping a marker also selects it and ends any bandwidth edit.
    marks_.selectedMarker = index;
    marks_.bwEditMarker = -1;
    notifyMarkersChanged();
    emit changed();
    return true;
}

// The first step is taken at once. The repeats every 100 ms move five steps each, and they stop
// when the state detaches or a step is refused.
void RFGraphScreenState::_startContinuousMove(int index, bool up) {
    _stopContinuousMove();
    if (!_stepMarkerFrequency(index, up)) return;
    markerRepeatTimer_ = new QTimer(this);
    connect(markerRepeatTimer_, &QTimer::timeout, this, [this, index, up] {
        if (!attached_) {
            _stopContinuousMove();
            return;
        }
        _stepMarkerFrequency(index, up, 5);
    });
    markerRepeatTimer_->start(100);
}

void RFGraphScreenState::_stopContinuousMove() {
    if (!markerRepeatTimer_) return;
    markerRepeatTimer_->stop();
    // deleteLater, because this can run from inside the timer's own timeout slot.
    markerRepeatTimer_->deleteLater();
    markerRepeatTimer_ = nullptr;
}

void RFGraphScreenState::_deleteMarker(int index) {
    if (!marks_.isValidIndex(index)) return;
    marks_.remove(index);
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(marks_.count());
    notifyMarkersChanged();
    emit changed();
    publishMarkers();
}

void RFGraphScreenState::_showLongPressNoticeIfNeeded() {
    if (files_.size() < 3) return;
    // The click's own notice: what other steps said (a zip's entries left out, a refusal) keeps its
    // time beside it.
    showOutcome(StepOutcome::done, "Notice: Long press marker box to view all file values.");
}

bool RFGraphScreenState::refusesMarkerCount(std::size_t count) {
    // Counts up to kMaxChartMarkers are accepted.
    if (count <= kMaxChartMarkers) return false;
    showOutcome(StepOutcome::refused,
                QString::fromStdString(tooManyMarkersText("The chart would hold", count)));
    return true;
}

bool RFGraphScreenState::refusesMarkerFrequency(double ghz) {
    return refusesMarkerFrequencies({ghz});
}

bool RFGraphScreenState::refusesMarkerFrequencies(const std::vector<double>& ghz) {
    for (const double f : ghz) {
        // Marker frequencies are held in GHz, while the check works in MHz, so 2.4 GHz is checked
        // as 2400. Only the first refused value is reported.
        const auto refusal = valueRefusal([f] { checkMarkerFrequencyMhz(f * 1000.0, "\"Marker (MHz)\""); });
        if (!refusal) continue;
        showOutcome(StepOutcome::refused, QString::fromStdString(*refusal));
        return true;
    }
    return false;
}

void RFGraphScreenState::notifyMarkersChanged() {
    if (config_.onMarkersChanged) config_.onMarkersChanged(marks_.markers);
}

void RFGraphScreenState::deselectMarker() {
    marks_.selectedMarker = -1;
    marks_.bwEditMarker = -1;
    marks_.markerDragFreq.reset();
    emit changed();
}

void RFGraphScreenState::toggleBandwidthEdit() {
    // Toggles bandwidth edit on the selected marker; with nothing selected, the value stays or
    // becomes −1.
    marks_.bwEditMarker = (marks_.bwEditMarker == marks_.selectedMarker) ? -1 : marks_.selectedMarker;
    emit changed();
}

void RFGraphScreenState::setMarkerOutPort(int index, int port) {
    if (index < 0) return;
    marks_.markerOutPorts[index] = port;
    emit changed();
}

// ---------------------------------------------------------------- pointer gestures

void RFGraphScreenState::wheelZoom(bool smith, double x, double y, double k, double w, double h) {
    // A Smith zoom ends with _smithViewChanged, which emits changed() itself.
    if (smith) {
        ViewRange sx = smithXView_, sy = smithYView_;
        wheelZoomSmith(sx, sy, x, y, k, w, h);
        _setSmithViews(sx, sy);
        _smithViewChanged();
        return;
    } else {
        ViewRange f = freqView_, v = yView_;
        wheelZoomCartesian(f, v, x, y, k, w, h, {dataFreqMinGhz_, dataFreqMaxGhz_}, freqRangeLocked_,
                           autoYMax_ - autoYMin_);
        _setFreqView(f);
        _setYView(v);
    }
    emit changed();
}

void RFGraphScreenState::pinchZoom(bool smith, PinchStep step, double scale, double w, double h) {
    // step.r is the change since the previous pinch event: scales of 1.2 and then 1.5 give a ratio
    // of 1.25. A lastScale_ of 0 means this is the first event, and endMarkerGesture sets it back
    // to 1.
    step.r = lastScale_ == 0 ? scale : scale / lastScale_;
    lastScale_ = scale;
    if (smith) {
        ViewRange sx = smithXView_, sy = smithYView_;
        pinchZoomSmith(sx, sy, step, w, h);
        _setSmithViews(sx, sy);
        _smithViewChanged();
        return;
    } else {
        ViewRange f = freqView_, v = yView_;
        pinchZoomCartesian(f, v, step, w, h, {dataFreqMinGhz_, dataFreqMaxGhz_}, freqRangeLocked_);
        _setFreqView(f);
        _setYView(v);
    }
    emit changed();
}

void RFGraphScreenState::dragSelectedMarkerTo(double ghz) {
    // Past the rule (beyond the highest data, or left of the axis below 0), the marker stays where
    // the drag last took it.
    if (marks_.isValidIndex(marks_.selectedMarker) && refusesMarkerFrequency(ghz)) return;
    marks_.markerDragFreq = ghz;
    if (marks_.isValidIndex(marks_.selectedMarker)) {
        marks_.markers[static_cast<std::size_t>(marks_.selectedMarker)] = ghz;
        notifyMarkersChanged();
    }
    emit changed();
}

void RFGraphScreenState::dragMarkerBandwidthTo(double ghz) {
    const int m = marks_.bwEditMarker;
    if (!marks_.isValidIndex(m)) return;
    // The bandwidth is twice the drag's distance from the marker, at least 0.001 GHz: a marker at
    // 2.0 dragged to 2.05 gives 0.1.
    marks_.markerBWs[m] = std::max(2 * std::abs(ghz - marks_.markers[static_cast<std::size_t>(m)]), 0.001);
    marks_.markerDragFreq.reset();
    emit changed();
}

void RFGraphScreenState::endMarkerGesture() {
    // The tuning warning appears only when a drag moved a tune marker.
    if (marks_.markerDragFreq && marks_.selectedMarker >= 0 && _isTuneMarker(marks_.selectedMarker))
        showMessage("Changing " + _getMarkerLabel(marks_.selectedMarker) +
                        " will update the Tuning frequency and Microstrip W/L calculation.",
                    0xFFF44336, 3000);
    lastScale_ = 1.0;
    marks_.markerDragFreq.reset();
    emit changed();
    if (!marks_.markers.empty()) publishMarkers();
}

void RFGraphScreenState::tapMarkerNear(double ghz) {
    const auto best = nearestValueIndex(marks_.markers, ghz);
    // A tap counts only within 10% of the view span of the nearest marker, which is 0.2 GHz for a
    // 2 GHz view. Tapping the selected marker deselects it.
    if (!best || std::abs(ghz - marks_.markers[*best]) > 0.1 * freqView_.span()) return;
    const int index = static_cast<int>(*best);
    marks_.bwEditMarker = -1;
    if (index == marks_.selectedMarker) {
        marks_.selectedMarker = -1;
    } else {
        marks_.selectedMarker = index;
        if (config_.onMarkerSelected) config_.onMarkerSelected();
    }
    emit changed();
    if (marks_.selectedMarker == -1) publishMarkers();
}

void RFGraphScreenState::setHover(QPointF pos, double ghz) {
    hoverFreqGhz_ = ghz;
    hoverPos_ = pos;
    // Hover changes use their own signal, separate from changed().
    emit hoverChanged();
}

void RFGraphScreenState::clearHover() {
    if (!hoverPos_) return;
    hoverPos_.reset();
    emit hoverChanged();
}

void RFGraphScreenState::soloTraceAt(const TracePick& pick) {
    // Grows the flags to every visible set's value count so the nearest-trace search can index any
    // of them.
    for (const auto& f : files_)
        if (f->isVisible && !f->s2pData.empty()) _ensureSeriesVisibility(f->s2pData.front().sParams.size());
    const auto found = nearestTraceIndex(
        files_, paramVisible_,
        [this](const RFFile& f) -> const std::vector<TouchstonePoint>& { return dataShownFor(f); }, pick,
        loadedFilePortCount());
    if (found) toggleSoloTrace(*found);
}

void RFGraphScreenState::toggleSoloTrace(std::size_t j) {
    // When j is already the only visible term, every term is shown again; otherwise only j is left
    // visible. The message is named from the first visible set that has points.
    const bool restore = !paramVisible_.empty() &&
                         std::count(paramVisible_.begin(), paramVisible_.end(), true) == 1 &&
                         j < paramVisible_.size() && paramVisible_[j];
    if (restore) {
        std::fill(paramVisible_.begin(), paramVisible_.end(), true);
    } else {
        for (std::size_t k = 0; k < paramVisible_.size(); ++k) paramVisible_[k] = k == j;
    }
    _autoScaleYAxis();
    emit changed();

    std::optional<std::size_t> valueCount;
    for (const auto& fp : files_)
        if (fp->isVisible && !fp->s2pData.empty()) {
            valueCount = fp->s2pData.front().sParams.size();
            break;
        }
    const QString text = restore ? QString("All plots restored")
                                 : QString::fromStdString(soloParamName(j, valueCount)) +
                                       QString::fromUtf8(" solo \u2013 long-press again to restore");
    showOutcome(StepOutcome::done, text);
}

// ---------------------------------------------------------------- visible S-parameters and file list

void RFGraphScreenState::setParamVisible(std::vector<bool> visible) {
    paramVisible_ = std::move(visible);
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::toggleParamChip(std::size_t i) {
    if (i >= paramVisible_.size()) return;
    std::vector<bool> next = paramVisible_;
    if (deltaMode_) {
        // In delta mode the chips act as a single choice.
        for (std::size_t k = 0; k < next.size(); ++k) next[k] = (k == i);
    } else {
        next[i] = !next[i];
    }
    setParamVisible(std::move(next));
}

void RFGraphScreenState::toggleAllParams() {
    // If every term is on, all turn off; otherwise all turn on.
    const bool allOn = std::all_of(paramVisible_.begin(), paramVisible_.end(), [](bool v) { return v; });
    setParamVisible(std::vector<bool>(paramVisible_.size(), !allOn));
}

void RFGraphScreenState::setFilesVisible(const std::vector<RFFilePtr>& sets, bool visible) {
    for (const auto& f : sets)
        if (f) f->isVisible = visible;
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::moveFile(int index, int delta) {
    const int other = index + delta;
    const int n = static_cast<int>(files_.size());
    // A move that would leave the list is ignored.
    if (index < 0 || index >= n || other < 0 || other >= n) return;
    std::swap(files_[static_cast<std::size_t>(index)], files_[static_cast<std::size_t>(other)]);
    _updateGlobalState();
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::removeFileAt(int index) {
    if (index < 0 || index >= static_cast<int>(files_.size())) return;
    const std::string name = files_[static_cast<std::size_t>(index)]->name;
    files_.erase(files_.begin() + index);
    afterRemoval(true, name);
}

void RFGraphScreenState::removeFilesAt(std::vector<int> indices) {
    // Erasing from the highest index down keeps the indices still waiting valid.
    std::sort(indices.rbegin(), indices.rend());
    for (int i : indices)
        if (i >= 0 && i < static_cast<int>(files_.size())) files_.erase(files_.begin() + i);
    afterRemoval(false, {});
}

void RFGraphScreenState::afterRemoval(bool callFileRemoved, const std::string& name) {
    _updateGlobalState();
    // With no sets left, the markers go too, and listeners are told the count is 0.
    if (files_.empty()) {
        marks_.markers.clear();
        marks_.selectedMarker = -1;
        if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(0);
    }
    _autoScaleYAxis();
    if (callFileRemoved && config_.onFileRemoved) config_.onFileRemoved(name);
}

void RFGraphScreenState::setFileLineStyle(const RFFilePtr& set, std::uint32_t color,
                                          std::optional<std::vector<int>> dash) {
    if (!set) return;
    set->lineColor = color;
    set->dashPattern = std::move(dash);
    emit changed();
}

// Records a load under a new number and returns a token. Once every copy of the token is gone, the
// load is removed. When no loads remain, callbacks queued by whenLoaded run in a later turn of the
// event loop, and only if no new load has started by then. The QPointer makes the token harmless
// after the state is destroyed.
std::shared_ptr<void> RFGraphScreenState::markLoading(QStringList names) {
    const std::uint64_t load = ++lastLoad_;
    loads_.emplace(load, std::move(names));
    emit changed();
    QPointer<RFGraphScreenState> self(this);
    return std::shared_ptr<void>(nullptr, [self, load](void*) {
        if (!self || self->loads_.erase(load) == 0) return;
        emit self->changed();
        if (!self->loads_.empty() || self->waitingForLoad_.empty()) return;
        // In a turn of its own: the load that ends is still saying how it went.
        QTimer::singleShot(0, self.data(), [self] {
            if (!self || self->isLoading()) return;
            for (auto& fn : std::exchange(self->waitingForLoad_, {})) fn();
        });
    });
}

QStringList RFGraphScreenState::loadingNames() const {
    QStringList names;
    for (const auto& [load, files] : loads_) names += files;
    return names;
}

void RFGraphScreenState::whenLoaded(std::function<void()> fn) {
    // Runs the callback at once when nothing is loading; otherwise it waits for the last load to
    // end.
    if (!isLoading()) return fn();
    waitingForLoad_.push_back(std::move(fn));
}

// ---------------------------------------------------------------- de-embedding

void RFGraphScreenState::setDeembedEnabled(bool on) {
    deembedState_->setDeembedEnabled(on);
}

void RFGraphScreenState::toggleDeembedPanel() {
    deembedPanelOpen_ = !deembedPanelOpen_;
    emit changed();
}

// ---------------------------------------------------------------- de-embedding operations

void RFGraphScreenState::_applyDeembed(const std::optional<QString>& inputPath,
                                       const std::optional<QString>& outputPath, bool flipInput,
                                       bool flipOutput, ChartDeembedState::Done done) {
    deembedState_->_applyDeembed(inputPath, outputPath, flipInput, flipOutput, std::move(done));
}

void RFGraphScreenState::_applyDeembedMulti(const std::vector<DeembedPortEntry>& inputEntries,
                                            const std::vector<DeembedPortEntry>& outputEntries,
                                            ChartDeembedState::Done done) {
    deembedState_->_applyDeembedMulti(inputEntries, outputEntries, std::move(done));
}

void RFGraphScreenState::_clearDeembed() {
    deembedState_->_clearDeembed();
}

void RFGraphScreenState::reapplyDeembed(ChartDeembedState::Done done) {
    deembedState_->reapplyDeembed(std::move(done));
}

void RFGraphScreenState::restoreDeembedState(bool enabled, bool flipInput, bool flipOutput,
                                             const QString& inputPath, const QString& outputPath) {
    deembedState_->restoreDeembedState(enabled, flipInput, flipOutput, inputPath, outputPath);
}

// ---------------------------------------------------------------- Smith matching trace

double RFGraphScreenState::_getTraceFreqGHz() const {
    // The Smith trace is drawn at a frequency taken from the markers and the loaded sets.
    return smithTraceFreqGhz(marks_.markers, files_);
}

std::vector<SmithTraceLayer> RFGraphScreenState::_buildSmithMatchingTrace() const {
    // The input points into circuit_ and paramVisible_, so it is built and used within this call.
    // With the trace off, no layers are built.
    if (!showSmithTrace_) return {};
    SmithMatchingTraceInput in;
    in.circuitBlocks = &circuit_.circuitBlocks;
    in.smithTraces = &circuit_.smithTraces;
    in.smithTracePoints = &circuit_.smithTracePoints;
    in.palette = palette;
    in.paramVisible = &paramVisible_;
    in.freqGhz = _getTraceFreqGHz();
    in.substrate = circuit_.substrate;
    in.files = files_;
    return buildSmithMatchingTrace(in);
}

}  // namespace korvex
