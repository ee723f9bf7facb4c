#include "chart/frequency_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/chart_layout.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

// Below the smallest normal double a value keeps fewer than seventeen digits and is no frequency an
// instrument gives: as a value or a spacing it counts as none, and asks for no decimals.
constexpr double kSmallestNormal = std::numeric_limits<double>::min();

// Seventeen significant digits of the smallest normal double: no read-out writes more decimals.
constexpr int kMostDecimals = 324;

// The most decimals whose last place is still a normal double, so that a read-out step given as that
// power of ten never underflows to a subnormal or to zero, which would read as no step at all.
constexpr int kMostStepDecimals = 307;

// The most decimals worth writing for values up to `largest`: its seventeen significant digits.
int mostDecimals(double largest, int baseDigits) {
    if (!(largest >= kSmallestNormal) || !std::isfinite(largest)) return baseDigits;
    return std::clamp(16 - static_cast<int>(std::floor(std::log10(largest))), 0, kMostDecimals);
}

// The fewest decimals from `baseDigits` up whose last place is not wider than `step`: any two values
// that far apart then round to texts of their own. A step that misses a power of ten by the rounding
// of the frequencies it was taken from (0.001 computed as 1.001 - 1.0, or as the finest gap between
// points near 67 GHz, some 1e-14 short) takes that power's decimals. That rounding stays below a
// hundred-millionth of the step for data up to some ten million steps above zero; a step short by
// more, as points 999.999 kHz apart are short of a megahertz by a millionth, takes the next decimal.
int stepDecimals(double step, int baseDigits) {
    if (!(step >= kSmallestNormal) || !std::isfinite(step)) return baseDigits;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step * (1.0 + 1e-8)))), baseDigits,
                      std::max(baseDigits, kMostDecimals));
}

// Neighbours this close (a ten-thousandth of a hertz at 1 GHz, hundreds of rounding steps) are one
// frequency given twice, as a unit's conversion or a computed grid rounds it: no instrument sweeps so
// finely, and a step of that size would leave a marker where it stands. Closeness is judged against
// the largest of the frequencies read together (`scale`), so that 0 Hz and a subnormal beside a 4 Hz
// point are one frequency, not a spacing finer than any double near 4 Hz can tell.
bool oneFrequency(double a, double b, double scale = 0.0) {
    constexpr double kRoundingSpacing = 1e-13;
    const double d = std::abs(b - a);
    return !(d >= kSmallestNormal) || !(d > kRoundingSpacing * std::max({std::abs(a), std::abs(b), scale}));
}

double largestMagnitude(std::span<const double> values) {
    double largest = 0.0;
    for (double v : values)
        if (std::isfinite(v)) largest = std::max(largest, std::abs(v));
    return largest;
}

// Whether toFixed writes `a` and `b` alike with `digits` decimals (`scale` being 10^digits). Away from
// half a last place the scaled value's rounding settles it; only values near a tie, or too large for
// the product to keep its fraction, are written out.
bool writtenAlike(double a, double b, int digits, double scale) {
    const double x = a * scale, y = b * scale;
    const auto settled = [](double v) {
        const double frac = std::abs(v - std::trunc(v));
        return std::abs(v) < 1e9 && std::abs(frac - 0.5) > 1e-6;
    };
    if (settled(x) && settled(y)) return std::round(x) == std::round(y);
    return toFixed(a, digits) == toFixed(b, digits);
}

// The decimals that write neighbouring frequencies apart, raised pair by pair. A pair reads apart
// from some decimals on for good (readApart), so the most any pair needs is what they all need.
class NeighbourDecimals {
  public:
    explicit NeighbourDecimals(int digits) { set(digits); }
    int digits() const { return digits_; }

    // A pair that is one frequency given twice, judged against the largest of `sorted` and `scale`,
    // asks for nothing, and none for more than seventeen significant digits of that largest.
    void raiseFor(std::vector<double>& sorted, double scale = 0.0) {
        if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty()) scale = std::max({scale, std::abs(sorted.front()), std::abs(sorted.back())});
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            const double a = sorted[i - 1], b = sorted[i];
            if (readApart(a, b) || oneFrequency(a, b, scale)) continue;
            const int most = std::min(mostDecimals(scale, digits_), std::max(digits_, kMostStepDecimals));
            while (digits_ < most && !readApart(a, b)) set(digits_ + 1);
        }
    }

  private:
    void set(int digits) {
        digits_ = digits;
        place_ = std::pow(10.0, -digits);
        scale_ = std::pow(10.0, digits);
    }

    // True when `a` < `b` read apart with these decimals in GHz and three fewer in MHz, and with any
    // more in either. Two last places apart they always do; within a fifth of one they would not
    // with the next decimal and more, whatever the rounding gives with these.
    bool readApart(double a, double b) const {
        if (b - a >= 2.0 * place_) return true;
        if (b - a < 0.2 * place_) return false;
        return !writtenAlike(a, b, digits_, scale_) &&
               (digits_ < 3 || !writtenAlike(a * 1000.0, b * 1000.0, digits_ - 3, scale_ / 1000.0));
    }

    int digits_ = 0;
    double place_ = 1.0;
    double scale_ = 1.0;
};

}  // namespace

