/*
 * Builds the band summary rows by finding passbands and matched, low-reflection regions in a
 * file's sampled S-parameters, deciding which mobile band segments they serve, and reading the
 * best insertion loss at each band's low, middle and high channels. runSummaryTable loads each
 * chosen input, and summaryRowsForFile sends it down either the listed-band path or the detection
 * path. Both paths share the same gates: an operating region must exist, every measured channel
 * must meet the reflection limit, the enabled transmission thresholds must be met, and
 * passesDisplay drops rows under a threshold. Point frequencies are handled in GHz while band
 * tables give MHz, hence the divisions by 1000.
 */
#include "convert/summary_table.h"

#include <algorithm>
#include <cmath>

#include "bands/band_lookups.h"
#include "convert/resample.h"
#include "rf/read_warnings.h"
#include "rf/zip_reader.h"

namespace korvex {

namespace {

// Level in dB, 20·log10|z|; a zero magnitude gives -200 instead of minus infinity, so min, max and
// threshold comparisons stay finite.
double levelDb(const Complex& z) {
    const double m = z.abs();
    if (m == 0.0) return -200.0;
    return 20.0 * std::log(m) / std::log(10.0);
}

// Position of entry j inside the i-th run of n values; entries with j == i are the reflections
// used below. Example: idx(2, 3, 2) = 3·1 + 1 = 4.
int idx(int j, int n, int i) {
    return n * (i - 1) + (j - 1);
}

// Lowest reflection level over the ports, or nothing when the point holds no diagonal value.
std::optional<double> lowestDiagonal(const SParamList& v, int n) {
    std::optional<double> lo;
    for (int i = 1; i <= n; ++i) {
        const int k = idx(i, n, i);
        // Stops at the first diagonal the list is too short to hold, so a short list gives the
        // lowest of the diagonals it holds, and nothing when even the first is missing.
        if (k >= static_cast<int>(v.size())) break;
        const double l = levelDb(v[static_cast<std::size_t>(k)]);
        lo = lo ? std::min(*lo, l) : l;
    }
    return lo;
}

// True when any path index the list holds is at or above thresholdDb; indices past the end are
// skipped, and an empty path list gives false.
bool anyPathAtLeast(const SParamList& v, const std::vector<int>& paths, double thresholdDb) {
    for (int k : paths)
        if (k < static_cast<int>(v.size()) && levelDb(v[static_cast<std::size_t>(k)]) >= thresholdDb)
            return true;
    return false;
}

// Regions of consecutive points that `inside` accepts, kept when at least minBw wide.
template <class Pred>
std::vector<Region> regionsOf(const RFFile& file, double minBwGhz, Pred inside) {
    std::vector<Region> out;
    const auto& pts = file.s2pData;
    bool isOpen = false;
    double start = 0.0;
    double last = 0.0;
    // Walks the points in stored order. A region runs from the first to the last accepted point of
    // a run, so its width is the span between sampled frequencies, and a lone point has width 0.
    // Example: accepted points at 1.000, 1.005 and 1.012 GHz with minBwGhz 0.01 give the region
    // 1.000–1.012.
    for (const auto& p : pts) {
        if (inside(p)) {
            if (!isOpen) start = p.freq;
            isOpen = true;
            last = p.freq;
        } else if (isOpen) {
            if (last - start >= minBwGhz) out.push_back({start, last});
            isOpen = false;
        }
    }
    // Closes a run that is still open at the last point.
    if (isOpen && last - start >= minBwGhz) out.push_back({start, last});
    // Orders the regions by low edge even when the points were not stored in rising frequency;
    // equal low edges keep their scan order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Region& a, const Region& b) { return a.lowGHz < b.lowGHz; });
    return out;
}

}  // namespace

// Any listed separator ends a name, and runs of separators leave no empty names. Repeats are
// matched exactly, case included, so "B1" and "b1" are both kept.
std::vector<std::string> _parseBandNamesSet(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    const auto flush = [&] {
        if (!cur.empty() && std::find(out.begin(), out.end(), cur) == out.end()) out.push_back(cur);
        cur.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            flush();
        else
            cur += c;
    }
    flush();
    return out;
}

std::vector<int> _ilPathIndicesForPorts(int n) {
    // Every ordered pair of distinct ports up to 4, laid out as idx lays them out. For n = 2 this
    // gives indices 2 and 1, for n = 3 the six off-diagonal indices, and for n = 4 all twelve.
    // Pairs naming a port above n are dropped, so n = 1 gives none.
    static constexpr int pairs[12][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 1}, {2, 3}, {2, 4},
                                         {3, 1}, {3, 2}, {3, 4}, {4, 1}, {4, 2}, {4, 3}};
    std::vector<int> out;
    for (const auto& p : pairs)
        if (p[0] <= n && p[1] <= n) out.push_back(n * (p[1] - 1) + (p[0] - 1));
    return out;
}

