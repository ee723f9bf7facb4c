#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bands/band_tables.h"

// Questions about the band tables: which segments overlap, fill or enclose a frequency range, the
// low, middle and high channels of a segment, and which bands hold a downlink channel number.
// Pure functions of their arguments and the constant tables, safe on any thread; where nothing can
// be computed they give nothing or an empty list and never throw. Frequencies are in MHz.
namespace korvex {

// Points at rows of the constant tables, which outlive every caller.
struct BandMatch {
    const BandDef* band = nullptr;
    const BandSegment* segment = nullptr;  // one of band->segments
};

struct ChannelResult {
    std::optional<int> channel;  // none for a band whose channel numbers are not held
    double freqMhz = 0.0;        // the frequency that was converted, not the channel's raster frequency
};

struct LowMidHighResult {
    ChannelResult low;
    ChannelResult mid;
    ChannelResult high;
};

struct DlChResult {
    int dlChannel = 0;
    RadioTech tech = RadioTech::lte;
    std::string bandName;
    double dlFreqMhz = 0.0;
    std::optional<int> ulChannel;
};

// A filter of nothing means every technology; an empty set matches nothing. Matches that no sort
// key tells apart keep the tables' order.

// Segments that overlap or touch [lowMhz, highMhz]: non-SDL segments first, then the larger
// overlap, then NR, LTE, UMTS, GSM, WiFi.
std::vector<BandMatch> matchBandsInRangeMHz(std::optional<RadioTechSet> techs, double lowMhz, double highMhz);

// Segments inside [lowMhz, highMhz]: the closest width first (widths within 0.01 of each other in
// |region width / segment width - 1| count as equal), then non-SDL, then the lower low edge.
std::vector<BandMatch> matchBandsContainedInRegionMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                                      double highMhz);

// The segment that encloses [lowMhz, highMhz] most tightly (same width rule), then NR, LTE, UMTS,
// GSM, WiFi, then non-SDL, then the lower low edge; nothing when no segment encloses it.
std::optional<BandMatch> matchBandContainingRegionMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                                      double highMhz);

// The lowest, middle and highest channel that fit in the segment: LTE and NR keep half the channel
// bandwidth from each edge (none or not above 0 keeps nothing), UMTS 2.4 MHz, GSM nothing. A WiFi
// segment gives its own channel at its low edge, centre and high edge. Each channel is one the segment
// holds (segmentHoldsChannel): an edge that is no channel of the band's own, as an LTE top edge, names
// the band's outermost channel while the frequency stays the edge. Nothing when the segment is
// narrower than the channel or a frequency has no channel number. A band whose channel numbers are
// not held still gives its three frequencies, each without a channel.
std::optional<LowMidHighResult> calculateLowMidHighChannels(const BandDef& band, const BandSegment& segment,
                                                            std::optional<double> bandwidthMhz);

// One channel of calculateLowMidHighChannels on the segment as a list of channels shows it, its number
// beside the frequency it stands at: the frequency calculated where it names that channel; where it
// names none of the band's own (a top edge of LTE, which calculateLowMidHighChannels names by the
// band's last channel), that channel's own frequency. B1's downlink top edge is 2170.0, B2's channel
// 600: B1's last channel, 599, is listed at 2169.9. The frequency roads keep the edge itself.
ChannelResult listedChannel(const BandDef& band, const BandSegment& segment, const ChannelResult& channel);

// The distance from a band's uplink carrier to the downlink carrier it pairs with (downlink less
// uplink, MHz): the standards' default for the band where one is held, else the distance between the
// band centres, which is the same wherever uplink and downlink are equally wide. Nothing for a band
// without both an uplink and a downlink.
std::optional<double> duplexDistanceMhz(const BandDef& band);

// The downlink frequency of a channel in the named band (case-sensitive) of one technology, with the
// uplink channel one duplex distance away when the band's uplink holds that channel.
std::optional<DlChResult> calculateDlChToFreq(RadioTech tech, std::string_view bandName, int dlChannel);

// Every LTE, NR, UMTS and GSM band whose downlink segment holds the channel, in that technology
// order and table order within each; a band whose channel numbers are not held is never listed.
std::vector<DlChResult> searchDlChAcrossAllTechs(int dlChannel);

// The bands that search walks but can never list, their channel numbers not held, in its order.
BandList bandsNotSearchedByDlCh();

}  // namespace korvex
