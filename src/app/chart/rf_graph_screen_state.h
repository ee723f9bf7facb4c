#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chart/chart_deembed_state.h"
#include "chart/chart_pointer_math.h"
#include "chart/key_digest.h"
#include "chart/marker_box.h"
#include "chart/marker_model.h"
#include "chart/shown_data.h"
#include "chart/smith_matching_trace.h"
#include "chart/trace_math.h"
#include "chart/trace_summary.h"
#include "common/message_bar.h"
#include "common/tab_state.h"
#include "config/chart_text_styles.h"
#include "config/listed_files.h"
#include "rf/circuit_block.h"
#include "rf/rf_file.h"

class QTimer;

namespace korvex {

struct LineSeries;
struct LineChartData;

// The configuration a chart screen is built with; the Plot tab and the Simulator tab differ here.
struct RFGraphScreenConfig {
    QString title = "S-Parameter Plot";
    QPointer<QWidget> headerWidget;
    QPointer<QWidget> topButtons;
    std::function<void(const std::string& name)> onFileRemoved;
    std::function<void(const std::vector<double>& ghz)> onMarkersChanged;
    std::function<void(RFFilePtr)> onLoadToSimulator;
    std::function<void(std::vector<RFFilePtr>)> onSendToConverter;
    std::function<void()> onFileLoaded;
    std::function<void(int count)> onMarkerCountChanged;
    std::function<void()> onMarkerSelectionDone;
    std::function<void()> onMarkerSelected;
    QString markerButtonLabel = "Single Mkr";
    bool hideMarkerTableButtons = false;
    QPointer<QWidget> actionButtons;
    std::vector<QPointer<QWidget>> extraTopRowWidgets;
    bool showFileButtons = true;
    bool toolsMode = false;
    std::function<std::string()> simResultComments;
};

// What the Simulator tab hands its chart screen after every change of its circuit: the block
// strip around the device, the substrate of its microstrip lines and the matching paths of the
// last run. The Smith matching trace and the comment block of saved results are drawn from it;
// the Plot tab's chart keeps the empty default.
struct ChartCircuit {
    std::vector<CircuitBlock> circuitBlocks;
    // Precomputed matching paths (input side, output side) and their block-boundary points.
    std::vector<std::vector<Complex>> smithTraces;
    std::vector<std::vector<Complex>> smithTracePoints;
    SmithTraceSubstrate substrate;
    // The circuit holds a Z2P_E block: the tuning marker's bandwidth cannot be edited.
    bool hasZ2peBlock = false;
};

struct SmithControls;
struct SeriesJob;

// Everything a chart screen shows: the loaded data sets, the visible S-parameters, the chart type,
// the views, the markers, the overlays and the text styles. The view (RFGraphScreen) reads it through
// the const accessors and redraws on changed(); the view's parts, the file actions and other tabs
// change it only through its operations, each of which emits changed() once.
class RFGraphScreenState : public TabState {
    Q_OBJECT

    // Owns the de-embedding fields and results.
    ChartDeembedState* const deembedState_ = new ChartDeembedState(this);

  public:
    explicit RFGraphScreenState(RFGraphScreenConfig config = {}, QObject* parent = nullptr);
    ~RFGraphScreenState() override;

    // ---- configuration and lifecycle
    const RFGraphScreenConfig& config() const { return config_; }
    // The parent rebuilt the screen with a new configuration.
    void setConfig(RFGraphScreenConfig config);
    // The simulator's circuit changed; without matching paths the trace check box goes off.
    void setCircuit(ChartCircuit circuit);
    const ChartCircuit& circuit() const { return circuit_; }
    // First insertion into the window: makes the observable values and starts the blink timer.
    void attach();
    // Removal from the window: timers stop; later ticks and deferred pushes do nothing.
    void detach();
    bool isAttached() const { return attached_; }
    void setMessageBar(MessageBar* bar) { messageBar_ = bar; }
    MessageBar* messageBar() const { return messageBar_; }
    // The widget dialogs are centred on.
    void setDialogParent(QWidget* w) { dialogParent_ = w; }
    QWidget* dialogParent() const { return dialogParent_; }
    // A transient message at the bottom of the window, while the state is attached.
    void showMessage(const QString& text, std::uint32_t background, int ms,
                     std::uint32_t textColor = 0xFFFFFFFF);
    // A step's outcome (MessageBar::showOutcome), while the state is attached.
    void showOutcome(StepOutcome outcome, const QString& text, int ms = 0);
    // That the step is under way, until it says how it ended (MessageBar::showUnderWay).
    void showUnderWay(const QString& text, int ms);