bool _pointSatisfiesRLOnly(const RFFile& file, int n, double f, double rlDb) {
    // Reads the file interpolated at f. No point there, or a point missing any of the n diagonals,
    // fails. The test is on the lowest reflection, so one well-matched port is enough: lows of -12
    // and -2 dB pass a limit of -3 dB.
    const auto p = _interpolateAt(file, f);
    if (!p) return false;
    double lo = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int k = idx(i, n, i);
        if (k >= static_cast<int>(p->sParams.size())) return false;
        const double l = levelDb(p->sParams[static_cast<std::size_t>(k)]);
        lo = i == 1 ? l : std::min(lo, l);
    }
    // n >= 1 rejects the case where the loop never runs and lo would stay 0.
    return n >= 1 && lo <= rlDb;
}

bool _pointHasTxOk(const RFFile& file, int n, double f, double thresholdDb) {
    // False when nothing interpolates at f; otherwise true when any transmission path is at or
    // above thresholdDb.
    const auto p = _interpolateAt(file, f);
    return p && anyPathAtLeast(p->sParams, _ilPathIndicesForPorts(n), thresholdDb);
}

std::optional<double> bestInsertionDbAt(const RFFile& file, int n, double f) {
    const auto p = _interpolateAt(file, f);
    if (!p) return std::nullopt;
    // Highest level over all ordered off-diagonal pairs, which is not capped at four ports as
    // _ilPathIndicesForPorts is. Zero-magnitude entries and entries past the list's end are left
    // out, so the -200 floor never wins. Nothing is returned when no point interpolates or no
    // entry remains.
    std::optional<double> best;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if (i == j) continue;
            const int k = n * (i - 1) + (j - 1);
            if (k >= static_cast<int>(p->sParams.size())) continue;
            const Complex& z = p->sParams[static_cast<std::size_t>(k)];
            if (z.abs() == 0.0) continue;
            const double l = levelDb(z);
            best = best ? std::max(*best, l) : l;
        }
    }
    return best;
}

std::vector<Region> _findIlPassbandRegions(const RFFile& file, double minBwMhz, double thresholdDb) {
    const int n = file.portCount();
    // Only two- to four-port files with points give regions; thresholdDb applies to any one path,
    // and minBwMhz is turned into GHz for regionsOf.
    if (file.s2pData.empty() || n < 2 || n > 4) return {};
    const auto paths = _ilPathIndicesForPorts(n);
    return regionsOf(file, minBwMhz / 1000.0,
                     [&](const TouchstonePoint& p) { return anyPathAtLeast(p.sParams, paths, thresholdDb); });
}

std::vector<Region> _findOperatingRegionsByIlRl(const RFFile& file, bool rxOn, bool txOn, double rlDb,
                                                double minBwMhz, double rxDb, double txDb) {
    const int n = file.portCount();
    if (file.s2pData.empty() || n < 2 || n > 4) return {};
    // Matched regions first: the lowest reflection is at or below rlDb over at least minBw.
    const auto matched = regionsOf(file, minBwMhz / 1000.0, [&](const TouchstonePoint& p) {
        const auto lo = lowestDiagonal(p.sParams, n);
        return lo && *lo <= rlDb;
    });
    const auto paths = _ilPathIndicesForPorts(n);
    std::vector<Region> out;
    for (const auto& r : matched) {
        // A matched region is kept when each enabled side finds a stored point inside it, edges
        // included, with some path at or above that side's threshold. A disabled side counts as
        // met from the start, and the scan stops once both sides are met. No interpolation is used
        // here.
        bool txOk = !txOn;
        bool rxOk = !rxOn;
        for (const auto& p : file.s2pData) {
            if (txOk && rxOk) break;
            if (p.freq < r.lowGHz || p.freq > r.highGHz) continue;
            if (!txOk && anyPathAtLeast(p.sParams, paths, txDb)) txOk = true;
            if (!rxOk && anyPathAtLeast(p.sParams, paths, rxDb)) rxOk = true;
        }
        if (txOk && rxOk) out.push_back(r);
    }
    return out;
}

