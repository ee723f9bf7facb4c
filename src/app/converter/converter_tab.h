#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bands/band_tables.h"
#include "common/message_bar.h"
#include "common/tab_state.h"
#include "convert/converter_engines.h"
#include "convert/port_ops.h"
#include "convert/summary_table.h"
#include "rf/rf_file.h"

namespace korvex {

// One row of the tool table.
struct ToolMeta {
    ToolType tool;
    QString title;
    QString subtitle;
    QString icon;    // a short glyph drawn in the card's circle
    unsigned color;  // 0xAARRGGBB
};
const std::vector<ToolMeta>& _toolMeta();
const ToolMeta* _getToolMeta(ToolType tool);

// The Converter tab's state: its inputs, the settings of its seven tools, the outputs of the last
// run and what the screen shows of them. Every operation changes the fields and emits changed()
// once; the view rebuilds from the fields. Runs and file loads work away from the interface
// thread on copies of what they need, and their results are applied when they come back.
class ConverterTabState : public TabState {
    Q_OBJECT
  public:
    explicit ConverterTabState(QObject* parent = nullptr);
    ~ConverterTabState() override;

    // ---- fields (defaults as the tab starts) ----
    std::vector<InputItem> _inputs;
    PendingExports _pendingExports;
    bool _busy = false;
    std::optional<QString> _status;
    std::optional<QString> _statusBadge;
    std::optional<QString> _outputDir;
    ToolType _tool = ToolType::snpToCsv;
    bool _showToolHome = true;
    // The main window reads this name to learn whether a tool is open.
    bool& toolHome = _showToolHome;
    CsvLayout _csvLayout = CsvLayout::wide;
    ValueFormat _csvValueFormat = ValueFormat::dbPhase;
    FreqUnit _csvFreqUnit = FreqUnit::ghz;
    bool _csvSideBySide = true;
    std::optional<QString> _csvInputFormatLabel;
    SourceSelections sel;  // slice, mapping, range and align sources and their ports
    bool _mapTranspose = false;
    bool _mapSideBySide = true;
    TouchstoneOutFormat _fmtOutFormat = TouchstoneOutFormat::ri;
    FreqUnit _fmtOutUnit = FreqUnit::ghz;
    bool _fmtSideBySide = true;
    std::optional<QString> _fmtInputFormatLabel;
    QString _rangeStartGhz = "0";
    QString _rangeStopGhz = "6";
    bool _rangeUsePoints = true;
    QString _rangePoints = "601";
    QString _rangeStepGhz = "0.01";
    AlignGrid _alignGrid = AlignGrid::useA;
    QString _alignAInfo;
    QString _alignBInfo;
    bool _alignSideBySide = true;
    std::vector<SummaryRow> _summaryRows;
    std::optional<RadioTech> _summaryTech;
    QString _summaryBandsText =
        "n5,n8,n12,n13,n14,n20,B21,B32,n26,n28,n71\n"
        "n1,n2,n3,n4,n25,n66,n7,n34,n38,n39,n40,n41,n42,n43,n48,n49,n70,n77,n78,n79\n"
        "U1,U2,U4,U5,U8";
    QString _summaryGsmBandsText = "GSM850,EGSM900,DCS1800,PCS1900";
    double _summaryChannelBwMhz = 10;
    bool _summaryShowLow = true, _summaryShowMid = true, _summaryShowHigh = true;
    double _summaryRlDb = -3;
    bool _summaryTxIl1On = true;
    double _summaryTxIl1Db = -4;
    bool _summaryTxIl2On = true;
    double _summaryTxIl2Db = -4;
    bool _summaryRxIlOn = true;
    double _summaryRxIlDb = -4;
    double _summaryMinBwMhz = 10;
    QString _summaryDefaultSort = "band";
    std::optional<QString> _summarySortColumn;
    bool _summarySortAscending = true;
    std::vector<QString> _folders;
    QString _resultText;
    QString _asIsText;
    QString _toBeText;
    // Preview positions; the view restores them after each rebuild. A run sets them back to 0.
    int _csvPreviewScroll = 0;
    int _summaryScroll = 0;
    std::vector<double> _csvColumnWidths;
    int _asIsScroll = 0;
    int _toBeScroll = 0;
    bool _syncingScroll = false;

    // ---- derived values ----
    std::vector<InputItem> _selectedInputs() const { return selectedInputs(_inputs); }
    bool _hasExport() const { return !_pendingExports.empty(); }
    bool _sideBySideOfTool() const;

    // ---- the main window and the other tabs ----
    void receiveFilesFromPlot(const std::vector<RFFilePtr>& records);
    void _onBackToToolHome();
    bool stepBack() override;
    void runDuplexerSummaryExample();
    // Set by the view: hands data sets to the Plot tab, with the sources that gave none, each named
    // with why ("; "-joined, empty when none).
    using SendToPlot = std::function<void(std::vector<RFFilePtr>, const QString& notSent)>;
    SendToPlot sendToPlot;

    // ---- tools ----
    void openTool(ToolType tool);
    void _run();

    // ---- inputs ----
    void _pickFiles();
    void addFiles(const QStringList& paths);
    void _pickFolder();
    void scanFolder(QString path);
    void _clearInputs();
    void removeInput(int row);
    void setInputSelected(int row, bool selected);

