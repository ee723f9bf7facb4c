/*
 * Runs the SNP summary-table tool and orders its rows for the view. A run copies the sources, from
 * the checked inputs and the listed folders, and the tab's summary settings into a SummarySettings
 * value. It then analyses the files on a worker and, when the work returns, stores the rows and a
 * single pending "summary.csv" stamped with the options key taken at the start. Sorting only
 * changes how the stored rows are ordered. The example loader copies four bundled S3P files into
 * the tab's private folder, makes them the only inputs, opens the tool with NR chosen and starts
 * the run.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "converter/background_run.h"
#include "converter/converter_tab.h"
#include "platform/file_writer.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"

namespace korvex {

// No column is passed until the user has clicked one; before that sortSummaryRows gets only the
// default sort key and the direction.
std::vector<SummaryRow> ConverterTabState::_sortedSummaryRows() const {
    std::optional<std::string> column;
    if (_summarySortColumn) column = _summarySortColumn->toStdString();
    return sortSummaryRows(_summaryRows, _summaryDefaultSort.toStdString(), column, _summarySortAscending);
}

// Clicking the current column again flips the direction, and a different column starts ascending:
// "band" clicked twice sorts ascending, then descending.
void ConverterTabState::sortSummaryBy(const QString& key) {
    if (_summarySortColumn == key) {
        _summarySortAscending = !_summarySortAscending;
    } else {
        _summarySortColumn = key;
        _summarySortAscending = true;
    }
    // The export writes the rows in this order: a file saved in the old one is not what it would write.
    _statusBadge.reset();
    emit changed();
}

void ConverterTabState::_runSnpSummaryTable() {
    std::vector<std::string> folders;
    for (const auto& f : _folders) folders.push_back(f.toStdString());
    const auto keys = summarySourceKeys(_inputs, folders);
    // Refused before anything is touched: the flag stays clear and the previous rows and outputs
    // remain.
    if (keys.empty()) {
        _status = "No file selected (check files or select folder).";
        emit changed();
        return;
    }
    SummarySettings s;
    s.tech = _summaryTech;
    s.bandsText = _summaryBandsText.toStdString();
    s.gsmBandsText = _summaryGsmBandsText.toStdString();
    s.channelBwMhz = _summaryChannelBwMhz;
    s.showLow = _summaryShowLow;
    s.showMid = _summaryShowMid;
    s.showHigh = _summaryShowHigh;
    s.rlDb = _summaryRlDb;
    s.txIl1On = _summaryTxIl1On;
    s.txIl1Db = _summaryTxIl1Db;
    s.txIl2On = _summaryTxIl2On;
    s.txIl2Db = _summaryTxIl2Db;
    s.rxIlOn = _summaryRxIlOn;
    s.rxIlDb = _summaryRxIlDb;
    s.minBwMhz = _summaryMinBwMhz;
    s.defaultSort = _summaryDefaultSort.toStdString();
    // The worker gets copies of the inputs, keys and settings, so edits made while it runs never
    // reach the analysis.
    const auto inputs = _inputs;
    _busy = true;
    _status = "Analyzing SNP files...";
    // The previous outputs, rows and previews go before the run, so nothing of an earlier result
    // is shown beside the "Analyzing" line.
    dropExports();
    _summaryRows.clear();
    _resultText.clear();
    _asIsText.clear();
    emit changed();
    background<SummaryOutcome>(
        [inputs, keys, s] { return runSummaryTable(inputs, keys, s); },
        [this, key = runOptionsKey()](SummaryOutcome o) {
            _busy = false;
            // A failed run leaves the rows and outputs as cleared at the start; only the status
            // says why.
            if (o.error) {
                _status = QString("Failed: ") + QString::fromStdString(*o.error);
                emit changed();
                sayStatus(StepOutcome::refused);
                return;
            }
            _summaryRows = std::move(o.rows);
            _status = QString::fromStdString(summaryDoneText(o));
            const StepOutcome outcome = summaryStepOutcome(o);
            _resultText = "Summary Table (Tx/Rx = best S-param dB at LMH)";
            // One output only; _exportFiles writes the rows in their current sort order in its
            // place.
            _pendingExports = std::vector{PendingExportFile{"summary.csv", std::move(o.csv)}};
            pendingOptionsKey_ = key;
            _csvPreviewScroll = _summaryScroll = 0;
            // If the options changed during the run, the key stamped above no longer matches and
            // the new rows and output are withdrawn at once.
            dropStaleOutputs();
            emit changed();
            emit previewsToTop();
            sayStatus(outcome);
        });
}

void ConverterTabState::runDuplexerSummaryExample() {
    _busy = true;
    _status = "Loading example S3P files...";
    emit changed();
    static const char* kExamples[] = {"B71_Dux_P.s3p", "B71_Dux_B.S3P", "B7_Dux_um.s3p", "B21_Dux_A.S3P"};
    // An empty examplesFolder means the assets folder beside the executable.
    const QString folder = examplesFolder.isEmpty()
                               ? QCoreApplication::applicationDirPath() + "/assets/examples"
                               : examplesFolder;
    std::vector<InputItem> items;
    // Any read or write failure ends the whole load: `items` is never assigned, so the inputs from
    // before are kept.
    try {
        // The copies go into this tab's own temporary folder, never a fixed name in the shared one.
        const QDir dir(privateFolder());
        for (const char* name : kExamples) {
            // The copies, not the asset files, become the inputs.
            const std::string bytes = readFileBytes((folder + "/" + name).toStdString());
            const QString target = dir.filePath(name);
            if (const QString error = writeWholeFile(target, QByteArray::fromStdString(bytes));
                !error.isEmpty())
                throw Error(error.toStdString());
            items.push_back({target.toStdString(), name, nullptr, true});
        }
    } catch (const std::exception& e) {
        _busy = false;
        _status = QString("Example load failed: ") + e.what();
        emit changed();
        sayStatus(StepOutcome::refused);
        return;
    }
    // The examples replace the whole list, and the folders are cleared so that summarySourceKeys
    // sees only the copies.
    _inputs = std::move(items);
    _folders.clear();
    _tool = ToolType::snpSummaryTable;
    _showToolHome = false;
    _summaryTech = RadioTech::nr;
    clearResults();
    // The flag is released before the run starts, because _runSnpSummaryTable sets it again and
    // clears the outputs itself.
    _busy = false;
    _sanitizeSelectionsInState();
    emit changed();
    _runSnpSummaryTable();
}

}  // namespace korvex