namespace {

// Low, middle and high channel frequencies, in GHz.
struct Lmh {
    double low, mid, high;
};

// Drops a row when any value present on an enabled side is under that side's threshold; absent
// values never drop it. For GSM, txOn and txDb give the second transmit pair.
bool passesDisplay(const SummarySettings& s, const SummaryRow& r) {
    const auto below = [](const std::optional<double>& v, double t) { return v && *v < t; };
    if (s.txOn() && (below(r.txLowDb, s.txDb()) || below(r.txMidDb, s.txDb()) || below(r.txHighDb, s.txDb())))
        return false;
    if (s.rxIlOn && (below(r.rxLowDb, s.rxIlDb) || below(r.rxMidDb, s.rxIlDb) || below(r.rxHighDb, s.rxIlDb)))
        return false;
    return true;
}

// Passbands are cut at the more lenient of the enabled thresholds, so a region passing either side
// is found: tx -3 and rx -5 give -5. With neither side on, -4 dB is used.
double passbandThreshold(const SummarySettings& s) {
    if (s.txOn() && s.rxIlOn) return std::min(s.txDb(), s.rxIlDb);
    if (s.txOn()) return s.txDb();
    if (s.rxIlOn) return s.rxIlDb;
    return -4.0;
}

std::optional<Lmh> channelsOf(const BandDef& band, const BandSegment& seg, std::optional<double> bw) {
    // Nothing when the band tables give no channels for this segment and bandwidth; otherwise the
    // MHz channels are converted to GHz.
    const auto c = calculateLowMidHighChannels(band, seg, bw);
    if (!c) return std::nullopt;
    return Lmh{c->low.freqMhz / 1000.0, c->mid.freqMhz / 1000.0, c->high.freqMhz / 1000.0};
}

// One side of a row: the best insertion loss and the frequency of each channel that is on.
void fillSide(SummaryRow& row, bool txSide, const Lmh& c, const RFFile& file, int n, const bool on[3]) {
    // Starts at the tx fields and switches to the rx fields for the receive side, so one loop
    // fills either side.
    std::optional<double>* db[3] = {&row.txLowDb, &row.txMidDb, &row.txHighDb};
    std::optional<double>* ghz[3] = {&row.txLowGhz, &row.txMidGhz, &row.txHighGhz};
    if (!txSide) {
        db[0] = &row.rxLowDb, db[1] = &row.rxMidDb, db[2] = &row.rxHighDb;
        ghz[0] = &row.rxLowGhz, ghz[1] = &row.rxMidGhz, ghz[2] = &row.rxHighGhz;
    }
    const double f[3] = {c.low, c.mid, c.high};
    for (int k = 0; k < 3; ++k) {
        // A channel that is off leaves both its fields absent. A channel that is on always gets
        // its frequency, while its dB stays absent when bestInsertionDbAt finds no nonzero path.
        if (!on[k]) continue;
        *db[k] = bestInsertionDbAt(file, n, f[k]);
        *ghz[k] = f[k];
    }
}

bool transmissionOk(const RFFile& file, int n, const SummarySettings& s, const std::vector<double>& freqs,
                    bool txWaived, bool rxWaived) {
    // Each side is met when waived, switched off, or when any of freqs has a path at or above that
    // side's threshold. freqs holds both sides' frequencies together.
    const auto any = [&](double t) {
        return std::any_of(freqs.begin(), freqs.end(),
                           [&](double f) { return _pointHasTxOk(file, n, f, t); });
    };
    const bool tx = txWaived || !s.txOn() || any(s.txDb());
    const bool rx = rxWaived || !s.rxIlOn || any(s.rxIlDb);
    return tx && rx;
}

// The passbands of a file that has an operating region at all (nothing when it has none), the
// passbands of a two-port merged into one.
std::optional<std::vector<Region>> gatedPassbands(const RFFile& file, int n, const SummarySettings& s) {
    // Without an operating region the file gives no rows; an empty passband list is a different
    // result, returned as an empty vector.
    if (_findOperatingRegionsByIlRl(file, s.rxIlOn, s.txOn(), s.rlDb, s.minBwMhz, s.rxIlDb, s.txDb()).empty())
        return std::nullopt;
    auto passbands = _findIlPassbandRegions(file, s.minBwMhz, passbandThreshold(s));
    // Merges a two-port's passbands into one region from the first low edge to the last high edge,
    // gaps between them included.
    if (n == 2 && passbands.size() >= 2) passbands = {{passbands.front().lowGHz, passbands.back().highGHz}};
    return passbands;
}

void listedBands(const RFFile& file, int n, const std::string& name, const SummarySettings& s,
                 const std::vector<const BandDef*>& listed, std::vector<SummaryRow>& rows) {
    // front and back rely on the caller's check that the file has points; they stand for the
    // sweep's first and last frequency.
    const double fFirst = file.s2pData.front().freq;
    const double fLast = file.s2pData.back().freq;
    const auto gated = gatedPassbands(file, n, s);
    if (!gated) return;
    const auto& passbands = *gated;

    for (const BandDef* b : listed) {
        std::vector<const BandSegment*> ul;
        std::vector<const BandSegment*> dl;
        // UL segments form the transmit side, and DL, TDD and SDL segments the receive side;
        // segments with other names join neither.
        for (const auto& seg : b->segments) {
            if (seg.name == "UL") ul.push_back(&seg);
            if (seg.name == "DL" || seg.name == "TDD" || seg.name == "SDL") dl.push_back(&seg);
        }
        if (b->segments.empty()) continue;
        // A band with an SDL segment but no UL is skipped when any passband reaches more than tol
        // beyond the SDL range. tol is 20 MHz for a two-port and 5 MHz otherwise, and the range is
        // in MHz.
        if (ul.empty()) {
            const auto sdl = std::find_if(b->segments.begin(), b->segments.end(),
                                          [](const BandSegment& x) { return x.name == "SDL"; });
            if (sdl != b->segments.end()) {
                const double tol = n == 2 ? 0.02 : 0.005;
                const bool outside = std::any_of(passbands.begin(), passbands.end(), [&](const Region& r) {
                    return r.lowGHz < sdl->range.low / 1000.0 - tol ||
                           r.highGHz > sdl->range.high / 1000.0 + tol;
                });
                if (outside) continue;
            }
        }
        // For a two-port with both sides, the level at the middle of the gap between the first UL
        // and the first DL range decides. DL above UL gives (UL high + DL low)/2; otherwise (DL
        // high + UL low)/2. Example: UL ending at 915 and DL starting at 925 MHz give 920 MHz.
        // Above -10 dB there skips the band; no value does not.
        if (n == 2 && !ul.empty() && !dl.empty()) {
            const auto& u = ul.front()->range;
            const auto& d = dl.front()->range;
            const double centre = d.low > u.high ? (u.high + d.low) / 2.0 : (d.high + u.low) / 2.0;
            const auto gap = bestInsertionDbAt(file, n, centre / 1000.0);
            if (gap && *gap > -10.0) continue;
        }
        // Fallbacks when a side has no named segment: tx takes the first segment, and rx the
        // second, or the first when the band has only one.
        const BandSegment& txSeg = ul.empty() ? b->segments.front() : *ul.front();
        const BandSegment& rxSeg =
            !dl.empty() ? *dl.front() : (b->segments.size() >= 2 ? b->segments[1] : b->segments.front());
        bool atEnds = false;
        const Lmh sweep{fFirst, (fFirst + fLast) / 2.0, fLast};
        auto tx = channelsOf(*b, txSeg, s.channelBwMhz);
        auto rx = channelsOf(*b, rxSeg, s.channelBwMhz);
        // A side whose channels the tables cannot give takes the sweep's first, centre and last
        // frequency, and the row is marked atSweepEnds.
        if (!tx) {
            tx = sweep;
            atEnds = true;
        }
        if (!rx) {
            rx = sweep;
            atEnds = true;
        }
        const auto inSpan = [&](double f) { return f >= fFirst && f <= fLast; };
        // The low and high channels of both sides must lie inside the sweep, or the band gives no
        // row; the middle channels are not checked.
        if (!inSpan(tx->low) || !inSpan(tx->high) || !inSpan(rx->low) || !inSpan(rx->high)) continue;
        // Holds the frequencies of the shown channels, tx and rx together. With no channel shown
        // it is empty: the reflection check then passes, and the transmission check passes only
        // with both sides off.
        std::vector<double> measured;
        if (s.showLow) measured.insert(measured.end(), {tx->low, rx->low});
        if (s.showMid) measured.insert(measured.end(), {tx->mid, rx->mid});
        if (s.showHigh) measured.insert(measured.end(), {tx->high, rx->high});
        if (!std::all_of(measured.begin(), measured.end(),
                         [&](double f) { return _pointSatisfiesRLOnly(file, n, f, s.rlDb); }))
            continue;
        if (!transmissionOk(file, n, s, measured, false, false)) continue;
        SummaryRow row;
        row.file = name;
        row.band = b->name;
        row.atSweepEnds = atEnds;
        const bool on[3] = {s.showLow, s.showMid, s.showHigh};
        fillSide(row, true, *tx, file, n, on);
        fillSide(row, false, *rx, file, n, on);
        if (passesDisplay(s, row)) rows.push_back(std::move(row));
    }
}

void detectedBand(const RFFile& file, int n, const std::string& name, const SummarySettings& s,
                  std::vector<SummaryRow>& rows) {
    const double fFirst = file.s2pData.front().freq;
    const double fLast = file.s2pData.back().freq;
    const auto gated = gatedPassbands(file, n, s);
    if (!gated) return;
    const auto& passbands = *gated;
    if (passbands.empty()) return;

    // A file name containing "b12" or "band12", in any case, narrows the band lookups to LTE;
    // otherwise no technology set is passed.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::optional<RadioTechSet> techs;
    if (lower.find("b12") != std::string::npos || lower.find("band12") != std::string::npos)
        techs = RadioTechSet{RadioTech::lte};

    // A channel set fits when its low and high channels lie inside the sweep.
    const auto fits = [&](const Lmh& c) { return fFirst <= c.low && c.high <= fLast; };
    std::vector<std::string> bandNames;
    const auto addName = [&](const std::string& nm) {
        if (std::find(bandNames.begin(), bandNames.end(), nm) == bandNames.end()) bandNames.push_back(nm);
    };
    // setA and setB take the channels of the first two passbands, and nameK and nameY their
    // matched segment names; later passbands only add band names. second and pendingSecond hold
    // another segment of the same band found inside a lone passband.
    std::optional<Lmh> setA, setB, second;
    std::optional<std::string> nameK, nameY;
    std::optional<std::string> pendingSecond;
    for (std::size_t j = 0; j < passbands.size(); ++j) {
        const Region& r = passbands[j];
        const double lo = r.lowGHz, hi = r.highGHz;
        // Lookup order per passband: a band containing the whole region, then, for regions at
        // least 30 MHz wide, the first band contained in it, then the first band in range whose
        // default channels fit the sweep.
        std::optional<BandMatch> match = matchBandContainingRegionMHz(techs, lo * 1000.0, hi * 1000.0);
        if (!match && hi - lo >= 0.03) {
            const auto inside = matchBandsContainedInRegionMHz(techs, lo * 1000.0, hi * 1000.0);
            if (!inside.empty()) {
                match = inside.front();
                // A lone passband on a three- or four-port that holds two matches of one band name
                // keeps the second match's channels, when they fit the sweep, for the receive
                // side.
                if (j == 0 && passbands.size() == 1 && inside.size() >= 2 && n > 2 &&
                    inside[1].band->name == inside[0].band->name) {
                    const auto c = channelsOf(*inside[1].band, *inside[1].segment, std::nullopt);
                    if (c && fits(*c)) {
                        second = c;
                        pendingSecond = inside[1].band->name;
                    }
                }
            }
        }
        if (!match) {
            for (const auto& m : matchBandsInRangeMHz(techs, lo * 1000.0, hi * 1000.0)) {
                const auto c = channelsOf(*m.band, *m.segment, std::nullopt);
                if (c && fits(*c)) {
                    match = m;
                    break;
                }
            }
        }
        // Without a usable match, the passband's own edges and centre serve as the channels and
        // the segment name stays absent. A match whose channels fall outside the sweep adds no
        // band name.
        Lmh ch{lo, (lo + hi) / 2.0, hi};
        std::optional<std::string> segName;
        if (match) {
            const auto c = channelsOf(*match->band, *match->segment, std::nullopt);
            if (c && fits(*c)) {
                ch = *c;
                segName = match->segment->name;
                addName(match->band->name);
                // The pending name is added only together with a usable match for the passband.
                if (pendingSecond) {
                    addName(*pendingSecond);
                    pendingSecond.reset();
                }
            }
        }
        if (j == 0) {
            setA = ch;
            nameK = segName;
        } else if (j == 1) {
            setB = ch;
            nameY = segName;
        }
    }
    // Band names in order of first match, joined with ", "; "Unknown" when none matched.
    const std::string bandText = [&] {
        if (bandNames.empty()) return std::string("Unknown");
        std::string t;
        for (std::size_t i = 0; i < bandNames.size(); ++i) t += (i ? ", " : "") + bandNames[i];
        return t;
    }();

    std::optional<Lmh> tx, rx;
    // A lone passband serves tx for UL, rx for DL or SDL, and both sides otherwise, unless a
    // second segment was found, which becomes rx. With two or more passbands, the first is tx when
    // named UL or TDD. When it is unnamed, the second is tx only if named UL; any other first name
    // makes the second tx.
    if (passbands.size() == 1) {
        if (second) {
            tx = setA;
            rx = second;
        } else if (nameK == "UL") {
            tx = setA;
        } else if (nameK == "DL" || nameK == "SDL") {
            rx = setA;
        } else {
            tx = setA;
            rx = setA;
        }
    } else if (nameK == "UL" || nameK == "TDD") {
        tx = setA;
        rx = setB;
    } else if (!nameK) {
        if (nameY == "UL") {
            tx = setB;
            rx = setA;
        } else {
            tx = setA;
            rx = setB;
        }
    } else {
        tx = setB;
        rx = setA;
    }

    // Distinct frequencies of the assigned sides only. An unassigned side is waived in the
    // transmission check, and its row fields stay absent.
    std::vector<double> measured;
    const auto addF = [&](double f) {
        if (std::find(measured.begin(), measured.end(), f) == measured.end()) measured.push_back(f);
    };
    if (tx) {
        addF(tx->low);
        addF(tx->mid);
        addF(tx->high);
    }
    if (rx) {
        addF(rx->low);
        addF(rx->mid);
        addF(rx->high);
    }
    if (!std::all_of(measured.begin(), measured.end(),
                     [&](double f) { return _pointSatisfiesRLOnly(file, n, f, s.rlDb); }))
        return;
    if (!transmissionOk(file, n, s, measured, !tx, !rx)) return;
    SummaryRow row;
    row.file = name;
    row.band = bandText;
    // All three channels are read here whatever showLow, showMid and showHigh say, and atSweepEnds
    // stays false.
    const bool all[3] = {true, true, true};
    if (tx) fillSide(row, true, *tx, file, n, all);
    if (rx) fillSide(row, false, *rx, file, n, all);
    if (passesDisplay(s, row)) rows.push_back(std::move(row));
}

}  // namespace

