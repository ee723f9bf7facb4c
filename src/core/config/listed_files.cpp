#include "config/listed_files.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "rf/step_outcome.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

std::string fileNameOf(const std::string& path) {
    return path.substr(path.find_last_of("/\\") + 1);
}

// Whether the sets from `at` on are the whole of the archive read of `sets[at]`, in its order.
bool wholeArchiveReadAt(const std::vector<RFFilePtr>& sets, std::size_t at) {
    const auto& read = sets[at]->archiveRead;
    if (read->sets == 0 || sets.size() - at < read->sets) return false;
    for (std::size_t k = 0; k < read->sets; ++k)
        if (sets[at + k]->archiveRead != read || sets[at + k]->archiveIndex != k) return false;
    return true;
}

}  // namespace

std::optional<std::string> listedPathCause(const std::string& path, Intake way) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(path), ec)) return "no such file";
    if (!takesName(way, path)) return notTakenCause(way);
    return std::nullopt;
}

std::vector<NotKeptSet> fixturesNotKept(const std::vector<std::string>& fixturePaths) {
    std::vector<NotKeptSet> out;
    for (const std::string& path : fixturePaths)
        if (!path.empty())
            if (auto cause = listedPathCause(path, Intake::fixture))
                out.push_back({"de-embedding fixture " + fileNameOf(path), "", std::move(*cause)});
    return out;
}

ListedFiles listedFilesOf(const std::vector<RFFilePtr>& sets,
                          const std::function<bool(const RFFile&)>& keptOtherwise) {
    ListedFiles out;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const RFFile& set = *sets[i];
        if (keptOtherwise) {
            // No path is listed: the state gives a set back from what it holds itself, and any file
            // read would either show it a second time or be dropped again by the state that decides.
            if (!keptOtherwise(set)) out.notKept.push_back({set.name, "", "", true});
            continue;
        }
        const auto listed = [&](const std::string& path) {
            out.paths.push_back(path);
            if (auto cause = listedPathCause(path))
                out.notKept.push_back({fileNameOf(path), "", std::move(*cause)});
        };
        if (set.archiveRead && wholeArchiveReadAt(sets, i)) {
            listed(set.archiveRead->path);
            i += set.archiveRead->sets - 1;
        } else if (!set.archiveRead && set.path && !set.path->empty()) {
            listed(*set.path);
        } else {
            out.notKept.push_back({set.name, set.archiveRead ? fileNameOf(set.archiveRead->path) : "", {}});
        }
    }
    return out;
}

std::string notKeptText(const std::vector<NotKeptSet>& sets) {
    std::vector<std::string> unread;
    std::vector<std::string> notInCircuit;
    // Archives in the order their first set stands.
    std::vector<std::string> archives;
    std::map<std::string, std::vector<std::string>> ofArchive;
    std::vector<std::string> listedNotRead;
    for (const NotKeptSet& s : sets) {
        if (s.notInCircuit) {
            notInCircuit.push_back(s.name);
            continue;
        }
        if (!s.cause.empty()) {
            listedNotRead.push_back(namedCause(s.name, " (", s.cause, ")"));
            continue;
        }
        if (s.archive.empty()) {
            unread.push_back(s.name);
            continue;
        }
        auto& names = ofArchive[s.archive];
        if (names.empty()) archives.push_back(s.archive);
        names.push_back(s.name);
    }
    // Each list is bounded, so that a chart of thousands of such sets still says it in a few lines.
    BoundedNames groups("; ");
    if (!unread.empty()) groups.addList(boundedNames(unread) + " (read from no file)");
    if (!notInCircuit.empty()) groups.addList(boundedNames(notInCircuit) + " (not in the circuit)");
    for (const std::string& a : archives)
        groups.addList(boundedNames(ofArchive[a]) + " of " + a +
                       " (the archive gives back all the sets read from it together, in its order)");
    for (const std::string& s : listedNotRead) groups.add(s);
    return groups.empty() ? std::string() : "not kept: " + groups.text();
}

}  // namespace korvex