    // ---- outputs ----
    void _exportFiles();
    void _shareFiles();
    void _sendToPlotTab();
    void _pickOutputDir();
    std::vector<QString> _sourcePathsForCurrentTool() const;

    // ---- option panels ----
    void setSliceSource(const std::optional<std::string>& key);
    void setMapSource(const std::optional<std::string>& key);
    void setRangeSource(const std::optional<std::string>& key);
    void setAlignA(const std::optional<std::string>& key);
    void setAlignB(const std::optional<std::string>& key);
    void _setOldToNew(int sourcePort, int newPort);
    void _setPreviewSideBySide(bool value);
    void sortSummaryBy(const QString& key);
    std::vector<SummaryRow> _sortedSummaryRows() const;
    // Applies one change of plain settings and tells the view.
    void update(const std::function<void(ConverterTabState&)>& change);
    // A typed option was left: outputs made with another value are no longer offered.
    void typedOptionsEdited();

    // ---- platform seams; tests replace them ----
    std::function<QStringList()> openFilesDialog;
    std::function<QString(const QString& title)> folderDialog;
    std::function<QString(const QString& title, const QString& suggestedName)> saveDialog;
    std::function<bool(const QString& text)> confirmReplace;
    // Shows the written files to the user; false when nothing could show them.
    std::function<bool(const QStringList& paths, const QString& subject)> shareSheet;
    // Folder of the example assets ("<program>/assets/examples" when empty).
    QString examplesFolder;
    // Widget that dialogs open over.
    QPointer<QWidget> dialogParent;
    // The window's message line: what a worker's result says joins the notice of the step that
    // started the work (inCurrentStep), never over a newer step's.
    std::function<MessageBar*()> messageBar;

  signals:
    // Asks the view to bring the preview panes back to their tops.
    void previewsToTop();
    // A step's outcome for the window's message line (MessageBar::showOutcome).
    void message(const QString& text, StepOutcome outcome);

  private:
    // The status line says every outcome; one short of a whole success is said on the message line
    // too, where it is seen in full whichever panel is shown.
    void sayStatus(StepOutcome outcome);
    void _sanitizeSelectionsInState();
    // Everything the current tool's run reads, as one text: outputs are only offered while the
    // options still say what they were made with.
    std::string runOptionsKey() const;
    // Drops the waiting outputs, with the previews, status and badge that spoke of them, once the
    // options no longer match the run that made them. True when something was dropped.
    bool dropStaleOutputs();
    // Empties the results, pending outputs, status and badge, as opening a tool or the tool home does.
    void clearResults();
    void _sanitizeSelectionsAsync();
    // After the input list changed: the tools' sources, the waiting outputs and the inputs' format
    // follow it; `status`, when given, is the new status line.
    void inputsChanged(const std::optional<QString>& status = std::nullopt);
    void _refreshSxpPorts();
    void _refreshMapPorts();
    void _refreshInputFormats();
    void setAlignSource(bool fileA, const std::optional<std::string>& key);
    // Loads the port count of a source away from the interface thread and applies it while that
    // source is still the chosen one.
    void loadPortCount(std::optional<std::string> SourceSelections::*source, std::function<void(int)> apply);
    // Lets go of the waiting outputs on a worker: the text of ten million points is gigabytes, and
    // handing its memory back holds the thread that frees it for a good part of a second.
    void dropExports();
    void startFrame(bool twoPanes, const QString& workingText);
    void applyOutcome(EngineOutcome o, ToolType tool, std::string optionsKey);
    void _runSnpSummaryTable();
    QString privateFolder();
    // One file an export or a share writes: one of the waiting outputs, or a text of its own.
    struct ExportTarget;
    // Writes the targets away from the interface thread with the outputs shared, busy meanwhile;
    // `done` gets the failure's text or nothing.
    void writeOutputs(std::vector<ExportTarget> targets,
                      std::function<void(std::optional<std::string>)> done);
    // Runs `work` away from the interface thread and `done` with its value on it, unless the state is gone.
    template <class T>
    void background(std::function<T()> work, std::function<void(T)> done);

    std::unique_ptr<QTemporaryDir> tempDir_;
    int handedOverCount_ = 0;
    // Each single-source loader takes a ticket; a later choice makes an earlier load's answer stale.
    int loadTicket_ = 0;
    // The range source whose band the range fields were last filled from (asked for; the load may
    // still run): every way a source is chosen fills them once, through setRangeSource.
    std::optional<std::string> rangeFilledFor_;
    // The same for the information lines of File A and File B.
    std::optional<std::string> alignInfoFor_[2];
    // The options of the run whose outputs wait in _pendingExports.
    std::string pendingOptionsKey_;
};

// The Converter tab's screen.
class ConverterTabView;
class TitleBar;
class ConverterTab : public QWidget {
    Q_OBJECT
  public:
    ConverterTab(ConverterTabState* state, ConverterTabState::SendToPlot onSendToPlot,
                 QWidget* parent = nullptr);

    ConverterTabState::SendToPlot onSendToPlot;
    ConverterTabState* state() const { return state_; }
    TitleBar* titleBar() const { return titleBar_; }

  private:
    // The window's message line, or the tab's own when the window has none.
    MessageBar* messageBar();

    ConverterTabState* state_;
    TitleBar* titleBar_;
    // The message line used when the window has none (a tab shown on its own).
    QPointer<MessageBar> ownBar_;
};

}  // namespace korvex
