#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bands/band_tables.h"

namespace korvex {

// What the multi-marker dialog's "Standard" page has chosen.
struct MultiMarkerChoice {
    std::optional<RadioTech> tech;
    const BandDef* band = nullptr;
    std::optional<std::string> link;  // "Both", "UL" or "DL"
    std::optional<double> edgeBwMhz;  // 0 for "Not apply"
    bool ul[3] = {true, true, true};  // low, middle, high
    bool dl[3] = {true, true, true};
};

// The dialog's derived lists and segments.
std::vector<double> multiMarkerBwOptions(const BandDef* band);
bool bandHasUl(const BandDef* band);
bool bandHasDl(const BandDef* band);
std::vector<std::string> multiMarkerLinkOptions(const BandDef* band);
const BandSegment* multiMarkerUlSegment(const BandDef* band);
const BandSegment* multiMarkerDlSegment(const BandDef* band);
// "B3 (1800)" or the name alone.
std::string bandChoiceText(const BandDef& band);

// The outcome of "Apply" on the "Standard" page: the frequencies in MHz to place, or a message
// naming what is missing, or neither (no channel could be computed).
struct MultiMarkerApply {
    std::vector<double> mhz;
    std::string message;
};
MultiMarkerApply applyStandardChoice(const MultiMarkerChoice& c);

// The "Table" page: each trimmed text that reads as a number gives one frequency (GHz), in order.
std::vector<double> parseTypedFrequencies(const std::vector<std::string>& texts);

// The band-71 example's six channels (UL then DL, low/middle/high, 10 MHz bandwidth), in MHz.
std::vector<double> band71PresetMhz();

}  // namespace korvex