    // ---- observable values
    ViewRange freqRangeValue() const { return freqRangeValue_; }
    std::vector<double> markersValue() const { return markersValue_; }
    QString smithFormatName() const { return smithFormatName_; }

    // ---- what the state holds (read by the views, the other tabs and the side panel)
    const std::vector<RFFilePtr>& files() const { return files_; }
    // A load of sets is under way: the open buttons' busy mark (markLoading).
    bool isLoading() const { return !loads_.empty(); }
    // The names of the files the loads under way read, oldest load first.
    QStringList loadingNames() const;
    bool showSmithTrace() const { return showSmithTrace_; }
    bool dragOver() const { return dragOver_; }
    bool showPeaks() const { return showPeaks_; }
    const std::optional<ChartPoint>& maxPeak() const { return maxPeak_; }
    const std::optional<ChartPoint>& minPeak() const { return minPeak_; }
    ChartType chartType() const { return chartType_; }
    SmithDataFormat smithFormat() const { return smithFormat_; }
    const std::vector<bool>& paramVisible() const { return paramVisible_; }
    bool reflectionOnly() const { return reflectionOnly_; }
    static constexpr std::array<std::uint32_t, 8> palette{0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800,
                                                          0xFF9C27B0, 0xFF009688, 0xFF795548, 0xFFE91E63};
    double dataFreqMinGhz() const { return dataFreqMinGhz_; }
    double dataFreqMaxGhz() const { return dataFreqMaxGhz_; }
    // What the read-outs of the data's own frequencies (the view's ends, peaks, crossings, the
    // settings' ends) write apart: the finest spacing, with the decimals that write every set's
    // neighbouring points apart (distinctReadoutStepGhz).
    double dataReadoutStepGhz() const;
    // What every read-out of a marker's or the pointer's frequency writes apart at this view
    // (readoutStepGhz), with the decimals that write the markers and the data's points apart
    // (distinctReadoutStepGhz).
    double readoutFreqStepGhz() const;
    ViewRange freqView() const { return freqView_; }
    double autoYMin() const { return autoYMin_; }
    double autoYMax() const { return autoYMax_; }
    ViewRange yView() const { return yView_; }
    ViewRange smithXView() const { return smithXView_; }
    ViewRange smithYView() const { return smithYView_; }
    const MarkerSet& markerSet() const { return marks_; }
    const std::vector<double>& markers() const { return marks_.markers; }
    int markerCount() const { return marks_.count(); }
    int selectedMarker() const { return marks_.selectedMarker; }
    const std::map<int, double>& markerBWs() const { return marks_.markerBWs; }
    int bwEditMarker() const { return marks_.bwEditMarker; }
    const std::map<int, int>& markerOutPorts() const { return marks_.markerOutPorts; }
    const std::set<int>& zoomMarkers() const { return marks_.zoomMarkers; }
    std::optional<double> markerDragFreq() const { return marks_.markerDragFreq; }
    bool freqRangeLocked() const { return freqRangeLocked_; }
    bool externalFreqLock() const { return externalFreqLock_; }
    bool showSmithMarkers() const { return showSmithMarkers_; }
    bool showSmithMarkerValues() const { return showSmithMarkerValues_; }
    bool showQCircles() const { return showQCircles_; }
    double qCircleValue() const { return qCircleValue_; }
    bool showQSlider() const { return showQSlider_; }
    bool showMarkerTable() const { return showMarkerTable_; }
    bool markerTableMode() const { return markerTableMode_; }
    bool deltaMode() const { return deltaMode_; }
    std::optional<int> tableSortColumn() const { return tableSortColumn_; }
    bool tableSortAscending() const { return tableSortAscending_; }
    const std::array<double, 4>& tableColumnWidths() const { return tableColumnWidths_; }
    double lastScale() const { return lastScale_; }
    bool blinkOn() const { return blinkOn_; }
    std::optional<QPointF> hoverPos() const { return hoverPos_; }
    std::optional<double> hoverFreqGhz() const { return hoverFreqGhz_; }
    bool showHoverInfo() const { return showHoverInfo_; }
    double smithPlotSize() const { return smithPlotSize_; }
    bool isCapturingImage() const { return isCapturingImage_; }
    bool showLegend() const { return showLegend_; }
    bool monoColors() const { return monoColors_; }
    bool showMarkerBox() const { return showMarkerBox_; }
    bool markerBoxUseFileNames() const { return markerBoxUseFileNames_; }
    const std::array<QPointF, 2>& legendOffset() const { return legendOffset_; }        // rectangular, Smith
    const std::array<QPointF, 2>& markerBoxOffset() const { return markerBoxOffset_; }  // rectangular, Smith
    bool showGraphTitle() const { return showGraphTitle_; }
    const QString& graphTitle() const { return graphTitle_; }
    bool showFreqRangeLabel() const { return showFreqRangeLabel_; }
    const ChartTextStyles& textStyles() const { return textStyles_; }
    bool deembedPanelOpen() const { return deembedPanelOpen_; }
    bool deembedEnabled() const { return deembedState_->deembedEnabled(); }
    bool deembedApplied() const { return deembedState_->deembedApplied(); }
    bool deembedResetWarning() const { return deembedState_->deembedResetWarning(); }
    const QString& deembedInputPath() const { return deembedState_->deembedInputPath(); }
    const QString& deembedOutputPath() const { return deembedState_->deembedOutputPath(); }
    bool deembedFlipInput() const { return deembedState_->deembedFlipInput(); }
    bool deembedFlipOutput() const { return deembedState_->deembedFlipOutput(); }
    // Per data set record, never per name or path (see ChartDeembedState).
    const std::vector<ChartDeembedState::SetResult>& deembeddedData() const {
        return deembedState_->results();
    }
    std::optional<int> monteCarloTotalRuns() const { return monteCarloTotalRuns_; }
    std::optional<ViewRange> savedFreqView() const { return savedFreqView_; }
    bool xZoomMode() const { return xZoomMode_; }
    std::optional<double> xZoomStart() const { return xZoomStart_; }
    std::optional<double> xZoomEnd() const { return xZoomEnd_; }
    bool yZoomMode() const { return yZoomMode_; }
    std::optional<double> yZoomStart() const { return yZoomStart_; }
    std::optional<double> yZoomEnd() const { return yZoomEnd_; }
    bool hLineMode() const { return hLineMode_; }
    std::optional<double> hLineLive() const { return hLineLive_; }
    const std::vector<double>& hLines() const { return hLines_; }
    bool vLineMode() const { return vLineMode_; }
    std::optional<double> vLineLive() const { return vLineLive_; }
    const std::vector<double>& vLines() const { return vLines_; }

