#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// What loading one shared path into the chart gave: why it could not be read, or how many data
// sets it added, and for an archive the entries it did not load, with why.
struct SharedPathLoad {
    QString path;
    int added = 0;
    std::optional<QString> readError;
    QString entriesNotLoaded;
    // Why the reader made no data set of a file it read (its own cause, as an open names it).
    std::optional<QString> notRead;
    // The data sets it added that the reader warned of, each named with its warnings
    // (warnedFileText in rf/read_warnings.h).
    std::vector<std::string> warned;
};

// Why the path gave the chart nothing, or left part of an archive out, in the words every message
// of a load of several paths uses: the read error, the reader's own cause, the entries not loaded
// with theirs. Nothing when it loaded whole.
std::optional<QString> notLoadedCause(const SharedPathLoad& load);
// Told on the interface thread, once every path is done, what each gave, in the order given.
// Returns whether it says the load's outcome itself; otherwise the chart says what the paths'
// notices say, as for a load no one else speaks for. One step says its outcome once: a caller's
// account beside the chart's would name each file twice.
using SharedLoadDone = std::function<bool(const std::vector<SharedPathLoad>& loads)>;

}  // namespace korvex
