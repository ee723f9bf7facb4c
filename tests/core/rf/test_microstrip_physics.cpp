#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rf/microstrip_physics.h"

using korvex::MicrostripPhysics;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kCopperRho = 1.0 / 5.8e7;

void expectRel(double actual, double expected, double rel) {
    EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << "expected " << expected;
}

}  // namespace

// Values below come from an independent transcription of the published formulas.
TEST(MicrostripPhysics, StaticPermittivity) {
    EXPECT_NEAR(MicrostripPhysics::calcEeffStatic(2.0, 4.4), 3.3439383100189377, 1e-12);
    EXPECT_NEAR(korvex::MicrostripPhysics::calcEeffStatic(2.0, 4.4), 3.3439383100189377, 1e-12);
    // Air: every width gives 1.
    EXPECT_NEAR(MicrostripPhysics::calcEeffStatic(0.3, 1.0), 1.0, 1e-15);
}

TEST(MicrostripPhysics, AnalyzeMatchesReferenceValues) {
    struct Case {
        double er, f, h, rho, t, tand, w, rough;
        double z0, eeff, alpha, lambdaG;
    };
    const Case cases[] = {
        // FR-4 50 ohm line at 2.4 GHz, copper 35 um, 1 um roughness (wide strip).
        {4.4, 2.4e9, 1.6e-3, kCopperRho, 35e-6, 0.02, 3e-3, 1e-6, 50.18784611009989, 3.3515313314049489,
         0.90575854855104876, 0.068231955689329812},
        // The simulator's default substrate, a narrow 0.3 mm strip at 5 GHz.
        {3.48, 5e9, 0.5e-3, kCopperRho, 25.4e-6, 0.0023, 0.3e-3, 0.0, 94.556899523379357, 2.462847037226231,
         0.3440659351476405, 0.038206035849723478},
    };
    for (const Case& c : cases) {
        const auto r = MicrostripPhysics::analyze(c.er, c.f, c.h, c.rho, c.t, c.tand, c.w, c.rough);
        expectRel(r.z0, c.z0, 1e-10);
        expectRel(r.eeff, c.eeff, 1e-10);
        expectRel(r.alpha, c.alpha, 1e-9);
        expectRel(r.lambdaG, c.lambdaG, 1e-10);
    }
}

TEST(MicrostripPhysics, TextbookFiftyOhmLine) {
    // A 4.844 mm strip on 1.59 mm of er 2.2 is the textbook 50 ohm line with eeff about 1.87.
    const auto r = MicrostripPhysics::analyze(2.2, 1e8, 1.59e-3, 0.0, 0.0, 0.0, 4.844e-3);
    expectRel(r.z0, 50.0, 0.01);
    expectRel(r.eeff, 1.87, 0.01);
    EXPECT_EQ(r.alpha, 0.0);
}

TEST(MicrostripPhysics, ConductorLossNearTheWideStripEstimate) {
    // A wide strip loses about as much as its strip alone would, Rs / (Z0 * W) nepers per metre; the
    // closed form gives about 0.6 of that at w/h near 2 and tends to it for very wide strips.
    const double f = 2.4e9;
    const auto r = MicrostripPhysics::analyze(4.4, f, 1.6e-3, kCopperRho, 35e-6, 0.0, 3e-3);
    const double rs = std::sqrt(kPi * f * 1.2566370614359173e-6 * kCopperRho);
    const double estimate = rs / (r.z0 * 3e-3);
    EXPECT_GT(r.alpha, 0.45 * estimate);
    EXPECT_LT(r.alpha, 1.2 * estimate);
}

