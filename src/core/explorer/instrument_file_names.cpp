/*
 * Turns what the user types for an instrument save into a base file name, a free path in the
 * target folder and a list of port numbers. instrumentBaseName cleans the name field, and
 * uniqueInstrumentPath then picks the first free numbered variant of it. formatPortCount reads the
 * port count out of a format such as "S4P", and parsePortList checks the typed ports against that
 * count.
 */
#include "explorer/instrument_file_names.h"

#include <limits>

#include "explorer/explorer_files.h"
#include "rf/number_text.h"

namespace korvex::explorer {

std::string instrumentBaseName(std::string_view fieldText) {
    std::string base(trim(fieldText));
    if (base.empty()) return "DATA";
    // Only the last extension goes: "meas.old.s2p" becomes "meas.old", and ".s2p" becomes empty,
    // which the next line turns into "DATA".
    if (const auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    if (base.empty()) return "DATA";
    if (!isSingleComponent(base)) throw Error("the file name must not contain a path separator");
    return base;
}

std::filesystem::path uniqueInstrumentPath(
    const std::filesystem::path& folder, const std::string& base, const std::string& ext,
    const std::function<bool(const std::filesystem::path&)>& reserved) {
    // A path counts as taken if the folder already has an entry there or the optional callback
    // claims it; an empty callback is never called.
    auto taken = [&](const std::filesystem::path& p) { return entryExists(p) || (reserved && reserved(p)); };
    std::filesystem::path candidate = folder / (base + ext);
    // With "meas" and ".s2p" taken, this tries "meas_1.s2p", then "meas_2.s2p", and so on, until
    // one is free.
    for (unsigned long k = 1; taken(candidate); ++k)
        candidate = folder / (base + "_" + std::to_string(k) + ext);
    return candidate;
}

int formatPortCount(std::string_view format) {
    int n = 0;
    bool any = false;
    for (char c : format) {
        // Every digit anywhere in the text counts and all other characters are skipped: "S12P"
        // gives 12, and "S" gives 2.
        if (c < '0' || c > '9') continue;
        any = true;
        // Digits stop adding once n reaches a tenth of INT_MAX, so a long run of digits cannot
        // overflow.
        if (n < std::numeric_limits<int>::max() / 10) n = n * 10 + (c - '0');
    }
    return any ? n : 2;
}

PortList parsePortList(std::string_view text, std::string_view format) {
    const int n = formatPortCount(format);
    std::vector<std::string_view> pieces;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view piece = trim(text.substr(0, comma));
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    PortList result;
    // The count is checked before any parsing, so "1,,2" with "S2P" passes, because empty pieces
    // were dropped.
    if (static_cast<long>(pieces.size()) != n) {
        result.error =
            "Port count mismatch: " + std::to_string(n) + " ports required for " + std::string(format);
        return result;
    }
    // A piece that is not an integer or lies outside int is skipped here; the size test below then
    // reports it.
    for (const auto piece : pieces) {
        const auto value = parseInteger(piece);
        if (value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max())
            result.ports.push_back(static_cast<int>(*value));
    }
    if (static_cast<long>(result.ports.size()) < n) {
        result.ports.clear();
        result.error = "Invalid port numbers. Use comma-separated integers (e.g. 1,2).";
    }
    return result;
}

}  // namespace korvex::explorer
