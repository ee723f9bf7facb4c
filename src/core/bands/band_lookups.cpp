#include "bands/band_lookups.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "bands/channel_numbers.h"

namespace korvex {

namespace {

// Width mismatches this close count as a tie and fall through to the next key.
constexpr double kMismatchTie = 0.01;

// UMTS carriers are 5 MHz wide; the outermost centre sits 2.4 MHz inside the band edge.
constexpr double kUmtsEdgeMarginMhz = 2.4;

int techPriority(RadioTech t) {
    switch (t) {
        case RadioTech::nr:
            return 0;
        case RadioTech::lte:
            return 1;
        case RadioTech::umts:
            return 2;
        case RadioTech::gsm:
            return 3;
        case RadioTech::wifi:
            return 4;
    }
    return 4;
}

// A match with its sort keys worked out once.
struct Candidate {
    BandMatch match;
    double key;  // overlap or width mismatch, depending on the matcher
    int techPri;
    bool sdl;
    double segmentLow;
};

template <class Test>
std::vector<Candidate> collect(const std::optional<RadioTechSet>& techs, Test&& test) {
    std::vector<Candidate> out;
    for (const BandDef* band : allBands()) {
        if (techs && !techs->contains(band->tech)) continue;
        for (const BandSegment& seg : band->segments) {
            std::optional<double> key = test(seg.range);
            if (!key) continue;
            out.push_back({{band, &seg}, *key, techPriority(band->tech), isSdlSegment(seg), seg.range.low});
        }
    }
    return out;
}

// Stable merge sort that stays in bounds for any comparison: the width tolerance makes "equal" non-
// transitive, which the standard sorts do not allow. Near ties that chain resolve as the merges meet them.
template <class T, class Less>
void stableSortTolerant(std::vector<T>& v, Less less) {
    std::vector<T> buf(v.size());
    for (std::size_t width = 1; width < v.size(); width *= 2) {
        for (std::size_t lo = 0; lo < v.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, v.size());
            const std::size_t hi = std::min(lo + 2 * width, v.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buf[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
            while (i < mid) buf[k++] = v[i++];
            while (j < hi) buf[k++] = v[j++];
        }
        v.swap(buf);
    }
}

std::vector<BandMatch> matchesOf(const std::vector<Candidate>& candidates) {
    std::vector<BandMatch> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) out.push_back(c.match);
    return out;
}

double widthMismatch(double lowMhz, double highMhz, const FreqRange& seg) {
    return std::abs((highMhz - lowMhz) / (seg.high - seg.low) - 1.0);
}

bool mismatchTied(const Candidate& a, const Candidate& b) {
    return !(std::abs(a.key - b.key) > kMismatchTie);
}

// "ch36" -> 36; every "ch" removed, 0 when the rest is no whole number.
int wifiChannelOf(std::string_view segmentName) {
    std::string rest;
    for (std::size_t i = 0; i < segmentName.size();) {
        if (segmentName.substr(i, 2) == "ch") {
            i += 2;
        } else {
            rest.push_back(segmentName[i++]);
        }
    }
    const char* first = rest.data();
    const char* last = rest.data() + rest.size();
    if (first != last && *first == '+') ++first;
    int n = 0;
    auto [ptr, ec] = std::from_chars(first, last, n);
    return (ec == std::errc() && ptr == last) ? n : 0;
}

std::optional<int> freqToChannel(RadioTech tech, std::string_view bandName, const BandSegment& seg,
                                 double f) {
    switch (tech) {
        case RadioTech::lte:
            return freqToLteEarfcn(seg.range, seg.name, bandName, f);
        case RadioTech::nr:
            return freqToNrArfcn(seg.range, f);
        case RadioTech::umts:
            return freqToUmtsUarfcn(bandName, seg.name, f);
        case RadioTech::gsm:
            return freqToGsmArfcn(seg.range, bandName, seg.name, f);
        case RadioTech::wifi:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> channelToFreq(RadioTech tech, std::string_view bandName, const BandSegment& seg,
                                    int n) {
    switch (tech) {
        case RadioTech::lte:
            return lteEarfcnToFreq(n, seg.range, seg.name, bandName);
        case RadioTech::nr:
            return nrArfcnToFreq(n, seg.range);
        case RadioTech::umts:
            return umtsUarfcnToFreq(n, seg.range, bandName, seg.name);
        case RadioTech::gsm:
            return gsmArfcnToFreq(n, seg.range, bandName, seg.name);
        case RadioTech::wifi:
            return std::nullopt;
    }
    return std::nullopt;
}

const BandSegment* firstSegment(const BandDef& band, bool (*test)(const BandSegment&)) {
    for (const BandSegment& seg : band.segments)
        if (test(seg)) return &seg;
    return nullptr;
}

double centreOf(const FreqRange& r) {
    return (r.low + r.high) / 2.0;
}

// The uplink channel one duplex distance (centre to centre) from the downlink frequency; the
// distance is negative where the downlink lies below the uplink.
std::optional<int> pairedUplinkChannel(const BandDef& band, const BandSegment& dl, double dlFreqMhz) {
    const BandSegment* ul = firstSegment(band, isUplinkSegment);
    if (!ul) return std::nullopt;
    const double ulFreq = dlFreqMhz - (centreOf(dl.range) - centreOf(ul->range));
    if (!withinSegment(ulFreq, ul->range)) return std::nullopt;
    return freqToChannel(band.tech, band.name, *ul, ulFreq);
}

}  // namespace

std::vector<BandMatch> matchBandsInRangeMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                            double highMhz) {
    std::vector<Candidate> found = collect(techs, [&](const FreqRange& r) -> std::optional<double> {
        if (!(r.low <= highMhz && r.high >= lowMhz)) return std::nullopt;
        return std::min(r.high, highMhz) - std::max(r.low, lowMhz);
    });
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.sdl != b.sdl) return !a.sdl;
        if (a.key != b.key) return a.key > b.key;
        return a.techPri < b.techPri;
    });
    return matchesOf(found);
}