    // The points a set is drawn and scaled from: its de-embedded points while they apply.
    const std::vector<TouchstonePoint>& dataShownFor(const RFFile& f) const;
    // Those points with the reference of each port they are referred to: what every marker
    // read-out (box, hover, dots, strip, table, the marker CSV) reads, so that each gives what the
    // traces show. `shownDataSource` hands the same to the core builders.
    ShownData shownDataFor(const RFFile& f) const;
    ShownDataOf shownDataSource() const;
    // The same as it is now, for a worker: the function keeps the de-embedded points shown, and
    // reads nothing of the state, so that it may run on any thread while the chart moves on. The
    // caller keeps the sets.
    ShownDataOf heldShownDataSource() const;
    // What every marker read-out of the chart reads (the box, the table, the marker CSV): its sets and
    // what they show, the chips, the chart type, the markers and how they are written; the table's
    // rows, their order and delta rows for the chips `tableChips` (none: no table rows).
    MarkerBoxInput markerReadoutsInput(std::vector<int> tableChips = {}) const;
    // Adds to `key` what those read-outs' texts are made from: the markers and their labels, the
    // chips, and each set's shown points (a sample of their values, as points may change in place),
    // visibility, colour and name. While none of these changed, a read-out keeps the rows it made.
    void addMarkerReadoutsKey(std::vector<double>& key) const;
    // Which values of a point with `valueCount` values are shown: each by the chip of its own name,
    // whatever the port counts of the other sets.
    std::vector<bool> visibleValuesFor(std::size_t valueCount) const;
    bool oneParamVisible() const;
    // The colour of the trace of the set at `d` whose name has chip `chip`, also the colour of its
    // read-out dots and of its file-list preview.
    QColor traceColor(std::size_t d, std::size_t chip) const;

