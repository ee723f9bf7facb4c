#include "rf/read_warnings.h"

#include "rf/rf_file.h"
#include "rf/step_outcome.h"

namespace korvex {

std::string readWarningsNote(const std::vector<std::string>& warnings) {
    if (warnings.empty()) return {};
    return " (" + boundedNames(warnings, "; ") + ")";
}

std::string warnedFileText(std::string_view name, const std::vector<std::string>& warnings) {
    return boundedName(name) + readWarningsNote(warnings);
}

std::string warnedFilesNote(const std::vector<std::string>& warnedFiles) {
    if (warnedFiles.empty()) return {};
    // Each file's warnings are bounded already: a file is cut by count, never inside its list.
    BoundedNames files;
    for (const std::string& f : warnedFiles) files.addList(f);
    return "; read with warnings: " + files.text();
}

std::string warnedSetText(const RFFile& set) {
    std::vector<std::string> notes = set.readWarnings;
    if (!set.referenceNote.empty()) notes.push_back(set.referenceNote);
    return notes.empty() ? std::string() : warnedFileText(set.name, notes);
}

bool causeNamesFile(std::string_view name, std::string_view cause) {
    return !name.empty() && cause.starts_with(name) && cause.size() > name.size() &&
           cause[name.size()] == ' ';
}

std::string notLoadedFileText(std::string_view name, std::string_view cause) {
    if (causeNamesFile(name, cause)) return namedCause(name, {}, cause.substr(name.size()));
    return namedCause(name, " (", cause, ")");
}

std::string entriesNotLoadedText(std::string_view archive, std::string_view entries) {
    return namedCause(archive, ", not loaded: ", entries).insert(0, "from ");
}

}  // namespace korvex
