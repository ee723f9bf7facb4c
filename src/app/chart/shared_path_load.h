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
};
// A look at a file's text once the worker has read it and before it is parsed (archives are not
// shown to it): the reason to refuse it, or nothing. The text is read once for both.
using SharedPathCheck = std::function<std::optional<QString>(const std::string& text)>;
// Told on the interface thread, once every path is done, what each gave, in the order given.
using SharedLoadDone = std::function<void(const std::vector<SharedPathLoad>& loads)>;

}  // namespace korvex