    // ---- data set operations
    void addFile(RFFilePtr file);
    // Several sets in one update, as addFile adds one.
    void addFiles(std::vector<RFFilePtr> files);
    // Takes over the trace summaries a worker built for sets it read, before they are added.
    void adoptTraceSummaries(TraceSummaryCache built);
    // A CSV data set: as addFile, and a set with table headers switches the chart to the table.
    void addCsvFile(RFFilePtr file);
    void loadSimulationData(std::vector<TouchstonePoint> points, bool clearAll = false,
                            const std::string& headerComments = "", const std::string& name = "Sim_Result",
                            bool reflectionOnlyFor2Port = false);
    void addOrReplaceNamedData(const std::string& name, std::vector<TouchstonePoint> points);
    void removeFilesByPrefix();
    void setMonteCarloMeta(int totalRuns);
    void clearFiles();
    // In one update keeps `file` as the only data set (a device opened into the simulator's chart).
    void keepOnlyFile(const RFFilePtr& file);
    // In one update removes the data sets named like `file` and puts it before the first simulation
    // result, or last when there is none (a device file picked in the simulator).
    void placeBeforeSimResult(RFFilePtr file);
    int loadedFilePortCount() const { return portCount_; }
    // The paths a configuration lists to give back the data sets, and the sets it cannot keep
    // (listedFilesOf).
    ListedFiles currentFilePaths(const std::function<bool(const RFFile&)>& keptOtherwise = {}) const;
    void showSingleParam(int i, int j);
    // The file list's edits: visibility of one set or a group, order, removal and line style.
    void setFilesVisible(const std::vector<RFFilePtr>& sets, bool visible);
    void moveFile(int index, int delta);
    void removeFileAt(int index);
    void removeFilesAt(std::vector<int> indices);
    void setFileLineStyle(const RFFilePtr& set, std::uint32_t color, std::optional<std::vector<int>> dash);
    // One load of sets under way, held while its dialog is up and its files are read: the chart is
    // loading until the last copy of the returned mark goes, whatever other loads begin or end
    // meanwhile (an explorer's open during Open CSV). `names` are the files it reads, for whoever
    // says what is still loading. Let go on the interface thread.
    std::shared_ptr<void> markLoading(QStringList names = {});
    // Runs `fn` once no load is under way: at once, or in a turn of its own after the load's sets
    // came in and it said how it went (a save must not write the chart without them).
    void whenLoaded(std::function<void()> fn);

    // ---- visible S-parameters
    // Which S-parameters are shown, by index, with the y axis rescaled to them: the chips and "All"
    // come through here.
    void setParamVisible(std::vector<bool> visible);
    void toggleParamChip(std::size_t i);
    void toggleAllParams();
    // The long press on a trace: shows it alone, or restores every trace when it already is.
    void toggleSoloTrace(std::size_t j);
    // The long press itself: the trace nearest to where it points, searched in the points drawn.
    void soloTraceAt(const TracePick& pick);

