/*
 * Turns band rows and channel conversions into what the channel screens show. That covers ordered
 * band lists, item and bandwidth texts, low/mid/high cards, WiFi channel tables, and results and
 * notices for a downlink channel number. Each function stands alone, reading BandDef rows and
 * calling into the band and conversion modules.
 */
#include "calc/channel_calc.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "bands/channel_numbers.h"
#include "calc/calc_fields.h"
#include "rf/number_text.h"

namespace korvex::calc {

BandList bandsForUi(std::optional<RadioTech> tech) {
    const BandList& all = getBandsForMode(tech);
    // Without a technology the comparison is unequal too, so the empty list is returned unchanged;
    // only GSM is reordered.
    if (tech != RadioTech::gsm) return all;
    // The four bands most users want stand first.
    auto common = [](const BandDef* b) {
        return b->name == "GSM850" || b->name == "EGSM900" || b->name == "DCS1800" || b->name == "PCS1900";
    };
    BandList out;
    // Two passes keep table order within each group: the four listed names first, then every other
    // GSM row.
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), common);
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const BandDef* b) { return !common(b); });
    return out;
}

std::string bandItemText(const BandDef& band) {
    return band.label ? band.name + " (" + *band.label + ")" : band.name;
}

std::vector<double> availableBandwidths(const BandDef& band, std::optional<int> nrScsKhz) {
    // The list gets a leading 0.0, which bandwidthOptionText writes as "Not apply". Zeros already
    // in the list are dropped so the option appears once, and an empty list stays empty rather
    // than offering that option alone.
    auto withNotApply = [](const std::vector<double>& list) {
        std::vector<double> out;
        if (list.empty()) return out;
        out.push_back(0.0);
        for (double v : list)
            if (v != 0.0) out.push_back(v);
        return out;
    };
    switch (band.tech) {
        case RadioTech::lte:
            return band.lteBandwidthsMhz ? withNotApply(*band.lteBandwidthsMhz) : std::vector<double>{};
        case RadioTech::nr: {
            if (!nrScsKhz || !band.nrBandwidthsByScs) return {};
            const auto it = band.nrBandwidthsByScs->find(*nrScsKhz);
            return it == band.nrBandwidthsByScs->end() ? std::vector<double>{} : withNotApply(it->second);
        }
        case RadioTech::wifi:
            // The WiFi width comes from the name text, for example "WiFi-6G-80MHz" gives {80}; a
            // name holding no width gives no options.
            for (double w : {20.0, 40.0, 80.0, 160.0})
                if (band.name.find(toIntString(w) + "MHz") != std::string::npos) return {w};
            return {};
        default:
            return {};
    }
}

std::string bandwidthOptionText(double mhz) {
    if (mhz == 0.0) return "Not apply";
    return toShortString(mhz) + " MHz";
}

std::string channelFreqText(RadioTech tech, double mhz) {
    // Held to the raster's digits first, so that the sum's rounding (3300.0150000000003) is not written.
    const double scale = std::pow(10.0, channelRasterDecimals(tech));
    return toShortString(std::round(mhz * scale) / scale);
}

std::optional<int> firstScs(const BandDef& band) {
    if (band.tech != RadioTech::nr || !band.nrBandwidthsByScs || band.nrBandwidthsByScs->empty())
        return std::nullopt;
    // The map is ordered by key, so this is the smallest SCS.
    return band.nrBandwidthsByScs->begin()->first;
}

LowMidHighCards lowMidHigh(const BandDef& band, std::optional<double> bandwidthMhz) {
    const auto& segs = band.segments;
    if (segs.empty()) return {};
    // The first uplink and the first downlink segment each get a card; a direction with no segment
    // leaves its card empty.
    const auto ul =
        std::find_if(segs.begin(), segs.end(), [](const BandSegment& s) { return isUplinkSegment(s); });
    const auto dl =
        std::find_if(segs.begin(), segs.end(), [](const BandSegment& s) { return isDownlinkSegment(s); });
    // A card lists channels: each beside the frequency it stands at.
    const auto listed = [&](const BandSegment& seg) -> std::optional<LowMidHighResult> {
        auto r = calculateLowMidHighChannels(band, seg, bandwidthMhz);
        if (r)
            for (ChannelResult* c : {&r->low, &r->mid, &r->high}) *c = listedChannel(band, seg, *c);
        return r;
    };
    LowMidHighCards cards;
    if (ul != segs.end()) cards.uplink = listed(*ul);
    if (dl != segs.end()) cards.downlink = listed(*dl);
    return cards;
}

