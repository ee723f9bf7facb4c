#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvex {

// The places where files come into the program. Each takes the file names of its row in
// wayInTable(), and nothing else: its check, its dialog's filter, its drop check and the README's
// table all come from that row.
enum class Intake {
    desktopDrop,           // files dropped from the desktop on any tab but the Simulator (to the Plot)
    desktopDropSimulator,  // files dropped from the desktop on the Simulator tab (as its device)
    explorerDrag,          // items dragged from the side panel's explorer onto the tabs
    explorerOpen,          // a file double-clicked in the side panel's explorer
    plotOpen,              // the Plot tab's "Open SNP"
    plotOpenCsv,           // the Plot tab's "Open CSV"
    simulatorPick,         // the Simulator's device and S-parameter block dialog
    converterPick,         // the Converter's "Select Files"
    converterFolder,       // the Converter's folder scan
    fixture,               // the de-embedding fixture rows
    listedFiles,           // the data files a configuration lists (Cfg. Load, a dropped configuration)
    configuration,         // the configuration row's Cfg. Load, and configuration drops
};

struct IntakeNames {
    Intake way;
    // The way in as the README's table names it.
    std::string_view label;
    // Who takes the files, as a refusal names it ("Open SNP opens").
    std::string_view taker;
    // Takes every numbered name the program writes, ".s1p" to ".s<kMaxTouchstonePorts>p": a way in
    // that takes one takes them all, so that whatever a save writes comes back by it.
    bool numbered = false;
    // Further extensions without the point, in the order they are named.
    std::vector<std::string_view> others;
    // Whether the window offers this way in to a user; only those the README's table lists.
    bool shown = true;
};

// Every way in, in the order the README's table lists those shown.
const std::vector<IntakeNames>& wayInTable();
const IntakeNames& namesOf(Intake way);

// Whether the way in takes a file of this name or path: the part of the path after its last "."
// (in any letter case; a path without "." whole) is one of the way in's extensions.
bool takesName(Intake way, std::string_view path);

// The port count a numbered name states: n for a path ending ".s<n>p" (any letter case, n from 1 to
// 99); 0 for any other name.
int numberedPortCount(std::string_view path);

// The numbered name a file of `ports` ports is saved under: ".s4p".
std::string numberedExtension(int ports);

// Whether the name is one whose port count the data give rather than the name: ".snp" and ".txt"
// (any letter case).
bool portCountFromData(std::string_view path);

// Whether the path's last extension names data files: one that any way in takes, a numbered name
// of any count, or ".ts", the later Touchstone layout's name, which the ways in refuse by name.
bool namesDataFile(std::string_view path);

// The way in's extensions in order, each with its point (".s1p", ..., ".zip").
std::vector<std::string> extensionsOf(Intake way);

// The extensions as the README writes them: "`.s1p` … `.s99p`, `.txt`, `.zip`".
std::string markdownNames(Intake way);

// The extensions as a message names them: ".s1p … .s99p, .txt and .zip".
std::string namesText(Intake way);

// Why a name the way in does not take is left out: "Open SNP opens .s1p … .s99p, .snp, .txt and .zip
// files only".
std::string notTakenCause(Intake way);

// The file dialog's filter: "<title> (*.s[1-9]p *.s[1-9][0-9]p *.snp ... *.S[1-9]P ...)", the
// numbered names as two patterns rather than 99 names a line could not show. Both letter cases are
// listed: a desktop's own dialog may match names case by case.
std::string dialogFilter(Intake way, std::string_view title);

// The dialog's filter for every name first, then one for each kind of name the way in takes:
// "s1p … s99p (*.s[1-9]p *.s[1-9][0-9]p *.S[1-9]P *.S[1-9][0-9]P)", "snp (*.snp *.SNP)", ...
std::vector<std::string> dialogFilters(Intake way, std::string_view title);

}  // namespace korvex
