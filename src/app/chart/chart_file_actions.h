#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rf/rf_file.h"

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
    void _loadPickedFile(const QString& path);
    // Loads each Touchstone or zip path in turn (dropped files, the explorer, configurations).
    void handleSharedPaths(const QStringList& paths);
    void _loadCsvFile();
    void _saveToSnP(const RFFilePtr& file);
    void _saveAllCheckedToSnP();
    // The Touchstone text and extension of a set; in the simulator's chart the text carries the
    // circuit as comment lines.
    std::pair<std::string, std::string> _buildSnPContent(const RFFile& file) const;

  private:
    void _loadFileFromPath(const QString& path);
    // The chart reader on one picked or dropped file. A file that cannot be read, or whose records
    // are not of the port count its name gives, yields nothing; either way, and for a cut-off last
    // record, the message bar names the file.
    std::optional<RFFile> _parseSnpFile(const QString& path);
    static std::vector<RFFile> _parseSnpFilesFromZip(const QString& path);

    QPointer<RFGraphScreenState> state_;
};

}  // namespace korvex
