#include "bands/band_lookups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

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

std::uint8_t techBit(RadioTech t) {
    return static_cast<std::uint8_t>(1u << static_cast<int>(t));
}

// One segment of `allBands` with what the matchers test kept beside it.
struct FlatSegment {
    double low;
    double high;
    const BandDef* band;
    const BandSegment* segment;
    std::uint8_t techBit;
    int techPri;
    bool sdl;
};

// Every segment in the walking order of `allBands`, and per 100 MHz bucket the segments that touch it,
// so that a look-up visits only the few segments near its range yet sees them in the same order as a
// walk over every row.
class SegmentIndex {
  public:
    SegmentIndex() {
        for (const BandDef* band : allBands())
            for (const BandSegment& seg : band->segments)
                segs_.push_back({seg.range.low, seg.range.high, band, &seg, techBit(band->tech),
                                 techPriority(band->tech), isSdlSegment(seg)});
        std::vector<std::vector<std::uint16_t>> buckets(kBuckets);
        for (std::size_t i = 0; i < segs_.size(); ++i)
            for (int b = bucketOf(segs_[i].low); b <= bucketOf(segs_[i].high); ++b)
                buckets[b].push_back(static_cast<std::uint16_t>(i));
        bucketStart_.push_back(0);
        for (const auto& bucket : buckets) {
            bucketItems_.insert(bucketItems_.end(), bucket.begin(), bucket.end());
            bucketStart_.push_back(static_cast<std::uint32_t>(bucketItems_.size()));
        }
    }

