#include "rf/ways_in.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "info/text_util.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

// A path's part after its last "." in lower case; a path without "." is taken whole.
std::string loweredExtension(std::string_view path) {
    const auto dot = path.rfind('.');
    return asciiLower(dot == std::string_view::npos ? path : path.substr(dot + 1));
}

// The numbered extension's port count: "s4p" gives 4; anything else 0.
int numberedPorts(std::string_view ext) {
    if (ext.size() < 3 || ext.front() != 's' || ext.back() != 'p') return 0;
    const std::string_view digits = ext.substr(1, ext.size() - 2);
    if (digits.size() > 2 || digits.front() == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The numbered names as a range from the first to the last, each extension written by `written`:
// "s1p … s99p".
std::string numberedRange(const std::function<std::string(std::string_view)>& written) {
    return written(numberedExtension(1).substr(1)) + " \u2026 " +
           written(numberedExtension(kMaxTouchstonePorts).substr(1));
}

// The extensions as a list: the numbered ones as a range from the first to the last, the rest one
// by one.
std::vector<std::string> namedParts(Intake way, std::string_view quote) {
    const IntakeNames& w = namesOf(way);
    std::vector<std::string> parts;
    const auto quoted = [&](std::string_view ext) {
        return std::string(quote) + "." + std::string(ext) + std::string(quote);
    };
    if (w.numbered) parts.push_back(numberedRange(quoted));
    for (std::string_view e : w.others) parts.push_back(quoted(e));
    return parts;
}

// The dialog's patterns of the numbered names, ".s1p" to ".s99p", in lower case.
std::vector<std::string> numberedPatterns() {
    static_assert(kMaxTouchstonePorts == 99, "the patterns name one and two digits");
    return {"*.s[1-9]p", "*.s[1-9][0-9]p"};
}

std::string upperCase(std::string s) {
    for (char& c : s) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}

// "<title> (<patterns> <the same in capitals>)".
std::string filterOf(std::string_view title, const std::vector<std::string>& patterns) {
    std::string out = std::string(title) + " (";
    for (const bool capitals : {false, true})
        for (const std::string& p : patterns)
            out += (out.back() == '(' ? "" : " ") + (capitals ? upperCase(p) : p);
    return out + ")";
}

}  // namespace

const std::vector<IntakeNames>& wayInTable() {
    // Every way in that takes a numbered name takes every one the program writes, up to the largest
    // port count it reads (kMaxTouchstonePorts): a set saved by Save SNP, the Simulator or the
    // Converter comes back by whichever way the user takes.
    static const std::vector<IntakeNames> table = {
        {Intake::desktopDrop,
         "files dropped from the desktop on any tab but the Simulator",
         "the Plot tab opens",
         true,
         {"snp", "txt", "zip"}},
        {Intake::desktopDropSimulator,
         "files dropped from the desktop on the Simulator tab",
         "the Simulator takes",
         true,
         {"snp", "zip"}},
        {Intake::explorerDrag,
         "items dragged from the side panel's explorer onto the tabs",
         "a tab takes",
         true,
         {"snp", "zip"}},
        {Intake::explorerOpen,
         "a file opened (double-clicked) in the side panel's explorer",
         "the explorer opens",
         true,
         {"snp"}},
        {Intake::plotOpen, "the Plot tab's open button", "Open SNP opens", true, {"snp", "txt", "zip"}},
        {Intake::plotOpenCsv, "the Plot tab's \"Open CSV\"", "Open CSV opens", false, {"csv"}},
        {Intake::simulatorPick,
         "the Simulator's device and S-parameter blocks",
         "the Simulator takes",
         true,
         {"zip"}},
        {Intake::converterPick,
         "the Converter's \"Select Files\"",
         "the Converter takes",
         true,
         {"snp", "zip"}},
        // The window holds the Converter's folder button without showing it.
        {Intake::converterFolder,
         "the Converter's \"Select Folder\" (every subfolder too)",
         "a folder scan finds",
         true,
         {"zip"},
         false},
        // A fixture is a two-port: a three- or four-port name would never read as one.
        {Intake::fixture, "the de-embedding fixture rows", "a fixture row takes", false, {"s2p", "snp"}},
        // A CSV is read by Open CSV's reader: what Open CSV reads, a configuration reads again.
        {Intake::listedFiles,
         "the data files a configuration lists (Cfg. Load, a dropped `.pcf` or `.pcfs`)",
         "the chart opens",
         true,
         {"snp", "txt", "zip", "csv"}},
        {Intake::configuration,
         "the side panel's configuration row, and drops",
         "the configuration row opens",
         false,
         {"pcf", "pcfs"}},
    };
    return table;
}

const IntakeNames& namesOf(Intake way) {
    for (const IntakeNames& w : wayInTable())
        if (w.way == way) return w;
    throw std::logic_error("a way in without names");
}

bool takesName(Intake way, std::string_view path) {
    const std::string ext = loweredExtension(path);
    if (ext.empty()) return false;
    const IntakeNames& w = namesOf(way);
    if (const int n = numberedPorts(ext); w.numbered && n >= 1 && n <= kMaxTouchstonePorts) return true;
    return std::find(w.others.begin(), w.others.end(), ext) != w.others.end();
}

int numberedPortCount(std::string_view path) {
    const auto dot = path.rfind('.');
    return dot == std::string_view::npos ? 0 : numberedPorts(asciiLower(path.substr(dot + 1)));
}

std::string numberedExtension(int ports) {
    return ".s" + std::to_string(ports) + "p";
}

bool portCountFromData(std::string_view path) {
    if (path.rfind('.') == std::string_view::npos) return false;
    const std::string ext = loweredExtension(path);
    return ext == "snp" || ext == "txt";
}

bool namesDataFile(std::string_view path) {
    if (path.rfind('.') == std::string_view::npos) return false;
    if (numberedPortCount(path) > 0 || loweredExtension(path) == "ts") return true;
    const auto& table = wayInTable();
    return std::any_of(table.begin(), table.end(),
                       [&](const IntakeNames& w) { return takesName(w.way, path); });
}

std::vector<std::string> extensionsOf(Intake way) {
    const IntakeNames& w = namesOf(way);
    std::vector<std::string> out;
    if (w.numbered)
        for (int n = 1; n <= kMaxTouchstonePorts; ++n) out.push_back(numberedExtension(n));
    for (std::string_view e : w.others) out.push_back("." + std::string(e));
    return out;
}

std::string markdownNames(Intake way) {
    std::string out;
    for (const std::string& p : namedParts(way, "`")) out += (out.empty() ? "" : ", ") + p;
    return out;
}

std::string namesText(Intake way) {
    const std::vector<std::string> parts = namedParts(way, "");
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

std::string notTakenCause(Intake way) {
    return std::string(namesOf(way).taker) + " " + namesText(way) + " files only";
}

std::string dialogFilter(Intake way, std::string_view title) {
    return dialogFilters(way, title).front();
}

std::vector<std::string> dialogFilters(Intake way, std::string_view title) {
    const IntakeNames& w = namesOf(way);
    std::vector<std::string> every = w.numbered ? numberedPatterns() : std::vector<std::string>{};
    for (std::string_view e : w.others) every.push_back("*." + std::string(e));
    std::vector<std::string> out{filterOf(title, every)};
    if (w.numbered)
        out.push_back(
            filterOf(numberedRange([](std::string_view e) { return std::string(e); }), numberedPatterns()));
    for (std::string_view e : w.others) out.push_back(filterOf(e, {"*." + std::string(e)}));
    return out;
}

}  // namespace korvex