    // ---- trace maths
    void findPeakMarkers(bool findMax);
    // The peak menu: searches the peak when none is shown, hides it otherwise.
    void togglePeak(bool findMax);
    // Whether the delays of every long sweep shown are summarised; when not, a worker summarises them
    // and the scale is applied, and the state changed, once they are back.
    bool _delaysSummarised(int ports);
    // A worker summarises the delays the group delay chart needs: its traces wait for them.
    bool summarisingDelays() const { return summarisingDelays_; }
    void _autoScaleYAxis();
    // Recomputes the Y view for the loaded data and publishes the frequency view.
    void autoScaleYAxis() { _autoScaleYAxis(); }
    // The chart screen's traces, reduced for a plot `plotColumns` pixels wide.
    std::vector<LineSeries> _buildChartSeries(ChartType type, int plotColumns = kDefaultPlotColumns);
    static constexpr int kDefaultPlotColumns = 1600;
    // The traces of _buildChartSeries without the peak dots, as a job for a worker that reads
    // nothing of the state; empty where the traces must be built on this thread.
    std::function<std::vector<LineSeries>()> _chartSeriesJob(ChartType type, int plotColumns) const;
    // Adds the peak dots that _buildChartSeries ends with.
    void _appendPeakSeries(std::vector<LineSeries>& out, ChartType type) const;
    // The Smith chart's traces as _buildChartSeries builds them, as work that reads only its own
    // copies and the sets' point lists and may run on a worker; none where that would not pay or
    // cannot be done apart from this state.
    std::function<std::vector<LineSeries>()> _smithSeriesJob();
    // What both jobs read: copies of the sets' drawing fields and visibility, taken now, and the sets
    // themselves, holding their points.
    std::shared_ptr<SeriesJob> _newSeriesJob(ChartType type) const;

    // ---- de-embedding (results are kept per data set record; see ChartDeembedState)
    ChartDeembedState* deembedState() const { return deembedState_; }
    void _applyDeembed(const std::optional<QString>& inputPath, const std::optional<QString>& outputPath,
                       bool flipInput, bool flipOutput, ChartDeembedState::Done done = {});
    void _applyDeembedMulti(const std::vector<DeembedPortEntry>& inputEntries,
                            const std::vector<DeembedPortEntry>& outputEntries,
                            ChartDeembedState::Done done = {});
    void _clearDeembed();
    void reapplyDeembed(ChartDeembedState::Done done = {});
    void restoreDeembedState(bool enabled, bool flipInput, bool flipOutput, const QString& inputPath,
                             const QString& outputPath);
    void setDeembedEnabled(bool on);
    void toggleDeembedPanel();

    // ---- Smith matching trace
    // The layers the Smith chart draws after its marker dots and before the data, while the trace
    // check box is set: the simulator's precomputed paths or a walk through `circuitBlocks`.
    std::vector<SmithTraceLayer> _buildSmithMatchingTrace() const;
    double _getTraceFreqGHz() const;

    // ---- chart settings
    QPointF markerBoxOffsetState() const;
    QPointF legendOffsetState() const;
    void setMarkerBoxOffset(double dx, double dy);
    void setLegendOffset(double dx, double dy);
    void setTextStyles(const ChartTextStyles& styles);
    void setSmithFormatByName(const QString& name);
    // The Smith format selector.
    void setSmithFormat(SmithDataFormat format);
    void setSmithControls(const SmithControls& controls);
    void setShowFreqRangeLabel(bool on);
    void setShowLegend(bool on);
    void setGraphTitle(const QString& title);
    void setShowGraphTitle(bool on);
    void setShowMarkerTable(bool on);
    void setShowHoverInfo(bool on);
    void setShowMarkerBox(bool on);
    void setMarkerBoxUseFileNames(bool on);
    void toggleMonoColors();
    void toggleMarkerTableMode();
    void toggleDeltaMode();
    void setChartTypeByName(const QString& name);
    void _chooseChartType(ChartType type);
    void unlockFreqRange();
    void setFreqRangeGhz(double start, double stop, bool lock = false);
    void setYFromRefSpan(double ref, double span);
    void setYRange(double min, double max);
    void setMagnitudeDbMode();
    void setDragOver(bool over);
    void resetFitView();
    void setFreqRangeFromSetup(double startGhz, double stopGhz);
    // Puts a picture of the chart on the clipboard (the screen's chart area does the work).
    void _copyChartToClipboard() { emit copyChartRequested(); }
    void setCapturingImage(bool on);
    // The side of the square Smith plot as last laid out; no redraw.
    void setSmithPlotSize(double side) { smithPlotSize_ = side; }
    // True while changed() tells of a step of the Smith view alone (a wheel step, a pinch): what the
    // chart's traces and marker dots are read from is as it was.
    bool changingSmithViewOnly() const { return smithViewOnly_; }

