// The chart screen's file work: opening Touchstone, zip and CSV files and saving Touchstone files.
#include "chart/chart_file_actions.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <cmath>
#include <thread>

#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/chart_font_dialog.h"
#include "common/message_bar.h"
#include "common/saves_under_way.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"
#include "rf/circuit_comment_block.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"
#include "rf/read_warnings.h"
#include "rf/snp_save_names.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "rf/ways_in.h"
#include "rf/zip_touchstone.h"

namespace korvex {

namespace {

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

QString extensionOf(const QString& name) {
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

void logDiagnostic(std::string_view line) {
    qDebug().noquote() << QString::fromUtf8(line.data(), line.size());
}

int portCountOfSet(const RFFile& f) {
    return f.s2pData.empty() ? 0 : portCountOf(f.s2pData.front().sParams.size());
}

// Files are written from the measured points; a set whose de-embedded traces are on screen would
// otherwise be saved under the same name without a word.
bool anyShownDeembedded(const RFGraphScreenState& state, const std::vector<RFFilePtr>& sets) {
    for (const auto& f : sets)
        if (f && state.deembedState()->shownPointsFor(*f)) return true;
    return false;
}

const char* const kMeasuredSaved = "\nThe measured data were saved, not the de-embedded traces.";

// A folder save as it goes: the texts to write, then what was written.
struct FolderSave {
    struct Pending {
        std::string setName;
        std::string text;
        QString path;
        std::string referenceNote;
    };
    std::vector<Pending> pending;
    QStringList existing;  // file names already in the folder
    QStringList failed;
    QString cause;  // of the first failure: the others have the same more often than not
    int count = 0;
    QStringList renormalized;  // written at 50 ohms instead of their ports' different references
    // The ticked sets that hold no S-parameters, named with why (setsWithoutPointsText).
    QString withoutPoints;
};

// Ticked sets a Touchstone file cannot hold, named with why: a CSV opened as a table holds no
// S-parameters. Empty when there are none.
QString setsWithoutPointsText(const std::vector<RFFilePtr>& sets) {
    QStringList tables, empty;
    for (const auto& f : sets)
        (f->isSpreadsheet || f->tableRows ? tables : empty) << QString::fromStdString(f->name);
    QStringList parts;
    if (!tables.isEmpty())
        parts << boundedNames(tables) + (tables.size() == 1 ? " (opened as a table, not S-parameters)"
                                                            : " (opened as tables, not S-parameters)");
    if (!empty.isEmpty()) parts << boundedNames(empty) + " (no points)";
    return parts.join("; ");
}

// The texts of the checked sets and the paths they go to; reads only the sets' points and names.
FolderSave prepareFolderSave(const std::vector<RFFilePtr>& checked, const QString& folder,
                             const std::function<std::string(const RFFile&)>& describe) {
    FolderSave save;
    // Texts first, so that the names of one save are numbered over the sets that can be written.
    std::vector<std::string> names, extensions;
    for (const auto& f : checked) {
        try {
            auto [text, extension] = _buildSnPContent(*f, describe(*f));
            save.pending.push_back({f->name, std::move(text), {}, savedReferenceNote(*f)});
            names.push_back(f->name);
            extensions.push_back(std::move(extension));
        } catch (const std::exception& e) {
            // A set that cannot be written (a value that is not finite) is named with the others.
            qDebug().noquote() << QString::fromStdString("Save error for " + f->name + ": ") << e.what();
            save.failed << QString::fromStdString(f->name);
            if (save.cause.isEmpty()) save.cause = QString(" (%1)").arg(QString::fromUtf8(e.what()));
        }
    }
    const auto fileNames = folderSaveFileNames(names, extensions);
    for (std::size_t i = 0; i < save.pending.size(); ++i) {
        save.pending[i].path = QDir(folder).filePath(QString::fromStdString(fileNames[i]));
        if (QFileInfo::exists(save.pending[i].path)) save.existing << QString::fromStdString(fileNames[i]);
    }
    return save;
}

// Writes the texts, keeping the files already there unless `replace`; each text is let go once written.
void writeFolderSave(FolderSave& save, bool replace) {
    for (auto& p : save.pending) {
        if (!replace && QFileInfo::exists(p.path)) continue;
        try {
            writeWholeFileOrThrow(p.path, p.text);
            ++save.count;
            if (!p.referenceNote.empty()) save.renormalized << QFileInfo(p.path).fileName();
        } catch (const std::exception& e) {
            qDebug().noquote() << QString::fromStdString("Save error for " + p.setName + ": ") << e.what();
            save.failed << QFileInfo(p.path).fileName();
            if (save.cause.isEmpty()) save.cause = QString(" (%1)").arg(QString::fromUtf8(e.what()));
        }
        std::string().swap(p.text);
    }
}

void sayFolderSaved(RFGraphScreenState& state, const FolderSave& save, const QString& folder,
                    const QString& measured) {
    // A partial save must not read as a whole one: name what was not written, and why.
    QStringList notSaved;
    if (!save.failed.isEmpty()) notSaved << boundedNames(save.failed) + save.cause;
    if (!save.withoutPoints.isEmpty()) notSaved << save.withoutPoints;
    if (save.count == 0) {
        // A count of nothing saved reads as success; say plainly that no file was written.
        const QString why = !save.failed.isEmpty() ? "the files could not be written" + save.cause
                                                   : "existing files were kept";
        const QString others =
            save.withoutPoints.isEmpty() ? QString() : "; not saved: " + save.withoutPoints;
        state.showOutcome(save.failed.isEmpty() ? StepOutcome::partial : StepOutcome::refused,
                          QString("Nothing saved to %1: %2%3.").arg(folder, why, others));
        return;
    }
    QString text = QString("Saved %1 file(s) to %2").arg(save.count).arg(folder);
    if (!notSaved.isEmpty()) text += "; not saved: " + notSaved.join("; ");
    if (!save.renormalized.isEmpty())
        text += QString(
                    "; renormalised to 50 ohms, as their ports have different references and the file "
                    "states one: %1")
                    .arg(boundedNames(save.renormalized));
    if (notSaved.isEmpty() && save.renormalized.isEmpty() && measured.isEmpty())
        state.showOutcome(StepOutcome::done, text, 3000);
    else
        state.showOutcome(StepOutcome::partial, text + measured);
}

}  // namespace

std::function<std::string(const RFFile&)> ChartFileActions::_snpDescriber() const {
    if (!state_->config().toolsMode) return [](const RFFile&) { return std::string(); };
    std::string sim = state_->config().simResultComments ? state_->config().simResultComments() : "";
    std::string circuit = _buildCircuitMatchingCommentBlock(state_->circuit().circuitBlocks);
    return [sim = std::move(sim), circuit = std::move(circuit)](const RFFile& file) {
        if (!contains(file.name, "Sim_Result") && !contains(file.name, "Tools_Sim")) return circuit;
        if (sim.empty()) return circuit;
        // A result of this circuit carries the same description as its header already: once is enough.
        return sim == file.s2pHeader ? std::string() : sim;
    };
}

std::pair<std::string, std::string> ChartFileActions::_buildSnPContent(const RFFile& file) const {
    return korvex::_buildSnPContent(file, _snpDescriber()(file));
}

void ChartFileActions::_saveToSnP(const RFFilePtr& file) {
    if (!state_ || !file || file->s2pData.empty()) return;
    try {
        const auto [text, extension] = _buildSnPContent(*file);
        const QString ext = QString::fromStdString(extension);
        const QString suggestion = QString::fromStdString(suggestedSnpFileName(file->name, extension));
        const QString path = FileDialogs::saveFile(state_->dialogParent(), "Save Result", suggestion,
                                                   ext.mid(1) + " (*" + ext + ")");
        if (!state_ || path.isEmpty()) return;
        // Every way in reads a numbered name at its own port count: a file under another count's
        // name would be refused wherever it is opened again.
        if (const std::string refused =
                touchstoneNameRefusal(path.toStdString(), numberedPortCount(extension));
            !refused.empty()) {
            state_->showOutcome(StepOutcome::refused, "Not saved: " + QString::fromStdString(refused));
            return;
        }
        writeWholeFileOrThrow(path, text);
        const std::string note = savedReferenceNote(*file);
        const QString measured = anyShownDeembedded(*state_, {file}) ? kMeasuredSaved : "";
        if (note.empty() && measured.isEmpty())
            state_->showOutcome(StepOutcome::done, "Saved to " + path);
        else
            state_->showOutcome(StepOutcome::partial,
                                "Saved to " + path +
                                    (note.empty() ? "" : ": " + QString::fromStdString(note) + ".") +
                                    measured);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Save Error: " << e.what();
        if (state_) state_->showOutcome(StepOutcome::refused, QString("Error saving file: ") + e.what());
    }
}

void ChartFileActions::_saveAllCheckedToSnP() {
    if (!state_) return;
    std::vector<RFFilePtr> checked, withoutPoints;
    for (const auto& f : state_->files())
        if (f->isVisible) (f->s2pData.empty() ? withoutPoints : checked).push_back(f);
    const QString notWritable = setsWithoutPointsText(withoutPoints);
    if (checked.empty()) {
        state_->showOutcome(StepOutcome::refused, notWritable.isEmpty()
                                                      ? QString("No files to save. Check the checkboxes.")
                                                      : "No files to save: " + notWritable + ".");
        return;
    }
    const QString folder = FileDialogs::folder(state_->dialogParent(), "Select Save Folder");
    if (!state_ || folder.isEmpty()) return;
    // Thousands of sets take seconds to write: the texts are made and written on a worker, and the
    // window says what it is doing until the closing message replaces it.
    const bool measured = anyShownDeembedded(*state_, checked);
    state_->showUnderWay(QString::fromUtf8("Saving %1 file(s) to %2\u2026").arg(checked.size()).arg(folder),
                         600000);
    QPointer<RFGraphScreenState> state = state_;
    // Held from here until the closing message, so that the window does not close under the save.
    SavesUnderWay::Hold hold = SavesUnderWay::holdFor(state_);
    // How the save ended is said in the step of its click; the question asked on the way is not.
    LaterPart ofClick = laterPartOfStep(state_->messageBar());
    runInBackground(
        state_.data(),
        [checked = std::move(checked), folder, describe = _snpDescriber(), notWritable] {
            FolderSave save = prepareFolderSave(checked, folder, describe);
            save.withoutPoints = notWritable;
            return save;
        },
        [state, folder, measured, hold, ofClick](FolderSave save) {
            if (!state) return;
            bool replace = true;
            if (!save.existing.isEmpty()) {
                const QStringList& existing = save.existing;
                const QString list =
                    existing.size() > 8 ? existing.mid(0, 8).join("\n") + "\n..." : existing.join("\n");
                replace = FileDialogs::confirm(state->dialogParent(), "Replace files?",
                                               QString("%1 file(s) already exist in %2:\n%3\n\nReplace them?")
                                                   .arg(existing.size())
                                                   .arg(folder, list));
                if (!state) return;
            }
            runInBackground(
                state.data(),
                [save = std::move(save), replace]() mutable {
                    writeFolderSave(save, replace);
                    return std::move(save);
                },
                [state, folder, measured, hold, ofClick](FolderSave save) {
                    ofClick([&] {
                        if (!save.failed.isEmpty()) hold.failed();
                        if (state) sayFolderSaved(*state, save, folder, measured ? kMeasuredSaved : "");
                    });
                });
        });
}

void ChartFileActions::_loadCsvFile() {
    if (!state_ || state_->isLoading()) return;
    std::shared_ptr<void> loading = state_->markLoading();
    const QString path =
        FileDialogs::openFile(state_->dialogParent(), "Open CSV",
                              {QString::fromStdString(dialogFilter(Intake::plotOpenCsv, "CSV"))});
    if (!state_ || path.isEmpty()) return;
    // A name typed past the dialog's filter: a Touchstone file read as a CSV would be a table of
    // its text, and a configuration lists only names that read again as they were read.
    if (!takesName(Intake::plotOpenCsv, path.toStdString())) {
        state_->showOutcome(StepOutcome::refused,
                            "Not opened: " + QFileInfo(path).fileName() + " (" +
                                QString::fromStdString(notTakenCause(Intake::plotOpenCsv)) + ")");
        return;
    }
    // The dialog's mark gives way to the read's, which names the file, with no moment between them.
    loading = state_->markLoading({QFileInfo(path).fileName()});
    // Read and parsed on a worker as Open SNP's files are: a large file takes seconds.
    QPointer<RFGraphScreenState> state = state_;
    const std::optional<ColumnKey> key = columnKeyFor(state_->chartType(), false);
    auto read = catching([path, key] {
        ReadResult r;
        r.path = path;
        _parseCsvFile(r);
        _summarise(r, key);
        return r;
    });
    // What the load says joins the step that opened the file, beside what was said since.
    runInBackground(state_.data(), std::move(read),
                    inCurrentStep(state_->messageBar(), [state, loading](Caught<ReadResult> read) mutable {
                        if (!state) return;
                        ChartFileActions(state.data())._applyCsv(std::move(read));
                        loading.reset();
                    }));
}

void ChartFileActions::_applyCsv(Caught<ReadResult> read) {
    if (!read.error.isEmpty()) {
        qDebug().noquote() << "Open CSV Error: " << read.error;
        state_->showOutcome(StepOutcome::refused, "Open CSV failed: " + read.error);
        return;
    }
    state_->adoptTraceSummaries(std::move(read.value.summaries));
    auto file = makeRFFile(std::move(read.value.sets.front()));
    // A table's reason leads, so that what the reader left out is said with it.
    const QString loaded =
        read.value.notice.isEmpty() ? "Loaded CSV: " + QString::fromStdString(file->name) : read.value.notice;
    // What the reader filled or left out (a missing value, a line cut short), as Open SNP says a
    // record cut short.
    if (!file->readWarnings.empty())
        state_->showOutcome(StepOutcome::partial,
                            loaded + QString::fromStdString(readWarningsNote(file->readWarnings)));
    else if (read.value.notice.isEmpty())
        state_->showOutcome(StepOutcome::done, loaded);
    else
        state_->showOutcome(read.value.noticeOutcome, read.value.notice);
    state_->addCsvFile(file);
}

void ChartFileActions::_parseCsvFile(ReadResult& r) {
    CsvFileRead csv = readCsvFile(r.path.toStdString());
    csv.set.path = r.path.toStdString();
    if (!csv.asTableBecause.empty()) {
        r.notice = "Loaded CSV: " + QString::fromStdString(csv.set.name) +
                   " as a table, not as S-parameters: " + QString::fromStdString(csv.asTableBecause);
        r.noticeOutcome = StepOutcome::partial;
        r.asTableBecause = std::move(csv.asTableBecause);
    }
    r.sets.push_back(std::move(csv.set));
}

void ChartFileActions::_parseSnpFile(ReadResult& r) {
    const QString base = QFileInfo(r.path).fileName();
    if (base.toLower().endsWith(".zip")) return;
    // The reader reads the file in pieces (decoding a bare Latin-1 "°" or "µ" of instrument files
    // instead of failing): a whole copy of a long sweep costs more to back with memory than to parse.
    std::optional<TouchstoneRead> read;
    std::string failure;
    try {
        read = readChartTouchstoneFile(r.path.toStdString());
    } catch (const PortCountMismatch& e) {
        // Records of another port count than the name gives would plot values under wrong names.
        logDiagnostic("Parse Error: " + base.toStdString() + ": " + e.what());
        r.notice = QString("%1 holds %2-port data, not %3-port data: not loaded.")
                       .arg(base)
                       .arg(e.dataPorts)
                       .arg(e.namedPorts);
        r.noticeOutcome = StepOutcome::refused;
        r.notRead = e.what();
        return;
    } catch (const FileReadError&) {
        throw;  // a file that cannot be read is the load's error, not a fault of its text
    } catch (const std::exception& e) {
        failure = e.what();
        logDiagnostic("Parse Error: " + failure);
    }
    if (!read || read->file.s2pData.empty()) {
        const bool noRecord = failure.empty();
        r.notRead = noRecord ? std::string("it holds no complete S-parameter record") : failure;
        r.notice =
            "Could not read " + base + ": " + QString::fromStdString(*r.notRead) + (noRecord ? "." : "");
        r.noticeOutcome = StepOutcome::refused;
        return;
    }
    RFFile set = std::move(read->file);
    for (const std::string& w : read->warnings)
        logDiagnostic("Parse Error: " + base.toStdString() + ": " + w);
    // What the reader warned of, and values kept to another reference than 50 ohms, which must not
    // pass for 50-ohm data.
    if (!read->warnings.empty() || !read->referenceNote.empty()) {
        r.notice = "Loaded " + base + QString::fromStdString(readWarningsNote(read->warnings)) +
                   (read->referenceNote.empty() ? "" : ": " + QString::fromStdString(read->referenceNote)) +
                   ".";
        r.noticeOutcome = StepOutcome::partial;
    }
    r.sets.push_back(std::move(set));
}

std::vector<RFFile> ChartFileActions::_parseSnpFilesFromZip(const QString& path,
                                                            std::vector<SnpEntryFailure>* failures) {
    const std::string bytes = readFileBytes(path.toStdString());
    // Entries are inflated and read one at a time, each by the rules of a picked file's text.
    auto read = readChartTouchstoneZip(bytes);
    for (const auto& f : read.failed) logDiagnostic("Parse Error: " + failureText(f));
    if (failures) *failures = std::move(read.failed);
    // Each set keeps the archive and its entry: a configuration lists the archive's path, which
    // gives back this read's sets.
    const auto archive =
        std::make_shared<const ArchiveRead>(ArchiveRead{path.toStdString(), read.loaded.size()});
    for (std::size_t i = 0; i < read.loaded.size(); ++i)
        markArchiveSet(read.loaded[i], archive, std::move(read.readEntries[i]), i);
    return std::move(read.loaded);
}

ChartFileActions::Notice ChartFileActions::_zipLoadedNotice(const ReadResult& r) {
    std::vector<std::string> warned;
    for (const RFFile& set : r.sets)
        if (std::string text = warnedSetText(set); !text.empty()) warned.push_back(std::move(text));
    const QString warnings = QString::fromStdString(warnedFilesNote(warned));
    if (r.zipFailures.empty()) {
        if (r.sets.empty()) return {"No S-parameter files in zip.", StepOutcome::refused};
        if (warned.empty())
            return {QString("Loaded %1 file(s) from zip.").arg(r.sets.size()), StepOutcome::done};
        return {QString("Loaded %1 file(s) from zip").arg(r.sets.size()) + warnings + ".",
                StepOutcome::partial};
    }
    // Entries that did not load are named with why: an archive is not taken for less than it holds.
    const QString failed = QString::fromStdString(failuresText(r.zipFailures));
    if (r.sets.empty()) return {"No S-parameter files read from zip: " + failed, StepOutcome::refused};
    return {QString("Loaded %1 file(s) from zip; not loaded: ").arg(r.sets.size()) + failed + warnings,
            StepOutcome::partial};
}

void ChartFileActions::_sayZipLoaded(const ReadResult& r) {
    const Notice n = _zipLoadedNotice(r);
    state_->showOutcome(n.outcome, n.text);
}

void ChartFileActions::_loadFile() {
    if (!state_ || state_->isLoading()) return;
    // Until the read takes over with a mark of its own.
    const std::shared_ptr<void> loading = state_->markLoading();
    // The whole list first, then each kind of name on its own.
    QStringList filters;
    for (const std::string& f : dialogFilters(Intake::plotOpen, "S-parameter files"))
        filters << QString::fromStdString(f);
    const QString path = FileDialogs::openFile(state_->dialogParent(), "Open", filters);
    if (!state_ || path.isEmpty() || !_pickAllowed(path)) return;
    _readInBackground({path}, true);
}

void ChartFileActions::_summarise(ReadResult& r, std::optional<ColumnKey> key) {
    if (!key) return;
    // One parameter per thread: each summary reads every point of its trace once.
    std::vector<std::pair<const RFFile*, std::size_t>> traces;
    for (const RFFile& set : r.sets)
        if (!set.isSpreadsheet && !set.s2pData.empty())
            for (std::size_t p = 0; p < set.s2pData.front().sParams.size(); ++p) traces.emplace_back(&set, p);
    if (traces.empty()) return;
    // A thread is started only for a lane with work enough to pay for it: a drop of thousands of
    // small files would otherwise start several threads for each file's few points.
    constexpr std::size_t kPointsPerLane = std::size_t{1} << 16;
    std::size_t points = 0;
    for (const auto& [set, p] : traces) points += set->s2pData.size();
    const std::size_t lanes = std::min<std::size_t>(
        {traces.size(), std::max(1u, std::thread::hardware_concurrency()), 1 + points / kPointsPerLane});
    std::vector<TraceSummaryCache> built(lanes);
    const auto lane = [&](std::size_t i) noexcept {
        try {
            for (std::size_t t = i; t < traces.size(); t += lanes)
                built[i].summary(traces[t].first->s2pData, traces[t].second, *key);
        } catch (const std::exception&) {
            // Without memory to spare the chart summarises what is missing when it draws.
        }
    };
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    try {
        for (; started < lanes; ++started) helpers.emplace_back(lane, started);
    } catch (const std::exception&) {
        // No more threads to be had: this one takes the rest.
    }
    for (std::size_t i = started; i < lanes; ++i) lane(i);
    lane(0);
    for (auto& h : helpers) h.join();
    for (auto& b : built) r.summaries.adopt(std::move(b));
}

ChartFileActions::ReadResult ChartFileActions::_readPath(const QString& path) {
    ReadResult r;
    r.path = path;
    try {
        const QString lower = QFileInfo(path).fileName().toLower();
        if (lower.endsWith(".zip")) {
            r.zip = true;
            r.sets = _parseSnpFilesFromZip(path, &r.zipFailures);
        } else if (lower.endsWith(".csv")) {
            _parseCsvFile(r);
        } else {
            _parseSnpFile(r);
        }
    } catch (const std::exception& e) {
        r.error = e.what();
    }
    return r;
}

void ChartFileActions::_readInBackground(const QStringList& paths, bool picked, SharedLoadDone done) {
    if (!state_) return;
    QStringList names;
    for (const QString& p : paths) names << QFileInfo(p).fileName();
    std::shared_ptr<void> loading = state_->markLoading(std::move(names));
    // Reading and parsing a large file take far longer than a frame: they run on a worker with
    // plain values in and out, and only adding the sets happens here, on the interface thread.
    using Results = std::vector<ReadResult>;
    QPointer<RFGraphScreenState> state = state_;
    const bool eachOnItsOwn = static_cast<bool>(done);
    // The chart's traces are summarised here too: on the interface thread a long sweep's summaries
    // held the window for most of a tenth of a second.
    const std::optional<ColumnKey> key = columnKeyFor(state_->chartType(), false);
    auto read = [paths, picked, eachOnItsOwn, key] {
        Results out;
        for (const QString& p : paths) {
            if (!picked && !isSharedPathLoadable(p)) continue;
            out.push_back(_readPath(p));
            _summarise(out.back(), key);
            // Unless each path is loaded on its own, the paths after an unreadable one stay unread.
            if (!out.back().error.empty() && !eachOnItsOwn) break;
        }
        return out;
    };
    auto apply = [state, picked, eachOnItsOwn, loading, done = std::move(done)](Results results) mutable {
        if (!state) return;
        ChartFileActions actions(state.data());
        std::vector<SharedPathLoad> loads;
        std::optional<Notice> notice;
        if (picked) {
            for (auto& r : results) actions._applyPicked(std::move(r));
        } else {
            loads = actions._applyShared(std::move(results), eachOnItsOwn, notice);
        }
        if (!state) return;
        loading.reset();
        const bool said = done && done(loads);
        if (notice && !said && state) state->showOutcome(notice->outcome, notice->text);
    };
    runInBackground(state_.data(), std::move(read), inCurrentStep(state_->messageBar(), std::move(apply)));
}

const RFFile* ChartFileActions::_referenceSet() const {
    // The first loaded set that is not a simulation result decides what may follow.
    for (const auto& f : state_->files())
        if (f->name.find("Sim_Result") == std::string::npos &&
            f->name.find("Matched_Sim") == std::string::npos)
            return f.get();
    return nullptr;
}

bool ChartFileActions::_pickAllowed(const QString& path) {
    // A name typed past the dialog's filter: what Open SNP reads, a saved configuration must give
    // back, and that opens the names of this list only.
    if (!takesName(Intake::plotOpen, path.toStdString())) {
        state_->showOutcome(StepOutcome::refused,
                            "Not opened: " + QFileInfo(path).fileName() + " (" +
                                QString::fromStdString(notTakenCause(Intake::plotOpen)) + ")");
        return false;
    }
    const QString selected = extensionOf(QFileInfo(path).fileName());
    const RFFile* reference = _referenceSet();
    const QString loaded = reference ? extensionOf(QString::fromStdString(reference->name)) : QString();
    // A name whose count its data give joins any set, as an archive does.
    if (reference && selected != "zip" && !portCountFromData(path.toStdString()) && loaded != "csv" &&
        loaded != selected) {
        state_->showOutcome(StepOutcome::refused, "Same file type required! (Opened: ." + loaded +
                                                      ", Selected: ." + selected + ")");
        return false;
    }
    return true;
}

void ChartFileActions::_showNotice(const ReadResult& r) {
    if (!r.notice.isEmpty()) state_->showOutcome(r.noticeOutcome, r.notice);
}

void ChartFileActions::_applyPicked(ReadResult r) {
    if (!state_) return;
    _showNotice(r);
    if (!r.error.empty()) {
        const QString text = QString("Error loading file: ") + QString::fromStdString(r.error);
        qDebug().noquote() << text;
        state_->showOutcome(StepOutcome::refused, text);
        return;
    }
    state_->adoptTraceSummaries(std::move(r.summaries));
    if (r.zip) {
        _sayZipLoaded(r);
        if (r.sets.empty()) return;
        _addZipSets(std::move(r.sets));
        if (state_->config().onFileLoaded) state_->config().onFileLoaded();
        return;
    }
    if (r.sets.empty()) return;
    RFFile& set = r.sets.front();
    const RFFile* reference = _referenceSet();
    const QString loaded = reference ? extensionOf(QString::fromStdString(reference->name)) : QString();
    if (reference && loaded == "csv" && !reference->s2pData.empty() && !set.s2pData.empty()) {
        const int refPorts = portCountOfSet(*reference), newPorts = portCountOfSet(set);
        if (refPorts != newPorts) {
            state_->showOutcome(StepOutcome::refused,
                                QString("Same port count required! (Opened CSV: %1-port, Selected: %2-port)")
                                    .arg(refPorts)
                                    .arg(newPorts));
            return;
        }
    }
    // The full path lets a saved configuration open the same file again.
    set.path = r.path.toStdString();
    state_->addFile(makeRFFile(std::move(set)));
    if (state_->config().onFileLoaded) state_->config().onFileLoaded();
}

void ChartFileActions::_addZipSets(std::vector<RFFile> sets) {
    std::vector<RFFilePtr> added;
    added.reserve(sets.size());
    for (auto& s : sets) added.push_back(makeRFFile(std::move(s)));
    state_->addFiles(std::move(added));
}

bool ChartFileActions::isSharedPathLoadable(const QString& path) {
    return takesName(Intake::listedFiles, path.toStdString());
}

std::vector<SharedPathLoad> ChartFileActions::_applyShared(std::vector<ReadResult> results, bool eachOnItsOwn,
                                                           std::optional<Notice>& notice) {
    std::vector<SharedPathLoad> loads;
    if (!state_) return loads;
    loads.reserve(results.size());
    // The sets of every path are added in one update, as an archive's are: one per path made each
    // addition redraw and rescale over all the sets before it, and held the window for seconds
    // with a few thousand files.
    std::vector<RFFilePtr> added;
    // One message for all the paths: one each would leave only the last in view.
    std::vector<Notice> notices;
    for (ReadResult& r : results) {
        SharedPathLoad load;
        load.path = r.path;
        load.entriesNotLoaded = QString::fromStdString(failuresText(r.zipFailures));
        if (r.notRead) load.notRead = QString::fromStdString(*r.notRead);
        if (!r.asTableBecause.empty() && !r.sets.empty()) {
            // One entry for the table: its reason, then what its reader left out.
            std::vector<std::string> said{"read as a table, not as S-parameters: " + r.asTableBecause};
            const auto& warnings = r.sets.front().readWarnings;
            said.insert(said.end(), warnings.begin(), warnings.end());
            load.warned.push_back(warnedFileText(r.sets.front().name, said));
        } else {
            for (const RFFile& set : r.sets)
                if (std::string text = warnedSetText(set); !text.empty())
                    load.warned.push_back(std::move(text));
        }
        if (!r.notice.isEmpty()) notices.push_back({r.notice, r.noticeOutcome});
        if (!r.error.empty()) {
            // A path that cannot be read ends the run, unless each is loaded on its own.
            qDebug().noquote() << "Error loading file: " << QString::fromStdString(r.error);
            load.readError = QString::fromStdString(r.error);
            loads.push_back(std::move(load));
            if (!eachOnItsOwn) break;
            continue;
        }
        state_->adoptTraceSummaries(std::move(r.summaries));
        if (r.zip && (!r.sets.empty() || !r.zipFailures.empty())) notices.push_back(_zipLoadedNotice(r));
        load.added = static_cast<int>(r.zip ? r.sets.size() : std::min<std::size_t>(r.sets.size(), 1));
        if (r.zip) {
            for (auto& set : r.sets) added.push_back(makeRFFile(std::move(set)));
        } else if (!r.sets.empty()) {
            r.sets.front().path = r.path.toStdString();
            added.push_back(makeRFFile(std::move(r.sets.front())));
        }
        loads.push_back(std::move(load));
    }
    if (!notices.empty()) {
        // The most pressing outcome of those joined; a path refused beside sets that were added
        // leaves the whole step partial. Thousands of paths' notices are bounded as any list is.
        QStringList texts;
        StepOutcome shown = StepOutcome::done;
        for (const Notice& n : notices) {
            texts.push_back(n.text);
            shown = std::max(shown, n.outcome);
        }
        if (shown == StepOutcome::refused && !added.empty()) shown = StepOutcome::partial;
        notice = Notice{boundedLists(texts, "\n"), shown};
    }
    if (state_ && !added.empty()) state_->addFiles(std::move(added));
    return loads;
}

void ChartFileActions::handleSharedPaths(const QStringList& paths) {
    std::vector<ReadResult> results;
    for (const QString& p : paths) {
        if (!isSharedPathLoadable(p)) continue;
        results.push_back(_readPath(p));
        if (!results.back().error.empty()) break;
    }
    std::optional<Notice> notice;
    _applyShared(std::move(results), false, notice);
    if (notice && state_) state_->showOutcome(notice->outcome, notice->text);
}

void ChartFileActions::loadSharedPathsInBackground(const QStringList& paths, SharedLoadDone done) {
    _readInBackground(paths, false, std::move(done));
}

}  // namespace korvex