std::vector<SummaryRow> summaryRowsForFile(const RFFile& file, const std::string& name,
                                           const SummarySettings& s) {
    std::vector<SummaryRow> rows;
    const int n = file.portCount();
    // Files without points, or with fewer than two or more than four ports, give no rows.
    if (file.s2pData.empty() || n < 2 || n > 4) return rows;
    // NR reads the NR list together with LTE bands, any other mode its own list, and no mode gives
    // no candidates.
    BandList candidates;
    if (s.tech == RadioTech::nr)
        candidates = getBandsForModeNrWithLte();
    else if (s.tech)
        candidates = getBandsForMode(s.tech);
    const auto names = _parseBandNamesSet(s.bandNames());
    std::vector<const BandDef*> listed;
    // Listed bands keep the candidate list's order, not the typed order, and typed names that no
    // candidate carries are ignored.
    for (const BandDef* b : candidates)
        if (std::find(names.begin(), names.end(), b->name) != names.end()) listed.push_back(b);
    // With no mode, or no typed name among the candidates, the file goes through band detection
    // instead.
    if (s.tech && !listed.empty())
        listedBands(file, n, name, s, listed, rows);
    else
        detectedBand(file, n, name, s, rows);
    return rows;
}

std::vector<std::string> summarySourceKeys(const std::vector<InputItem>& inputs,
                                           const std::vector<std::string>& folders) {
    std::vector<std::string> keys;
    // Keys are the paths of selected inputs, in input order. A non-empty folder list keeps only
    // inputs whose _dirOf path equals one of its entries exactly.
    for (const auto& i : inputs) {
        if (!i.selected) continue;
        if (!folders.empty() && std::find(folders.begin(), folders.end(), _dirOf(i.path)) == folders.end())
            continue;
        keys.push_back(i.path);
    }
    return keys;
}