std::vector<BandMatch> matchBandsContainedInRegionMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                                      double highMhz) {
    std::vector<Candidate> found = collect(techs, [&](const FreqRange& r) -> std::optional<double> {
        if (!(lowMhz <= r.low && r.high <= highMhz)) return std::nullopt;
        return widthMismatch(lowMhz, highMhz, r);
    });
    stableSortTolerant(found, [](const Candidate& a, const Candidate& b) {
        if (!mismatchTied(a, b)) return a.key < b.key;
        if (a.sdl != b.sdl) return !a.sdl;
        return a.segmentLow < b.segmentLow;
    });
    return matchesOf(found);
}

std::optional<BandMatch> matchBandContainingRegionMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                                      double highMhz) {
    std::vector<Candidate> found = collect(techs, [&](const FreqRange& r) -> std::optional<double> {
        if (!(r.low <= lowMhz && highMhz <= r.high)) return std::nullopt;
        return widthMismatch(lowMhz, highMhz, r);
    });
    if (found.empty()) return std::nullopt;
    stableSortTolerant(found, [](const Candidate& a, const Candidate& b) {
        if (!mismatchTied(a, b)) return a.key < b.key;
        if (a.techPri != b.techPri) return a.techPri < b.techPri;
        if (a.sdl != b.sdl) return !a.sdl;
        return a.segmentLow < b.segmentLow;
    });
    return found.front().match;
}

std::optional<LowMidHighResult> calculateLowMidHighChannels(const BandDef& band, const BandSegment& segment,
                                                            std::optional<double> bandwidthMhz) {
    const FreqRange& r = segment.range;
    if (band.tech == RadioTech::wifi) {
        const int ch = wifiChannelOf(segment.name);
        return LowMidHighResult{{ch, r.low}, {ch, (r.low + r.high) / 2.0}, {ch, r.high}};
    }

    double margin = 0.0;
    if (band.tech == RadioTech::lte || band.tech == RadioTech::nr) {
        if (bandwidthMhz && *bandwidthMhz > 0) margin = *bandwidthMhz / 2.0;
    } else if (band.tech == RadioTech::umts) {
        margin = kUmtsEdgeMarginMhz;
    }
    const double fLow = r.low + margin;
    const double fHigh = r.high - margin;
    if (!(fLow <= fHigh)) return std::nullopt;
    const double fMid = (fLow + fHigh) / 2.0;

    const auto low = freqToChannel(band.tech, band.name, segment, fLow);
    const auto mid = freqToChannel(band.tech, band.name, segment, fMid);
    const auto high = freqToChannel(band.tech, band.name, segment, fHigh);
    if (!low || !mid || !high) return std::nullopt;
    return LowMidHighResult{{*low, fLow}, {*mid, fMid}, {*high, fHigh}};
}

std::optional<DlChResult> calculateDlChToFreq(RadioTech tech, std::string_view bandName, int dlChannel) {
    const auto& bands = allBands();
    const auto it = std::find_if(bands.begin(), bands.end(),
                                 [&](const BandDef* b) { return b->tech == tech && b->name == bandName; });
    if (it == bands.end()) return std::nullopt;
    const BandDef& band = **it;
    const BandSegment* dl = firstSegment(band, isDownlinkSegment);
    if (!dl) return std::nullopt;
    const std::optional<double> f = channelToFreq(tech, band.name, *dl, dlChannel);
    if (!f) return std::nullopt;
    return DlChResult{dlChannel, tech, band.name, *f, pairedUplinkChannel(band, *dl, *f)};
}

std::vector<DlChResult> searchDlChAcrossAllTechs(int dlChannel) {
    std::vector<DlChResult> out;
    for (const BandList* list : {&lteBands(), &nrBands(), &umtsBands(), &gsmBands()}) {
        for (const BandDef* band : *list) {
            const BandSegment* dl = firstSegment(*band, isDownlinkSegment);
            if (!dl) continue;
            const std::optional<double> f = channelToFreq(band->tech, band->name, *dl, dlChannel);
            // The LTE conversion's 0.1 MHz grace beyond the edges does not count as holding the channel.
            if (!f || !withinSegment(*f, dl->range)) continue;
            out.push_back({dlChannel, band->tech, band->name, *f, pairedUplinkChannel(*band, *dl, *f)});
        }
    }
    return out;
}

}  // namespace korvex