std::optional<WifiTable> wifiChannelTable(const BandDef& band) {
    if (band.segments.empty()) return std::nullopt;
    const std::string& n = band.name;
    auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
    WifiTable t;
    t.title = "Frequency (MHz)";
    // Only 6G names carry a width in the title; any other name keeps the plain title.
    for (const char* w : {"20", "40", "80", "160"})
        if (has(("WiFi-6G-" + std::string(w) + "MHz").c_str()))
            t.title = "Frequency (" + std::string(w) + " MHz)";
    const bool sixG = has("WiFi-6G");
    const bool twoG = n == "WiFi-2.4G";
    t.header = sixG ? std::vector<std::string>{"Channel", "Low", "Center", "High"}
                    : std::vector<std::string>{"Channel", "F - 10", "Center", "F + 10"};
    if (twoG) t.header.push_back("Area");
    for (const BandSegment& s : band.segments) {
        std::string digits = s.name;
        // Every "ch" is removed, so "ch36" becomes "36"; a name that still does not parse gives
        // channel 0.
        for (auto p = digits.find("ch"); p != std::string::npos; p = digits.find("ch")) digits.erase(p, 2);
        const long long ch = readInteger(digits).value_or(0);
        std::vector<std::string> row{std::to_string(ch), toFixed(s.range.low, 0),
                                     toFixed((s.range.low + s.range.high) / 2.0, 0),
                                     toFixed(s.range.high, 0)};
        // Only the 2.4 GHz table has the Area column, with channel 14 marked and other rows left
        // blank.
        if (twoG) row.push_back(ch == 14 ? "Japan" : "");
        t.rows.push_back(std::move(row));
    }
    // The row count is shown for the 2.4 GHz and 5 GHz bands and for any name starting with
    // "WiFi-6G".
    if (twoG || n == "WiFi-5G" || n.rfind("WiFi-6G", 0) == 0)
        t.footer = "Nb = " + std::to_string(t.rows.size());
    return t;
}

std::optional<long long> readDlChannel(const std::string& text) {
    return readInteger(text);
}

std::vector<DlChResult> dlChannelResults(std::optional<RadioTech> tech, const BandDef* band,
                                         long long channel) {
    // No band holds a channel beyond the integer range; the look-ups take an int.
    if (channel < INT_MIN || channel > INT_MAX) return {};
    const int ch = static_cast<int>(channel);
    // With both a technology and a band, only that band is converted; otherwise every technology
    // is searched.
    if (tech && band) {
        if (auto r = calculateDlChToFreq(*tech, band->name, ch)) return {*r};
        return {};
    }
    return searchDlChAcrossAllTechs(ch);
}

std::optional<std::string> channelsNotHeldText(const BandDef& band) {
    if (channelNumbersHeld(band)) return std::nullopt;
    return "Channel numbers of " + band.name + " are not held.";
}

std::optional<std::string> unsearchedBandsText() {
    std::string names;
    // The names are joined with ", "; an empty join means no band went unsearched, so no notice is
    // shown.
    for (const BandDef* b : bandsNotSearchedByDlCh()) names += (names.empty() ? "" : ", ") + b->name;
    if (names.empty()) return std::nullopt;
    return "Not searched (channel numbers not held): " + names;
}

std::string techLabel(RadioTech tech) {
    // WiFi is written in mixed case; every other technology upper-cases its name, so "lte" becomes
    // "LTE".
    if (tech == RadioTech::wifi) return "WiFi";
    std::string label(name(tech));
    for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return label;
}

}  // namespace korvex::calc