    // ---- frequency range row
    void setFreqRangeLocked(bool on);
    // The slider moves the view only: no Y rescaling and nothing pushed to other tabs.
    void setFreqViewFromSlider(double startGhz, double stopGhz);
    // The start or end dialog's accepted view; pushed to other tabs.
    void setFreqViewFromDialog(ViewRange view);
    void setZoomMarker(int index, bool ticked);

    // ---- view buttons
    void _resetView();
    void _yZoom(double factor);
    void _yReset();
    void _toggleXZoomMode();
    void _toggleYZoomMode();
    void _hLineTap();
    void _hLineLongPress();
    void _vLineTap();
    void _vLineLongPress();
    void removeReferenceLine(bool horizontal, std::size_t index);

    // ---- range-zoom and reference-line overlays
    void setRangeZoomPointer(bool frequency, double value, bool start);
    void finishRangeZoom(bool frequency);
    void setReferenceLineLive(bool horizontal, double value);

    // ---- pointer gestures, in chart values (the chart area turns pixels into values)
    void wheelZoom(bool smith, double x, double y, double k, double w, double h);
    void beginPinch() { lastScale_ = 1.0; }
    void pinchZoom(bool smith, PinchStep step, double scale, double w, double h);
    void dragSelectedMarkerTo(double ghz);
    void dragMarkerBandwidthTo(double ghz);
    void endMarkerGesture();
    // A tap near the bottom of the chart at frequency `ghz`: selects the nearest marker within a
    // tenth of the view, or deselects it when it already is.
    void tapMarkerNear(double ghz);
    void setHover(QPointF pos, double ghz);
    void clearHover();

    // ---- markers
    int maxTuneMarkers() const;
    std::vector<double> tuningFrequencies() const;
    std::map<int, double> tuningMarkerBWs() const;
    std::map<int, int> tuningMarkerOutPorts() const;
    void restoreMarkersFromCkt(const std::vector<double>& ghz, const std::map<int, double>& bws,
                               const std::map<int, int>& ports);
    void replaceMarkersGhz(const std::vector<double>& ghz);
    void _addNewMarker();
    void _addMarkerAtGHz(double ghz);
    // False when the marker could not move (its step refused by the markers field's rule).
    bool _stepMarkerFrequency(int index, bool up, int multiplier = 1);
    void _startContinuousMove(int index, bool up);
    void _stopContinuousMove();
    void _deleteMarker(int index);
    // Ends the selection, the bandwidth edit and any drag.
    void deselectMarker();
    void toggleBandwidthEdit();
    void setMarkerOutPort(int index, int port);
    QString _getMarkerLabel(int index) const;
    bool _isTuneMarker(int index) const;
    // Markers read from a file: in one update they replace the list, the bandwidth and port maps
    // empty and the selection ends (defined with the marker views).
    void loadMarkerList(const std::vector<double>& ghz);
    // Those of `ghz` that lie within the loaded data's frequencies (withinBand), in order.
    std::vector<double> markersWithinData(const std::vector<double>& ghz) const;
    // How many of `ghz` lie beyond the data and so are not placed, in the one notice of frequencies
    // beyond a band (beyondBandText); empty when none does.
    QString markersBeyondDataText(const std::vector<double>& ghz) const;
    // A set of markers that cannot stand on the chart's data is refused in red and changes
    // nothing: a chart without data, or a set of which none lies within the data (named by
    // markersBeyondDataText). True when refused.
    bool refusesMarkersBeyondData(const std::vector<double>& ghz);
    // Inserts after the tuning markers (the simulator's chart); false when nothing was placed.
    bool _insertMMarkersAsM(const std::vector<double>& ghz);
    // The multi-marker dialog's result: inserted after the tuning markers in tools mode, appended
    // otherwise; the selection ends. False, with the reason shown, when the set was refused.
    bool placeMultiMarkers(const std::vector<double>& ghz);
    // The examples' presets.
    void applyB71MultiMarkerAndEnableTable();
    void applyExampleZ2PEPreset();
    // A tap on a marker's card: ends the selection when it is this marker's, else selects it.
    void toggleMarkerSelection(int index);
    // A tap on a card's frequency link: selects that marker and touches nothing else.
    void selectMarker(int index);
    // The frequency dialog of the selected marker; with no marker at all a first one is added.
    void _showMarkerInputDialog();
    // The frequency dialog's "Apply": the marker takes the typed frequency when it reads as one
    // within the loaded data; false (and no change) otherwise.
    bool applyMarkerFrequencyText(int index, const QString& text);
    // Brings marker `index`'s row of the marker strip into view.
    void _scrollToMarker(int index);
    // The marker table's header tap: flips the direction of the sort column, else sorts ascending.
    void tapTableHeader(int column);
    // A drag of a column handle: 0 the "Dn" width, 1 the file-name width, 3 the marker width.
    void resizeTableColumn(int which, double dx);

