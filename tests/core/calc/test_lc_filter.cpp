/*
 * Tests the LC filter synthesis: low-pass prototype values, the default ladders, the response at
 * the band edges, order clamping, resonators moved to fit component limits, refusals, the notch's
 * bandwidth, and copies of the output blocks. The responses are computed here by chaining ABCD
 * matrices, not by the synthesis itself, so a wrong element value or block kind shows as a loss
 * far from the design.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "calc/lc_filter.h"
#include "rf/number_text.h"

using namespace korvex;
using namespace korvex::calc;

namespace {

using C = std::complex<double>;

// |S21| in dB of a ladder of ideal blocks between two z0 terminations, by chain matrices: an
// independent check of the transformations, which only state element values.
double insertionLossDb(const std::vector<CircuitBlock>& blocks, double fHz, double z0) {
    const double w = 2 * M_PI * fHz;
    const C j(0, 1);
    C a = 1, b = 0, c = 0, d = 1;
    for (const CircuitBlock& blk : blocks) {
        // Each block becomes one impedance. Series and shunt blocks of the same element share a
        // formula, and only the matrix built below differs.
        C z = 0;
        switch (blk.type) {
            case BlockType::seriesL:
            case BlockType::shuntL:
                z = j * w * blk.value;
                break;
            case BlockType::seriesC:
            case BlockType::shuntC:
                z = 1.0 / (j * w * blk.value);
                break;
            case BlockType::seriesParaLC:
                // value is taken as L and value2 as C. This one is a parallel L‖C, while
                // shuntSerLC below is L in series with C.
                z = 1.0 / (1.0 / (j * w * blk.value) + j * w * blk.value2);
                break;
            case BlockType::shuntSerLC:
                z = j * w * blk.value + 1.0 / (j * w * blk.value2);
                break;
            default:
                ADD_FAILURE() << "unexpected block";
        }
        // The old entries are held until all four new ones exist, because every product below
        // reads the previous matrix.
        C na, nb, nc, nd;
        // Right-multiplying the running matrix: [a b; c d]·[1 z; 0 1] = [a, a·z + b; c, c·z + d].
        // The shunt branch uses [1 0; 1/z 1] the same way.
        if (blk.isSeries()) {  // [1 z; 0 1]
            na = a;
            nb = a * z + b;
            nc = c;
            nd = c * z + d;
        } else {  // [1 0; 1/z 1]
            na = a + b / z;
            nb = b;
            nc = c + d / z;
            nd = d;
        }
        a = na;
        b = nb;
        c = nc;
        d = nd;
    }
    // S21 between equal z0 terminations. An empty chain stays the identity, so S21 = 2/2 = 1, or 0
    // dB.
    const C s21 = 2.0 / (a + b / z0 + c * z0 + d);
    return -20 * std::log10(std::abs(s21));
}

std::string lines(const FilterForm& f) {
    return filterOutputText(f.output);
}

}  // namespace

// A ripple of 0 selects the Butterworth formula and any positive ripple selects Chebyshev. The
// 1e-4 tolerance matches the four-decimal table values.
TEST(LcFilter, PrototypeValues) {
    struct Case {
        int n;
        double ripple;  // 0: Butterworth
        std::vector<double> g;
    } cases[] = {
        {3, 0, {1, 2, 1}},
        {5, 0, {0.6180, 1.6180, 2.0000, 1.6180, 0.6180}},
        {3, 0.5, {1.5963, 1.0967, 1.5963}},
        {3, 0.1, {1.0316, 1.1474, 1.0316}},
        {3, 0.2, {1.2276, 1.1525, 1.2276}},
        {5, 0.5, {1.7058, 1.2296, 2.5408, 1.2296, 1.7058}},
    };
    for (const Case& c : cases) {
        const auto g = c.ripple > 0 ? chebyshevG(c.n, c.ripple) : butterworthG(c.n);
        ASSERT_EQ(g.size(), c.g.size());
        for (size_t k = 0; k < g.size(); ++k)
            EXPECT_NEAR(g[k], c.g[k], 1e-4) << c.n << " " << c.ripple << " " << k;
    }
}

// Only type, topology and approximation are set, and the rest is left at the form's defaults. The
// values agree with 50 Ω and 2.4 GHz: g = 1 gives L = 50 / (2π·2.4e9) = 3.32 nH, and g = 2 gives C
// = 2 / (50·2π·2.4e9) = 2.65 pF.
TEST(LcFilter, DefaultLadders) {
    struct Case {
        const char *type, *topology, *approx;
        const char* out;
        const char* message;
    } cases[] = {
        {"LPF", "T-type", "Butterworth", "seriesL: 3.32n\nshuntC: 2.65p\nseriesL: 3.32n",
         "Butterworth T-type LPF (N=3) synthesized."},
        {"LPF", "Pi-type", "Butterworth", "shuntC: 1.33p\nseriesL: 6.63n\nshuntC: 1.33p",
         "Butterworth Pi-type LPF (N=3) synthesized."},
        {"HPF", "T-type", "Butterworth", "seriesC: 1.33p\nshuntL: 1.66n\nseriesC: 1.33p",
         "Butterworth T-type HPF (N=3) synthesized."},
        {"BPF", "T-type", "Butterworth",
         "seriesL: 79.58n\nseriesC: 0.06p\nshuntL: 0.07n\nshuntC: 63.66p\nseriesL: 79.58n\nseriesC: 0.06p",
         "Butterworth T-type BPF (N=3) synthesized."},
    };
    for (const Case& c : cases) {
        FilterForm f;
        f.type = c.type;
        f.topology = c.topology;
        f.approximation = c.approx;
        const FilterRun r = calcFilter(f);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(lines(f), c.out) << c.type << c.topology;
        EXPECT_EQ(r.message, c.message);
    }
    // The BPF's tiny resonator parts print as 0.06p and 0.07n at two decimals, so their values are
    // checked here to four significant digits.
    FilterForm bpf;
    bpf.type = "BPF";
    calcFilter(bpf);
    EXPECT_NEAR(bpf.output[1].value, 0.0553e-12, 0.00005e-12);
    EXPECT_NEAR(bpf.output[2].value, 0.0691e-9, 0.00005e-9);
}

TEST(LcFilter, LaddersHaveTheirResponseAtTheBandEdges) {
    struct Case {
        const char *type, *topology, *approx, *ripple, *order;
        double fHz, lossDb;
    } cases[] = {
        // Butterworth: 3.01 dB at the cut-off; Chebyshev: the ripple at the cut-off.
        {"LPF", "T-type", "Butterworth", "", "3", 2.4e9, 3.0103},
        {"LPF", "Pi-type", "Butterworth", "", "6", 2.4e9, 3.0103},
        {"HPF", "Pi-type", "Butterworth", "", "5", 2.4e9, 3.0103},
        {"LPF", "T-type", "Chebyshev", "0.5", "5", 2.4e9, 0.5},
        {"HPF", "T-type", "Chebyshev", "0.1", "3", 2.4e9, 0.1},
        // Band-pass: lossless at the centre; band-stop: a deep stop there.
        {"BPF", "T-type", "Butterworth", "", "3", 2.4e9, 0.0},
        {"BPF", "Pi-type", "Chebyshev", "0.2", "3", 2.4e9, 0.0},
    };
    for (const Case& c : cases) {
        FilterForm f;
        f.type = c.type;
        f.topology = c.topology;
        f.approximation = c.approx;
        f.ripple = c.ripple;
        f.order = c.order;
        ASSERT_TRUE(calcFilter(f).ok);
        // At the cut-off a Butterworth ladder loses 3.0103 dB and a Chebyshev ladder loses its
        // ripple. A band-pass is lossless at its centre. The 0.002 dB tolerance allows for the
        // rounded prototype values.
        EXPECT_NEAR(insertionLossDb(f.output, c.fHz, 50), c.lossDb, 0.002)
            << c.type << c.topology << c.approx;
    }
    for (const char* topology : {"T-type", "Pi-type"}) {
        FilterForm f;
        f.type = "BSF";
        f.topology = topology;
        ASSERT_TRUE(calcFilter(f).ok);
        // Just beside the centre: at it the resonators are exactly open or short.
        EXPECT_GT(insertionLossDb(f.output, 2.4e9 * (1 + 1e-6), 50), 60.0);
        // The band-stop's 3 dB edges stand the bandwidth apart (±50 MHz around 2.4 GHz).
        const double f0 = 2.4e9, b = 100e6;
        // The band-stop is geometrically symmetric: lo·hi = f0² and hi − lo = b give lo² + b·lo −
        // f0² = 0. Its positive root is about 2.3505 GHz, and hi is then about 2.4505 GHz.
        const double lo = (-b + std::sqrt(b * b + 4 * f0 * f0)) / 2;
        EXPECT_NEAR(insertionLossDb(f.output, lo, 50), 3.0103, 0.01) << topology;
    }
}

// The order text is clamped to 1..15. Zero or negative values give 1, 40 gives 15, empty text
// gives the default 3, and "3.0" and padded " 7 " are read as whole numbers. Each ladder has one
// block per order.
TEST(LcFilter, OrderIsHeldToOneToFifteen) {
    struct Case {
        const char* order;
        const char* topology;
        size_t blocks;
        const char* n;
    } cases[] = {
        {"0", "T-type", 1, "(N=1)"}, {"-4", "Pi-type", 1, "(N=1)"}, {"40", "T-type", 15, "(N=15)"},
        {"", "T-type", 3, "(N=3)"},  {"3.0", "T-type", 3, "(N=3)"}, {" 7 ", "T-type", 7, "(N=7)"},
    };
    for (const Case& c : cases) {
        FilterForm f;
        f.order = c.order;
        f.topology = c.topology;
        const FilterRun r = calcFilter(f);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(f.output.size(), c.blocks) << c.order;
        EXPECT_NE(r.message.find(c.n), std::string::npos) << c.order;
    }
    // The same form is rerun with only the topology changed: a one-element T ladder is a series L
    // and a one-element Pi ladder is a shunt C.
    FilterForm one;
    one.order = "0";
    calcFilter(one);
    EXPECT_EQ(one.output[0].type, BlockType::seriesL);
    one.topology = "Pi-type";
    calcFilter(one);
    EXPECT_EQ(one.output[0].type, BlockType::shuntC);
}

// A 10 pF cap on shunt C forces the 63.66 pF shunt resonator down to 10 pF. L is then raised to
// keep L·C = 1e21/ω0² ≈ 4.398 nH·pF, which gives 0.4398 nH at 10 pF, so the resonance and the
// pass-band centre stay put.
TEST(LcFilter, ResonatorsMoveAlongTheirResonanceToFitTheLimits) {
    FilterForm f;
    f.type = "BPF";
    f.limits.shuntCMax = 10;
    const FilterRun r = calcFilter(f);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(toFixed(f.output[2].value * 1e9, 4), "0.4398");
    EXPECT_EQ(toFixed(f.output[3].value * 1e12, 4), "10.0000");
    EXPECT_EQ(
        r.message,
        "Butterworth T-type BPF (N=3) synthesized with LC adjustments (1 resonator adjusted). Actual BW may "
        "deviate from target.");
    // Still resonant at the centre: the pass band stays where it was.
    EXPECT_NEAR(insertionLossDb(f.output, 2.4e9, 50), 0.0, 1e-6);

    // Adds a 1 pF floor on series C, which moves both series resonators as well, so three are
    // reported.
    f.limits.seriesCMin = 1;  // the series resonators' C of 0.055 pF moves up too
    EXPECT_NE(calcFilter(f).message.find("(3 resonators adjusted)"), std::string::npos);

    const double w0 = 2 * M_PI * 2.4e9;
    EXPECT_FALSE(adjustLC(1, 1, w0, 1, 2200, 5, 6));  // L·C = 4.4 with C ≥ 5 needs L < 0.88: below 1
    // The starting product 100·0.044 = 4.4 nH·pF is near 1/ω0². L is held to the 50 upper bound,
    // and C takes up the rest of the product.
    const auto fit = adjustLC(100, 0.044, w0, 0, 50, 0, 1000);
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->lNh, 50);
    EXPECT_NEAR(fit->lNh * fit->cPf, 1e21 / (w0 * w0), 1e-12);
}

TEST(LcFilter, RefusalsLeaveTheOutputEmpty) {
    struct Case {
        const char *type, *fc, *ripple, *approx;
        double shuntCMax;
        const char* message;
    } cases[] = {
        {"LPF", "0.001", "", "Butterworth", 1000,
         "Error: Series L (nH) 7957.747 is out of range (0.0 ~ 2200.0)"},
        {"BPF", "2.4", "", "Butterworth", 1e-6,
         "Error: BPF Shunt resonator #2 cannot be realized within component ranges."},
        {"LPF", "2.4", "0", "Chebyshev", 1000, "Error: Ripple must be > 0 dB."},
        {"LPF", "2.4", "-1", "Chebyshev", 1000, "Error: Ripple must be > 0 dB."},
        {"LPF", "2.4", "NaN", "Chebyshev", 1000, "Error: Ripple must be > 0 dB."},
        {"LPF", "2.4", "1000", "Chebyshev", 1000, "Error: No finite prototype values for this ripple."},
        {"LPF", "NaN", "", "Butterworth", 1000, "Error: Series L (nH) is not a finite value."},
        {"BSF", "NaN", "", "Butterworth", 1000, "Error: BSF Series resonator #1 is not a finite value."},
    };
    // A fc of 0.001 GHz makes the first series L 50 / (2π·1e6) = 7957.747 nH, which is above the
    // 2200 nH limit and so is refused.
    for (const Case& c : cases) {
        FilterForm f;
        // The output is filled first so that each refusal is seen to clear it rather than leave a
        // stale ladder. shuntCMin is set to 0 so that only the shuntCMax of the case decides.
        calcFilter(f);  // a successful run first: a refusal must still empty the output
        ASSERT_FALSE(f.output.empty());
        f.type = c.type;
        f.fc = c.fc;
        f.ripple = c.ripple;
        f.approximation = c.approx;
        f.limits.shuntCMax = c.shuntCMax;
        f.limits.shuntCMin = 0;
        const FilterRun r = calcFilter(f);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(f.output.empty());
    }
}

TEST(LcFilter, NotchUsesATwentiethOfTheCentreAsBandwidth) {
    FilterForm notch;
    notch.type = "Notch";
    notch.bw = "5";
    ASSERT_TRUE(calcFilter(notch).ok);
    FilterForm bsf;
    bsf.type = "BSF";
    bsf.bw = "120";
    calcFilter(bsf);
    ASSERT_EQ(notch.output.size(), bsf.output.size());
    for (size_t i = 0; i < notch.output.size(); ++i) {
        EXPECT_EQ(notch.output[i].type, bsf.output[i].type);
        EXPECT_DOUBLE_EQ(notch.output[i].value, bsf.output[i].value);
        EXPECT_DOUBLE_EQ(notch.output[i].value2, bsf.output[i].value2);
    }
    EXPECT_EQ(notch.output[0].type, BlockType::seriesParaLC);
    EXPECT_EQ(notch.output[1].type, BlockType::shuntSerLC);
}

TEST(LcFilter, FreshCopiesKeepValuesButNotIds) {
    FilterForm f;
    calcFilter(f);
    const auto copies = freshCopies(f.output);
    ASSERT_EQ(copies.size(), f.output.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NE(copies[i].id, f.output[i].id);
        EXPECT_EQ(copies[i].type, f.output[i].type);
        EXPECT_DOUBLE_EQ(copies[i].value, f.output[i].value);
        if (i) {
            EXPECT_LT(std::stoll(copies[i - 1].id.substr(4)), std::stoll(copies[i].id.substr(4)));
        }
    }
    EXPECT_EQ(limitText(2200), "2200.0");
    EXPECT_EQ(limitText(0.5), "0.5");
}