    // Calls visit(segment) for every segment that may touch [lowMhz, highMhz] (and maybe others), in
    // walking order.
    template <class Visit>
    void forCandidates(double lowMhz, double highMhz, Visit&& visit) const {
        const bool indexed = lowMhz <= highMhz && std::isfinite(lowMhz) && std::isfinite(highMhz);
        const int b0 = indexed ? bucketOf(lowMhz) : 0;
        const int b1 = indexed ? bucketOf(highMhz) : 0;
        if (!indexed || b1 - b0 > kMaxBucketSpan || segs_.size() > kMaxSegments) {
            for (const FlatSegment& seg : segs_) visit(seg);
            return;
        }
        if (b0 == b1) {
            for (std::uint32_t k = bucketStart_[b0]; k < bucketStart_[b0 + 1]; ++k)
                visit(segs_[bucketItems_[k]]);
            return;
        }
        // Marks in walking order take each segment once, however many of the buckets it spans.
        std::array<std::uint64_t, kMaxSegments / 64> marks{};
        for (int b = b0; b <= b1; ++b)
            for (std::uint32_t k = bucketStart_[b]; k < bucketStart_[b + 1]; ++k)
                marks[bucketItems_[k] / 64] |= std::uint64_t{1} << (bucketItems_[k] % 64);
        for (std::size_t word = 0; word < marks.size(); ++word)
            for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
                visit(segs_[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
    }

  private:
    static constexpr double kBucketMhz = 100.0;
    static constexpr int kBuckets = 500;  // up to 50 GHz; anything above shares the last bucket
    static constexpr int kMaxBucketSpan = 64;
    static constexpr std::size_t kMaxSegments = 1024;  // the tables hold about half as many

    static int bucketOf(double mhz) {
        return static_cast<int>(std::clamp(std::floor(mhz / kBucketMhz), 0.0, double(kBuckets - 1)));
    }

    std::vector<FlatSegment> segs_;
    std::vector<std::uint32_t> bucketStart_;
    std::vector<std::uint16_t> bucketItems_;
};

const SegmentIndex& segmentIndex() {
    static const SegmentIndex index;
    return index;
}

std::uint8_t techMask(const std::optional<RadioTechSet>& techs) {
    std::uint8_t mask = 0;
    for (RadioTech t : kAllRadioTechs)
        if (!techs || techs->contains(t)) mask |= techBit(t);
    return mask;
}

// A match with its sort keys worked out once.
struct Candidate {
    const FlatSegment* seg;
    double key;  // overlap or width mismatch, depending on the matcher
};

enum class Fit { overlaps, insideRegion, enclosesRegion };

// The segments of the filtered technologies that fit the range, in walking order.
template <Fit fit>
std::vector<Candidate> collect(const std::optional<RadioTechSet>& techs, double lowMhz, double highMhz) {
    const std::uint8_t mask = techMask(techs);
    std::vector<Candidate> out;
    out.reserve(16);
    auto visit = [&](const FlatSegment& seg) {
        if ((seg.techBit & mask) == 0) return;
        if constexpr (fit == Fit::overlaps) {
            if (seg.low <= highMhz && seg.high >= lowMhz)
                out.push_back({&seg, std::min(seg.high, highMhz) - std::max(seg.low, lowMhz)});
        } else {
            const bool pass = fit == Fit::insideRegion ? lowMhz <= seg.low && seg.high <= highMhz
                                                       : seg.low <= lowMhz && highMhz <= seg.high;
            if (pass) out.push_back({&seg, std::abs((highMhz - lowMhz) / (seg.high - seg.low) - 1.0)});
        }
    };
    if constexpr (fit == Fit::enclosesRegion) {
        // An enclosing segment holds the region's low edge; for a region given high edge first it
        // still overlaps the span between the two edges.
        if (lowMhz <= highMhz)
            segmentIndex().forCandidates(lowMhz, lowMhz, visit);
        else
            segmentIndex().forCandidates(highMhz, lowMhz, visit);
    } else {
        segmentIndex().forCandidates(lowMhz, highMhz, visit);
    }
    return out;
}

// Stable sort that stays in bounds for any comparison: the width tolerance makes "equal" non-
// transitive, which the standard sorts do not allow. Short runs are sorted by guarded insertion,
// then merged; near ties that chain resolve as the passes meet them.
template <class T, class Less>
void stableSortTolerant(std::vector<T>& v, Less less) {
    constexpr std::size_t kRun = 16;
    const std::size_t n = v.size();
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        const std::size_t hi = std::min(lo + kRun, n);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            T x = v[i];
            std::size_t j = i;
            for (; j > lo && less(x, v[j - 1]); --j) v[j] = v[j - 1];
            v[j] = x;
        }
    }
    if (n <= kRun) return;
    std::vector<T> buf(n);
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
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
    for (const Candidate& c : candidates) out.push_back({c.seg->band, c.seg->segment});
    return out;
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

struct DuplexDistance {
    RadioTech tech;
    std::string_view band;
    double mhz;  // downlink carrier less uplink carrier; negative where the downlink lies below
};

// The default distance from an uplink carrier to its downlink carrier, per band, as the LTE and NR
// (below 7.125 GHz) standards give it. Where uplink and downlink are equally wide it is the distance
// between the band centres; where they are not (B66, B70, n66, n70) the standards pair the low edges
// and a centre-to-centre distance would name the wrong uplink channel.
constexpr DuplexDistance kDefaultDuplex[] = {
    {RadioTech::lte, "B1", 190},     {RadioTech::lte, "B2", 80},   {RadioTech::lte, "B3", 95},
    {RadioTech::lte, "B4", 400},     {RadioTech::lte, "B5", 45},   {RadioTech::lte, "B6", 45},
    {RadioTech::lte, "B7", 120},     {RadioTech::lte, "B8", 45},   {RadioTech::lte, "B9", 95},
    {RadioTech::lte, "B10", 400},    {RadioTech::lte, "B11", 48},  {RadioTech::lte, "B12", 30},
    {RadioTech::lte, "B13", -31},    {RadioTech::lte, "B14", -30}, {RadioTech::lte, "B17", 30},
    {RadioTech::lte, "B18", 45},     {RadioTech::lte, "B19", 45},  {RadioTech::lte, "B20", -41},
    {RadioTech::lte, "B21", 48},     {RadioTech::lte, "B22", 100}, {RadioTech::lte, "B23", 180},
    {RadioTech::lte, "B24", -101.5}, {RadioTech::lte, "B25", 80},  {RadioTech::lte, "B26", 45},
    {RadioTech::lte, "B27", 45},     {RadioTech::lte, "B28", 55},  {RadioTech::lte, "B30", 45},
    {RadioTech::lte, "B31", 10},     {RadioTech::lte, "B65", 190}, {RadioTech::lte, "B66", 400},
    {RadioTech::lte, "B68", 55},     {RadioTech::lte, "B70", 300}, {RadioTech::lte, "B71", -46},
    {RadioTech::lte, "B72", 10},     {RadioTech::lte, "B73", 10},  {RadioTech::lte, "B74", 48},
    {RadioTech::lte, "B85", 30},     {RadioTech::lte, "B87", 10},  {RadioTech::lte, "B88", 10},
    {RadioTech::lte, "B103", -30},   {RadioTech::nr, "n1", 190},   {RadioTech::nr, "n2", 80},
    {RadioTech::nr, "n3", 95},       {RadioTech::nr, "n5", 45},    {RadioTech::nr, "n7", 120},
    {RadioTech::nr, "n8", 45},       {RadioTech::nr, "n12", 30},   {RadioTech::nr, "n13", -31},
    {RadioTech::nr, "n14", -30},     {RadioTech::nr, "n18", 45},   {RadioTech::nr, "n20", -41},
    {RadioTech::nr, "n24", -101.5},  {RadioTech::nr, "n25", 80},   {RadioTech::nr, "n26", 45},
    {RadioTech::nr, "n28", 55},      {RadioTech::nr, "n30", 45},   {RadioTech::nr, "n31", 10},
    {RadioTech::nr, "n65", 190},     {RadioTech::nr, "n66", 400},  {RadioTech::nr, "n70", 300},
    {RadioTech::nr, "n71", -46},     {RadioTech::nr, "n72", 10},   {RadioTech::nr, "n74", 48},
    {RadioTech::nr, "n85", 30},      {RadioTech::nr, "n87", 10},   {RadioTech::nr, "n88", 10},
};

// The uplink carrier paired with a downlink frequency lies one duplex distance away; nothing when
// that carrier falls beyond the uplink band's channels, where the band has no partner for it.
std::optional<int> pairedUplinkChannel(const BandDef& band, double dlFreqMhz) {
    const BandSegment* ul = firstSegment(band, isUplinkSegment);
    const std::optional<double> distance = duplexDistanceMhz(band);
    if (!ul || !distance) return std::nullopt;
    const double ulFreq = dlFreqMhz - *distance;
    if (!withinSegment(ulFreq, ul->range)) return std::nullopt;
    const std::optional<int> n = freqToChannel(band.tech, band.name, *ul, ulFreq);
    if (!n || !segmentHoldsChannel(band, *ul, *n)) return std::nullopt;
    return n;
}

// The channel of a frequency inside the segment, kept to the channels the segment holds: an edge
// that is no channel of its own (an LTE top edge, an NR edge between raster points) gives the
// band's outermost channel rather than its neighbour's first.
std::optional<int> heldChannelAt(const BandDef& band, const BandSegment& seg, double f) {
    const std::optional<int> n = freqToChannel(band.tech, band.name, seg, f);
    if (!n || segmentHoldsChannel(band, seg, *n)) return n;
    for (const int step : {-1, 1})
        if (segmentHoldsChannel(band, seg, *n + step)) return *n + step;
    return n;
}

// The technologies a downlink channel search walks, in its order; WiFi has no downlink channels.
std::array<const BandList*, 4> dlChSearchLists() {
    return {&lteBands(), &nrBands(), &umtsBands(), &gsmBands()};
}

}  // namespace