    // The colour of a trace palette entry.
    static std::uint32_t paletteColor(std::size_t i) { return palette[i % palette.size()]; }

  signals:
    void freqRangeNotified(korvex::ViewRange range);
    void markersNotified(const std::vector<double>& ghz);
    void smithFormatNotified(const QString& name);
    void copyChartRequested();
    // The marker strip scrolls itself to a marker's row.
    void scrollToMarkerRequested(int index);
    // The pointer moved over the rectangular chart or left it. Only the read-out follows it: a
    // pointer move is not a change of what the screen shows, which with thousands of sets takes
    // far longer than a frame to rebuild.
    void hoverChanged();

  private:
    // The order and column extremes of the drawn lists, kept from one trace build to the next, so
    // that a zoom or pan of a long sweep reads its pixel columns, not its points.
    TraceSummaryCache traceSummaries_;
    bool summarisingDelays_ = false;
    // The points of a list in the frequency view, as pointsInView gives them; a short list's order is
    // read from its points, a long one's from the summaries' cache.
    static constexpr std::size_t kReadWhole = 256;
    std::span<const TouchstonePoint> _pointsInView(std::span<const TouchstonePoint> points,
                                                   std::vector<TouchstonePoint>& storage);
    // What the automatic Y scale was last read from, and what it read.
    KeyDigest _yScaleKey(int ports) const;
    std::optional<KeyDigest> yScaleKey_;
    ValueExtent yScaleExtent_;

    // Data sets.
    void _ensureSeriesVisibility(std::size_t n);
    // Every operation that adds a data set ends here, so that each follows one rule: applied
    // de-embedding (or an apply still running) is dropped and the user warned, and the chart never
    // shows a new set raw beside de-embedded ones, a picture no configuration could give back.
    // Emits changed().
    void _setsAdded();
    void _setAllVisibility();
    void _setReflectionOnlyVisibility();
    void afterRemoval(bool callFileRemoved, const std::string& name);
    // Trace maths.
    void _updateGlobalState(bool forceFullRange = false);
    void _applyYScale();
    void _updateFreqZoomRange();
    // Every view of the chart is set here, through boundedView: a view too narrow for its ticks is
    // widened, one that is not finite is refused and the view kept (false).
    bool _setFreqView(ViewRange v);
    bool _setYView(ViewRange v);
    void _setSmithViews(ViewRange x, ViewRange y);
    // Emits changed() for a step of the Smith view alone.
    void _smithViewChanged();
    void _showLongPressNoticeIfNeeded();
    void notifyMarkersChanged();
    // A change that would leave the chart `count` markers, beyond what it may take, is refused with
    // a message naming the count; true when refused.
    bool refusesMarkerCount(std::size_t count);
    // A marker about to be placed at or moved to `ghz` obeys the markers field's rule, which files
    // that hold markers obey too, so that what a chart holds is always saved in a file that opens
    // again (data may reach past it). One it refuses is named on the message bar in the field's
    // words and nothing changes; true when refused. Of a set, the first it refuses is named.
    bool refusesMarkerFrequency(double ghz);
    bool refusesMarkerFrequencies(const std::vector<double>& ghz);
    // How many of `ghz` lie within the loaded data's frequencies, where markers may be placed.
    std::size_t markersInDataRange(const std::vector<double>& ghz) const;
    // Names how many of `ghz` lie beyond the data and so were not placed; nothing when none does.
    void sayMarkersBeyondData(const std::vector<double>& ghz);

    void publishFreqRange();
    void publishMarkers();
    void publishSmithFormat(const QString& name);