TEST(MicrostripPhysics, AnalyzeEdgeCases) {
    const double er = 3.48, h = 0.5e-3, w = 1.1e-3;
    // No thickness: static permittivity straight from the Hammerstad-Jensen formula.
    const auto dc = MicrostripPhysics::analyze(er, 0.0, h, kCopperRho, 0.0, 0.01, w);
    EXPECT_NEAR(dc.eeff, MicrostripPhysics::calcEeffStatic(w / h, er), 1e-12);
    EXPECT_EQ(dc.alpha, 0.0);
    EXPECT_TRUE(std::isinf(dc.lambdaG));
    EXPECT_GT(dc.z0, 40.0);
    EXPECT_LT(dc.z0, 60.0);

    // No conductor loss without resistivity or width; no dielectric loss in air.
    const auto noRho = MicrostripPhysics::analyze(er, 2e9, h, 0.0, 0.0, 0.0, w);
    EXPECT_EQ(noRho.alpha, 0.0);
    const auto air = MicrostripPhysics::analyze(1.0, 2e9, h, 0.0, 0.0, 0.05, w);
    EXPECT_EQ(air.alpha, 0.0);

    // Roughness equal to the skin depth multiplies the conductor loss by 1 + (2/pi) atan(1.4).
    const double f = 3e9;
    const double skin = std::sqrt(2.0 * kCopperRho / (2.0 * kPi * f * 1.2566370614359173e-6));
    for (double width : {0.3e-3, 1.1e-3}) {  // narrow and wide branch
        const auto smooth = MicrostripPhysics::analyze(er, f, h, kCopperRho, 0.0, 0.0, width);
        const auto rough = MicrostripPhysics::analyze(er, f, h, kCopperRho, 0.0, 0.0, width, skin);
        EXPECT_TRUE(std::isfinite(smooth.alpha));
        EXPECT_GT(smooth.alpha, 0.0);
        expectRel(rough.alpha, smooth.alpha * (1.0 + 2.0 / kPi * std::atan(1.4)), 1e-12);
    }
}

TEST(DielectricModel, ReferencePointAndExits) {
    // At the reference frequency the permittivity is unchanged and tand scaled by dlm.
    auto [e1, t1] = korvex::applyAdsWidebandDielectricModel(1.0, 3.48, 1e9, 1e9, 1e12, 1e3, 0.0023);
    EXPECT_NEAR(e1, 3.48, 1e-12);
    EXPECT_NEAR(t1, 0.0023, 1e-12);
    auto [e2, t2] = korvex::applyAdsWidebandDielectricModel(2.0, 3.48, 1e9, 1e9, 1e12, 1e3, 0.0023);
    EXPECT_NEAR(e2, 3.48, 1e-12);
    EXPECT_NEAR(t2, 0.0046, 1e-12);

    // Switched off, or without a reference frequency: the inputs unchanged.
    const double offCases[][2] = {{0.0, 1e9}, {-1.0, 1e9}, {1.0, 0.0}};
    for (const auto& c : offCases) {
        auto [e, t] = korvex::applyAdsWidebandDielectricModel(c[0], 3.48, 5e9, c[1], 1e12, 1e3, 0.0023);
        EXPECT_EQ(e, 3.48);
        EXPECT_EQ(t, 0.0023);
    }
    auto [eBad, tBad] = korvex::applyAdsWidebandDielectricModel(1.0, 3.48, -1.0, 1e9, 1e12, 1e3, 0.0023);
    EXPECT_EQ(eBad, 3.48);
    EXPECT_EQ(tBad, 0.0023);

    // A lossy Debye medium: permittivity falls with frequency.
    const double low = korvex::applyAdsWidebandDielectricModel(1.0, 4.4, 0.2e9, 1e9, 1e12, 1e3, 0.02).first;
    const double high = korvex::applyAdsWidebandDielectricModel(1.0, 4.4, 4e9, 1e9, 1e12, 1e3, 0.02).first;
    EXPECT_GT(low, 4.4);
    EXPECT_LT(high, 4.4);
}

TEST(MicrostripPhysics, TJunctionReferenceValues) {
    const auto r =
        MicrostripPhysics::calcHammerstadMTEE(3.48, 2.6, 2.7, 2.4e9, 0.5e-3, 0.6e-3, 1.1e-3, 60.0, 50.0);
    expectRel(r.susceptance, -0.00022781439532872457, 1e-9);
    expectRel(r.stubExtension, -8.8076557196631257e-05, 1e-9);
    expectRel(r.mainShift1, 0.00021123719324155809, 1e-9);
    EXPECT_EQ(r.mainShift1, r.mainShift2);
    expectRel(r.turnsRatioSq1, 0.99878868718150648, 1e-12);
    EXPECT_EQ(r.turnsRatioSq1, r.turnsRatioSq2);
}