std::vector<BandMatch> matchBandsInRangeMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                            double highMhz) {
    std::vector<Candidate> found = collect<Fit::overlaps>(techs, lowMhz, highMhz);
    stableSortTolerant(found, [](const Candidate& a, const Candidate& b) {
        if (a.seg->sdl != b.seg->sdl) return !a.seg->sdl;
        if (a.key != b.key) return a.key > b.key;
        return a.seg->techPri < b.seg->techPri;
    });
    return matchesOf(found);
}

std::vector<BandMatch> matchBandsContainedInRegionMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                                      double highMhz) {
    std::vector<Candidate> found = collect<Fit::insideRegion>(techs, lowMhz, highMhz);
    stableSortTolerant(found, [](const Candidate& a, const Candidate& b) {
        if (!mismatchTied(a, b)) return a.key < b.key;
        if (a.seg->sdl != b.seg->sdl) return !a.seg->sdl;
        return a.seg->low < b.seg->low;
    });
    return matchesOf(found);
}

std::optional<BandMatch> matchBandContainingRegionMHz(std::optional<RadioTechSet> techs, double lowMhz,
                                                      double highMhz) {
    std::vector<Candidate> found = collect<Fit::enclosesRegion>(techs, lowMhz, highMhz);
    if (found.empty()) return std::nullopt;
    stableSortTolerant(found, [](const Candidate& a, const Candidate& b) {
        if (!mismatchTied(a, b)) return a.key < b.key;
        if (a.seg->techPri != b.seg->techPri) return a.seg->techPri < b.seg->techPri;
        if (a.seg->sdl != b.seg->sdl) return !a.seg->sdl;
        return a.seg->low < b.seg->low;
    });
    return BandMatch{found.front().seg->band, found.front().seg->segment};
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
    if (!channelNumbersHeld(band))
        return LowMidHighResult{{std::nullopt, fLow}, {std::nullopt, fMid}, {std::nullopt, fHigh}};

    const auto low = heldChannelAt(band, segment, fLow);
    const auto mid = heldChannelAt(band, segment, fMid);
    const auto high = heldChannelAt(band, segment, fHigh);
    if (!low || !mid || !high) return std::nullopt;
    return LowMidHighResult{{*low, fLow}, {*mid, fMid}, {*high, fHigh}};
}

