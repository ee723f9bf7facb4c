#pragma once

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
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_deembed_state.h"
#include "chart/marker_model.h"
#include "chart/smith_matching_trace.h"
#include "chart/trace_math.h"
#include "config/chart_text_styles.h"
#include "rf/circuit_block.h"
#include "rf/rf_file.h"
#include "shell/message_bar.h"

class QTimer;

namespace korvex {

struct LineSeries;
struct LineChartData;

// Where a reference line crosses a trace.
struct Intersection {
    QString label;
    ChartPoint spot;
};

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
    double substrateEr = 4.4;
    double substrateHeightMm = 0.5;
    double conductorThicknessMm = 0.035;
    double conductivity = 5.8e7;
    double lossTangent = 0.02;
    double lineWidthMm = 1.0;
    QPointer<QWidget> actionButtons;
    std::vector<QPointer<QWidget>> extraTopRowWidgets;
    bool showFileButtons = true;
    bool toolsMode = false;
    std::vector<std::vector<Complex>> smithTraces;
    std::vector<std::vector<Complex>> smithTracePoints;
    std::function<std::string()> simResultComments;
    bool hasZ2peBlock = false;
    std::vector<CircuitBlock> circuitBlocks;
};

// Everything a chart screen shows: the loaded data sets, the visible S-parameters, the chart type,
// the views, the markers, the overlays and the text styles. The view (RFGraphScreen) reads it and
// redraws on changed(); other tabs call its operations.
class RFGraphScreenState : public QObject, protected MarkerSet {
    Q_OBJECT
    friend class RFGraphScreen;
    friend class ChartArea;
    friend class TestRFGraphScreenState;
    friend class TestRFGraphScreen;
    friend struct ChartScreenAccess;

    // Owns the de-embedding fields and results; declared first so that the field references
    // below can be bound to it.
    ChartDeembedState* const deembedState_ = new ChartDeembedState(this);

  public:
    explicit RFGraphScreenState(RFGraphScreenConfig config = {}, QObject* parent = nullptr);
    ~RFGraphScreenState() override;

    // ---- configuration and lifecycle
    const RFGraphScreenConfig& config() const { return config_; }
    // The parent rebuilt the screen with a new configuration.
    void setConfig(RFGraphScreenConfig config);
    // First insertion into the window: makes the observable values and starts the blink timer.
    void attach();
    // Removal from the window: timers stop; later ticks and deferred pushes do nothing.
    void detach();
    bool isAttached() const { return attached_; }
    void setMessageBar(MessageBar* bar) { messageBar_ = bar; }
    // The widget dialogs are centred on.
    void setDialogParent(QWidget* w) { dialogParent_ = w; }

    // ---- observable values
    ViewRange freqRangeValue() const { return freqRangeValue_; }
    std::vector<double> markersValue() const { return markersValue_; }
    QString smithFormatName() const { return smithFormatName_; }

