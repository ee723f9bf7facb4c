#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// What loading one shared path into the chart gave: why the check refused it, why it could not be
// read, or how many data sets it added, and for an archive the entries it did not load, with why.
struct SharedPathLoad {
    QString path;
    std::optional<QString> refused;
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
// of a load of several paths uses: the check's refusal, the read error, the reader's own cause, the
// entries not loaded with theirs. Nothing when it loaded whole.
std::optional<QString> notLoadedCause(const SharedPathLoad& load);
// A look at a file's text once the worker has read it and before it is parsed (archives are not
// shown to it): the reason to refuse it, or nothing. The text is read once for both.
using SharedPathCheck = std::function<std::optional<QString>(const std::string& text)>;
// Told on the interface thread, once every path is done, what each gave, in the order given.
using SharedLoadDone = std::function<void(const std::vector<SharedPathLoad>& loads)>;

}  // namespace korvex