namespace {

// distinctDecimals, where values whose gap is a rounding of the data's spacing `step` (no more than
// a ten-trillionth of it) need no text of their own; a step of 0 leaves every distinct pair to be
// written apart.
int distinctDecimalsAmong(std::span<const double> values, int baseDigits, double step) {
    constexpr double kRoundingSpacing = 1e-13;
    std::vector<double> sorted;
    sorted.reserve(values.size());
    double largest = 0.0;
    for (double v : values)
        if (std::isfinite(v)) {
            sorted.push_back(v);
            largest = std::max(largest, std::abs(v));
        }
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    const int most = mostDecimals(largest, baseDigits);
    // Rounding keeps the order, so sorted values have texts of their own when each differs from the
    // next. Two values two last places apart or more always do: only closer ones are written out, and
    // none closer than the smallest normal double, which no decimal a read-out writes tells apart.
    for (int digits = baseDigits; digits < most; ++digits) {
        const double sure = 2.0 * std::pow(10.0, -digits);
        bool distinct = true;
        for (std::size_t i = 1; i < sorted.size() && distinct; ++i) {
            const double a = sorted[i - 1], b = sorted[i];
            if (!(b - a >= kSmallestNormal) || b - a >= sure || b - a <= kRoundingSpacing * step) continue;
            distinct = axisTickText(a, digits) != axisTickText(b, digits);
        }
        if (distinct) return digits;
    }
    return std::max(baseDigits, most);
}

}  // namespace

int distinctDecimals(std::span<const double> values, int baseDigits) {
    return distinctDecimalsAmong(values, baseDigits, 0.0);
}

int frequencyDecimals(std::span<const double> values, double step, int baseDigits) {
    const double largest = largestMagnitude(values);
    int fromStep = stepDecimals(step, baseDigits);
    if (largest > 0.0) fromStep = std::min(fromStep, std::max(baseDigits, mostDecimals(largest, baseDigits)));
    // Frequencies written together, among data `step` apart, are one where that spacing dwarfs their
    // gap: a marker at 1e-300 GHz beside one at 0 Hz is 0 Hz too.
    return distinctDecimalsAmong(values, fromStep, std::isfinite(step) ? std::abs(step) : 0.0);
}

std::string frequencyText(double value, double step, int baseDigits) {
    return toFixed(value, frequencyDecimals(std::span<const double>(&value, 1), step, baseDigits));
}

std::string frequencyText(double ghz, const FrequencyFormat& format, double stepGhz) {
    if (ghz >= 1.0) return frequencyText(ghz, stepGhz, format.ghzDigits) + format.ghzUnit;
    return frequencyText(ghz * 1000.0, stepGhz * 1000.0, format.mhzDigits) + format.mhzUnit;
}

std::array<std::string, 2> frequencyRangeTexts(double startGhz, double endGhz, const FrequencyFormat& format,
                                               double stepGhz) {
    // Each unit takes the decimals that write both ends apart in it, so that ends on either side of
    // 1 GHz cannot meet at "1000.0 MHz" and "1.000 GHz".
    const double ghz[] = {startGhz, endGhz};
    const double mhz[] = {startGhz * 1000.0, endGhz * 1000.0};
    const int ghzDigits = frequencyDecimals(ghz, stepGhz, format.ghzDigits);
    const int mhzDigits = frequencyDecimals(mhz, stepGhz * 1000.0, format.mhzDigits);
    std::array<std::string, 2> out;
    for (std::size_t i = 0; i < 2; ++i)
        out[i] = ghz[i] >= 1.0 ? toFixed(ghz[i], ghzDigits) + format.ghzUnit
                               : toFixed(mhz[i], mhzDigits) + format.mhzUnit;
    return out;
}

int pointDecimals(const std::vector<std::shared_ptr<RFFile>>& files) {
    NeighbourDecimals decimals(0);
    std::vector<double> freqs, previous;
    for (const auto& file : files) {
        if (!file) continue;
        freqs.clear();
        for (const TouchstonePoint& p : file->s2pData)
            if (std::isfinite(p.freq)) freqs.push_back(p.freq);
        // Sets measured on one sweep are read once: thousands of them often share it.
        if (freqs == previous) continue;
        decimals.raiseFor(freqs);
        std::swap(freqs, previous);
    }
    return decimals.digits();
}

double distinctReadoutStepGhz(double stepGhz, int pointDigits, std::span<const double> markersGhz) {
    NeighbourDecimals decimals(std::min(std::max(stepDecimals(stepGhz, 0), pointDigits), kMostStepDecimals));
    std::vector<double> freqs;
    for (double f : markersGhz)
        if (std::isfinite(f)) freqs.push_back(f);
    // Markers stand among the data: two are one frequency where the data's spacing dwarfs their gap.
    decimals.raiseFor(freqs, std::isfinite(stepGhz) ? std::abs(stepGhz) : 0.0);
    return std::pow(10.0, -std::min(decimals.digits(), kMostStepDecimals));
}

double finestFrequencyStep(std::span<const TouchstonePoint> points) {
    double finest = 0.0;
    double scale = 0.0;
    for (const TouchstonePoint& p : points)
        if (std::isfinite(p.freq)) scale = std::max(scale, std::abs(p.freq));
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double a = points[i - 1].freq, b = points[i].freq;
        const double d = std::abs(b - a);
        if (oneFrequency(a, b, scale) || !std::isfinite(d)) continue;
        if (finest == 0.0 || d < finest) finest = d;
    }
    return finest;
}

double finestFrequencyStep(const std::vector<std::shared_ptr<RFFile>>& files) {
    double finest = 0.0;
    for (const auto& f : files) {
        if (!f) continue;
        const double d = finestFrequencyStep(f->s2pData);
        if (d > 0.0 && (finest == 0.0 || d < finest)) finest = d;
    }
    return finest;
}

}  // namespace korvex
