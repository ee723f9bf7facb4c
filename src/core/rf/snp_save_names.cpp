#include "rf/snp_save_names.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace korvex {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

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
    static constexpr std::string_view kExtensions[] = {".s1p", ".s2p", ".s3p", ".s4p",
                                                       ".s5p", ".s6p", ".snp", ".txt"};
    const std::string low = lower(base);
    for (auto ext : kExtensions) {
        if (low.size() >= ext.size() && low.compare(low.size() - ext.size(), ext.size(), ext) == 0) {
            base.resize(base.size() - ext.size());
            break;
        }
    }
    base = withoutSeparators(base);
    return base.empty() ? std::string("Saved_Result") : base;
}

std::string suggestedSnpFileName(std::string_view setName, std::string_view extension) {
    std::string base;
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
    const std::size_t n = std::min(setNames.size(), extensions.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string base = snpBaseName(setNames[i]);
        std::string name = base + extensions[i];
        for (int k = 2; taken.count(lower(name)); ++k) name = base + "_" + std::to_string(k) + extensions[i];
        taken.insert(lower(name));
        out.push_back(std::move(name));
    }
    return out;
}

}  // namespace korvex
