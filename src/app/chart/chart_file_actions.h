#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart/shared_path_load.h"
#include "chart/trace_summary.h"
#include "common/background_work.h"
#include "rf/rf_file.h"
#include "rf/step_outcome.h"
#include "rf/zip_reader.h"

namespace korvex {

class RFGraphScreenState;

// The chart screen's file work: the open, save and folder dialogs, reading Touchstone, zip and CSV
// files into data sets and writing data sets as Touchstone files. It changes the chart only through
// the state's operations, so a dialog that outlives the state finds nothing to change.
class ChartFileActions {
  public:
    explicit ChartFileActions(RFGraphScreenState* state) : state_(state) {}

    // The open button: a Touchstone or zip file picked in the dialog.
    void _loadFile();
    // Reads each Touchstone or zip path in turn (dropped files, the explorer, configurations) and
    // adds the sets of all of them in one update.
    void handleSharedPaths(const QStringList& paths);
    // The same, with reading and parsing on a worker thread while the chart shows it is loading;
    // the sets are added on the interface thread once all are read, in one update. With `done`, every path is
    // loaded on its own (one that cannot be read stops none of the others) and `done` hears what
    // each gave, unless the chart is gone by then; the chart says the paths' notices only when `done`
    // does not say the outcome itself. The reader's verdict is the one check of a file.
    void loadSharedPathsInBackground(const QStringList& paths, SharedLoadDone done = {});
    // Whether the path loader takes the path: the names a configuration's listed files take
    // (rf/ways_in.h).
    static bool isSharedPathLoadable(const QString& path);
    void _loadCsvFile();
    void _saveToSnP(const RFFilePtr& file);
    // Makes and writes the texts on a worker; the message bar says the save is under way until its
    // closing message.
    void _saveAllCheckedToSnP();
    // The Touchstone text and extension of a set; in the simulator's chart the text carries the
    // circuit as comment lines.
    std::pair<std::string, std::string> _buildSnPContent(const RFFile& file) const;

  private:
    // The circuit description _buildSnPContent gives each set, taken from the screen now: what it
    // returns reads nothing else, so that texts can be made on a worker.
    std::function<std::string(const RFFile&)> _snpDescriber() const;
    // What reading one path gave: its sets, or the error that stopped it, and what the message bar
    // is to say of it. Plain values only, so that a worker thread can make it.
    struct ReadResult {
        QString path;
        bool zip = false;
        std::vector<RFFile> sets;
        std::string error;
        QString notice;
        StepOutcome noticeOutcome = StepOutcome::done;
        // Why the reader made no data set of a file: the cause the notice gives, for a caller that
        // names it in its own message.
        std::optional<std::string> notRead;
        // Each entry of an archive that was not loaded, with why, and why the archive was not read
        // to its end.
        std::vector<SnpEntryFailure> zipFailures;
        // The sets' trace summaries, built on the worker that read them.
        TraceSummaryCache summaries;
        // Why a CSV naming S-parameters, ports or a frequency was read as a table; empty otherwise.
        std::string asTableBecause;
    };
    static ReadResult _readPath(const QString& path);
    // Open CSV's reader on one file: its set keeps the path, so that a configuration lists the file
    // and Cfg. Load reads it again by this reader.
    static void _parseCsvFile(ReadResult& r);
    // Adds the set of a CSV read on a worker, or says why there is none.
    void _applyCsv(Caught<ReadResult> read);
    // Summarises the traces of each set in `r` for charts ordered by `key`.
    static void _summarise(ReadResult& r, std::optional<ColumnKey> key);
    void _readInBackground(const QStringList& paths, bool picked, SharedLoadDone done = {});
    const RFFile* _referenceSet() const;
    bool _pickAllowed(const QString& path);
    void _showNotice(const ReadResult& r);
    void _applyPicked(ReadResult r);
    // A message for the message bar.
    struct Notice {
        QString text;
        StepOutcome outcome = StepOutcome::done;
    };
    // Adds the sets of every path read, in order, to the chart in one update, and joins in one
    // message (`notice`, none when no path has one) what the paths' notices say. A path that could
    // not be read ends the paths taken unless `eachOnItsOwn`. Returns what each path taken gave.
    std::vector<SharedPathLoad> _applyShared(std::vector<ReadResult> results, bool eachOnItsOwn,
                                             std::optional<Notice>& notice);
    // The chart reader on one picked or dropped file. A file that cannot be read, or whose records
    // are not of the port count its name gives, yields nothing; either way, and for a cut-off last
    // record, `r.notice` names the file.
    static void _parseSnpFile(ReadResult& r);
    // Every Touchstone entry of an archive read by the chart reader; the entries not loaded go to
    // `failures`, each with its cause.
    static std::vector<RFFile> _parseSnpFilesFromZip(const QString& path,
                                                     std::vector<SnpEntryFailure>* failures);
    // What the chart says of an archive once its sets are added: how many loaded and which did not.
    static Notice _zipLoadedNotice(const ReadResult& r);
    void _sayZipLoaded(const ReadResult& r);
    // Adds the sets of a zip archive to the chart in one update.
    void _addZipSets(std::vector<RFFile> sets);

    QPointer<RFGraphScreenState> state_;
};

}  // namespace korvex
