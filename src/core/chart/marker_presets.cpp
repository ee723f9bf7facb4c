/*
 * Works out the frequencies the multi-marker dialog places, in MHz, and the lists its "Standard"
 * page offers. applyStandardChoice checks the page's choices in the order the dialog shows them.
 * It then takes the low, middle and high channels of the band's uplink and downlink segments from
 * calculateLowMidHighChannels, keeping only the ticked ones. The segment helpers search a band's
 * segments by predicate or by name and give null for a null band, so every caller can pass an
 * unchosen band.
 */
#include "chart/marker_presets.h"

#include <cmath>

#include "bands/band_lookups.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// LTE and NR channels are computed with a bandwidth, so only these bands demand the edge offset
// choice.
bool isLteOrNr(const BandDef* band) {
    return band && (band->tech == RadioTech::lte || band->tech == RadioTech::nr);
}

const BandSegment* firstSegment(const BandDef* band, bool (*pred)(const BandSegment&)) {
    if (!band) return nullptr;
    for (const auto& s : band->segments)
        if (pred(s)) return &s;
    return nullptr;
}

const BandSegment* firstNamed(const BandDef* band, const char* name) {
    if (!band) return nullptr;
    for (const auto& s : band->segments)
        if (s.name == name) return &s;
    return nullptr;
}

// Appends in low, middle, high order, each only where its flag is set. A null segment, or a band
// where no channels can be computed, adds nothing.
void addChannels(std::vector<double>& out, const BandDef& band, const BandSegment* seg,
                 std::optional<double> bw, const bool flags[3]) {
    if (!seg) return;
    const auto r = calculateLowMidHighChannels(band, *seg, bw);
    if (!r) return;
    if (flags[0]) out.push_back(r->low.freqMhz);
    if (flags[1]) out.push_back(r->mid.freqMhz);
    if (flags[2]) out.push_back(r->high.freqMhz);
}

}  // namespace

std::vector<double> multiMarkerBwOptions(const BandDef* band) {
    if (!band) return {};
    // LTE offers its own bandwidth list, or none when the band has no list. NR takes the list of
    // the first entry of its by-spacing table.
    if (band->tech == RadioTech::lte) return band->lteBandwidthsMhz.value_or(std::vector<double>{});
    if (band->tech == RadioTech::nr && band->nrBandwidthsByScs && !band->nrBandwidthsByScs->empty())
        return band->nrBandwidthsByScs->begin()->second;
    return {};
}

bool bandHasUl(const BandDef* band) {
    return firstSegment(band, isUplinkSegment) != nullptr;
}

bool bandHasDl(const BandDef* band) {
    return firstSegment(band, isDownlinkSegment) != nullptr;
}

std::vector<std::string> multiMarkerLinkOptions(const BandDef* band) {
    const bool ul = bandHasUl(band), dl = bandHasDl(band);
    // "Both" is offered only when the band has both an uplink and a downlink segment.
    if (ul && dl) return {"Both", "UL", "DL"};
    if (ul) return {"UL"};
    if (dl) return {"DL"};
    return {};
}

const BandSegment* multiMarkerUlSegment(const BandDef* band) {
    return firstNamed(band, "UL");
}

// Falls back from a segment named "DL" to one named "TDD", then to the first SDL segment.
const BandSegment* multiMarkerDlSegment(const BandDef* band) {
    if (const auto* s = firstNamed(band, "DL")) return s;
    if (const auto* s = firstNamed(band, "TDD")) return s;
    return firstSegment(band, isSdlSegment);
}

std::string bandChoiceText(const BandDef& band) {
    return band.label ? band.name + " (" + *band.label + ")" : band.name;
}

MultiMarkerApply applyStandardChoice(const MultiMarkerChoice& c) {
    // Each refusal names the control, by its label, that still needs a choice.
    if (!c.band) return {{}, c.tech ? "Select a Band." : "Select a Mode."};
    if (!c.link) return {{}, "Select UL/DL."};
    if (isLteOrNr(c.band) && !c.edgeBwMhz) return {{}, "LTE/NR requires Edge offset(BW/2) selection."};
    // A direction counts only when the band has a segment for it. "Both" on an uplink-only band
    // therefore asks for uplink channels alone.
    const bool wantUl = (*c.link == "Both" || *c.link == "UL") && bandHasUl(c.band);
    const bool wantDl = (*c.link == "Both" || *c.link == "DL") && bandHasDl(c.band);
    // The chosen link has no segment in this band, so the result is an empty list with no message.
    if (!wantUl && !wantDl) return {};
    if (wantUl && !(c.ul[0] || c.ul[1] || c.ul[2])) return {{}, "Select at least one UL CH."};
    if (wantDl && !(c.dl[0] || c.dl[1] || c.dl[2])) return {{}, "Select at least one DL CH."};
    // A non-LTE/NR band gets no bandwidth even if one was chosen. The "Not apply" value 0 is
    // passed on as 0.
    const std::optional<double> bw = isLteOrNr(c.band) ? c.edgeBwMhz : std::nullopt;
    MultiMarkerApply out;
    if (wantUl) addChannels(out.mhz, *c.band, multiMarkerUlSegment(c.band), bw, c.ul);
    if (wantDl) addChannels(out.mhz, *c.band, multiMarkerDlSegment(c.band), bw, c.dl);
    return out;
}

std::vector<double> parseTypedFrequencies(const std::vector<std::string>& texts) {
    std::vector<double> out;
    for (const auto& t : texts) {
        const auto s = trim(t);
        // Blank rows are skipped without breaking the order of the remaining values.
        if (s.empty()) continue;
        // "NaN" or "Infinity" would slip past every range check as a marker.
        if (const auto v = parseDouble(s); v && std::isfinite(*v)) out.push_back(*v);
    }
    return out;
}

// Finds B71 by name among the LTE bands. The result is empty when the band is absent or none of
// its channels compute.
std::vector<double> band71PresetMhz() {
    const BandDef* band = nullptr;
    for (const auto* b : lteBands())
        if (b->name == "B71") {
            band = b;
            break;
        }
    if (!band) return {};
    const bool all[3] = {true, true, true};
    std::vector<double> out;
    addChannels(out, *band, firstSegment(band, isUplinkSegment), 10.0, all);
    addChannels(out, *band, firstNamed(band, "DL"), 10.0, all);
    return out;
}

}  // namespace korvex