std::string summaryDoneText(const SummaryOutcome& o) {
    const std::string notes =
        renormalizedInputsText(o.renormalized, StatedReference::none) + warnedFilesNote(o.warned);
    if (o.skipped.empty() && notes.empty()) return "Done. " + std::to_string(o.analyzed) + " file(s) analyzed.";
    // A run that left inputs out or changed them on the way is not announced as done.
    const std::string skipped = boundedNames(o.skipped, "; ");
    // With nothing analysed, the text holds only the skipped list and the notes. Otherwise the
    // total counts both: 3 analysed and 1 skipped give "Analyzed 3 of 4 file(s); skipped: …".
    if (o.analyzed == 0) return "Not analyzed: " + skipped + notes + ".";
    return "Analyzed " + std::to_string(o.analyzed) + " of " + std::to_string(o.analyzed + o.skipped.size()) +
           " file(s)" + (o.skipped.empty() ? std::string() : "; skipped: " + skipped) + notes + ".";
}

StepOutcome summaryStepOutcome(const SummaryOutcome& o) {
    if (o.error) return StepOutcome::refused;
    // An error decides first. Otherwise outcomeOf judges the counts, and a run it calls done
    // becomes partial when any input was renormalised or warned of.
    const StepOutcome run = outcomeOf(static_cast<std::size_t>(o.analyzed), o.skipped.size());
    const bool noted = !o.renormalized.empty() || !o.warned.empty();
    return run == StepOutcome::done && noted ? StepOutcome::partial : run;
}

