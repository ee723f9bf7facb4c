#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bands/band_lookups.h"
#include "bands/band_tables.h"

// What the frequency and channel calculator asks of the band tables, and how it lays out the
// answers. The channel arithmetic itself is the band module's.
namespace korvex::calc {

// The technology's bands in table order; GSM puts GSM850, EGSM900, DCS1800 and PCS1900 first.
BandList bandsForUi(std::optional<RadioTech> tech);

// "B1 (2100)", or the name alone for a band without a label.
std::string bandItemText(const BandDef& band);

// The channel bandwidths offered for a band, 0 standing for "Not apply": LTE and NR (for the chosen
// subcarrier spacing) 0 and the table's non-zero values; WiFi 6 GHz the width in the band's name;
// empty for the rest.
std::vector<double> availableBandwidths(const BandDef& band, std::optional<int> nrScsKhz);

// "Not apply" for 0, else "<value> MHz" with at least one decimal: "1.4 MHz", "5.0 MHz".
std::string bandwidthOptionText(double mhz);

// A channel frequency in MHz with the digits the technology's raster needs, at least one: NR's
// 3408.96 and 3300.015, LTE's 2110.0.
std::string channelFreqText(RadioTech tech, double mhz);

// The first subcarrier spacing of an NR band's table, none for other bands.
std::optional<int> firstScs(const BandDef& band);

struct LowMidHighCards {
    std::optional<LowMidHighResult> uplink;
    std::optional<LowMidHighResult> downlink;
};
// The uplink card when the band has an "UL" segment, the downlink card when it has a DL, TDD or SDL
// segment, each only when the band module can give its three channels, each channel beside the
// frequency it stands at (listedChannel).
LowMidHighCards lowMidHigh(const BandDef& band, std::optional<double> bandwidthMhz);

struct WifiTable {
    std::string title;  // "Frequency (160 MHz)" or "Frequency (MHz)"
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::optional<std::string> footer;  // "Nb = 14"
};
// None for a band without segments.
std::optional<WifiTable> wifiChannelTable(const BandDef& band);

// The DL channel field: a whole number (sign, digits or 0x and hex digits) after trimming, or none.
std::optional<long long> readDlChannel(const std::string& text);

// One band when both a technology and a band are chosen, else every LTE, NR, UMTS and GSM band.
std::vector<DlChResult> dlChannelResults(std::optional<RadioTech> tech, const BandDef* band,
                                         long long channel);

// "Channel numbers of B107 are not held." for a band whose channel numbers the band module does not
// hold, said in place of the numbers it cannot give; none for every other band.
std::optional<std::string> channelsNotHeldText(const BandDef& band);

// Under a search of every band: "Not searched (channel numbers not held): B54, …", naming each LTE,
// NR, UMTS and GSM band the search cannot list; none when it can list every band.
std::optional<std::string> unsearchedBandsText();

// "LTE", "NR", "UMTS", "GSM", "WiFi".
std::string techLabel(RadioTech tech);

}  // namespace korvex::calc