    RFGraphScreenConfig config_;
    ChartCircuit circuit_;
    bool attached_ = false;
    bool notifiersMade_ = false;
    QPointer<MessageBar> messageBar_;
    QPointer<QWidget> dialogParent_;
    QTimer* blinkTimer_ = nullptr;
    QTimer* markerRepeatTimer_ = nullptr;
    ViewRange freqRangeValue_{0.0, 1.0};
    std::vector<double> markersValue_;
    QString smithFormatName_ = "resistReact50";

    std::vector<RFFilePtr> files_;
    // The loads under way, by the order they began in, with the files each reads.
    std::map<std::uint64_t, QStringList> loads_;
    std::uint64_t lastLoad_ = 0;
    std::vector<std::function<void()>> waitingForLoad_;
    bool showSmithTrace_ = false;
    bool dragOver_ = false;
    bool showPeaks_ = false;
    std::optional<ChartPoint> maxPeak_;
    std::optional<ChartPoint> minPeak_;
    ChartType chartType_ = ChartType::magnitudeDB;
    SmithDataFormat smithFormat_ = SmithDataFormat::resistReact50;
    std::vector<bool> paramVisible_;
    bool reflectionOnly_ = false;
    double dataFreqMinGhz_ = 0.0;
    double dataFreqMaxGhz_ = 1.0;
    // The finest spacing of the loaded sets' frequencies (GHz), 0 for none: the read-outs of the data
    // and of the view write that far apart as apart (chart/frequency_text.h).
    double dataFreqStepGhz_ = 0.0;
    // The decimals that write every set's neighbouring points apart (pointDecimals): found when the
    // data changes, as the finest spacing is.
    int dataPointDigits_ = 0;
    // Asked many times a turn, and each answer read every set: kept with the other figures of the
    // set list, which every change of the list brings up to date.
    int portCount_ = 0;
    ViewRange freqView_{0.0, 1.0};
    double autoYMin_ = -100.0;
    double autoYMax_ = 0.0;
    ViewRange yView_{-100.0, 0.0};
    ViewRange smithXView_{-1.03, 1.03};
    ViewRange smithYView_{-1.03, 1.03};
    MarkerSet marks_;
    bool freqRangeLocked_ = false;
    bool externalFreqLock_ = false;
    bool showSmithMarkers_ = true;
    bool showSmithMarkerValues_ = false;
    bool showQCircles_ = false;
    double qCircleValue_ = 1.0;
    bool showQSlider_ = false;
    bool showMarkerTable_ = false;
    bool markerTableMode_ = false;
    bool deltaMode_ = false;
    std::optional<int> tableSortColumn_;
    bool tableSortAscending_ = true;
    std::array<double, 4> tableColumnWidths_{48, 110, 40, 60};
    double lastScale_ = 1.0;
    bool smithViewOnly_ = false;
    bool blinkOn_ = false;
    std::optional<QPointF> hoverPos_;
    std::optional<double> hoverFreqGhz_;
    bool showHoverInfo_ = true;
    double smithPlotSize_ = 0.0;
    bool isCapturingImage_ = false;
    bool showLegend_ = true;
    bool monoColors_ = false;
    bool showMarkerBox_ = true;
    bool markerBoxUseFileNames_ = false;
    std::array<QPointF, 2> legendOffset_{QPointF(9999, 8), QPointF(9999, 8)};
    std::array<QPointF, 2> markerBoxOffset_{QPointF(9999, 9999), QPointF(9999, 9999)};
    bool showGraphTitle_ = false;
    QString graphTitle_;
    bool showFreqRangeLabel_ = false;
    ChartTextStyles textStyles_;
    bool deembedPanelOpen_ = false;
    std::optional<int> monteCarloTotalRuns_;
    std::optional<ViewRange> savedFreqView_;
    bool xZoomMode_ = false;
    std::optional<double> xZoomStart_, xZoomEnd_;
    bool yZoomMode_ = false;
    std::optional<double> yZoomStart_, yZoomEnd_;
    bool hLineMode_ = false;
    std::optional<double> hLineLive_;
    std::vector<double> hLines_;
    bool vLineMode_ = false;
    std::optional<double> vLineLive_;
    std::vector<double> vLines_;
};

}  // namespace korvex