    // ---- fields (read directly by the other tabs and the side panel)
    std::vector<RFFilePtr> files;
    bool isLoading = false;
    bool showSmithTrace = false;
    bool dragOver = false;
    bool showPeaks = false;
    std::optional<ChartPoint> maxPeak;
    std::optional<ChartPoint> minPeak;
    ChartType chartType = ChartType::magnitudeDB;
    SmithDataFormat smithFormat = SmithDataFormat::resistReact50;
    std::vector<bool> paramVisible;
    bool reflectionOnly = false;
    static constexpr std::array<std::uint32_t, 8> palette{0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800,
                                                          0xFF9C27B0, 0xFF009688, 0xFF795548, 0xFFE91E63};
    double dataFreqMinGhz = 0.0;
    double dataFreqMaxGhz = 1.0;
    ViewRange freqView{0.0, 1.0};
    double autoYMin = -100.0;
    double autoYMax = 0.0;
    ViewRange yView{-100.0, 0.0};
    ViewRange smithXView{-1.03, 1.03};
    ViewRange smithYView{-1.03, 1.03};
    using MarkerSet::bwEditMarker;
    using MarkerSet::markerBWs;
    using MarkerSet::markerDragFreq;
    using MarkerSet::markerOutPorts;
    using MarkerSet::markers;
    using MarkerSet::selectedMarker;
    using MarkerSet::zoomMarkers;
    bool freqRangeLocked = false;
    bool externalFreqLock = false;
    bool showSmithMarkers = true;
    bool showSmithMarkerValues = false;
    bool showQCircles = false;
    double qCircleValue = 1.0;
    bool showQSlider = false;
    bool showMarkerTable = false;
    bool markerTableMode = false;
    bool deltaMode = false;
    std::optional<int> tableSortColumn;
    bool tableSortAscending = true;
    std::array<double, 4> tableColumnWidths{48, 110, 40, 60};
    double lastScale = 1.0;
    bool blinkOn = false;
    std::optional<QPointF> hoverPos;
    std::optional<double> hoverFreqGhz;
    bool showHoverInfo = true;
    double smithPlotSize = 0.0;
    bool isCapturingImage = false;
    bool showLegend = true;
    bool monoColors = false;
    bool showMarkerBox = true;
    bool markerBoxUseFileNames = false;
    std::array<QPointF, 2> legendOffset{QPointF(9999, 8), QPointF(9999, 8)};           // rectangular, Smith
    std::array<QPointF, 2> markerBoxOffset{QPointF(9999, 9999), QPointF(9999, 9999)};  // rectangular, Smith
    bool showGraphTitle = false;
    QString graphTitle;
    bool showFreqRangeLabel = false;
    ChartTextStyles textStyles;
    bool deembedPanelOpen = false;
    bool& deembedEnabled = deembedState_->deembedEnabled;
    bool& deembedApplied = deembedState_->deembedApplied;
    bool& deembedResetWarning = deembedState_->deembedResetWarning;
    QString& deembedInputPath = deembedState_->deembedInputPath;
    QString& deembedOutputPath = deembedState_->deembedOutputPath;
    bool& deembedFlipInput = deembedState_->deembedFlipInput;
    bool& deembedFlipOutput = deembedState_->deembedFlipOutput;
    // Per data set record, never per name or path (see ChartDeembedState).
    const std::vector<ChartDeembedState::SetResult>& deembeddedData = deembedState_->results();
    std::optional<int> monteCarloTotalRuns;
    std::optional<ViewRange> savedFreqView;
    bool xZoomMode = false;
    std::optional<double> xZoomStart, xZoomEnd;
    bool yZoomMode = false;
    std::optional<double> yZoomStart, yZoomEnd;
    bool hLineMode = false;
    std::optional<double> hLineLive;
    std::vector<double> hLines;
    bool vLineMode = false;
    std::optional<double> vLineLive;
    std::vector<double> vLines;

    // ---- data set operations
    void addFile(RFFilePtr file);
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
    // Recomputes the Y view for the loaded data and publishes the frequency view.
    void autoScaleYAxis() { _autoScaleYAxis(); }
    int loadedFilePortCount() const;
    std::vector<std::string> currentFilePaths() const;
    void showSingleParam(int i, int j);
    // Loads each Touchstone or zip path in turn (dropped files, the explorer, configurations).
    void handleSharedPaths(const QStringList& paths);

    // ---- trace maths
    void findPeakMarkers(bool findMax);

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
    void setShowFreqRangeLabel(bool on);
    void setShowLegend(bool on);
    void setGraphTitle(const QString& title);
    void setShowGraphTitle(bool on);
    void setShowMarkerTable(bool on);
    void setShowHoverInfo(bool on);
    void setShowMarkerBox(bool on);
    void setChartTypeByName(const QString& name);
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

