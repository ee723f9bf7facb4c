/*
 * Checks the converter's Touchstone writer from its smallest parts up. Single numbers must be
 * spelled as the shared toShortString spells them, and value pairs must be right in each of RI, MA
 * and dB. Whole texts must match byte for byte, and every format and unit must read back through
 * the shared reader to the held values. The option line carries the source's reference impedance,
 * and the file-name and port-count helpers are checked last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "convert/touchstone_out.h"
#include "rf/number_text.h"
#include "rf/touchstone_reader.h"

using namespace korvex;

namespace {

// One point at 1 GHz with four distinct values, so any reordering of the two-port's values shows
// in the output.
RFFile twoPort(std::string header = {}) {
    RFFile f("dut.s2p", {TouchstonePoint(1.0, SParamList{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}})});
    f.s2pHeader = std::move(header);
    return f;
}

}  // namespace

TEST(ConverterNumberText, ShortestFormMatchesTheSharedRule) {
    // Signed zero, NaN, both infinities, the smallest subnormal, the largest double, and values on
    // either side of the switch between decimal and exponent form (1e-6 against 1e-7, 1e21 against
    // 1.5e21).
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -100.0,
                             1000.0,
                             2.4,
                             0.1 + 0.2,
                             1e-6,
                             1e-7,
                             1.5e21,
                             1e21,
                             123456789012345678.0,
                             -3.25e-9,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             5e-324,
                             1.7976931348623157e308};
    for (double v : values) {
        std::string s;
        appendNumber(s, v);
        EXPECT_EQ(s, toShortString(v)) << v;
    }
    // Spellings that are pinned down directly: whole numbers keep ".0", and the exponent has no
    // leading zeros and a '+' when positive.
    const std::pair<double, const char*> fixed[] = {{1e-7, "1e-7"}, {1.5e21, "1.5e+21"}, {-100.0, "-100.0"},
                                                    {0.0, "0.0"},   {-0.0, "-0.0"},      {1000.0, "1000.0"}};
    for (auto [v, text] : fixed) {
        std::string s;
        appendNumber(s, v);
        EXPECT_EQ(s, text);
    }
}

TEST(ConverterTouchstoneWriter, PairsPerFormat) {
    struct Case {
        Complex z;
        TouchstoneOutFormat f;
        const char* text;
    };
    // A zero value has no finite dB, so it is written as -100.0. Minus one with an imaginary part
    // of -0.0 gives -180 instead of 180. For 0.1j, 20·log10(0.1) comes out as -19.999999999999996,
    // and every digit is kept.
    const Case cases[] = {
        {{0.0, 0.0}, TouchstoneOutFormat::db, "-100.0 0.0"},
        {{0.0, 0.0}, TouchstoneOutFormat::ma, "0.0 0.0"},
        {{-1.0, 0.0}, TouchstoneOutFormat::ma, "1.0 180.0"},
        {{-1.0, 0.0}, TouchstoneOutFormat::db, "0.0 180.0"},
        {{-1.0, -0.0}, TouchstoneOutFormat::db, "0.0 -180.0"},
        {{0.5, -0.25}, TouchstoneOutFormat::ri, "0.5 -0.25"},
        {{0.0, 0.1}, TouchstoneOutFormat::db, "-19.999999999999996 90.0"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendComplexOut(out, c.z, c.f);
        EXPECT_EQ(out, c.text);
    }
}

TEST(ConverterTouchstoneWriter, WholeTextsByteExact) {
    // One-port, two points, dB in MHz.
    RFFile one("a.s1p",
               {TouchstonePoint(1.0, SParamList{{0.1, 0.0}}), TouchstonePoint(2.4, SParamList{{0.0, 0.0}})});
    // 1 GHz is written as 1000.0 MHz. The magnitude 0.1 gives the same rounded -19.999999999999996
    // dB.
    EXPECT_EQ(_formatTouchstone(one, TouchstoneOutFormat::db, FreqUnit::mhz, 1),
              "# MHZ S DB R 50\n1000.0 -19.999999999999996 0.0\n2400.0 -100.0 0.0\n");

    // Two-port values are written in held order; the marker line is dropped, other comments kept.
    const RFFile two = twoPort("! by Korvex App\n! first\n! second\n");
    // The leading "! by Korvex App" line is left out, while the other comments come before the
    // option line.
    EXPECT_EQ(_formatTouchstone(two, TouchstoneOutFormat::ri, FreqUnit::ghz, 2),
              "! first\n! second\n# GHZ S RI R 50\n1.0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n");
    EXPECT_EQ(_formatTouchstone(twoPort(), TouchstoneOutFormat::ri, FreqUnit::hz, 2).substr(0, 15),
              "# HZ S RI R 50\n");

    // Tiny frequencies: exponent in GHz, decimal in Hz.
    RFFile tiny("t.s1p", {TouchstonePoint(1e-7, SParamList{{1.0, 0.0}})});
    // 1e-7 GHz is 100 Hz, so the same point is written in exponent form in GHz and in decimal form
    // in Hz.
    EXPECT_EQ(_formatTouchstone(tiny, TouchstoneOutFormat::ri, FreqUnit::ghz, 1),
              "# GHZ S RI R 50\n1e-7 1.0 0.0\n");
    EXPECT_EQ(_formatTouchstone(tiny, TouchstoneOutFormat::ri, FreqUnit::hz, 1),
              "# HZ S RI R 50\n100.0 1.0 0.0\n");

    // A four-port point is one line of sixteen pairs.
    SParamList v16(16, Complex(1.0, 0.0));
    RFFile four("f.s4p", {TouchstonePoint(1.0, v16)});
    const std::string t = _formatTouchstone(four, TouchstoneOutFormat::ri, FreqUnit::ghz, 4);
    // Two newlines: the option line, then one data line holding all sixteen pairs.
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 2);
}

TEST(ConverterTouchstoneWriter, ReadsBackThroughTheSharedReaderInPlace) {
    const RFFile two = twoPort("! by Korvex App\n");
    for (auto f : {TouchstoneOutFormat::ri, TouchstoneOutFormat::ma, TouchstoneOutFormat::db}) {
        for (auto u : {FreqUnit::ghz, FreqUnit::mhz, FreqUnit::hz}) {
            // Nine format and unit pairs are parsed back. Frequency must agree within 1e-15 GHz
            // and each value within 1e-12.
            const RFFile back = _parseContent("x.s2p", _formatTouchstone(two, f, u, 2));
            ASSERT_EQ(back.s2pData.size(), 1u);
            EXPECT_NEAR(back.s2pData[0].freq, 1.0, 1e-15);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(back.s2pData[0].sParams[k].re, two.s2pData[0].sParams[k].re, 1e-12);
                EXPECT_NEAR(back.s2pData[0].sParams[k].im, two.s2pData[0].sParams[k].im, 1e-12);
            }
        }
    }
}

// The values are S-parameters whatever the source stated, since every reader converts the others.
TEST(ConverterTouchstoneWriter, CarriesTheReferenceOfTheSourceAndWritesS) {
    struct Case {
        const char* text;
        const char* header;
    };
    // Only the reference impedance passes through, spelled as the source wrote it. A missing
    // option line, one after the data, a non-positive reference, or one inside an information
    // block or after "[End]" gives R 50.
    const Case cases[] = {
        {"! c\n# GHz S RI R 50\n1 0 0\n", "# GHZ S DB R 50"},
        {"# mhz z ma r 75\n1 0 0\n", "# GHZ S DB R 75"},
        {"#GHz Y RI R 50.0 ! note\n1 0 0\n", "# GHZ S DB R 50.0"},
        {"1 0 0\n# GHz Z RI R 75\n", "# GHZ S DB R 50"},  // data before the option line
        {"# GHz S RI R -3\n", "# GHZ S DB R 50"},         // no usable reference
        {"[Version] 2.0\n# GHz Z RI R 75\n[Number of Ports] 1\n1 0 0\n", "# GHZ S DB R 75"},
        // Notes in an information block and after "[End]" are not the file's option line.
        {"[Version] 2.0\n[Begin Information]\n# GHz S RI R 75\n75 ohm probes\n[End Information]\n"
         "# GHz S RI R 50\n[Number of Ports] 1\n1 0 0\n",
         "# GHZ S DB R 50"},
        {"[Version] 2.0\n[Number of Ports] 1\n[End]\n# GHz S RI R 75\n", "# GHZ S DB R 50"},
        {"", "# GHZ S DB R 50"},
    };
    // The header is always S in the format and unit requested, whatever the source's parameter
    // type and unit.
    for (const auto& c : cases)
        EXPECT_EQ(_touchstoneHeader(TouchstoneOutFormat::db, FreqUnit::ghz, optionCarryFromText(c.text)),
                  c.header)
            << c.text;
}

// Only the last extension is removed; a name with no dot, or ending in a dot, comes back
// unchanged. The port count follows from the number of values per point: nine values make three
// ports, and a file with no points has zero.
TEST(ConverterNames, BaseNameExtensionAndPortCount) {
    EXPECT_EQ(_baseName("filter.s2p"), "filter");
    EXPECT_EQ(_baseName("dut.b.s4p"), "dut.b");
    EXPECT_EQ(_baseName("noext"), "noext");
    EXPECT_EQ(_baseName("trail."), "trail.");
    EXPECT_EQ(_extForPorts(2), "s2p");
    EXPECT_EQ(_extForPorts(12), "s12p");
    RFFile three("x", {TouchstonePoint(1.0, SParamList(9))});
    EXPECT_EQ(_portCount(three), 3);
    EXPECT_EQ(_portCount(RFFile()), 0);
}