ChannelResult listedChannel(const BandDef& band, const BandSegment& segment, const ChannelResult& channel) {
    if (!channel.channel || freqToChannel(band.tech, band.name, segment, channel.freqMhz) == channel.channel)
        return channel;
    const std::optional<double> own = channelToFreq(band.tech, band.name, segment, *channel.channel);
    return own ? ChannelResult{channel.channel, *own} : channel;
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
    return DlChResult{dlChannel, tech, band.name, *f, pairedUplinkChannel(band, *f)};
}

std::vector<DlChResult> searchDlChAcrossAllTechs(int dlChannel) {
    std::vector<DlChResult> out;
    for (const BandList* list : dlChSearchLists()) {
        for (const BandDef* band : *list) {
            const BandSegment* dl = firstSegment(*band, isDownlinkSegment);
            if (!dl) continue;
            const std::optional<double> f = channelToFreq(band->tech, band->name, *dl, dlChannel);
            // The LTE conversion's 0.1 MHz grace beyond the edges does not count as holding the channel.
            if (!f || !segmentHoldsChannel(*band, *dl, dlChannel)) continue;
            out.push_back({dlChannel, band->tech, band->name, *f, pairedUplinkChannel(*band, *f)});
        }
    }
    return out;
}

std::optional<double> duplexDistanceMhz(const BandDef& band) {
    const BandSegment* ul = firstSegment(band, isUplinkSegment);
    const BandSegment* dl = firstSegment(band, isDownlinkSegment);
    if (!ul || !dl) return std::nullopt;
    for (const DuplexDistance& row : kDefaultDuplex)
        if (row.tech == band.tech && row.band == band.name) return row.mhz;
    return centreOf(dl->range) - centreOf(ul->range);
}

BandList bandsNotSearchedByDlCh() {
    BandList out;
    for (const BandList* list : dlChSearchLists())
        for (const BandDef* band : *list)
            if (!channelNumbersHeld(*band)) out.push_back(band);
    return out;
}

}  // namespace korvex