    // ---- markers
    int maxTuneMarkers() const;
    std::vector<double> tuningFrequencies() const;
    std::map<int, double> tuningMarkerBWs() const;
    std::map<int, int> tuningMarkerOutPorts() const;
    void restoreMarkersFromCkt(const std::vector<double>& ghz, const std::map<int, double>& bws,
                               const std::map<int, int>& ports);
    void replaceMarkersGhz(const std::vector<double>& ghz);

    // The colour of a trace palette entry.
    static std::uint32_t paletteColor(std::size_t i) { return palette[i % palette.size()]; }

  signals:
    // Everything a redraw needs: emitted once per operation.
    void changed();
    void freqRangeNotified(korvex::ViewRange range);
    void markersNotified(const std::vector<double>& ghz);
    void smithFormatNotified(const QString& name);
    void copyChartRequested();

  private:
    // Data sets.
    void _ensureSeriesVisibility(std::size_t n);
    void _setAllVisibility();
    void _setReflectionOnlyVisibility();
    // Opening files.
    void _loadFile();
    void _loadPickedFile(const QString& path);
    void _loadFileFromPath(const QString& path);
    std::optional<RFFile> _parseSnpFile(const QString& path);
    std::vector<RFFile> _parseSnpFilesFromZip(const QString& path);
    // Opening CSV files and saving Touchstone files.
    void _loadCsvFile();
    void _saveToSnP(const RFFilePtr& file);
    void _saveAllCheckedToSnP();
    std::pair<std::string, std::string> _buildSnPContent(const RFFile& file) const;
    // Trace maths.
    void _updateGlobalState(bool forceFullRange = false);
    void _applyYScale();
    void _autoScaleYAxis();
    // The points a set is drawn and scaled from: its de-embedded points while they apply.
    const std::vector<TouchstonePoint>& dataShownFor(const RFFile& f) const;
    // Chart series (Part of the chart screen's build).
    std::vector<LineSeries> _buildChartSeries(ChartType type);
    // Rectangular chart.
    LineChartData _buildCartesianChart(std::vector<LineSeries>& series) const;
    static std::vector<Intersection> _findVLineIntersections(const std::vector<LineSeries>& series, double x);
    static std::vector<Intersection> _findHLineIntersections(const std::vector<LineSeries>& series, double y);
    double _yTicksReservedSize() const;
    double _yTitleNameSize() const;
    double _xTitleNameSize() const;
    double _xTicksReservedSize() const;
    double _leftAxisWidth() const;
    // Markers.
    void _addMarkerAtGHz(double ghz);
    void _addNewMarker();
    void _stepMarkerFrequency(int index, bool up, int multiplier = 1);
    void _startContinuousMove(int index, bool up);
    void _stopContinuousMove();
    void _deleteMarker(int index);
    void _showLongPressNoticeIfNeeded();
    QString _getMarkerLabel(int index) const;
    bool _isTuneMarker(int index) const;
    // View buttons.
    void _resetView();
    void _yZoom(double factor);
    void _yReset();
    void _toggleXZoomMode();
    void _toggleYZoomMode();
    void _hLineTap();
    void _hLineLongPress();
    void _vLineTap();
    void _vLineLongPress();
    void _chooseChartType(ChartType type);
    void _openFontDialog(const QString& title, const ChartFontStyle& current,
                         const std::function<void(const ChartFontStyle&)>& onChosen);

    void showMessage(const QString& text, std::uint32_t background, int ms,
                     std::uint32_t textColor = 0xFFFFFFFF);
    void publishFreqRange();
    void publishMarkers();
    void publishSmithFormat(const QString& name);

    RFGraphScreenConfig config_;
    bool attached_ = false;
    bool notifiersMade_ = false;
    QPointer<MessageBar> messageBar_;
    QPointer<QWidget> dialogParent_;
    QTimer* blinkTimer_ = nullptr;
    QTimer* markerRepeatTimer_ = nullptr;
    ViewRange freqRangeValue_{0.0, 1.0};
    std::vector<double> markersValue_;
    QString smithFormatName_ = "resistReact50";
};

}  // namespace korvex
