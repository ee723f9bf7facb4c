#include "chart/rf_graph_screen_state.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "desktop/chart_font_dialog.h"
#include "shell/message_bar.h"

namespace korvex {

namespace {

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool startsWith(const std::string& s, std::string_view prefix) {
    return s.rfind(prefix, 0) == 0;
}

}  // namespace

RFGraphScreenState::RFGraphScreenState(RFGraphScreenConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {
    deembedState_->setHost(
        {[this]() -> const std::vector<RFFilePtr>& { return files; }, [this] { return attached_; },
         [this](const QString& text, std::uint32_t background, int ms) { showMessage(text, background, ms); },
         [this] { _autoScaleYAxis(); }});
    connect(deembedState_, &ChartDeembedState::changed, this, &RFGraphScreenState::changed);
}

RFGraphScreenState::~RFGraphScreenState() = default;

// ---------------------------------------------------------------- lifecycle

void RFGraphScreenState::setConfig(RFGraphScreenConfig config) {
    config_ = std::move(config);
    // Without matching paths there is nothing for the trace check box to draw.
    if (config_.smithTraces.empty() && showSmithTrace) showSmithTrace = false;
    emit changed();
}

void RFGraphScreenState::attach() {
    attached_ = true;
    if (!notifiersMade_) {
        notifiersMade_ = true;
        freqRangeValue_ = freqView;
        markersValue_ = markers;
        smithFormatName_ = "resistReact50";
    }
    if (!blinkTimer_) {
        blinkTimer_ = new QTimer(this);
        connect(blinkTimer_, &QTimer::timeout, this, [this] {
            if (!attached_ || bwEditMarker == -1) return;
            blinkOn = !blinkOn;
            emit changed();
        });
    }
    blinkTimer_->start(500);
}

void RFGraphScreenState::detach() {
    attached_ = false;
    if (blinkTimer_) blinkTimer_->stop();
    _stopContinuousMove();
}

void RFGraphScreenState::showMessage(const QString& text, std::uint32_t background, int ms,
                                     std::uint32_t textColor) {
    if (!attached_ || !messageBar_) return;
    messageBar_->showMessage(text, QColor::fromRgba(background), ms, QColor::fromRgba(textColor));
}

void RFGraphScreenState::publishFreqRange() {
    freqRangeValue_ = freqView;
    emit freqRangeNotified(freqRangeValue_);
}

void RFGraphScreenState::publishMarkers() {
    markersValue_ = markers;
    emit markersNotified(markersValue_);
}

void RFGraphScreenState::publishSmithFormat(const QString& name) {
    smithFormatName_ = name;
    emit smithFormatNotified(name);
}

// ---------------------------------------------------------------- data sets

void RFGraphScreenState::addFile(RFFilePtr file) {
    if (!file) return;
    files.push_back(file);
    if (file->format) {
        const std::string f = upper(*file->format);
        if (f == "RI")
            smithFormat = SmithDataFormat::realImage;
        else if (f == "MA")
            smithFormat = SmithDataFormat::magPhase;
        else if (f == "DB")
            smithFormat = SmithDataFormat::logPhase;
    }
    _updateGlobalState(true);
    _applyYScale();
    zoomMarkers.clear();
    savedFreqView.reset();
    // A running apply counts as applied: it would otherwise finish over a set it never saw.
    const bool wasApplied = deembedState_->resetForNewFile();
    emit changed();
    if (wasApplied)
        showMessage(
            QString::fromUtf8("De-embedding was reset \u2014 a new file was added.\nOpen the De-embed panel "
                              "and press Apply to re-apply."),
            0xFFE65100, 4000);
}

void RFGraphScreenState::loadSimulationData(std::vector<TouchstonePoint> points, bool clearAll,
                                            const std::string& headerComments, const std::string& name,
                                            bool reflectionOnlyFor2Port) {
    if (!attached_) return;
    const bool existed =
        std::any_of(files.begin(), files.end(), [&](const RFFilePtr& f) { return f->name == name; });
    std::optional<std::vector<bool>> saved;
    if (existed && !paramVisible.empty()) saved = paramVisible;

    if (clearAll)
        files.clear();
    else
        std::erase_if(files, [&](const RFFilePtr& f) { return f->name == name; });

    const bool hasPoints = !points.empty();
    std::size_t n = 0;
    if (hasPoints) {
        n = points.front().sParams.size();
        auto f = makeRFFile(name, std::move(points));
        f->s2pHeader = headerComments;
        files.push_back(f);
        _ensureSeriesVisibility(n);
    }
    _updateGlobalState();
    reflectionOnly = reflectionOnlyFor2Port && hasPoints;
    if (hasPoints && saved && !paramVisible.empty()) {
        const std::size_t m = std::min({n, saved->size(), paramVisible.size()});
        for (std::size_t k = 0; k < m; ++k) paramVisible[k] = (*saved)[k];
        if (reflectionOnlyFor2Port && n == 4 && paramVisible.size() >= 3) {
            paramVisible[1] = false;
            paramVisible[2] = false;
        }
    }
    _applyYScale();
    emit changed();
    publishFreqRange();
}

void RFGraphScreenState::addOrReplaceNamedData(const std::string& name, std::vector<TouchstonePoint> points) {
    std::erase_if(files, [&](const RFFilePtr& f) { return f->name == name; });
    if (!points.empty()) files.push_back(makeRFFile(name, std::move(points)));
    _updateGlobalState();
    emit changed();
}

void RFGraphScreenState::removeFilesByPrefix() {
    std::erase_if(files, [](const RFFilePtr& f) { return startsWith(f->name, "Drift MC #"); });
    _updateGlobalState();
    emit changed();
}

void RFGraphScreenState::setMonteCarloMeta(int totalRuns) {
    monteCarloTotalRuns = totalRuns;
    emit changed();
}

void RFGraphScreenState::clearFiles() {
    files.clear();
    MarkerSet::clear();
    externalFreqLock = false;
    _updateGlobalState();
    emit changed();
}

void RFGraphScreenState::keepOnlyFile(const RFFilePtr& file) {
    std::erase_if(files, [&](const RFFilePtr& f) { return f != file; });
    _updateGlobalState();
    emit changed();
}

void RFGraphScreenState::placeBeforeSimResult(RFFilePtr file) {
    if (!file) return;
    std::erase_if(files, [&](const RFFilePtr& f) { return f->name == file->name; });
    const auto at =
        std::find_if(files.begin(), files.end(), [](const RFFilePtr& f) { return f->isSimResult(); });
    files.insert(at, std::move(file));
    _updateGlobalState();
    emit changed();
}

int RFGraphScreenState::loadedFilePortCount() const {
    std::size_t m = 0;
    for (const auto& f : files)
        if (!f->s2pData.empty()) m = std::max(m, f->s2pData.front().sParams.size());
    return m == 0 ? 0 : portCountOf(m);
}

std::vector<std::string> RFGraphScreenState::currentFilePaths() const {
    std::vector<std::string> out;
    for (const auto& f : files)
        if (f->path && !f->path->empty()) out.push_back(*f->path);
    return out;
}

void RFGraphScreenState::_ensureSeriesVisibility(std::size_t n) {
    if (paramVisible.size() >= n) return;
    paramVisible.resize(n, true);
}

void RFGraphScreenState::_setAllVisibility() {
    if (files.empty()) return;
    const auto n = static_cast<std::size_t>(loadedFilePortCount());
    _ensureSeriesVisibility(n * n);
    std::fill(paramVisible.begin(), paramVisible.end(), true);
}

void RFGraphScreenState::_setReflectionOnlyVisibility() {
    if (files.empty()) return;
    const auto n = static_cast<std::size_t>(loadedFilePortCount());
    _ensureSeriesVisibility(n * n);
    for (std::size_t k = 0; k < n * n; ++k)
        paramVisible[k] = (n * n == 4) ? (k == 0 || k == 3) : (k % n == k / n);
}

void RFGraphScreenState::showSingleParam(int i, int j) {
    if (paramVisible.empty()) return;
    int index = -1;
    if (paramVisible.size() == 4) {
        const std::pair<int, int> order[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
        for (int k = 0; k < 4; ++k)
            if (order[k] == std::make_pair(i, j)) index = k;
    } else {
        const int n = std::clamp(loadedFilePortCount(), 1, 16);
        if (i >= 1 && i <= n && j >= 1 && j <= n) index = n * (i - 1) + (j - 1);
    }
    if (index < 0 || static_cast<std::size_t>(index) >= paramVisible.size()) return;
    for (std::size_t k = 0; k < paramVisible.size(); ++k) paramVisible[k] = (static_cast<int>(k) == index);
    emit changed();
}

// ---------------------------------------------------------------- trace maths

const std::vector<TouchstonePoint>& RFGraphScreenState::dataShownFor(const RFFile& f) const {
    if (const auto* shown = deembedState_->shownPointsFor(f)) return *shown;
    return f.s2pData;
}

void RFGraphScreenState::_updateGlobalState(bool forceFullRange) {
    if (files.empty()) {
        dataFreqMinGhz = 0.0;
        dataFreqMaxGhz = 1.0;
        freqView = {0.0, 1.0};
        paramVisible.clear();
        return;
    }
    const DataExtent e = dataExtentOf(files);
    if (e.anyPoints) {
        dataFreqMinGhz = e.lo;
        dataFreqMaxGhz = e.hi;
        if (viewFollowsData(freqView, e.lo, e.hi, freqRangeLocked || externalFreqLock, forceFullRange))
            freqView = {e.lo, e.hi};
    }
    if (files.size() == 1)
        paramVisible.assign(e.maxValues, true);
    else
        _ensureSeriesVisibility(e.maxValues);
    QTimer::singleShot(0, this, [this] {
        if (attached_) publishFreqRange();
    });
}

void RFGraphScreenState::_applyYScale() {
    if (files.empty() || chartType == ChartType::smithChart || chartType == ChartType::text) return;
    ValueExtent extent;
    std::vector<TouchstonePoint> storage;
    for (const auto& f : files) {
        if (!f->isVisible || f->s2pData.empty()) continue;
        auto inView = pointsInView(dataShownFor(*f), freqView, storage);
        if (inView.empty()) continue;
        _ensureSeriesVisibility(inView.front().sParams.size());
        accumulateYExtent(extent, chartType, inView, paramVisible);
    }
    const ViewRange r = autoYRange(extent, chartType);
    autoYMin = r.start;
    autoYMax = r.end;
    yView = r;
    if (maxPeak) findPeakMarkers(true);
    if (minPeak) findPeakMarkers(false);
}

void RFGraphScreenState::_autoScaleYAxis() {
    _applyYScale();
    emit changed();
    publishFreqRange();
}

void RFGraphScreenState::findPeakMarkers(bool findMax) {
    if (files.empty() || chartType == ChartType::smithChart) return;
    std::optional<PeakResult> best;
    std::vector<TouchstonePoint> storage;
    for (const auto& f : files) {
        if (!f->isVisible || f->s2pData.empty()) continue;
        auto inView = pointsInView(dataShownFor(*f), freqView, storage);
        if (inView.empty()) continue;
        _ensureSeriesVisibility(inView.front().sParams.size());
        scanPeak(best, findMax, chartType, inView, paramVisible);
    }
    if (!best) return;
    showPeaks = true;
    (findMax ? maxPeak : minPeak) = ChartPoint{best->freq, best->value};
    emit changed();
}

// ---------------------------------------------------------------- chart settings

QPointF RFGraphScreenState::markerBoxOffsetState() const {
    return markerBoxOffset[chartType == ChartType::smithChart ? 1 : 0];
}

QPointF RFGraphScreenState::legendOffsetState() const {
    return legendOffset[chartType == ChartType::smithChart ? 1 : 0];
}

void RFGraphScreenState::setMarkerBoxOffset(double dx, double dy) {
    markerBoxOffset[chartType == ChartType::smithChart ? 1 : 0] = QPointF(dx, dy);
    emit changed();
}

void RFGraphScreenState::setLegendOffset(double dx, double dy) {
    legendOffset[chartType == ChartType::smithChart ? 1 : 0] = QPointF(dx, dy);
    emit changed();
}

void RFGraphScreenState::setTextStyles(const ChartTextStyles& styles) {
    textStyles = styles;
    emit changed();
}

void RFGraphScreenState::setSmithFormatByName(const QString& name) {
    if (name == "realImage")
        smithFormat = SmithDataFormat::realImage;
    else if (name == "magPhase")
        smithFormat = SmithDataFormat::magPhase;
    else if (name == "logPhase")
        smithFormat = SmithDataFormat::logPhase;
    else
        smithFormat = SmithDataFormat::resistReact50;
    emit changed();
    publishSmithFormat(name);
}

void RFGraphScreenState::setShowFreqRangeLabel(bool on) {
    showFreqRangeLabel = on;
    emit changed();
}
void RFGraphScreenState::setShowLegend(bool on) {
    showLegend = on;
    emit changed();
}
void RFGraphScreenState::setGraphTitle(const QString& title) {
    graphTitle = title;
    emit changed();
}
void RFGraphScreenState::setShowGraphTitle(bool on) {
    showGraphTitle = on;
    emit changed();
}
void RFGraphScreenState::setShowMarkerTable(bool on) {
    showMarkerTable = on;
    emit changed();
}
void RFGraphScreenState::setShowHoverInfo(bool on) {
    showHoverInfo = on;
    emit changed();
}
void RFGraphScreenState::setShowMarkerBox(bool on) {
    showMarkerBox = on;
    emit changed();
}

void RFGraphScreenState::setChartTypeByName(const QString& name) {
    if (name == "smithChart")
        chartType = ChartType::smithChart;
    else if (name == "phase")
        chartType = ChartType::phase;
    else if (name == "vswr")
        chartType = ChartType::vswr;
    else if (name == "groupDelay")
        chartType = ChartType::groupDelay;
    else
        chartType = ChartType::magnitudeDB;
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::unlockFreqRange() {
    externalFreqLock = false;
    emit changed();
}

void RFGraphScreenState::setFreqRangeGhz(double start, double stop, bool lock) {
    if (!(start < stop)) return;
    freqView = {start, stop};
    dataFreqMinGhz = std::min(dataFreqMinGhz, start);
    dataFreqMaxGhz = std::max(dataFreqMaxGhz, stop);
    if (lock) externalFreqLock = true;
    emit changed();
    publishFreqRange();
    _autoScaleYAxis();
}

void RFGraphScreenState::setYFromRefSpan(double ref, double span) {
    if (!(span > 0)) return;
    yView = {ref - span, ref};
    emit changed();
}

void RFGraphScreenState::setYRange(double min, double max) {
    if (!(min < max)) return;
    yView = {min, max};
    emit changed();
}

void RFGraphScreenState::setMagnitudeDbMode() {
    if (!attached_) return;
    chartType = ChartType::magnitudeDB;
    if (reflectionOnly && loadedFilePortCount() == 2)
        _setReflectionOnlyVisibility();
    else
        _setAllVisibility();
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::setDragOver(bool over) {
    if (over == dragOver || !attached_) return;
    dragOver = over;
    emit changed();
}

void RFGraphScreenState::resetFitView() {
    if (chartType == ChartType::smithChart) {
        smithXView = smithYView = {-1.03, 1.03};
    } else {
        _updateGlobalState(true);
        _applyYScale();
        zoomMarkers.clear();
        savedFreqView.reset();
    }
    emit changed();
}

void RFGraphScreenState::setFreqRangeFromSetup(double startGhz, double stopGhz) {
    if (!(startGhz < stopGhz)) return;
    freqView = {startGhz, stopGhz};
    if (startGhz < dataFreqMinGhz || stopGhz > dataFreqMaxGhz) {
        dataFreqMinGhz = std::min(dataFreqMinGhz, startGhz);
        dataFreqMaxGhz = std::max(dataFreqMaxGhz, stopGhz);
    }
    emit changed();
}

// ---------------------------------------------------------------- view buttons

void RFGraphScreenState::_resetView() {
    if (chartType == ChartType::smithChart) {
        smithXView = smithYView = {-1.03, 1.03};
        emit changed();
        return;
    }
    externalFreqLock = false;
    _updateGlobalState();
    freqView = {dataFreqMinGhz, dataFreqMaxGhz};
    publishFreqRange();
    _applyYScale();
    yView = {autoYMin, autoYMax};
    zoomMarkers.clear();
    savedFreqView.reset();
    yZoomMode = false;
    yZoomStart.reset();
    yZoomEnd.reset();
    emit changed();
    publishFreqRange();
}

void RFGraphScreenState::_yZoom(double factor) {
    const double c = (yView.start + yView.end) / 2, h = (yView.end - yView.start) / 2;
    yView = {c - h * factor, c + h * factor};
    emit changed();
}

void RFGraphScreenState::_yReset() {
    yView = {autoYMin, autoYMax};
    emit changed();
}

void RFGraphScreenState::_toggleXZoomMode() {
    xZoomMode = !xZoomMode;
    if (!xZoomMode) xZoomStart.reset(), xZoomEnd.reset();
    emit changed();
}

void RFGraphScreenState::_toggleYZoomMode() {
    yZoomMode = !yZoomMode;
    if (!yZoomMode) yZoomStart.reset(), yZoomEnd.reset();
    emit changed();
}

namespace {
// A tap arms line placement, places the line being shown, or disarms; a long press clears them all.
template <class T>
void referenceLineTap(bool& mode, std::optional<T>& live, std::vector<T>& lines) {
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
    referenceLineTap(hLineMode, hLineLive, hLines);
    emit changed();
}

void RFGraphScreenState::_hLineLongPress() {
    referenceLineClear(hLineMode, hLineLive, hLines);
    emit changed();
}

void RFGraphScreenState::_vLineTap() {
    referenceLineTap(vLineMode, vLineLive, vLines);
    emit changed();
}

void RFGraphScreenState::_vLineLongPress() {
    referenceLineClear(vLineMode, vLineLive, vLines);
    emit changed();
}

void RFGraphScreenState::_chooseChartType(ChartType type) {
    chartType = type;
    if (type == ChartType::smithChart || type == ChartType::vswr) {
        _setReflectionOnlyVisibility();
        xZoomMode = yZoomMode = false;
        xZoomStart.reset(), xZoomEnd.reset(), yZoomStart.reset(), yZoomEnd.reset();
        hLineMode = vLineMode = false;
        hLineLive.reset(), vLineLive.reset();
        hLines.clear(), vLines.clear();
    } else if (reflectionOnly && loadedFilePortCount() == 2) {
        _setReflectionOnlyVisibility();
    } else {
        _setAllVisibility();
    }
    emit changed();
    _autoScaleYAxis();
}

void RFGraphScreenState::_openFontDialog(const QString& title, const ChartFontStyle& current,
                                         const std::function<void(const ChartFontStyle&)>& onChosen) {
    if (!attached_) return;
    QPointer<RFGraphScreenState> guard(this);
    auto chosen = showChartFontDialog(dialogParent_, current, title);
    if (chosen && guard && attached_) onChosen(*chosen);
}

// ---------------------------------------------------------------- markers

int RFGraphScreenState::maxTuneMarkers() const {
    return korvex::maxTuneMarkers(config_.toolsMode, count(), loadedFilePortCount());
}

std::vector<double> RFGraphScreenState::tuningFrequencies() const {
    return korvex::tuningFrequencies(*this, config_.toolsMode, maxTuneMarkers());
}

std::map<int, double> RFGraphScreenState::tuningMarkerBWs() const {
    return korvex::tuningBandwidths(*this, config_.toolsMode, maxTuneMarkers());
}

std::map<int, int> RFGraphScreenState::tuningMarkerOutPorts() const {
    return korvex::tuningOutPorts(*this, config_.toolsMode, maxTuneMarkers(), loadedFilePortCount());
}

void RFGraphScreenState::restoreMarkersFromCkt(const std::vector<double>& ghz,
                                               const std::map<int, double>& bws,
                                               const std::map<int, int>& ports) {
    MarkerSet::restore(ghz, bws, ports);
    emit changed();
}

void RFGraphScreenState::replaceMarkersGhz(const std::vector<double>& ghz) {
    MarkerSet::replace(ghz);
    emit changed();
    publishMarkers();
}

QString RFGraphScreenState::_getMarkerLabel(int index) const {
    return QString::fromStdString(markerLabel(index, config_.toolsMode, maxTuneMarkers()));
}

bool RFGraphScreenState::_isTuneMarker(int index) const {
    return isTuneMarker(index, config_.toolsMode, maxTuneMarkers());
}

void RFGraphScreenState::_addNewMarker() {
    if (files.empty()) return;
    const int ports = loadedFilePortCount();
    const int p = ports < 1 ? 2 : ports;
    const int before = count();
    MarkerSet::add((freqView.start + freqView.end) / 2, defaultOutPort(config_.toolsMode, ports), true);
    if (config_.onMarkersChanged) config_.onMarkersChanged(markers);
    emit changed();
    publishMarkers();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(count());
    _showLongPressNoticeIfNeeded();
    if (config_.toolsMode && p >= 3 && before == 0)
        showMessage("Please map T1 and T2 to the correct ports.", 0xFF323232, 2000);
}

void RFGraphScreenState::_addMarkerAtGHz(double ghz) {
    if (files.empty() || ghz < dataFreqMinGhz || ghz > dataFreqMaxGhz) return;
    const int ports = loadedFilePortCount();
    const int p = ports < 1 ? 2 : ports;
    const int before = count();
    MarkerSet::add(ghz, defaultOutPort(config_.toolsMode, ports), false);
    if (config_.onMarkersChanged) config_.onMarkersChanged(markers);
    emit changed();
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(count());
    if (config_.toolsMode && p >= 3 && before == 0)
        showMessage("Please map T1 and T2 to the correct ports.", 0xFF323232, 2000);
}

void RFGraphScreenState::_stepMarkerFrequency(int index, bool up, int multiplier) {
    if (!attached_ || !isValidIndex(index)) return;
    const double step = markerStepGhz(freqView.span(), dataFreqMaxGhz - dataFreqMinGhz);
    const double f = markers[static_cast<std::size_t>(index)] + (up ? step : -step) * multiplier;
    markers[static_cast<std::size_t>(index)] = std::clamp(f, dataFreqMinGhz, dataFreqMaxGhz);
    selectedMarker = index;
    bwEditMarker = -1;
    if (config_.onMarkersChanged) config_.onMarkersChanged(markers);
    emit changed();
}

void RFGraphScreenState::_startContinuousMove(int index, bool up) {
    _stepMarkerFrequency(index, up);
    _stopContinuousMove();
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
    markerRepeatTimer_->deleteLater();
    markerRepeatTimer_ = nullptr;
}

void RFGraphScreenState::_deleteMarker(int index) {
    if (!isValidIndex(index)) return;
    MarkerSet::remove(index);
    if (config_.onMarkerCountChanged) config_.onMarkerCountChanged(count());
    if (config_.onMarkersChanged) config_.onMarkersChanged(markers);
    emit changed();
    publishMarkers();
}

void RFGraphScreenState::_showLongPressNoticeIfNeeded() {
    if (files.size() < 3) return;
    if (messageBar_ && attached_) messageBar_->hideCurrent();
    showMessage("Notice: Long press marker box to view all file values.", 0xFF323232, 2000);
}

// ---------------------------------------------------------------- de-embedding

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
    return smithTraceFreqGhz(markers, files);
}

std::vector<SmithTraceLayer> RFGraphScreenState::_buildSmithMatchingTrace() const {
    if (!showSmithTrace) return {};
    SmithMatchingTraceInput in;
    in.circuitBlocks = &config_.circuitBlocks;
    in.smithTraces = &config_.smithTraces;
    in.smithTracePoints = &config_.smithTracePoints;
    in.palette = palette;
    in.paramVisible = &paramVisible;
    in.freqGhz = _getTraceFreqGHz();
    in.substrate = {config_.substrateEr,  config_.substrateHeightMm, config_.conductorThicknessMm,
                    config_.conductivity, config_.lossTangent,       config_.lineWidthMm};
    in.files = files;
    return buildSmithMatchingTrace(in);
}

}  // namespace korvex
