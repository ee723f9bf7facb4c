/*
 * Turns data-set names into file names for saving Touchstone data and checks a chosen save path.
 * snpBaseName makes the shared base, which suggestedSnpFileName and folderSaveFileNames finish
 * with an extension, while touchstoneNameRefusal checks the port count the name implies against
 * the data's.
 */
#include "rf/snp_save_names.h"

#include <algorithm>
#include <set>

#include "info/text_util.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

// Keeps every other byte in order, so "a/b\\c" gives "abc".
std::string withoutSeparators(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '/' && c != '\\') out += c;
    return out;
}

}  // namespace

std::string snpBaseName(std::string_view setName) {
    std::string base = setName.empty() ? std::string("Saved_Result") : std::string(setName);
    // The set's own file name, when it was read from one, holds an extension the save replaces.
    if (namesDataFile(base)) base.resize(base.rfind('.'));
    base = withoutSeparators(base);
    // A name made only of separators, such as "/", is empty here and also falls back to
    // "Saved_Result".
    return base.empty() ? std::string("Saved_Result") : base;
}

std::string touchstoneNameRefusal(std::string_view path, int ports) {
    const auto slash = path.find_last_of("/\\");
    const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string own = numberedExtension(ports);
    // Only the part after the last separator is judged, so a folder name plays no part.
    const int named = numberedPortCount(fileName);
    if (named == ports) return {};
    if (named > 0)
        return std::string(fileName) + " would be read as " + std::to_string(named) +
               "-port data, and the data are " + std::to_string(ports) + "-port: name it " + own;
    // A name read at the port count of the data it holds, which Open SNP takes back.
    if (portCountFromData(fileName) && takesName(Intake::plotOpen, fileName)) return {};
    return std::string(fileName) + " is not a name a Touchstone file is read by: name it " + own;
}

std::string suggestedSnpFileName(std::string_view setName, std::string_view extension) {
    std::string base;
    // The tests run in this order, so a name that holds both "Matched_Sim" and "Sim_Result" gets
    // "Matched_result".
    if (setName.find("Matched_Sim") != std::string_view::npos)
        base = "Matched_result";
    else if (setName.find("Sim_Result") != std::string_view::npos ||
             setName.find("Tools_Sim") != std::string_view::npos)
        base = "Sim_result";
    else
        base = snpBaseName(setName);
    return base + std::string(extension);
}

std::vector<std::string> folderSaveFileNames(const std::vector<std::string>& setNames,
                                             const std::vector<std::string>& extensions) {
    std::vector<std::string> out;
    std::set<std::string> taken;
    // Entries beyond the end of the shorter list get no name.
    const std::size_t n = std::min(setNames.size(), extensions.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string base = snpBaseName(setNames[i]);
        std::string name = base + extensions[i];
        // Names are compared in lower case, so after "Net.s2p" a second "net.s2p" becomes
        // "net_2.s2p", and "_3" follows if that is taken too.
        for (int k = 2; taken.count(asciiLower(name)); ++k)
            name = base + "_" + std::to_string(k) + extensions[i];
        taken.insert(asciiLower(name));
        out.push_back(std::move(name));
    }
    return out;
}

}  // namespace korvex
