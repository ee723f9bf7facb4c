/*
 * Implements the Converter tab's state: its input list, the seven tools' runs, their pending
 * outputs and the export, share and plot hand-overs. Every tool run captures copies of what it
 * reads, works through background() and applies the result on return, together with the options
 * key computed at the start. pendingOptionsKey_ holds that key while outputs wait; every setter
 * calls dropStaleOutputs, which compares it with runOptionsKey() and withdraws the outputs and
 * previews when they differ. Source changes first sanitize the selections at once, then load port
 * counts, bands and format labels on workers, and these answers are only applied while their
 * source is still the chosen one.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <unordered_set>

#include "chart/frequency_text.h"
#include "common/saves_under_way.h"
#include "common/worker_pools.h"
#include "converter/background_run.h"
#include "converter/converter_tab.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"
#include "rf/number_text.h"
#include "rf/snp_save_names.h"
#include "rf/text_bytes.h"
#include "rf/ways_in.h"
#include "rf/zip_reader.h"

namespace korvex {

namespace {

std::string str(const QString& s) {
    return s.toStdString();
}
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Returns a copy, so that a worker owns its item; the result is empty when there is no key or no
// input has that path (for example one removed since).
std::optional<InputItem> itemCopy(const std::vector<InputItem>& inputs,
                                  const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    if (const InputItem* i = inputItemByPath(inputs, *key)) return *i;
    return std::nullopt;
}

// Loads an input for a panel; a held text that does not parse counts as not loaded.
std::optional<LoadedInput> quietLoad(const std::optional<InputItem>& item,
                                     SnpArchiveFiles* archives = nullptr,
                                     StatedReference stated = StatedReference::one) {
    // Any exception from loading becomes "not loaded", so a bad file only leaves a panel's details
    // empty.
    if (!item) return std::nullopt;
    try {
        return loadInputItem(*item, nullptr, stated, archives);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Built once on the first call; the reference returned stays valid for the program's life. The
// colors are 0xAARRGGBB.
const std::vector<ToolMeta>& _toolMeta() {
    static const std::vector<ToolMeta> meta = {
        {ToolType::snpSummaryTable, QString::fromUtf8("SNP \u25BA Table"), "Data Summary Table (NR/LTE)",
         QString::fromUtf8("\u2637"), 0xFF3F51B5},
        {ToolType::snpToCsv, QString::fromUtf8("SNP \u25BA CSV"), "Wide/Long export",
         QString::fromUtf8("\u25A6"), 0xFF3F51B5},
        {ToolType::sxpToS2p, QString::fromUtf8("SxP \u25BA S2P"), "Port select slice",
         QString::fromUtf8("\u21C4"), 0xFF2196F3},
        {ToolType::portMapping, "Port Change", "Port mapping & transpose", QString::fromUtf8("\u25CE"),
         0xFF673AB7},
        {ToolType::formatConvert, QString::fromUtf8("dB \u25C4\u25BA Re/Im"), "Format rewrite",
         QString::fromUtf8("\u21BB"), 0xFF009688},
        {ToolType::freqRangeModify, "Freq. Change", "Range & resample", QString::fromUtf8("\u223F"),
         0xFFFF9800},
        {ToolType::alignTwoSnp, "Align 2 SNPs", "Same freq & points", QString::fromUtf8("\u21C6"),
         0xFF4CAF50},
    };
    return meta;
}

// A linear search over the seven entries; a tool missing from the table gives nullptr.
const ToolMeta* _getToolMeta(ToolType tool) {
    for (const auto& m : _toolMeta())
        if (m.tool == tool) return &m;
    return nullptr;
}

// Each default seam reads dialogParent when it is called, so a parent set after construction still
// applies.
ConverterTabState::ConverterTabState(QObject* parent) : TabState(parent) {
    openFilesDialog = [this] {
        return FileDialogs::openFiles(dialogParent, "Select Files",
                                      {qs(dialogFilter(Intake::converterPick, "S-parameter files"))});
    };
    folderDialog = [this](const QString& title) { return FileDialogs::folder(dialogParent, title); };
    saveDialog = [this](const QString& title, const QString& suggested) {
        return FileDialogs::saveFile(dialogParent, title, suggested, QString());
    };
    confirmReplace = [this](const QString& text) {
        return FileDialogs::confirm(dialogParent, "Replace files?", text);
    };
    // The desktop has no share sheet: the folder holding the written files opens in the file
    // manager, from where the user drags or mails them.
    shareSheet = [](const QStringList& paths, const QString&) {
        // False for an empty list or when the folder cannot be opened; only the first file's
        // folder is opened, which holds all the files because _shareFiles writes them into one
        // folder.
        return !paths.isEmpty() &&
               QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath()));
    };
}

ConverterTabState::~ConverterTabState() = default;

// The change and any withdrawal of outputs it causes are covered by this one changed().
void ConverterTabState::update(const std::function<void(ConverterTabState&)>& change) {
    change(*this);
    dropStaleOutputs();
    emit changed();
}

// Nothing is emitted unless outputs were actually withdrawn.
void ConverterTabState::typedOptionsEdited() {
    if (dropStaleOutputs()) emit changed();
}

// The tool's number comes first, then each field joined by a 0x1f separator, so two fields cannot
// run together into the same text.
std::string ConverterTabState::runOptionsKey() const {
    std::string key = std::to_string(static_cast<int>(_tool));
    const auto text = [&key](const std::string& t) {
        key += '\x1f';
        key += t;
    };
    // Numbers pass through std::to_string(double): -3 becomes "-3.000000", and so do the enums and
    // flags passed here.
    const auto number = [&](double v) { text(std::to_string(v)); };
    // A chosen key is written as "+" and the key, and no choice as "-", so a source named "-"
    // ("+-") is never mistaken for no source.
    const auto source = [&](const std::optional<std::string>& k) { text(k ? "+" + *k : std::string("-")); };
    // Only the checked inputs, in list order: checking, unchecking or removing one changes the
    // key.
    const auto selectedInputs = [&] {
        for (const auto& i : _inputs)
            if (i.selected) text(i.path);
    };
    const auto touchstoneOutput = [&] {
        number(static_cast<int>(_fmtOutFormat));
        number(static_cast<int>(_fmtOutUnit));
    };
    switch (_tool) {
        case ToolType::snpToCsv:
            number(static_cast<int>(_csvLayout));
            number(static_cast<int>(_csvValueFormat));
            number(static_cast<int>(_csvFreqUnit));
            selectedInputs();
            break;
        case ToolType::snpSummaryTable: {
            // The rows' order is taken when they are exported: sorting leaves the outputs current.
            std::vector<std::string> folders;
            for (const auto& f : _folders) folders.push_back(str(f));
            for (const auto& k : summarySourceKeys(_inputs, folders)) text(k);
            // -1 marks no technology chosen.
            number(_summaryTech ? static_cast<int>(*_summaryTech) : -1);
            text(str(_summaryBandsText));
            text(str(_summaryGsmBandsText));
            for (double v : {_summaryChannelBwMhz, _summaryRlDb, _summaryTxIl1Db, _summaryTxIl2Db,
                             _summaryRxIlDb, _summaryMinBwMhz})
                number(v);
            for (bool b : {_summaryShowLow, _summaryShowMid, _summaryShowHigh, _summaryTxIl1On,
                           _summaryTxIl2On, _summaryRxIlOn})
                number(b);
            break;
        }
        case ToolType::sxpToS2p:
            source(sel.sliceSource);
            number(sel.slicePortA);
            number(sel.slicePortB);
            touchstoneOutput();
            break;
        case ToolType::portMapping:
            // The preview ports choose what the panes show, not what is written.
            source(sel.mapSource);
            number(_mapTranspose);
            // The whole mapping is written in port order, so a swap of two ports changes the key.
            for (int p : sel.mapOldToNew) number(p);
            touchstoneOutput();
            break;
        case ToolType::formatConvert:
            selectedInputs();
            touchstoneOutput();
            break;
        case ToolType::freqRangeModify:
            source(sel.rangeSource);
            // Trimmed: spaces typed around a value leave the outputs current.
            text(str(_rangeStartGhz.trimmed()));
            text(str(_rangeStopGhz.trimmed()));
            number(_rangeUsePoints);
            // Only the field the mode uses counts, so editing the other one keeps the outputs.
            text(str(_rangeUsePoints ? _rangePoints.trimmed() : _rangeStepGhz.trimmed()));
            touchstoneOutput();
            break;
        case ToolType::alignTwoSnp:
            source(sel.alignA);
            source(sel.alignB);
            number(static_cast<int>(_alignGrid));
            touchstoneOutput();
            break;
    }
    return key;
}

bool ConverterTabState::dropStaleOutputs() {
    // With nothing pending, the key is not computed at all and false is returned.
    if (_pendingExports.empty() || runOptionsKey() == pendingOptionsKey_) return false;
    // The previews and their "Export ready" lines speak of the withdrawn outputs as well.
    clearResults();
    // The rows came from the same run as the outputs, so they go with them.
    _summaryRows.clear();
    return true;
}

QString ConverterTabState::privateFolder() {
    // Made on first use and remade when it has become invalid; the same folder serves the example
    // copies and the shared files.
    if (!tempDir_ || !tempDir_->isValid()) tempDir_ = std::make_unique<QTemporaryDir>();
    if (!tempDir_->isValid()) throw Error("cannot create a private temporary folder");
    return tempDir_->path();
}

bool ConverterTabState::_sideBySideOfTool() const {
    switch (_tool) {
        case ToolType::snpToCsv:
            return _csvSideBySide;
        case ToolType::portMapping:
            return _mapSideBySide;
        case ToolType::formatConvert:
            return _fmtSideBySide;
        case ToolType::alignTwoSnp:
            return _alignSideBySide;
        default:
            // Tools without their own preview choice always count as side by side.
            return true;
    }
}

// ---------------------------------------------------------------- tools

void ConverterTabState::clearResults() {
    // Neither the summary rows nor the input format labels are cleared here; dropExports also
    // clears the "Saved" badge.
    _resultText.clear();
    _asIsText.clear();
    _toBeText.clear();
    dropExports();
    _status.reset();
}

void ConverterTabState::openTool(ToolType tool) {
    // Ignored while a worker runs, so the tool cannot change under the run that started there.
    if (_busy) return;
    _tool = tool;
    _showToolHome = false;
    clearResults();
    // Selections are fixed before the emit so that the view never shows a source the new tool
    // cannot use; the loads that depend on them follow after.
    _sanitizeSelectionsInState();
    emit changed();
    _sanitizeSelectionsAsync();
}

void ConverterTabState::_onBackToToolHome() {
    // The open tool is kept; only the home page shows and the results go.
    _showToolHome = true;
    clearResults();
    emit changed();
}

bool ConverterTabState::stepBack() {
    // False at the home page, where there is no step back inside the tab.
    if (_showToolHome) return false;
    _onBackToToolHome();
    return true;
}

void ConverterTabState::dropExports() {
    // "Saved" speaks of the outputs that were written: whatever replaces or removes them was not.
    _statusBadge.reset();
    if (_pendingExports.empty()) return;
    // Nothing waits for the release: the texts are only let go, away from the window thread.
    startOnWorker(generalWorkerPool(), [gone = std::move(_pendingExports)]() mutable { gone.clear(); });
    // Set again after the move so that the field has a known empty value.
    _pendingExports = {};
}

// With twoPanes false the second preview pane keeps its text.
void ConverterTabState::startFrame(bool twoPanes, const QString& workingText) {
    _busy = true;
    _status = workingText;
    _resultText.clear();
    _asIsText.clear();
    if (twoPanes) _toBeText.clear();
    dropExports();
    emit changed();
}

void ConverterTabState::sayStatus(StepOutcome outcome) {
    // A whole success adds nothing beyond the status line, and an empty status says nothing.
    if (outcome != StepOutcome::done && _status && !_status->isEmpty()) emit message(*_status, outcome);
}

void ConverterTabState::applyOutcome(EngineOutcome o, ToolType tool, std::string optionsKey) {
    _busy = false;
    _status = qs(o.status);
    // A run that did not start changes only the flag and the status: the outputs and previews from
    // before stay.
    if (o.started) {
        // The written files' texts are the largest part of an outcome: taken, not copied.
        dropExports();
        _pendingExports = std::move(o.exports);
        pendingOptionsKey_ = std::move(optionsKey);
        _resultText = qs(o.resultText);
        _asIsText = qs(o.asIsText);
        _toBeText = qs(o.toBeText);
        if (o.inputFormatLabel) {
            if (tool == ToolType::snpToCsv) _csvInputFormatLabel = qs(*o.inputFormatLabel);
            if (tool == ToolType::formatConvert) _fmtInputFormatLabel = qs(*o.inputFormatLabel);
        }
        if (o.resetColumnWidths) _csvColumnWidths.clear();
        if (o.success) {
            // Preview positions go back to the top only on success; a partial result keeps the
            // user's place.
            _asIsScroll = _toBeScroll = _csvPreviewScroll = 0;
        }
    }
    // Options changed while the run was under way: its outputs are not what they say now.
    dropStaleOutputs();
    emit changed();
    if (o.success) emit previewsToTop();
    sayStatus(o.outcome);
}

void ConverterTabState::_run() {
    // The tool and the options key are fixed when the run starts, so a tool or option changed
    // during the run cannot relabel its outputs.
    const ToolType tool = _tool;
    // A refused precheck never sets the busy flag and never clears the previous outputs.
    const auto refuse = [this](const EngineOutcome& r) {
        _status = qs(r.status);
        emit changed();
        sayStatus(StepOutcome::refused);
    };
    const auto apply = [this, tool, key = runOptionsKey()](EngineOutcome o) {
        applyOutcome(std::move(o), tool, key);
    };
    // The output format and unit are copied for the worker, like every other value the runs read.
    const auto format = _fmtOutFormat;
    const auto unit = _fmtOutUnit;
    switch (tool) {
        case ToolType::snpToCsv: {
            const auto inputs = _selectedInputs();
            if (auto r = precheckSnpToCsv(inputs)) return refuse(*r);
            const auto layout = _csvLayout;
            const auto vf = _csvValueFormat;
            const auto cu = _csvFreqUnit;
            startFrame(true, QString::fromUtf8("SNP\u2192CSV conversion (Preview)..."));
            background<EngineOutcome>([=] { return _runSnpToCsv(inputs, layout, vf, cu); }, apply);
            return;
        }
        case ToolType::snpSummaryTable:
            _runSnpSummaryTable();
            return;
        case ToolType::sxpToS2p: {
            if (auto r = precheckSxpToS2p(sel.sliceSource)) return refuse(*r);
            const auto item = itemCopy(_inputs, sel.sliceSource);
            const int a = sel.slicePortA;
            const int b = sel.slicePortB;
            // The source is read before the frame starts: a source that does not load leaves the
            // previous outputs in place, so nothing is cleared until the answer is back.
            _busy = true;
            _status = QString::fromUtf8("SxP\u2192S2P conversion (Preview)...");
            emit changed();
            // Only the flag and status are set here; applyOutcome replaces the outputs only if the
            // run started.
            background<EngineOutcome>([=] { return _runSxpToS2p(item, a, b, format, unit); }, apply);
            return;
        }
        case ToolType::portMapping: {
            if (auto r = precheckPortMapping(sel.mapSource)) return refuse(*r);
            const std::string key = *sel.mapSource;
            const auto item = itemCopy(_inputs, sel.mapSource);
            const bool transpose = _mapTranspose;
            const auto oldToNew = sel.mapOldToNew;
            const int from = sel.mapPreviewFrom;
            const int to = sel.mapPreviewTo;
            startFrame(true, "Port Mapping conversion (Preview)...");
            background<EngineOutcome>(
                [=] { return _runPortMapping(key, item, transpose, oldToNew, from, to, format, unit); },
                apply);
            return;
        }
        case ToolType::formatConvert: {
            const auto inputs = _selectedInputs();
            if (auto r = precheckFormatConvert(inputs)) return refuse(*r);
            startFrame(true, "Format conversion (Preview)...");
            background<EngineOutcome>([=] { return _runFormatConvert(inputs, format, unit); }, apply);
            return;
        }
        case ToolType::freqRangeModify: {
            // The fields go as typed; the precheck reads them and gives the refusal or a grid
            // maker.
            const RangeFields fields{str(_rangeStartGhz), str(_rangeStopGhz), _rangeUsePoints,
                                     str(_rangePoints), str(_rangeStepGhz)};
            auto check = precheckFreqRange(sel.rangeSource, fields);
            if (check.refused) return refuse(*check.refused);
            const std::string key = *sel.rangeSource;
            const auto item = itemCopy(_inputs, sel.rangeSource);
            startFrame(false, "Frequency range modification (Preview)...");
            background<EngineOutcome>(
                [=, makeGrid = std::move(check.makeGrid)] {
                    // The grid is built on the worker; when it cannot be made, the run ends with
                    // the too-many-points failure.
                    const auto grid = makeGrid();
                    if (!grid) return failedAfterStart(tooManyGridPoints(), false);
                    return _runFreqRangeModify(key, item, *grid, format, unit);
                },
                apply);
            return;
        }
        case ToolType::alignTwoSnp: {
            if (auto r = precheckAlign(sel.alignA, sel.alignB)) return refuse(*r);
            const std::string ka = *sel.alignA;
            const std::string kb = *sel.alignB;
            const auto a = itemCopy(_inputs, sel.alignA);
            const auto b = itemCopy(_inputs, sel.alignB);
            const auto grid = _alignGrid;
            startFrame(true, "Align two SNP files (Preview)...");
            background<EngineOutcome>([=] { return _runAlignTwoSnp(ka, a, kb, b, grid, format, unit); },
                                      apply);
            return;
        }
    }
}

// ---------------------------------------------------------------- inputs

void ConverterTabState::receiveFilesFromPlot(const std::vector<RFFilePtr>& records) {
    // An empty hand-over changes nothing and emits nothing.
    if (records.empty()) return;
    // Looked up once per set handed over: a search of the whole list for each of thousands of sets
    // would grow with the square of their count.
    std::unordered_set<std::string> keys;
    // Sized once for all keys, old and new, so the set does not rehash while the records are
    // added.
    keys.reserve(_inputs.size() + records.size());
    for (const auto& i : _inputs) keys.insert(i.path);
    _inputs.reserve(_inputs.size() + records.size());
    for (const auto& r : records) {
        // Null records are skipped.
        if (!r) continue;
        InputItem item;
        // A key of our own: unique in the list and never mistaken for a zip entry.
        do {
            // With handedOverCount_ at 3 and a record named "x" the key is "plot:4:x"; if that is
            // taken the next try is "plot:5:x". The counter never goes back, so keys are not
            // reused for the life of the state.
            item.path = "plot:" + std::to_string(++handedOverCount_) + ":" + r->name;
        } while (!keys.insert(item.path).second);
        item.name = handedOverName(*r);
        // The set itself, never a text written from it: a text would round its values and could not
        // state a reference for each port. A record's points never change once it is made.
        item.data = r;
        item.selected = true;
        _inputs.push_back(std::move(item));
    }
    // No status is given, so the status line stays as it was.
    inputsChanged();
}

void ConverterTabState::_pickFiles() {
    // Ignored while busy or when no dialog seam is installed; a cancelled dialog adds nothing.
    if (_busy || !openFilesDialog) return;
    const QStringList paths = openFilesDialog();
    if (paths.isEmpty()) return;
    addFiles(paths);
}

namespace {

// The inputs read from the chosen files or a folder, with the problems to report beside their
// count.
struct AddedFiles {
    std::vector<InputItem> items;
    // "<archive>: <why its listing ended early>" for each such archive, and the names not taken.
    QStringList problems;
};

// What a message adds of the problems: "; " and the list, bounded.
QString problemsText(const AddedFiles& added) {
    // Empty when there are no problems, otherwise "; " and the bounded list, so that it can follow
    // a count in the status.
    return added.problems.isEmpty() ? QString() : "; " + boundedLists(added.problems, "; ");
}

// Inputs added beside problems did part of what was asked; none added, nothing of it.
StepOutcome addedOutcome(std::size_t added, const AddedFiles& files) {
    // The outcome comes from the count added and the number of problems.
    return outcomeOf(added, static_cast<std::size_t>(files.problems.size()));
}

// Appends the inputs of a file to `out`, naming an archive whose listing ended early.
void addInputsOf(const std::string& path, const std::string& name, AddedFiles& out) {
    // One file can give several inputs, such as the entries of an archive, along with one problem
    // text.
    std::string problem;
    for (auto& item : inputItemsForFile(path, name, &problem)) out.items.push_back(std::move(item));
    if (!problem.empty()) out.problems << qs(name) + ": " + qs(problem);
}

// Runs on a worker. Refused names are gathered into a single "not added: ..." problem after the
// loop, so three refused files give one entry, not three.
AddedFiles readChosenFiles(const QStringList& paths) {
    AddedFiles out;
    QStringList notTaken;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        // A name typed past the dialog's filter is named, not read.
        if (!takesName(Intake::converterPick, str(info.fileName())))
            notTaken << info.fileName();
        else
            addInputsOf(str(info.absoluteFilePath()), str(info.fileName()), out);
    }
    if (!notTaken.isEmpty())
        out.problems << "not added: " + boundedNames(notTaken) + " (" +
                            qs(notTakenCause(Intake::converterPick)) + ")";
    return out;
}

}  // namespace

void ConverterTabState::addFiles(const QStringList& paths) {
    // The files are read on a worker and appended in the order given; nothing here checks or sets
    // the busy flag.
    background<AddedFiles>([paths] { return readChosenFiles(paths); },
                           [this](AddedFiles added) {
                               const auto n = added.items.size();
                               for (auto& i : added.items) _inputs.push_back(std::move(i));
                               inputsChanged(QString("%1 file(s) added").arg(n) + problemsText(added));
                               // Said after inputsChanged has set the status, so the message line
                               // repeats the final count and problems.
                               sayStatus(addedOutcome(n, added));
                           });
}

void ConverterTabState::_pickFolder() {
    // Ignored while busy or without a dialog seam; a blank answer means cancelled.
    if (_busy || !folderDialog) return;
    const QString path = folderDialog("Select Folder");
    if (path.trimmed().isEmpty()) return;
    scanFolder(path);
}

namespace {

// `exists` keeps a missing folder apart from one whose reading failed.
struct FolderScan {
    bool exists = true;
    AddedFiles added;
    std::optional<std::string> error;
};

// Runs on a worker; every subfolder is searched and a file is taken when its full path passes
// takesName.
FolderScan scan(const QString& folder) {
    FolderScan out;
    if (!QFileInfo(folder).isDir()) {
        out.exists = false;
        return out;
    }
    try {
        // Links are never followed: a link to a parent folder would loop, one to elsewhere would
        // pull in files the user did not choose.
        QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext()) {
            const QString p = it.next();
            if (takesName(Intake::converterFolder, str(p))) found << p;
        }
        // Sorted so that the inputs come in path order, whatever order the iterator gives.
        found.sort();
        // An archive gives its entries, as when it is picked.
        for (const QString& p : found) addInputsOf(str(p), str(QFileInfo(p).fileName()), out.added);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace

void ConverterTabState::scanFolder(QString path) {
    // Busy is set before the scan starts, so picks and clears wait for the answer.
    _busy = true;
    _status = "Scanning folder...";
    emit changed();
    // A trailing separator is removed, so "C:/data/" and "C:/data" are the same folder; a lone "/"
    // is kept because its size is 1.
    if (path.size() > 1 && (path.endsWith('\\') || path.endsWith('/'))) path.chop(1);
    background<FolderScan>(
        [path] { return scan(path); },
        [this, path](FolderScan r) {
            _busy = false;
            // A missing folder and a failed scan stay refused; only a completed scan sets the
            // outcome from the count.
            StepOutcome outcome = StepOutcome::refused;
            if (!r.exists) {
                _status = "Folder does not exist: " + path;
            } else if (r.error) {
                _status = "Folder load failed: " + qs(*r.error);
                qDebug().noquote() << "_pickFolder error:" << qs(*r.error);
            } else {
                const auto n = r.added.items.size();
                for (auto& i : r.added.items) _inputs.push_back(std::move(i));
                // Each folder is kept once; the summary run reads this list for its sources.
                if (std::find(_folders.begin(), _folders.end(), path) == _folders.end())
                    _folders.push_back(path);
                _sanitizeSelectionsInState();
                dropStaleOutputs();
                // With nothing found, the message names the kinds of file the folder scan takes.
                _status = n ? QString("Loaded %1 from folder").arg(n) + problemsText(r.added)
                            : "No " + qs(namesText(Intake::converterFolder)) + " files in folder";
                outcome = addedOutcome(n, r.added);
            }
            emit changed();
            sayStatus(outcome);
            // The source loads run only when the list may have changed.
            if (r.exists && !r.error) {
                _sanitizeSelectionsAsync();
                _refreshInputFormats();
            }
        });
}

void ConverterTabState::_clearInputs() {
    // Ignored while busy. The slice and map sources and their ports go back to their first values;
    // the summary rows and format labels are emptied too.
    if (_busy) return;
    _inputs.clear();
    _folders.clear();
    _summaryRows.clear();
    dropExports();
    _status = "Input list cleared";
    _resultText.clear();
    _asIsText.clear();
    _toBeText.clear();
    sel.sliceSource.reset();
    sel.mapSource.reset();
    sel.slicePortCount = 0;
    sel.mapPortCount = 0;
    sel.slicePortA = 1;
    sel.slicePortB = 2;
    sel.mapOldToNew.clear();
    sel.mapPreviewFrom = 1;
    sel.mapPreviewTo = 2;
    _csvInputFormatLabel.reset();
    _fmtInputFormatLabel.reset();
    emit changed();
}

void ConverterTabState::removeInput(int row) {
    // Ignored while busy or for a row outside the list.
    if (_busy || row < 0 || row >= static_cast<int>(_inputs.size())) return;
    _inputs.erase(_inputs.begin() + row);
    inputsChanged();
}

void ConverterTabState::setInputSelected(int row, bool selected) {
    // A row outside the list is ignored.
    if (row < 0 || row >= static_cast<int>(_inputs.size())) return;
    _inputs[static_cast<std::size_t>(row)].selected = selected;
    inputsChanged();
}

void ConverterTabState::inputsChanged(const std::optional<QString>& status) {
    // The selections are fixed and stale outputs dropped before the emit; the port, band and
    // format loads start after it and emit again when they return.
    _sanitizeSelectionsInState();
    dropStaleOutputs();
    if (status) _status = *status;
    emit changed();
    _sanitizeSelectionsAsync();
    _refreshInputFormats();
}

void ConverterTabState::_sanitizeSelectionsInState() {
    // The tool is set first so that the sanitizing fixes the sources the open tool uses.
    sel.tool = _tool;
    sanitizeSelections(sel, _inputs);
}

void ConverterTabState::_sanitizeSelectionsAsync() {
    // A source the sanitizing chose (the first selected input) is a pick like the user's: the range
    // fields show its band, never the band of another file or the initial one.
    if (_tool == ToolType::freqRangeModify && sel.rangeSource != rangeFilledFor_)
        setRangeSource(sel.rangeSource);
    // So are the files the alignment chose: each shows its band as after a pick.
    if (_tool == ToolType::alignTwoSnp && sel.alignA != alignInfoFor_[0]) setAlignSource(true, sel.alignA);
    if (_tool == ToolType::alignTwoSnp && sel.alignB != alignInfoFor_[1]) setAlignSource(false, sel.alignB);
    // Port counts are reloaded only when a source is chosen; with none the counts stay as they
    // are.
    if (_tool == ToolType::sxpToS2p && sel.sliceSource) _refreshSxpPorts();
    if (_tool == ToolType::portMapping && sel.mapSource) _refreshMapPorts();
}

void ConverterTabState::loadPortCount(std::optional<std::string> SourceSelections::*source,
                                      std::function<void(int)> apply) {
    // The member pointer picks which source to watch; its key now is what the answer is checked
    // against.
    const auto key = sel.*source;
    const auto item = itemCopy(_inputs, key);
    background<int>(
        [item] {
            const auto l = quietLoad(item);
            // A file that does not load counts as 0 ports.
            return l ? _portCount(l->file) : 0;
        },
        [this, key, source, apply = std::move(apply)](int n) {
            // A later choice of source makes this answer stale.
            if (sel.*source != key) return;
            apply(n);
            // The apply step can change ports that enter the options key, so outputs made with the
            // old ports are withdrawn.
            dropStaleOutputs();
            emit changed();
        });
}

void ConverterTabState::_refreshSxpPorts() {
    // With no source the count is 0 at once, with no load.
    if (!sel.sliceSource) {
        sel.slicePortCount = 0;
        emit changed();
        return;
    }
    loadPortCount(&SourceSelections::sliceSource, [this](int n) {
        sel.slicePortCount = n;
        // A 1-port file gives A=1, B=1 and a 4-port gives A=1, B=2; a count of 0 from a failed
        // load leaves the ports as they were.
        if (n > 0) {
            sel.slicePortA = 1;
            sel.slicePortB = std::min(std::max(n, 1), 2);
        }
    });
}

void ConverterTabState::_refreshMapPorts() {
    if (!sel.mapSource) {
        sel.mapPortCount = 0;
        sel.mapOldToNew.clear();
        emit changed();
        return;
    }
    loadPortCount(&SourceSelections::mapSource, [this](int n) {
        sel.mapPortCount = n;
        sel.mapOldToNew.clear();
        // A 3-port file gets the mapping 1,2,3 and the preview 1 to 2; a count of 0 leaves the
        // mapping empty.
        if (n > 0) {
            for (int k = 1; k <= n; ++k) sel.mapOldToNew.push_back(k);
            sel.mapPreviewFrom = 1;
            sel.mapPreviewTo = std::min(std::max(n, 1), 2);
        }
    });
}

void ConverterTabState::_refreshInputFormats() {
    // The label comes from the first checked input only, and both tools get the same one.
    const auto selected = _selectedInputs();
    if (selected.empty()) {
        _csvInputFormatLabel.reset();
        _fmtInputFormatLabel.reset();
        emit changed();
        return;
    }
    // Copied for the worker, which must not read the list.
    const InputItem first = selected.front();
    background<std::string>(
        [first] { return _touchstoneFormatLabelFromTag(_detectTouchstoneFormatFromInputItem(first)); },
        [this](std::string label) {
            _csvInputFormatLabel = qs(label);
            _fmtInputFormatLabel = qs(label);
            emit changed();
        });
}

// ---------------------------------------------------------------- option panels

void ConverterTabState::setSliceSource(const std::optional<std::string>& key) {
    sel.sliceSource = key;
    // The outputs go before the port load, since the source itself is part of the options key.
    dropStaleOutputs();
    emit changed();
    _refreshSxpPorts();
}

void ConverterTabState::setMapSource(const std::optional<std::string>& key) {
    sel.mapSource = key;
    // The old file's count and mapping are cleared at once, so until the load returns no mapping
    // of another file is shown.
    sel.mapPortCount = 0;
    sel.mapOldToNew.clear();
    dropStaleOutputs();
    emit changed();
    _refreshMapPorts();
}

void ConverterTabState::setRangeSource(const std::optional<std::string>& key) {
    sel.rangeSource = key;
    // Recorded even with no key, so _sanitizeSelectionsAsync does not fill the fields again for
    // the same choice.
    rangeFilledFor_ = key;
    dropStaleOutputs();
    emit changed();
    if (!key) return;
    const auto item = itemCopy(_inputs, key);
    // Each call takes the next ticket and only the newest answer is applied: pick a, then b, and
    // a's answer comes back with ticket 1 while loadTicket_ is 2, so it is dropped.
    const int ticket = ++loadTicket_;
    // The ends with six decimals, or more where six would write the input's points alike.
    background<std::optional<std::pair<std::string, std::string>>>(
        [item]() -> std::optional<std::pair<std::string, std::string>> {
            const auto l = quietLoad(item);
            if (!l) return std::nullopt;
            const auto& d = l->file.s2pData;
            const double ends[] = {d.front().freq, d.back().freq};
            const int digits = frequencyDecimals(ends, finestFrequencyStep(d), 6);
            return std::pair{toFixed(ends[0], digits), toFixed(ends[1], digits)};
        },
        [this, ticket](std::optional<std::pair<std::string, std::string>> range) {
            // A file that did not load leaves the fields as the user typed them.
            if (ticket != loadTicket_ || !range) return;
            _rangeStartGhz = QString::fromStdString(range->first);
            _rangeStopGhz = QString::fromStdString(range->second);
            // The filled ends are part of the options key, so outputs made with other ends are
            // withdrawn.
            dropStaleOutputs();
            emit changed();
        });
}

namespace {

QString rangeInfo(const char* which, const std::optional<LoadedInput>& l) {
    // Empty text when the file did not load; otherwise a line such as "File A: Start=...,
    // Stop=..., Points=601".
    if (!l) return {};
    const auto& d = l->file.s2pData;
    const double ends[] = {d.front().freq, d.back().freq};
    const int digits = frequencyDecimals(ends, finestFrequencyStep(d), 6);
    return QString("File %1: Start=%2 GHz, Stop=%3 GHz, Points=%4")
        .arg(which)
        .arg(QString::fromStdString(toFixed(ends[0], digits)))
        .arg(QString::fromStdString(toFixed(ends[1], digits)))
        .arg(d.size());
}

}  // namespace

void ConverterTabState::setAlignA(const std::optional<std::string>& key) {
    setAlignSource(true, key);
}
void ConverterTabState::setAlignB(const std::optional<std::string>& key) {
    setAlignSource(false, key);
}

void ConverterTabState::setAlignSource(bool fileA, const std::optional<std::string>& key) {
    // The flag picks both the source and its information line, so one method serves File A and
    // File B.
    auto& source = fileA ? sel.alignA : sel.alignB;
    QString& info = fileA ? _alignAInfo : _alignBInfo;
    source = key;
    // Recorded even with no key, like rangeFilledFor_.
    alignInfoFor_[fileA ? 0 : 1] = key;
    // Only a cleared source empties its line at once; otherwise the old line stays until the
    // answer arrives.
    if (!key) info.clear();
    dropStaleOutputs();
    emit changed();
    if (!key) return;
    const auto item = itemCopy(_inputs, key);
    const char* which = fileA ? "A" : "B";
    background<QString>([item, which] { return rangeInfo(which, quietLoad(item)); },
                        [this, key, fileA](QString text) {
                            // The answer applies only while the same key is still chosen for that
                            // file.
                            if ((fileA ? sel.alignA : sel.alignB) != key) return;
                            (fileA ? _alignAInfo : _alignBInfo) = text;
                            emit changed();
                        });
}

void ConverterTabState::_setOldToNew(int sourcePort, int newPort) {
    // When setOldToNew reports nothing changed, neither the outputs nor the view are touched.
    if (!setOldToNew(sel.mapOldToNew, sourcePort, newPort)) return;
    dropStaleOutputs();
    emit changed();
}

void ConverterTabState::_setPreviewSideBySide(bool value) {
    // Tools without their own preview choice return without emitting.
    switch (_tool) {
        case ToolType::snpToCsv:
            _csvSideBySide = value;
            break;
        case ToolType::portMapping:
            _mapSideBySide = value;
            break;
        case ToolType::formatConvert:
            _fmtSideBySide = value;
            break;
        case ToolType::alignTwoSnp:
            _alignSideBySide = value;
            break;
        default:
            return;
    }
    emit changed();
}

// ---------------------------------------------------------------- outputs

std::vector<QString> ConverterTabState::_sourcePathsForCurrentTool() const {
    // The list tools give the checked inputs in list order; the single-source tools give zero or
    // one key; alignment gives A then B.
    std::vector<QString> keys;
    const auto add = [&](const std::optional<std::string>& k) {
        if (k) keys.push_back(qs(*k));
    };
    switch (_tool) {
        case ToolType::snpToCsv:
        case ToolType::snpSummaryTable:
        case ToolType::formatConvert:
            for (const auto& i : _inputs)
                if (i.selected) keys.push_back(qs(i.path));
            break;
        case ToolType::sxpToS2p:
            add(sel.sliceSource);
            break;
        case ToolType::portMapping:
            add(sel.mapSource);
            break;
        case ToolType::freqRangeModify:
            add(sel.rangeSource);
            break;
        case ToolType::alignTwoSnp:
            add(sel.alignA);
            add(sel.alignB);
            break;
    }
    return keys;
}

// `output` is the index of a pending output; a `text`, when present, is written in place of that
// output's content.
struct ConverterTabState::ExportTarget {
    QString path;
    std::size_t output = 0;
    std::optional<std::string> text;
};

void ConverterTabState::writeOutputs(std::vector<ExportTarget> targets,
                                     std::function<void(std::optional<std::string>)> done) {
    // Busy from the first moment, so no run, clear or second export starts while the files are
    // written.
    _busy = true;
    emit changed();
    // The outputs are shared with the worker, never copied: a ten-port's are tens of megabytes,
    // and writing them waits on the disk.
    // The targets are saved as one through the checked writer: all of them land, or a failure
    // leaves every file there as it was.
    background<std::optional<std::string>>(
        [outputs = _pendingExports, targets = std::move(targets)]() -> std::optional<std::string> {
            try {
                std::vector<std::pair<QString, std::string_view>> files;
                // The views point into the captured outputs and targets, which live as long as the
                // worker lambda.
                for (const auto& t : targets)
                    files.emplace_back(t.path, t.text ? *t.text : outputs[t.output].content);
                writeWholeFilesOrThrow(files);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::nullopt;
        },
        [this, done = std::move(done),
         hold = SavesUnderWay::holdFor(this)](std::optional<std::string> error) {
            // The hold is taken when the worker starts and comes back with the result; an error
            // marks it failed.
            if (error) hold.failed();
            // Busy is cleared before `done`, and changed() follows it, so one emit shows both the
            // flag and the status that `done` set.
            _busy = false;
            done(std::move(error));
            emit changed();
        });
}

void ConverterTabState::_exportFiles() {
    if (_busy) return;
    // A typed option may have changed since the run without the panel being left.
    dropStaleOutputs();
    if (_pendingExports.empty()) {
        _status = "No data to export. Run first.";
        emit changed();
        sayStatus(StepOutcome::refused);
        return;
    }
    _busy = true;
    _status = "Exporting...";
    _statusBadge.reset();
    emit changed();
    const auto cancelled = [this] {
        _busy = false;
        _status = "Export cancelled";
        emit changed();
    };
    const auto failedOr = [this](std::function<void()> saved) {
        return [this, saved = std::move(saved)](std::optional<std::string> error) {
            if (error) {
                _status = QString("Export failed: ") + qs(*error);
                sayStatus(StepOutcome::refused);
            } else {
                saved();
            }
        };
    };
    std::vector<ExportTarget> targets;
    // Two or more outputs go into one folder under their own names; a single one goes through a
    // save dialog.
    if (_pendingExports.size() >= 2) {
        QString folder = _outputDir.value_or(QString());
        // A remembered output folder is used without asking; the dialog opens only when none is
        // set.
        if (folder.trimmed().isEmpty() && folderDialog) folder = folderDialog("Select output folder");
        if (folder.trimmed().isEmpty()) return cancelled();
        std::vector<std::string> names;
        for (const auto& e : _pendingExports) names.push_back(e.name);
        // The names keep the outputs' order, so the file at index i is written from output i.
        names = uniqueExportNames(names);
        const QDir dir(folder);
        QStringList existing;
        for (const auto& n : names)
            if (QFileInfo::exists(dir.filePath(qs(n)))) existing << qs(n);
        // Existing files are replaced only on confirmation; with no confirm seam the export is
        // cancelled.
        if (!existing.isEmpty() &&
            !(confirmReplace && confirmReplace(QString("These files exist in %1 and will be replaced:\n%2")
                                                   .arg(folder, boundedNames(existing, "\n")))))
            return cancelled();
        for (std::size_t i = 0; i < names.size(); ++i) targets.push_back({dir.filePath(qs(names[i])), i, {}});
        return writeOutputs(std::move(targets), failedOr([this, folder, existing] {
                                // The folder is remembered only once the write has succeeded.
                                _outputDir = folder;
                                if (existing.isEmpty())
                                    _status.reset();
                                else
                                    _status = "Replaced: " + boundedNames(existing);
                                _statusBadge = "Saved";
                            }));
    }
    std::optional<std::string> ownText;
    // The summary CSV is written from the rows in their current sort, not from the text made at
    // the run, so a sort after the run shows in the file.
    if (_tool == ToolType::snpSummaryTable && !_summaryRows.empty())
        ownText = _summaryTableToCsv(_sortedSummaryRows());
    const QString path = saveDialog ? saveDialog("Save CSV", qs(_pendingExports.front().name)) : QString();
    if (path.trimmed().isEmpty()) return cancelled();
    // A Touchstone output under another port count's name would be refused wherever it is opened.
    if (const int ports = numberedPortCount(_pendingExports.front().name); ports > 0)
        if (const std::string refused = touchstoneNameRefusal(str(path), ports); !refused.empty()) {
            // The write never started, so the busy flag set above is cleared here.
            _busy = false;
            _status = "Not saved: " + qs(refused);
            emit changed();
            sayStatus(StepOutcome::refused);
            return;
        }
    targets.push_back({path, 0, std::move(ownText)});
    writeOutputs(std::move(targets), failedOr([this] {
                     _status.reset();
                     _statusBadge = "Saved";
                 }));
}

void ConverterTabState::_shareFiles() {
    // Ignored while busy; withdrawn outputs are shown as gone before the share is refused.
    if (_busy) return;
    if (dropStaleOutputs()) emit changed();
    if (_pendingExports.empty()) return;
    std::vector<ExportTarget> targets;
    QStringList paths;
    QString subject;
    QString folder;
    try {
        // The files are written into the tab's private temporary folder, under the same distinct
        // names an export uses.
        const QDir dir(privateFolder());
        folder = dir.absolutePath();
        std::vector<std::string> names;
        for (const auto& e : _pendingExports) names.push_back(e.name);
        names = uniqueExportNames(names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            targets.push_back({dir.filePath(qs(names[i])), i, {}});
            paths << targets.back().path;
        }
        // A single file gives its own name as the subject.
        subject = paths.size() == 1 ? qs(names.front()) : QString("Korvex Export Files");
    } catch (const std::exception& e) {
        _status = "Share failed: " + qs(e.what());  // the outputs stay ready for export
        emit changed();
        sayStatus(StepOutcome::refused);
        return;
    }
    // writeOutputs emits changed() after this step, so the status set here is shown without an
    // emit of its own.
    writeOutputs(std::move(targets), [this, paths, subject, folder](std::optional<std::string> error) {
        if (error) {
            _status = "Share failed: " + qs(*error);
            sayStatus(StepOutcome::refused);
            return;
        }
        // Without a file manager the files would sit in a temporary folder nobody knows of.
        if (!shareSheet || !shareSheet(paths, subject))
            emit message("No file manager could show the files. They were written to " +
                             QDir::toNativeSeparators(folder),
                         StepOutcome::partial);
    });
}

void ConverterTabState::_sendToPlotTab() {
    // Ignored while busy; withdrawn outputs are shown as gone before the send is refused.
    if (_busy) return;
    if (dropStaleOutputs()) emit changed();
    if (_pendingExports.empty()) return;
    _busy = true;
    _status = "Sending to Plot Tab...";
    emit changed();
    std::vector<InputItem> sources;
    // For these two tools the source files are sent as well as the outputs; for the others only
    // the outputs are.
    if (_tool == ToolType::snpToCsv || _tool == ToolType::formatConvert) {
        std::vector<std::string> keys;
        for (const auto& key : _sourcePathsForCurrentTool()) keys.push_back(str(key));
        for (const InputItem* item : inputItemsByPaths(_inputs, keys))
            if (item) sources.push_back(*item);
    }
    // The worker gets its own copies of the outputs and the sources.
    const auto pending = _pendingExports;
    struct Sent {
        std::vector<RFFilePtr> records;
        QString notSent;
        std::optional<std::string> error;
    };
    background<Sent>(
        [sources, pending] {
            Sent s;
            try {
                // Each source as an open of its file reads it: values at every port's own
                // reference, as the file stores them, which the chart shows and names; and with
                // its file, which a configuration of the Plot lists.
                PlotSources given = sourcesForPlot(sources);
                for (RFFile& set : given.sets) s.records.push_back(makeRFFile(std::move(set)));
                s.notSent = qs(boundedNames(given.notSent, "; "));
                // An output that gives no set, or an empty one, is left out without a problem
                // being named.
                for (const auto& e : pending)
                    if (auto r = _rfFromPendingExport(e); r && !r->s2pData.empty())
                        s.records.push_back(makeRFFile(std::move(*r)));
            } catch (const std::exception& e) {
                s.error = e.what();
            }
            return s;
        },
        [this](Sent s) {
            _busy = false;
            StepOutcome outcome = StepOutcome::refused;
            // A source that gave no set is named: the Plot would otherwise show less than was sent
            // without a word.
            if (s.error) {
                _status = "Failed: " + qs(*s.error);
            } else if (s.records.empty()) {
                _status = s.notSent.isEmpty() ? QString("Nothing to send.")
                                              : "Nothing sent; not sent: " + s.notSent;
            } else if (!sendToPlot) {
                _status = "Failed: the Plot tab is not available";
            } else {
                sendToPlot(s.records, s.notSent);
                _status = s.notSent.isEmpty() ? QString("Sent to Plot Tab.")
                                              : "Sent to Plot Tab; not sent: " + s.notSent;
                // The Plot says what arrived and what did not: one notice for the step.
                outcome = StepOutcome::done;
            }
            emit changed();
            sayStatus(outcome);
        });
}

void ConverterTabState::_pickOutputDir() {
    // Ignored while busy or without a dialog seam; a blank answer keeps the current folder, and
    // the folder chosen is stored without checking that it exists.
    if (_busy || !folderDialog) return;
    const QString p = folderDialog("Select output folder");
    if (p.trimmed().isEmpty()) return;
    _outputDir = p;
    emit changed();
}

}  // namespace korvex