SummaryOutcome runSummaryTable(const std::vector<InputItem>& inputs, const std::vector<std::string>& keys,
                               const SummarySettings& s) {
    SummaryOutcome out;
    try {
        // One archive set is shared by every item of the run.
        SnpArchiveFiles archives;
        for (const InputItem* item : inputItemsByPaths(inputs, keys)) {
            // Keys that inputItemsByPaths could not resolve come back null and are passed over
            // without a skipped entry.
            if (!item) continue;
            // The table states no reference: losses are those of the device between 50-ohm ports.
            std::string why;
            const std::optional<LoadedInput> loaded =
                loadInputItem(*item, &why, StatedReference::none, &archives);
            if (!loaded) {
                out.skipped.push_back(inputFailureText(*item, why));
                continue;
            }
            // The port count is known only after loading. For a one-port the cause reads "it has 1
            // port, and the table reads 2 to 4".
            const int n = loaded->file.portCount();
            if (n < 2 || n > 4) {
                out.skipped.push_back(inputFailureText(*item, "it has " + std::to_string(n) +
                                                                  (n == 1 ? " port" : " ports") +
                                                                  ", and the table reads 2 to 4"));
                continue;
            }
            // Counted before its rows are computed, so a file that yields no rows still counts as
            // analysed.
            ++out.analyzed;
            if (!loaded->renormalizedFrom.empty()) out.renormalized.push_back(item->name);
            if (!loaded->file.readWarnings.empty())
                out.warned.push_back(warnedFileText(inputLabel(*item), loaded->file.readWarnings));
            auto rows = summaryRowsForFile(loaded->file, item->name, s);
            for (auto& r : rows) out.rows.push_back(std::move(r));
        }
        // The CSV uses the default order, ascending, while out.rows stays in run order.
        out.csv = _summaryTableToCsv(sortSummaryRows(out.rows, s.defaultSort, std::nullopt, true));
    } catch (const std::exception& e) {
        out.error = e.what();
        out.rows.clear();
    }
    return out;
}

}  // namespace korvex
