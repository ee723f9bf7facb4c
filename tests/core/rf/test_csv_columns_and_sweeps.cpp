// The S-parameter CSV readers of the chart and of the converter place a wide column pair by the
// S(i,j) it names, whatever the column order, refuse a header that does not name one port count's
// S-parameters, and keep every pass of a sweep over a repeated frequency as a point of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/sparam_csv.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "scratch_folder.h"

namespace korvex::csv_columns_test {

namespace {

using Read = std::function<std::optional<RFFile>(std::string_view)>;

struct NamedReader {
    const char* label;
    Read read;
};

const NamedReader kReaders[] = {
    {"chart", [](std::string_view t) { return _parseCsvToRfFile(t, "amp.csv"); }},
    {"converter", [](std::string_view t) { return _parseCsvToRfFileForPlot(t, "amp.csv"); }},
};

constexpr double kDeg = 3.141592653589793 / 180.0;

Complex dbAngle(double db, double deg) {
    return Complex::fromPolar(std::pow(10.0, db / 20.0), deg * kDeg);
}

// An amplifier in held order (S11, S21, S12, S22): gain S21 +15 dB, isolation S12 -30 dB.
SParamList amplifierAt(int point) {
    const double d = point;
    return {dbAngle(-12 - d, -40 + 7 * d), dbAngle(15 - 0.25 * d, 120 - 9 * d), dbAngle(-30 - d, -70 + 5 * d),
            dbAngle(-9 + d, 25 + 3 * d)};
}

void expectNear(const Complex& got, const Complex& want, const std::string& what) {
    EXPECT_NEAR(got.re, want.re, 1e-9) << what;
    EXPECT_NEAR(got.im, want.im, 1e-9) << what;
}

std::string refusalOf(const Read& read, std::string_view text) {
    try {
        read(text);
    } catch (const Error& e) {
        return e.what();
    }
    return "read";
}

}  // namespace

TEST(CsvWideColumns, PairsArePlacedByTheirNamesWhateverTheOrder) {
    struct Format {
        const char* first;
        const char* second;
        std::function<std::pair<double, double>(const Complex&)> numbers;
    };
    const Format formats[] = {
        {"dB", "PhaseDeg",
         [](const Complex& z) {
             return std::pair{20 * std::log10(z.abs()), z.arg() / kDeg};
         }},
        {"Re", "Im",
         [](const Complex& z) {
             return std::pair{z.re, z.im};
         }},
        {"Mag", "PhaseDeg",
         [](const Complex& z) {
             return std::pair{z.abs(), z.arg() / kDeg};
         }},
        {"db", "phase",
         [](const Complex& z) {
             return std::pair{20 * std::log10(z.abs()), z.arg() / kDeg};
         }},
    };
    // Held positions of S11, S21, S12, S22 are 0, 1, 2, 3.
    const std::vector<std::pair<const char*, std::size_t>> orders[] = {
        {{"S11", 0}, {"S21", 1}, {"S12", 2}, {"S22", 3}},  // as the converter writes
        {{"S11", 0}, {"S12", 2}, {"S21", 1}, {"S22", 3}},  // row by row, as a spreadsheet may
        {{"S22", 3}, {"S12", 2}, {"S11", 0}, {"S21", 1}},
    };
    for (const Format& f : formats) {
        for (const auto& order : orders) {
            std::string text = "Freq(GHz)";
            for (const auto& [name, pos] : order)
                text += std::string(",") + name + "_" + f.first + "," + name + "_" + f.second;
            text += '\n';
            for (int p = 0; p < 2; ++p) {
                text += toShortString(1.0 + p);
                for (const auto& [name, pos] : order) {
                    const auto [a, b] = f.numbers(amplifierAt(p)[pos]);
                    text += "," + toShortString(a) + "," + toShortString(b);
                }
                text += '\n';
            }
            for (const NamedReader& r : kReaders) {
                const std::string what = std::string(r.label) + " reading " + text.substr(0, text.find('\n'));
                const auto back = r.read(text);
                ASSERT_TRUE(back) << what;
                ASSERT_EQ(back->s2pData.size(), 2u) << what;
                for (int p = 0; p < 2; ++p)
                    for (std::size_t k = 0; k < 4; ++k)
                        expectNear(back->s2pData[static_cast<std::size_t>(p)].sParams[k], amplifierAt(p)[k],
                                   what + " position " + std::to_string(k));
            }
        }
    }
}

TEST(CsvWideColumns, PortsOfTenAndMoreReadBackFromTheConvertersOwnText) {
    // Eleven ports: "S111" stands for both S1,11 and S11,1, written in that order.
    for (const int n : {10, 11}) {
        SParamList values(static_cast<std::size_t>(n * n));
        for (std::size_t k = 0; k < values.size(); ++k) values[k] = Complex(0.001 * k, -0.002 * k);
        const RFFile set("multi.s11p", {TouchstonePoint(1.0, values)});
        const std::string text = _csvWide(set, ValueFormat::reIm, FreqUnit::ghz);
        for (const NamedReader& r : kReaders) {
            const auto back = r.read(text);
            ASSERT_TRUE(back) << r.label << " " << n;
            ASSERT_EQ(back->s2pData.size(), 1u);
            for (std::size_t k = 0; k < values.size(); ++k)
                ASSERT_EQ(back->s2pData[0].sParams[k], values[k]) << r.label << " " << n << " position " << k;
        }
    }
}

TEST(CsvWideColumns, HeadersThatDoNotNameOnePortCountAreRefusedByName) {
    const std::string pairs22 = ",S21_dB,S21_PhaseDeg,S22_dB,S22_PhaseDeg";
    const std::pair<std::string, std::string> cases[] = {
        {"Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg", "names 2 of the 4 S-parameters of a 2-port"},
        // S11 named again is S11: its later columns are not read, and no S12 is named.
        {"Freq(GHz),S11_dB,S11_PhaseDeg,S11_dB,S11_PhaseDeg" + pairs22,
         "names 3 of the 4 S-parameters of a 2-port"},
        {"Freq(GHz),S11_dB,S11_PhaseDeg,S13_dB,S13_PhaseDeg" + pairs22,
         "names 4 of the 9 S-parameters of a 3-port"},
        {"Freq(GHz),S1_dB,S1_PhaseDeg", "names S1, which is no S-parameter of up to 99 ports"},
        {"Freq(GHz),S111_Re,S111_Im,S111_Re,S111_Im,S111_Re,S111_Im", "names S111 more than once"},
        // Three columns of which no two make a pair; beside a pair a third column is not read.
        {"Freq(GHz),S11_dB,S11_dB,S11_Re,S12_dB",
         "names S11 in 3 columns: each S-parameter takes two columns of its own name, as "
         "S21_dB,S21_PhaseDeg"},
        {"Freq(GHz),S11_dB,S11_Im",
         "pairs \"S11_dB\" with \"S11_Im\": not dB and phase, Re and Im, or Mag and phase"},
        {"Freq(GHz),S11_Re,S11_Im,S12_dB,S12_PhaseDeg" + pairs22, "mixes pairs of different kinds of values"},
        {"Freq(GHz),S11_Re",
         "names S11 in 1 column: each S-parameter takes two columns of its own name, as S21_dB,S21_PhaseDeg"},
        // An unnamed first column holds row numbers, as pandas and R write them: no value column.
        {",Freq(GHz),S11_Re,S11_Im,S21_Re",
         "names S21 in 1 column: each S-parameter takes two columns of its own name, as S21_dB,S21_PhaseDeg"},
        // Quoted as the file writes it, the frequency where it stands.
        {"S11_dB,S11_PhaseDeg,S12_dB,Freq(GHz)",
         "names S12 in 1 column: each S-parameter takes two columns of its own name, as S21_dB,S21_PhaseDeg"},
    };
    for (const auto& [header, why] : cases) {
        for (const NamedReader& r : kReaders) {
            EXPECT_EQ(refusalOf(r.read, header + "\n1,0,0,0,0,0,0,0,0\n"),
                      "the CSV header \"" + header + "\" " + why)
                << r.label;
        }
    }
    // A header of ten thousand pairs is quoted cut short.
    std::string huge = "Freq(GHz)";
    for (int i = 0; i < 100 * 100; ++i) huge += ",S11_Re,S11_Im";
    for (const NamedReader& r : kReaders) {
        const std::string refusal = refusalOf(r.read, huge + "\n");
        EXPECT_EQ(refusal.find("names more than 99 ports"), refusal.size() - 24) << r.label;
        EXPECT_LT(refusal.size(), 300u) << r.label;
    }
}

// The chart's Open CSV of a text (readCsvFile), as a file of its own.
CsvFileRead openCsv(const std::string& text) {
    const test::ScratchFolder folder("korvex_some_sparams");
    const auto path = folder / "sparams.csv";
    std::ofstream(path, std::ios::binary) << text;
    return readCsvFile(path.string());
}

TEST(CsvWideColumns, SomeSParametersOfOnePortCountOpenAsATableSayingWhy) {
    struct Case {
        std::string header;
        std::string row;
        std::string cause;  // empty: read as S-parameters
    };
    const Case cases[] = {
        // An export of S11 and S21 alone, the amplifier's gain among them.
        {"Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg", "1,-12,-40,15,120",
         "names 2 of the 4 S-parameters of a 2-port"},
        // Each name's columns apart, as scikit-rf writes every dB column first.
        {"Freq(GHz),S11_dB,S21_dB,S11_PhaseDeg,S21_PhaseDeg", "1,-12,15,-40,120",
         "names 2 of the 4 S-parameters of a 2-port"},
        {"Freq(MHz),S31_Re,S31_Im,S11_Re,S11_Im,S21_Re,S21_Im", "900,0.1,0.2,0.3,-0.4,0.5,0.6",
         "names 3 of the 9 S-parameters of a 3-port"},
        {"Freq(GHz),S111_Re,S111_Im", "1,0.1,0.2", "names 1 of the 121 S-parameters of a 11-port"},
        {"Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,S22_PhaseDeg",
         "1,-12,-40,15,120,-30,-70,-9,25", ""},
        // The frequency last and a row number first: the header is quoted as the file writes it.
        {",S11 Log Mag(dB),S11 Phase(deg),S21 Log Mag(dB),S21 Phase(deg),Freq(GHz)", "0,-12,-40,15,120,1",
         "names 2 of the 4 S-parameters of a 2-port"},
    };
    for (const Case& c : cases) {
        const std::string text = c.header + "\n" + c.row + "\n" + c.row + "\n";
        const CsvFileRead read = openCsv(text);
        EXPECT_EQ(read.set.isSpreadsheet, !c.cause.empty()) << c.header;
        if (c.cause.empty()) {
            EXPECT_EQ(read.set.s2pData.size(), 2u) << c.header;
            EXPECT_EQ(read.asTableBecause, "") << c.header;
            continue;
        }
        EXPECT_EQ(read.asTableBecause, "its header " + c.cause);
        ASSERT_TRUE(read.set.tableHeaders && read.set.tableRows) << c.header;
        EXPECT_EQ(read.set.tableRows->size(), 2u);
        EXPECT_EQ(read.set.tableHeaders->size(),
                  static_cast<std::size_t>(std::count(c.header.begin(), c.header.end(), ',') + 1));
        std::string shown;
        for (const std::string& cell : (*read.set.tableRows)[1]) shown += (shown.empty() ? "" : ",") + cell;
        EXPECT_EQ(shown, c.row);
        // The converter has no table: it refuses the text with the same cause, from the same parser.
        for (const NamedReader& r : kReaders)
            EXPECT_EQ(refusalOf(r.read, text), "the CSV header \"" + c.header + "\" " + c.cause) << r.label;
        // With no row to show as a table, the chart refuses it so too.
        EXPECT_EQ(refusalOf([](std::string_view t) { return std::optional(openCsv(std::string(t)).set); },
                            c.header + "\n"),
                  "the CSV header \"" + c.header + "\" " + c.cause);
    }
    // A name given one column names no part of a network: refused as before.
    const std::pair<std::string, std::string> refused[] = {
        {"Freq(GHz),S11_dB,S21_dB,S11_PhaseDeg,S12_PhaseDeg",
         "names S12 in 1 column: each S-parameter takes two columns of its own name, as "
         "S21_dB,S21_PhaseDeg"},
    };
    for (const auto& [header, why] : refused)
        EXPECT_EQ(refusalOf([](std::string_view t) { return std::optional(openCsv(std::string(t)).set); },
                            header + "\n1,0,0,0,0,0,0\n2,0,0,0,0,0,0\n"),
                  "the CSV header \"" + header + "\" " + why);
}

TEST(CsvSweeps, ARepeatedFrequencyKeepsAPointForEachPass) {
    // Two segments meeting at 2 GHz, as scikit-rf reads such a sweep: four points.
    std::vector<TouchstonePoint> points;
    const double freqs[] = {1, 2, 2, 3};
    for (int p = 0; p < 4; ++p) points.emplace_back(freqs[p], amplifierAt(p));
    const RFFile sweep("seg.s2p", points);
    for (const ValueFormat vf : {ValueFormat::dbPhase, ValueFormat::reIm, ValueFormat::magPhase}) {
        for (const bool isLong : {true, false}) {
            const std::string text =
                isLong ? _csvLong(sweep, vf, FreqUnit::ghz) : _csvWide(sweep, vf, FreqUnit::ghz);
            for (const NamedReader& r : kReaders) {
                const std::string what =
                    std::string(r.label) + (isLong ? " long " : " wide ") + std::string(name(vf));
                const auto back = r.read(text);
                ASSERT_TRUE(back) << what;
                ASSERT_EQ(back->s2pData.size(), 4u) << what;
                for (std::size_t p = 0; p < 4; ++p) {
                    EXPECT_EQ(back->s2pData[p].freq, freqs[p]) << what;
                    for (std::size_t k = 0; k < 4; ++k)
                        expectNear(back->s2pData[p].sParams[k], sweep.s2pData[p].sParams[k],
                                   what + " point " + std::to_string(p));
                }
            }
        }
    }
    // Lines out of frequency order still come back sorted, the passes of a frequency in file order.
    const std::string shuffled =
        "Freq(GHz),PortFrom,PortTo,Re,Im\n"
        "2,1,1,0.5,0\n3,1,1,0.7,0\n2,1,1,0.6,0\n1,1,1,0.1,0\n";
    for (const NamedReader& r : kReaders) {
        const auto back = r.read(shuffled);
        ASSERT_TRUE(back) << r.label;
        ASSERT_EQ(back->s2pData.size(), 4u) << r.label;
        const double want[] = {0.1, 0.5, 0.6, 0.7};
        for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(back->s2pData[p].sParams[0].re, want[p]) << r.label;
    }
}

}  // namespace korvex::csv_columns_test

namespace korvex::csv_columns_test {

TEST(CsvLongColumns, PortsAndValuesAreTakenByTheirNamesWhateverTheOrder) {
    // The amplifier at 1.5 and 2 GHz; every column but the frequency moved.
    const char* const headers[] = {"Freq(MHz),PortTo,Im,PortFrom,Re", "Freq(MHz),Re,Im,PortTo,PortFrom",
                                   "Freq(MHz),PortFrom,PortTo,Re,Im"};
    for (const char* header : headers) {
        std::vector<std::string_view> names;
        for (std::string_view h = header; !h.empty();) {
            const auto comma = h.find(',');
            names.push_back(h.substr(0, comma));
            h = comma == std::string_view::npos ? std::string_view() : h.substr(comma + 1);
        }
        std::string text = std::string(header) + "\n";
        for (int p = 0; p < 2; ++p)
            for (int to = 1; to <= 2; ++to)
                for (int from = 1; from <= 2; ++from) {
                    const Complex v = amplifierAt(p)[valuePosition(2, to, from)];
                    std::string line;
                    for (const std::string_view name : names) {
                        const std::string cell = name == "PortTo"     ? std::to_string(to)
                                                 : name == "PortFrom" ? std::to_string(from)
                                                 : name == "Re"       ? toShortString(v.re)
                                                 : name == "Im"       ? toShortString(v.im)
                                                                      : std::to_string(1500 + 500 * p);
                        line += (line.empty() ? "" : ",") + cell;
                    }
                    text += line + "\n";
                }
        for (const NamedReader& r : kReaders) {
            const std::string what = std::string(r.label) + " reading " + header;
            const auto back = r.read(text);
            ASSERT_TRUE(back) << what;
            ASSERT_EQ(back->s2pData.size(), 2u) << what;
            for (int p = 0; p < 2; ++p) {
                EXPECT_NEAR(back->s2pData[static_cast<std::size_t>(p)].freq, 1.5 + 0.5 * p, 1e-12) << what;
                for (std::size_t k = 0; k < 4; ++k)
                    expectNear(back->s2pData[static_cast<std::size_t>(p)].sParams[k], amplifierAt(p)[k],
                               what + " position " + std::to_string(k));
            }
        }
    }
}

TEST(CsvSweeps, ALineOfNoPortPairMakesNoPoint) {
    // A port cell that is no port number names no S-parameter: its frequency must not come back as a
    // point of zeros, and the line left out is said.
    const std::string text =
        "Freq(GHz),PortFrom,PortTo,Re,Im\n"
        "1,1,1,0.5,0.1\n2,1.5,1,0.9,0\n3,1,-1,0.9,0\n4,1,1,0.25,-0.2\n";
    for (const NamedReader& r : kReaders) {
        const auto back = r.read(text);
        ASSERT_TRUE(back) << r.label;
        ASSERT_EQ(back->s2pData.size(), 2u) << r.label;
        EXPECT_EQ(back->s2pData[0].freq, 1.0) << r.label;
        EXPECT_EQ(back->s2pData[1].freq, 4.0) << r.label;
        EXPECT_EQ(back->s2pData[1].sParams[0], Complex(0.25, -0.2)) << r.label;
        EXPECT_EQ(
            back->readWarnings,
            std::vector<std::string>{"2 lines are left out: line 3 (its PortFrom \"1.5\" is no port number) "
                                     "and line 4 (its PortTo \"-1\" is no port number)"})
            << r.label;
    }
}

}  // namespace korvex::csv_columns_test

namespace korvex::csv_columns_test {

namespace {

// The amplifier at 1000, 1500, 2000 and 2500 MHz, the frequency column headed `freqCell` with its
// numbers `perMhz` times the MHz, standing where `layout` puts it.
enum class Layout { longFirst, longAmong, wideFirst, wideLast };

std::string amplifierCsv(Layout layout, const std::string& freqCell, double perMhz) {
    const auto number = [](double v) { return toShortString(v); };
    const auto freqOf = [&](int p) { return number((1000.0 + 500.0 * p) * perMhz); };
    const auto dbOf = [](const Complex& v) { return 20 * std::log10(v.abs()); };
    const auto degOf = [](const Complex& v) { return std::atan2(v.im, v.re) / kDeg; };
    std::string text;
    if (layout == Layout::longFirst || layout == Layout::longAmong) {
        text = layout == Layout::longFirst ? freqCell + ",PortFrom,PortTo,dB,PhaseDeg\n"
                                           : "PortTo,dB," + freqCell + ",PhaseDeg,PortFrom\n";
        for (int p = 0; p < 4; ++p)
            for (int to = 1; to <= 2; ++to)
                for (int from = 1; from <= 2; ++from) {
                    const Complex v = amplifierAt(p)[static_cast<std::size_t>(valuePosition(2, to, from))];
                    const std::string f = freqOf(p), t = std::to_string(to), k = std::to_string(from);
                    text +=
                        layout == Layout::longFirst
                            ? f + "," + k + "," + t + "," + number(dbOf(v)) + "," + number(degOf(v)) + "\n"
                            : t + "," + number(dbOf(v)) + "," + f + "," + number(degOf(v)) + "," + k + "\n";
                }
        return text;
    }
    const std::string pairs =
        "S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,S22_PhaseDeg";
    text = layout == Layout::wideFirst ? freqCell + "," + pairs + "\n" : pairs + "," + freqCell + "\n";
    for (int p = 0; p < 4; ++p) {
        std::string values;
        for (const Complex& v : amplifierAt(p))
            values += (values.empty() ? "" : ",") + number(dbOf(v)) + "," + number(degOf(v));
        text +=
            layout == Layout::wideFirst ? freqOf(p) + "," + values + "\n" : values + "," + freqOf(p) + "\n";
    }
    return text;
}

// Every reader reads `text` as amplifierCsv's amplifier at 1000 to 2500 MHz, saying nothing.
void expectReadAsTheAmplifier(const std::string& text, const std::string& what,
                              const std::vector<std::string>& warnings = {}) {
    for (const NamedReader& r : kReaders) {
        const auto set = r.read(text);
        ASSERT_TRUE(set) << what << " " << r.label;
        EXPECT_EQ(set->readWarnings, warnings) << what << " " << r.label;
        ASSERT_EQ(set->s2pData.size(), 4u) << what << " " << r.label;
        for (std::size_t p = 0; p < 4; ++p) {
            EXPECT_EQ(set->s2pData[p].freq, 1.0 + 0.5 * static_cast<double>(p)) << what;
            for (std::size_t v = 0; v < 4; ++v)
                expectNear(set->s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v], what);
        }
    }
}

}  // namespace

TEST(CsvFrequencyColumn, TheUnitItsHeaderStatesWhereverTheColumnStands) {
    const std::pair<std::string, double> heads[] = {
        {"Frequency (MHz)", 1},
        {"Freq [MHz]", 1},
        {"Frequency/Hz", 1e6},
        {"f(MHz)", 1},
        {"Freq(GHz)", 1e-3},
        {"FREQ ( kHz )", 1e3},
        {"Frequency GHz", 1e-3},
        {"freq.(mhz)", 1},
        {"Freq", 1e-3},  // no unit: GHz
        // As other tools head it: after "_", "-", "in", glued to the name.
        {"Freq_MHz", 1},
        {"Frequency in MHz", 1},
        {"FreqMHz", 1},
        {"f_kHz", 1e3},
        {"Freq-GHz", 1e-3},
        {"FREQUENCY_HZ", 1e6},
        {"FrequencyHz", 1e6},
        {"Frequency (in MHz)", 1},
        {"Frequency / MHz", 1},
        // "In" and the unit glued to the name.
        {"FrequencyInMHz", 1},
        {"FreqInHz", 1e6},
        {"FrequencyInKHz", 1e3},
        {"FREQINMHZ", 1},
        {"Frequencies", 1e-3},
        // As R's read.csv gives back a heading, every sign a dot.
        {"Freq.Hz.", 1e6},
        {"Frequency..MHz.", 1},
        {"Frequency.in.kHz", 1e3},
    };
    for (const auto& [head, perMhz] : heads)
        for (const Layout layout :
             {Layout::longFirst, Layout::longAmong, Layout::wideFirst, Layout::wideLast})
            for (const NamedReader& r : kReaders) {
                const std::string what =
                    head + " layout " + std::to_string(static_cast<int>(layout)) + " " + r.label;
                const auto set = r.read(amplifierCsv(layout, head, perMhz));
                ASSERT_TRUE(set) << what;
                ASSERT_EQ(set->s2pData.size(), 4u) << what;
                for (std::size_t p = 0; p < 4; ++p) {
                    EXPECT_EQ(set->s2pData[p].freq, 1.0 + 0.5 * static_cast<double>(p)) << what;
                    ASSERT_EQ(set->s2pData[p].sParams.size(), 4u) << what;
                    for (std::size_t v = 0; v < 4; ++v)
                        expectNear(set->s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v],
                                   what + " point " + std::to_string(p) + " value " + std::to_string(v));
                }
            }
}

TEST(CsvFrequencyColumn, AUnitThatIsNoFrequencyUnitIsRefusedByName) {
    const std::pair<std::string, std::string> heads[] = {
        {"Freq(THz)", "THz"}, {"Frequency (1/s)", "1/s"}, {"FREQ in rad/s", "rad/s"}, {"Freq_THz", "THz"},
        {"FreqTHz", "THz"},   {"FrequencyInTHz", "THz"},  {"FreqIndex", "Index"}};
    for (const auto& [head, unit] : heads)
        for (const Layout layout :
             {Layout::longFirst, Layout::longAmong, Layout::wideFirst, Layout::wideLast}) {
            const std::string text = amplifierCsv(layout, head, 1);
            const std::string want = "the CSV frequency column \"" + head + "\" is in \"" + unit +
                                     "\", not in Hz, kHz, MHz or GHz";
            for (const NamedReader& r : kReaders) EXPECT_EQ(refusalOf(r.read, text), want) << head << r.label;
            EXPECT_EQ(refusalOf([](std::string_view t) { return std::optional(openCsv(std::string(t)).set); },
                                text),
                      want)
                << head;
        }
}

TEST(CsvFrequencyColumn, NoColumnIsTheFrequencyUnlessItsHeadingNamesOne) {
    // Headed in no form the readers know, the first column's numbers (MHz here) were taken as GHz.
    for (const std::string head : {"Index", "Hertz", "PortFrom"}) {
        std::string text = amplifierCsv(Layout::longFirst, "F", 1);
        text = head + (head == "PortFrom" ? ",PortTo,dB,PhaseDeg,Note" : ",PortFrom,PortTo,dB,PhaseDeg") +
               text.substr(text.find('\n'));
        for (const NamedReader& r : kReaders) EXPECT_FALSE(r.read(text)) << head << " " << r.label;
        const CsvFileRead read = openCsv(text);
        EXPECT_TRUE(read.set.isSpreadsheet) << head;
        EXPECT_EQ(read.asTableBecause,
                  "its header names ports but no frequency column (such as \"Freq(GHz)\")")
            << head;
    }
}

TEST(CsvFrequencyColumn, ATextThatLooksLikeSParametersSaysWhyItOpensAsATable) {
    const std::pair<std::string, std::string> cases[] = {
        {"Index,S11_dB,S11_PhaseDeg\n1,-12,-40\n2,-13,-41\n",
         "its header names S-parameters but no frequency column (such as \"Freq(GHz)\")"},
        {"Frequency (MHz),Gain,NF\n1000,15,1.2\n1500,14.5,1.3\n",
         "its header names no S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")"},
        {"Freq(GHz),S11_dB,S11_PhaseDeg\nx,-12,-40\ny,-13,-41\n",
         "none of its lines holds a frequency and a cell for each of its 3 columns"},
        {"Freq(GHz),PortFrom,PortTo,dB,PhaseDeg\nx,1,1,-12,-40\ny,1,1,-13,-41\n",
         "none of its lines holds a frequency, two port numbers and the cells of its values"},
        {"Freq(GHz),PortFrom,PortTo,Value1,Value2\n1,1,1\n2,1,1\n",
         "none of its lines holds a frequency, two port numbers and the cells of its values"},
        {"Part,Value\nR1,5\nC2,3\n", ""},  // a table of something else needs no word
        // Another separator, as a spreadsheet whose decimal mark is the comma exports it.
        {"Freq(MHz);PortFrom;PortTo;dB;PhaseDeg\n500,0;1;1;-12,5;-40\n500,0;2;1;15;120\n",
         "its cells are separated by semicolons, not by commas"},
        {"\"Frequency (MHz)\";\"S11_dB\";\"S11_PhaseDeg\"\n500;-12;-40\n600;-13;-41\n",
         "its cells are separated by semicolons, not by commas"},
        {"Frequency\tS11_Re\tS11_Im\n1\t0.1\t0.2\n2\t0.3\t0.4\n",
         "its cells are separated by tabs, not by commas"},
        {"Part;Value\nR1;5\nC2;3\n", ""},
        // The heading under an analyser's comment lines is the one read.
        {"!CSV A.01.01\n\nFrequency (MHz),Gain,NF\n1000,15,1.2\n",
         "its header names no S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")"},
        {"# Exported trace data\nBEGIN CH1_DATA\nIndex,S11_dB,S11_PhaseDeg\n1,-12,-40\nEND\n",
         "its header names S-parameters but no frequency column (such as \"Freq(GHz)\")"},
    };
    for (const auto& [text, why] : cases) {
        const CsvFileRead read = openCsv(text);
        EXPECT_TRUE(read.set.isSpreadsheet) << text;
        EXPECT_EQ(read.asTableBecause, why) << text;
    }
}

}  // namespace korvex::csv_columns_test

namespace korvex::csv_columns_test {

namespace {

// `text` with every cell of every line between double quotes, as "quote all" exports write it.
std::string quotedEverywhere(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ',')
            out += "\",\"";
        else if (c == '\n')
            out += i + 1 < text.size() ? "\"\n\"" : "\"\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

TEST(CsvQuotedCells, ReadAsTheirTextInEveryLayout) {
    for (const Layout layout : {Layout::longFirst, Layout::longAmong, Layout::wideFirst, Layout::wideLast}) {
        const std::string plain = amplifierCsv(layout, "Frequency (MHz)", 1);
        // The header alone quoted, as R's write.csv writes it, and every cell quoted.
        const std::string headerQuoted =
            quotedEverywhere(plain.substr(0, plain.find('\n') + 1)) + plain.substr(plain.find('\n') + 1);
        for (const std::string& text : {headerQuoted, quotedEverywhere(plain)}) {
            for (const NamedReader& r : kReaders) {
                const std::string what = text.substr(0, text.find('\n')) + " " + r.label;
                const auto set = r.read(text);
                ASSERT_TRUE(set) << what;
                ASSERT_EQ(set->s2pData.size(), 4u) << what;
                for (std::size_t p = 0; p < 4; ++p) {
                    EXPECT_EQ(set->s2pData[p].freq, 1.0 + 0.5 * static_cast<double>(p)) << what;
                    for (std::size_t v = 0; v < 4; ++v)
                        expectNear(set->s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v], what);
                }
            }
        }
    }
    // A comma between quotes stays in its cell: the columns after it keep their places.
    for (const NamedReader& r : kReaders) {
        const auto set =
            r.read("Note,Freq(GHz),PortFrom,PortTo,Re,Im\n\"bench 2, \"\"25 C\"\"\",1,1,1,0.5,-0.25\n");
        ASSERT_TRUE(set) << r.label;
        EXPECT_EQ(set->s2pData[0].sParams[0], Complex(0.5, -0.25)) << r.label;
    }
}

TEST(CsvGaps, AMissingValueReadsAsZeroAndACutLineIsLeftOutBothSaid) {
    struct Case {
        const char* label;
        std::string text;
        std::size_t points;
        std::vector<std::string> warnings;
        std::vector<std::pair<std::size_t, std::size_t>> zeros;  // point, held position
        std::vector<double> ghz = {1, 2, 3};                     // of the amplifier's points
        std::vector<std::size_t> leftOut = {};                   // points of rows cut short
        bool named = false;  // each of `warnings` is named by a warning of its own, in other words too
    };
    std::string longMissing = amplifierCsv(Layout::longFirst, "Freq(MHz)", 1);
    // The line of S21 (PortFrom 1, PortTo 2) at 1500 MHz removed.
    longMissing.erase(
        longMissing.find("1500.0,1,2,"),
        longMissing.find('\n', longMissing.find("1500.0,1,2,")) + 1 - longMissing.find("1500.0,1,2,"));
    std::string wideCut = amplifierCsv(Layout::wideFirst, "Freq_MHz", 1);
    // The last line cut to 6 cells.
    {
        const std::size_t last = wideCut.rfind('\n', wideCut.size() - 2) + 1;
        std::size_t end = last;
        for (int c = 0; c < 6; ++c) end = wideCut.find(',', end) + 1;
        wideCut = wideCut.substr(0, end - 1) + "\n";
    }
    const Case cases[] = {
        {"long missing line", longMissing, 4, {"S21 at 1500.0 MHz is missing: read as 0"}, {{1, 1}}},
        {"wide cut line", wideCut, 3, {"line 5 at 2500.0 MHz (6 of 9 cells) is cut short: left out"}, {}},
        {"empty cells",
         "Frequency (MHz),PortFrom,PortTo,Re,Im\n750,1,1,0.5,0.1\n800,1,1,,\n850,1,1,0.25,\n900,1,1,0.2,0.3\n"
         "950,1,1\n",
         4,
         {"2 values are missing, read as 0: S11 at 800 MHz and S11 at 850 MHz",
          "line 6 at 950 MHz (3 of 5 cells) is cut short: left out"},
         {{1, 0}, {2, 0}}},
        // A row whose cells are all there but its frequency; a row of separators alone is no row.
        {"wide no frequency",
         "Freq(GHz),S11_Re,S11_Im\n1,0.1,0.2\nNA,0.3,0.4\n,0.5,0.6\n3,0.7,0.8\n,,\n",
         2,
         {"2 lines are left out: line 3 (its frequency \"NA\" is no number) and line 4 (its frequency cell "
          "is "
          "empty)"},
         {}},
        {"long no frequency",
         "Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,0.1,0.2\nNA,1,1,0.3,0.4\n2,1,1,0.5,0.6\n",
         2,
         {"line 3 (its frequency \"NA\" is no number) is left out"},
         {}},
        {"many",
         "Freq(GHz),S11_Re,S11_Im\n1,,\n2,,\n3,,\n4,,\n5,0.1,0.2\n",
         5,
         {"4 values are missing, read as 0: S11 at 1 GHz, S11 at 2 GHz, S11 at 3 GHz and 1 more"},
         {{0, 0}, {3, 0}}},
        // R's NA and NaN, as R, numpy and pandas write a number that is missing, read as an empty cell.
        {"NA and NaN",
         "Freq(GHz),S11_Re,S11_Im\n1,NA,NA\n2,0.1,NaN\n3,nan,0.2\n4,0.3,0.4\n",
         4,
         {"3 values are missing, read as 0: S11 at 1 GHz, S11 at 2 GHz and S11 at 3 GHz"},
         {{0, 0}, {1, 0}, {2, 0}}},
        {"long NA",
         "Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,NA,NA\n2,1,1,0.5,0.1\n",
         2,
         {"S11 at 1 GHz is missing: read as 0"},
         {{0, 0}}},
        // A row cut short before its frequency cell, the frequency column last, is said as one cut after it.
        {"wide frequency last",
         "S11_Re,S11_Im,Freq(GHz)\n0.1,0.2,1\n0.3\n0.5,0.6,3\n! a note\n",
         2,
         {"line 3 (1 of 3 cells) is cut short: left out"},
         {}},
        {"long frequency last",
         "PortFrom,PortTo,Re,Im,Freq(GHz)\n1,1,0.1,0.2,1\n1,1,0.3,0.4\n1,1,0.5,0.6,3\n",
         2,
         {"line 3 (4 of 5 cells) is cut short: left out"},
         {}},
        // No heading names a kind of value: the last two columns are taken as Re and Im, naming them.
        {"long values unnamed",
         "Freq(GHz),PortFrom,PortTo,Value1,Value2\n1,1,1,0.5,0.1\n2,1,1,0.25,0\n",
         2,
         {"its header names no kind of value: \"Value1\" and \"Value2\" read as the real and imaginary "
          "parts"},
         {}},
    };
    for (const Case& c : cases) {
        for (const NamedReader& r : kReaders) {
            const std::string what = std::string(c.label) + " " + r.label;
            const auto set = r.read(c.text);
            ASSERT_TRUE(set) << what;
            ASSERT_EQ(set->s2pData.size(), c.points) << what;
            EXPECT_EQ(set->readWarnings, c.warnings) << what;
            for (const auto& [p, k] : c.zeros) EXPECT_EQ(set->s2pData[p].sParams[k], Complex()) << what;
        }
        // Open CSV reads the file so too, and keeps the warnings on the set.
        EXPECT_EQ(openCsv(c.text).set.readWarnings, c.warnings) << c.label;
    }
    // Every value given, nothing said.
    EXPECT_TRUE(kReaders[0].read(amplifierCsv(Layout::longFirst, "Freq(MHz)", 1))->readWarnings.empty());
}

}  // namespace korvex::csv_columns_test

namespace korvex::csv_columns_test {

namespace {

// A value column's heading and the number it holds.
struct ValueHeading {
    const char* text;
    double (*number)(const Complex&);
};

double dbOf(const Complex& v) {
    return 20 * std::log10(v.abs());
}
double magOf(const Complex& v) {
    return v.abs();
}
double degOf(const Complex& v) {
    return v.arg() / kDeg;
}
double reOf(const Complex& v) {
    return v.re;
}
double imOf(const Complex& v) {
    return v.im;
}

enum class ValuesAt { longLast, longFirst, wide };

// The amplifier at 1000 to 2500 MHz, its two value columns headed `a` and `b`.
std::string amplifierWithValues(ValuesAt at, const ValueHeading& a, const ValueHeading& b) {
    const auto cells = [&](const Complex& v) {
        return toShortString(a.number(v)) + "," + toShortString(b.number(v));
    };
    std::string text;
    if (at == ValuesAt::wide) {
        text = "Freq_MHz";
        for (const char* s : {"S11", "S21", "S12", "S22"})
            text += std::string(",") + s + "_" + a.text + "," + s + "_" + b.text;
        text += "\n";
        for (int p = 0; p < 4; ++p) {
            text += std::to_string(1000 + 500 * p);
            for (const Complex& v : amplifierAt(p)) text += "," + cells(v);
            text += "\n";
        }
        return text;
    }
    const std::string values = std::string(a.text) + "," + b.text;
    text = at == ValuesAt::longLast ? "Freq_MHz,PortFrom,PortTo," + values + "\n"
                                    : values + ",Freq_MHz,PortFrom,PortTo\n";
    for (int p = 0; p < 4; ++p)
        for (int to = 1; to <= 2; ++to)
            for (int from = 1; from <= 2; ++from) {
                const Complex v = amplifierAt(p)[static_cast<std::size_t>(valuePosition(2, to, from))];
                const std::string where =
                    std::to_string(1000 + 500 * p) + "," + std::to_string(from) + "," + std::to_string(to);
                text +=
                    at == ValuesAt::longLast ? where + "," + cells(v) + "\n" : cells(v) + "," + where + "\n";
            }
    return text;
}

}  // namespace

TEST(CsvValueColumns, EachHeadingIsReadAsItNamesItInBothLayouts) {
    struct Case {
        ValueHeading a, b;
        const char* format;
    };
    const Case cases[] = {
        {{"dB", dbOf}, {"Phase", degOf}, "DB"},
        {{"Magnitude", magOf}, {"Phase", degOf}, "MA"},
        {{"Mag", magOf}, {"Angle", degOf}, "MA"},
        {{"dB", dbOf}, {"Deg", degOf}, "DB"},
        {{"dB", dbOf}, {"PhaseDeg", degOf}, "DB"},
        {{"Real", reOf}, {"Imag", imOf}, "RI"},
        // The second number's column first.
        {{"Phase (deg)", degOf}, {"dB", dbOf}, "DB"},
        {{"Im", imOf}, {"Re", reOf}, "RI"},
        // The value's word after a blank, "_", "(", "[" or "|", within a longer heading.
        {{"S_dB", dbOf}, {"S_Phase", degOf}, "DB"},
        {{"S (dB)", dbOf}, {"S (deg)", degOf}, "DB"},
        {{"|S| [dB]", dbOf}, {"arg(S) [deg]", degOf}, "DB"},
        {{"Im(S)", imOf}, {"Re(S)", reOf}, "RI"},
        {{"Log Mag(dB)", dbOf}, {"Phase(deg)", degOf}, "DB"},
        {{"Mag(lin)", magOf}, {"Phase(deg)", degOf}, "MA"},
    };
    for (const Case& c : cases)
        for (const ValuesAt at : {ValuesAt::longLast, ValuesAt::longFirst, ValuesAt::wide}) {
            const std::string text = amplifierWithValues(at, c.a, c.b);
            const std::string heading = text.substr(0, text.find('\n'));
            for (const NamedReader& r : kReaders) {
                const std::string what = heading + " " + r.label;
                const auto set = r.read(text);
                ASSERT_TRUE(set) << what;
                EXPECT_EQ(set->format, c.format) << what;
                EXPECT_TRUE(set->readWarnings.empty()) << what;
                ASSERT_EQ(set->s2pData.size(), 4u) << what;
                for (std::size_t p = 0; p < 4; ++p) {
                    EXPECT_EQ(set->s2pData[p].freq, 1.0 + 0.5 * static_cast<double>(p)) << what;
                    ASSERT_EQ(set->s2pData[p].sParams.size(), 4u) << what;
                    for (std::size_t v = 0; v < 4; ++v)
                        expectNear(set->s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v],
                                   what + " point " + std::to_string(p) + " value " + std::to_string(v));
                }
            }
            const CsvFileRead opened = openCsv(text);
            EXPECT_FALSE(opened.set.isSpreadsheet) << heading;
            ASSERT_EQ(opened.set.s2pData.size(), 4u) << heading;
            // S11 -12 dB, S21 +15 dB, S12 -30 dB, S22 -9 dB at 1000 MHz.
            const double dbAt1GHz[] = {-12, 15, -30, -9};
            for (std::size_t v = 0; v < 4; ++v)
                EXPECT_NEAR(dbOf(opened.set.s2pData[0].sParams[v]), dbAt1GHz[v], 1e-9) << heading;
        }
}

TEST(CsvValueColumns, HeadingsThatNameNoPairAreRefusedByName) {
    const std::pair<std::string, std::string> cases[] = {
        {"Freq(GHz),PortFrom,PortTo,dB,Im",
         "names no pair of value columns: dB and phase, Re and Im, or Mag and phase"},
        {"Freq(GHz),PortFrom,PortTo,Mag,Note",
         "names no pair of value columns: dB and phase, Re and Im, or Mag and phase"},
        {"Freq(GHz),PortFrom,PortTo,dB,Phase(rad)",
         "gives the phase \"Phase(rad)\" in another unit than degrees"},
        // The last two columns are taken as real and imaginary parts only when they hold no frequency or
        // port.
        {"Note,Other,Freq(GHz),PortFrom,PortTo",
         "names no value columns (dB and phase, Re and Im, or Mag and phase) after its frequency and ports"},
        {"Note,Other,PortFrom,Freq(GHz),PortTo",
         "names no value columns (dB and phase, Re and Im, or Mag and phase) after its frequency and ports"},
        {"Freq(GHz),S11_dB,S11_PhaseRad", "gives the phase \"S11_PhaseRad\" in another unit than degrees"},
    };
    for (const auto& [header, why] : cases)
        for (const NamedReader& r : kReaders)
            EXPECT_EQ(refusalOf(r.read, header + "\n1,1,1,0,0\n"), "the CSV header \"" + header + "\" " + why)
                << r.label;
}

TEST(CsvLongPorts, PortsCountedFromZeroAreReadAsFromOneAndSaid) {
    // Seven frequencies of the amplifier, its ports written 0 and 1: 28 lines.
    std::string text = "Freq(MHz),PortFrom,PortTo,dB,Phase\n";
    for (int p = 0; p < 7; ++p)
        for (int to = 0; to <= 1; ++to)
            for (int from = 0; from <= 1; ++from) {
                const Complex v =
                    amplifierAt(p)[static_cast<std::size_t>(valuePosition(2, to + 1, from + 1))];
                text += std::to_string(1000 + 250 * p) + "," + std::to_string(from) + "," +
                        std::to_string(to) + "," + toShortString(dbOf(v)) + "," + toShortString(degOf(v)) +
                        "\n";
            }
    for (const NamedReader& r : kReaders) {
        const auto set = r.read(text);
        ASSERT_TRUE(set) << r.label;
        ASSERT_EQ(set->s2pData.size(), 7u) << r.label;
        for (std::size_t p = 0; p < 7; ++p) {
            ASSERT_EQ(set->s2pData[p].sParams.size(), 4u) << r.label;
            for (std::size_t v = 0; v < 4; ++v)
                expectNear(set->s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v],
                           std::string(r.label) + " point " + std::to_string(p));
        }
        EXPECT_EQ(set->readWarnings,
                  std::vector<std::string>{"its ports are counted from 0: ports 0 to 1 read as 1 to 2"})
            << r.label;

        const auto one = r.read("Freq(GHz),PortFrom,PortTo,Re,Im\n1,0,0,0.5,0.1\n2,0,0,0.25,0\n");
        ASSERT_TRUE(one) << r.label;
        ASSERT_EQ(one->s2pData[0].sParams.size(), 1u) << r.label;
        EXPECT_EQ(one->s2pData[0].sParams[0], Complex(0.5, 0.1)) << r.label;
        EXPECT_EQ(one->readWarnings,
                  std::vector<std::string>{"its ports are counted from 0: port 0 read as port 1"})
            << r.label;

        // A stray port 0 among ports counted from 1 reads as neither: refused, saying how it was read.
        EXPECT_EQ(refusalOf(r.read,
                            "Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,0,0\n1,2,1,0,0\n1,1,2,0,0\n"
                            "1,2,2,0,0\n1,0,1,0,0\n"),
                  "a line names port 0, so its ports are read as counted from 0: CSV names port 3, but no "
                  "frequency has the 9 lines that 3 ports need")
            << r.label;
    }
}

TEST(CsvCommentLines, ANetworkAnalysersExportIsReadUnderItsHeading) {
    const std::string heading =
        "Freq(Hz),S11(REAL),S11(IMAG),S21(REAL),S21(IMAG),S12(REAL),S12(IMAG),S22(REAL),S22(IMAG)\n";
    std::string rows;
    for (int p = 0; p < 4; ++p) {
        rows += std::to_string(1000000000LL + 500000000LL * p);
        for (const Complex& v : amplifierAt(p)) rows += "," + toShortString(v.re) + "," + toShortString(v.im);
        rows += "\n";
    }
    const std::string preamble =
        "!CSV A.01.01\n!Date: Wednesday, December 16, 2026 23:10:00\n!Source: Standard\n\n";
    // `mark` before every line feed: "\r" as the export ends its lines, "," as its comma form does.
    const auto beforeEachLf = [](std::string text, char mark) {
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, mark);
        return text;
    };
    std::string longText = amplifierCsv(Layout::longFirst, "Freq(MHz)", 1);
    std::string comments;
    for (int i = 0; i < 150; ++i) comments += "! note " + std::to_string(i) + "\n# remark\n\n";
    struct Case {
        std::string text;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {preamble + heading + rows, {}},
        // The export's frame: BEGIN above the heading, END below the rows, what follows no row; a
        // second table after END is not read, and said so.
        {beforeEachLf(preamble + "BEGIN CH1_DATA\n" + heading + rows +
                          "END\n\n!CSV A.01.01\nBEGIN CH2_DATA\n" + heading + "9,9,9\nEND\n",
                      '\r'),
         {"the table \"BEGIN CH2_DATA\" on line 14, after END, is not read"}},
        // Its comma form in the frame: "freq" in Hz with no unit, a separator ending every line.
        {preamble + "BEGIN CH1_DATA\n" +
             beforeEachLf("freq" + heading.substr(heading.find(',')) + rows, ',') + "END\n",
         {"its frequency column \"freq\" states no unit: read in Hz, as it holds values of 1e6 and more"}},
        {preamble + "BEGIN CH1_DATA\n" + heading + rows + "END\nBEGIN CH2_DATA\n" + heading +
             "END\nBEGIN CH3_DATA\nEND\n",
         {"2 tables after END are not read: \"BEGIN CH2_DATA\" on line 12 and 1 more"}},
        {"! exported by a bench script\n\n" + longText, {}},
        // "#" comment lines and a title above the heading.
        {"# Exported trace data\n#\nAmplifier A7, bench 2\n" + heading + rows, {}},
        // numpy's savetxt: its comment mark before the heading itself.
        {"# " + heading + rows, {}},
        {"#" + longText, {}},
        // Comment lines do not use up the lines a heading is looked for among.
        {comments + heading + rows, {}},
    };
    for (const auto& [text, warnings] : cases) {
        const std::string what = text.substr(0, text.find('\n'));
        expectReadAsTheAmplifier(text, what, warnings);
        const CsvFileRead opened = openCsv(text);
        EXPECT_FALSE(opened.set.isSpreadsheet) << what;
        EXPECT_EQ(opened.asTableBecause, "") << what;
    }
    // A table under comment lines is headed by its heading, and ends at END.
    const std::pair<std::string, std::vector<std::string>> tables[] = {
        {"!Exported 2026-12-16\n\nPart,Value\nR1,5\n", {"Part", "Value"}},
        {"# BOM\nBEGIN PARTS\nPart,Value\nR1,5\nEND\nC2,3\n", {"Part", "Value"}},
        {"#,Part\n1,R1\n", {"#", "Part"}},
    };
    for (const auto& [text, headers] : tables) {
        const CsvFileRead table = openCsv(text);
        ASSERT_TRUE(table.set.isSpreadsheet && table.set.tableHeaders && table.set.tableRows) << text;
        EXPECT_EQ(*table.set.tableHeaders, headers) << text;
        EXPECT_EQ(table.set.tableRows->size(), 1u) << text;
        EXPECT_EQ(table.asTableBecause, "") << text;
    }
}

namespace {

std::string toolFile(const std::string& name) {
    return readFileBytes(std::string(KORVEX_TEST_DATA) + "/csv/tools/" + name);
}

}  // namespace

// The amplifier at 1, 2 and 3 GHz as scikit-rf, numpy, pandas, R and a network analyser write it
// (tests/data/csv/tools/make_tool_csvs.py): S21 +15 dB stays +15 dB on every road.
TEST(CsvToolFiles, EachReadsAsTheToolWroteIt) {
    const std::string kStatusNotRead = "the column \"Status\" holds no S-parameter value: not read";
    const std::string kNotesNotRead = "the column \"Notes\" holds no S-parameter value: not read";
    const std::string kNotesEmpty = "the column \"Notes\" is empty in every row: not read";
    struct Case {
        const char* file;
        const char* format;
        double tolerance;
        std::vector<std::string> warnings;
        std::vector<std::pair<std::size_t, std::size_t>> zeros;  // point, held position
        std::vector<double> ghz = {1, 2, 3};                     // of the amplifier's points
        std::vector<std::size_t> leftOut = {};                   // points of rows cut short
        bool named = false;  // each of `warnings` is named by a warning of its own, in other words too
    };
    const Case cases[] = {
        {"skrf_db.csv", "DB", 1e-12, {}, {}},
        {"skrf_ma.csv", "MA", 1e-12, {}, {}},
        {"skrf_ri.csv", "RI", 1e-12, {}, {}},
        {"numpy_savetxt.csv", "RI", 1e-12, {}, {}},
        {"pandas_to_csv.csv", "DB", 1e-12, {}, {}},
        {"r_write_csv.csv", "DB", 1e-12, {"S11 at 2e+09 Hz is missing: read as 0"}, {{1, 0}}},
        {"analyser_export.csv", "RI", 1e-8, {}, {}},
        // The second of two tables is not read, and said so; a spreadsheet's "#N/A" is a missing value.
        {"analyser_two_tables.csv",
         "RI",
         1e-8,
         {"the table \"BEGIN CH2_DATA\" on line 10, after END, is not read"},
         {}},
        {"csv_excel_na.csv", "RI", 1e-12, {"S21 at 2000000000.0 Hz is missing: read as 0"}, {{1, 1}}},
        // The S-parameters named in other forms, the rows laid out otherwise than under the heading.
        {"numpy_re_im_header.csv", "RI", 1e-12, {}, {}},
        {"em_report.csv", "DB", 1e-12, {}, {}},
        {"analyser_comma_trace.csv",
         "RI",
         1e-11,
         {"its frequency column \"freq\" states no unit: read in Hz, as it holds values of 1e6 and more"},
         {}},
        {"analyser_colon_trace.csv",
         "RI",
         1e-11,
         {"its frequency column \"freq\" states no unit: read in Hz, as it holds values of 1e6 and more"},
         {}},
        {"vna_tool.csv", "RI", 1e-12, {}, {}},
        {"skrf_to_dataframe.csv",
         "DB",
         1e-12,
         {"its first column has no heading: read as the frequency in GHz, as its values are all below 1e6"},
         {}},
        {"pandas_index_label_false.csv", "DB", 1e-12, {}, {}},
        {"r_write_table.csv", "DB", 1e-12, {}, {}},
        {"r_read_write_csv.csv", "DB", 1e-12, {}, {}},
        {"r_read_write_csv_em.csv", "DB", 1e-12, {}, {}},
        {"r_read_write_csv_re_im.csv", "RI", 1e-12, {}, {}},
        // pandas and R reading the analyser's comma export and writing it back: the separator ending
        // each line became an empty column, or one of NA, which is no value column and is said.
        {"pandas_analyser_comma.csv",
         "RI",
         1e-11,
         {"\"freq\" states no unit: read in Hz", "Unnamed: 9"},
         {},
         {1, 2, 3},
         {},
         true},
        {"pandas_analyser_comma_no_index.csv",
         "RI",
         1e-11,
         {"\"freq\" states no unit: read in Hz", "Unnamed: 9"},
         {},
         {1, 2, 3},
         {},
         true},
        {"pandas_analyser_comma_index_label_false.csv",
         "RI",
         1e-11,
         {"\"freq\" states no unit: read in Hz", "Unnamed: 9"},
         {},
         {1, 2, 3},
         {},
         true},
        {"r_write_csv_analyser_comma.csv",
         "RI",
         1e-11,
         {"\"freq\" states no unit: read in Hz", "\"X\""},
         {},
         {1, 2, 3},
         {},
         true},
        // Every cell quoted, the row numbers under no heading.
        {"pandas_quote_all_index_label_false.csv", "DB", 1e-12, {}, {}},
        // Row names under no heading, the last row cut short by hand: the rows as a whole have the shape.
        {"r_write_table_cut_row.csv", "DB", 1e-12, {"line 4"}, {}, {1, 2}, {2}, true},
        // pandas' and R's files opened in a spreadsheet, a remark typed right of the row of 2 GHz, saved:
        // every other line padded with a separator. The row names' column is one, the remark named.
        {"pandas_to_csv_remark_saved.csv",
         "DB",
         1e-12,
         {"line 3 holds \"checked 17 Dec\" past the heading's columns: not read"},
         {}},
        {"r_write_csv_remark_saved.csv",
         "DB",
         1e-12,
         {"line 3 holds \"checked 17 Dec\" past the heading's columns: not read"},
         {}},
        {"r_write_table_remark_saved.csv",
         "DB",
         1e-12,
         {"line 3 holds \"checked 17 Dec\" past the heading's columns: not read"},
         {}},
        // A whole-number sweep whose rows end with a separator: its frequencies, not row numbers.
        {"numpy_whole_ghz_row_separator.csv", "DB", 1e-12, {}, {}},
        // scikit-rf's frequencies in Hz from 100 kHz under "Frequency": the column as a whole is in Hz.
        {"pandas_skrf_f_100khz.csv",
         "DB",
         1e-12,
         {"\"Frequency\" states no unit: read in Hz"},
         {},
         {1e-4, 1.5, 3},
         {},
         true},
        // scikit-rf's spreadsheets as MATLAB's readtable/writetable glue their headings.
        {"matlab_skrf_db.csv", "DB", 1e-12, {}, {}},
        {"matlab_skrf_ma.csv", "MA", 1e-12, {}, {}},
        {"matlab_skrf_ri.csv", "RI", 1e-12, {}, {}},
        // The frequency in Hz grouped by thousands, quoted.
        {"r_thousands_hz.csv", "RI", 1e-12, {}, {}},
        {"r_write_table_thousands.csv", "RI", 1e-12, {}, {}},
        // Each memory trace before its data trace, limits beside the data, a third kind of value: named,
        // not read, the data read.
        {"analyser_memory.csv",
         "RI",
         1e-12,
         {"the columns \"S11 Mem Re\", \"S11 Mem Im\", \"S21 Mem Re\" and 5 more hold other values than "
          "the S-parameters they name (memory traces, limits): not read"},
         {}},
        {"analyser_colon_memory.csv",
         "RI",
         1e-11,
         {"its frequency column \"freq\" states no unit: read in Hz, as it holds values of 1e6 and more",
          "the columns \"re:Mem1[Trc1]_S11\", \"im:Mem1[Trc1]_S11\", \"re:Mem2[Trc2]_S21\" and 5 more hold "
          "other values than the S-parameters they name (memory traces, limits): not read"},
         {}},
        {"skrf_db_limits.csv",
         "DB",
         1e-12,
         {"the columns \"Spec S21 (dB)\" and \"S21 Upper Limit (dB)\" hold other values than the "
          "S-parameters they name (memory traces, limits): not read"},
         {}},
        {"skrf_to_dataframe_unwrap.csv",
         "DB",
         1e-12,
         {"its first column has no heading: read as the frequency in GHz, as its values are all below 1e6",
          "the columns \"s_deg_unwrap 11\", \"s_deg_unwrap 21\", \"s_deg_unwrap 12\" and 1 more name "
          "S-parameters read from the columns before them: not read"},
         {}},
        // R's write.table and pandas' to_csv(index_label=False) beside a frame's last column of text, notes,
        // nothing or NA, and a "Notes" typed after the last heading (make_row_name_csvs.py): every row holds
        // a row name first, the last column is named.
        {"r_write_table_status.csv", "DB", 1e-12, {kStatusNotRead}, {}},
        {"r_write_table_status_noquote.csv", "DB", 1e-12, {kStatusNotRead}, {}},
        {"pandas_status_index_label_false.csv", "DB", 1e-12, {kStatusNotRead}, {}},
        {"r_write_table_notes_few.csv", "DB", 1e-12, {kNotesNotRead}, {}},
        {"pandas_notes_heading_typed.csv", "DB", 1e-12, {kNotesNotRead}, {}},
        {"r_write_table_empty_last.csv", "DB", 1e-12, {kNotesEmpty}, {}},
        {"pandas_empty_last_index_label_false.csv", "DB", 1e-12, {kNotesEmpty}, {}},
        // Columns whose words say they hold something else standing before S21's own: S21 is read.
        {"pandas_target_before_db.csv",
         "DB",
         1e-12,
         {"the columns \"S21 Target (dB)\" and \"S21 Mask (dB)\" hold other values than the S-parameters "
          "they "
          "name (memory traces, limits): not read"},
         {}},
        {"pandas_ref_pair_before_db.csv",
         "DB",
         1e-12,
         {"the columns \"S21 Ref dB\", \"S21 Ref Phase\" and \"S21 Smoothed dB\" hold other values than the "
          "S-parameters they name (memory traces, limits): not read"},
         {}},
    };
    // Each file on its own: one refused leaves the others checked.
    const auto check = [&](const Case& c) {
        const std::string text = toolFile(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        std::vector<std::pair<std::string, RFFile>> reads;
        for (const NamedReader& r : kReaders) {
            const auto set = r.read(text);
            ASSERT_TRUE(set) << c.file << " " << r.label;
            reads.emplace_back(r.label, *set);
        }
        const CsvFileRead opened = openCsv(text);
        EXPECT_EQ(opened.asTableBecause, "") << c.file;
        reads.emplace_back("Open CSV", opened.set);
        for (const auto& [label, set] : reads) {
            const std::string what = std::string(c.file) + " " + label;
            EXPECT_FALSE(set.isSpreadsheet) << what;
            EXPECT_EQ(set.format, c.format) << what;
            if (c.named) {
                EXPECT_EQ(set.readWarnings.size(), c.warnings.size()) << what;
                for (const std::string& w : c.warnings)
                    EXPECT_TRUE(
                        std::any_of(set.readWarnings.begin(), set.readWarnings.end(),
                                    [&](const std::string& x) { return x.find(w) != std::string::npos; }))
                        << what << ": no warning names " << w;
            } else {
                EXPECT_EQ(set.readWarnings, c.warnings) << what;
            }
            std::vector<std::size_t> points;  // of the amplifier, as read
            for (std::size_t p = 0; p < 3; ++p)
                if (std::find(c.leftOut.begin(), c.leftOut.end(), p) == c.leftOut.end()) points.push_back(p);
            ASSERT_EQ(set.s2pData.size(), points.size()) << what;
            for (std::size_t r = 0; r < points.size(); ++r) {
                const std::size_t p = points[r];
                EXPECT_NEAR(set.s2pData[r].freq, c.ghz[p], 1e-12 * c.ghz[p]) << what;
                ASSERT_EQ(set.s2pData[r].sParams.size(), 4u) << what;
                for (std::size_t k = 0; k < 4; ++k) {
                    const bool zero =
                        std::find(c.zeros.begin(), c.zeros.end(), std::pair{p, k}) != c.zeros.end();
                    const Complex want = zero ? Complex() : amplifierAt(static_cast<int>(p))[k];
                    EXPECT_NEAR(set.s2pData[r].sParams[k].re, want.re, c.tolerance) << what << " " << p << k;
                    EXPECT_NEAR(set.s2pData[r].sParams[k].im, want.im, c.tolerance) << what << " " << p << k;
                }
            }
            EXPECT_NEAR(dbOf(set.s2pData[0].sParams[1]), 15.0, 1e-7) << what;
        }
    };
    for (const Case& c : cases) {
        try {
            check(c);
        } catch (const Error& e) {
            ADD_FAILURE() << c.file << " refused: " << e.what();
        }
    }
    // The analyser's receivers in the same frame: a table from its heading to END, said to be one.
    const CsvFileRead receivers = openCsv(toolFile("analyser_receivers.csv"));
    ASSERT_TRUE(receivers.set.isSpreadsheet && receivers.set.tableHeaders && receivers.set.tableRows);
    EXPECT_EQ(receivers.set.tableHeaders->front(), "Freq(Hz)");
    EXPECT_EQ(receivers.set.tableRows->size(), 2u);
    EXPECT_EQ(receivers.asTableBecause,
              "its header names no S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")");
}

// numpy's savetxt and Python's csv module with no heading, or one cut at another separator or under a
// title (make_tool_csvs.py): every row stays a row, under no heading or under the line that heads it,
// and Open CSV says why it is a table.
TEST(CsvToolFiles, TablesWithoutACommaHeadingKeepEveryRowAndSayWhy) {
    const std::string noHeading =
        "no line above its rows heads them with a frequency and S-parameter columns (such as "
        "\"Freq(GHz),S11_Re,S11_Im\")";
    struct Case {
        const char* file;
        std::size_t rows;
        std::vector<std::string> headers;  // empty: as many empty ones as the widest row has cells
        std::string firstCell;             // of the first row
        std::string because;
    };
    // Cut at the separator the reason names, a heading's cells are its names.
    const std::vector<std::string> names = {"Freq(Hz)", "S11_re", "S11_im", "S21_re", "S21_im",
                                            "S12_re",   "S12_im", "S22_re", "S22_im"};
    const auto blanks = names, tabs = names, semicolons = names;
    const Case cases[] = {
        {"numpy_default.csv", 3, {}, "1.000000000000000000e+09 ", noHeading},
        {"numpy_one_row.csv", 1, {}, "1.000000000000000000e+09 ", noHeading},
        {"numpy_comma.csv", 3, {}, "1.000000000000000000e+09", noHeading},
        {"numpy_blank_header.csv", 3, blanks, "1.000000000000000000e+09",
         "its cells are separated by blanks, not by commas"},
        {"numpy_tab_header.csv", 3, tabs, "1.000000000000000000e+09",
         "its cells are separated by tabs, not by commas"},
        {"numpy_semicolon_header.csv", 3, semicolons, "1.000000000000000000e+09",
         "its cells are separated by semicolons, not by commas"},
        {"csv_title_semicolon.csv", 3, semicolons, "1000000000.0",
         "its cells are separated by semicolons, not by commas"},
        // Headings that hold commas of their own, under a title that holds one.
        {"pandas_semicolon_em.csv",
         3,
         {"Freq [GHz]", "dB(S(1,1)) []", "ang_deg(S(1,1)) []", "dB(S(2,1)) []", "ang_deg(S(2,1)) []",
          "dB(S(1,2)) []", "ang_deg(S(1,2)) []", "dB(S(2,2)) []", "ang_deg(S(2,2)) []"},
         "1",
         "its cells are separated by semicolons, not by commas"},
    };
    for (const Case& c : cases) {
        const std::string text = toolFile(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        for (const NamedReader& r : kReaders) EXPECT_FALSE(r.read(text)) << c.file << " " << r.label;
        const CsvFileRead opened = openCsv(text);
        ASSERT_TRUE(opened.set.isSpreadsheet && opened.set.tableHeaders && opened.set.tableRows) << c.file;
        const auto& rows = *opened.set.tableRows;
        ASSERT_EQ(rows.size(), c.rows) << c.file;
        EXPECT_TRUE(rows.front().front().starts_with(c.firstCell)) << c.file << ": " << rows.front().front();
        std::size_t widest = 0;
        for (const auto& row : rows) widest = std::max(widest, row.size());
        EXPECT_EQ(*opened.set.tableHeaders, c.headers.empty() ? std::vector<std::string>(widest) : c.headers)
            << c.file;
        EXPECT_EQ(opened.asTableBecause, c.because) << c.file;
        EXPECT_TRUE(opened.set.readWarnings.empty()) << c.file;
    }
    // A heading of S-parameters with no row under it gives nothing to show, and says so.
    try {
        openCsv("# numpy\nFreq(Hz),S11_re,S11_im\n");
        ADD_FAILURE() << "a heading alone opened";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "sparams.csv holds no row under its heading \"Freq(Hz),S11_re,S11_im\"");
    }
}

// S-parameters written as numpy's savetxt and scikit-rf's to_dataframe write a complex array, one
// complex number a cell, or with no kind of value (make_tool_csvs.py): no reader takes them, so each is
// a table of every row, and the reason names what stands in the way, not a header naming no S-parameters.
TEST(CsvToolFiles, SParametersNoReaderTakesAreTablesOfEveryRowSayingWhy) {
    struct Case {
        const char* file;
        std::vector<std::string> because;  // the reason holds one of these
    };
    const Case cases[] = {
        {"numpy_savetxt_real.csv", {"not what their values are"}},
        // Every heading quoted: the reason reads them after the first row was cut into its cells.
        {"r_write_csv_no_kind.csv", {"not what their values are"}},
        {"numpy_savetxt_complex.csv", {"complex", "j)"}},
        {"skrf_to_dataframe_s.csv", {"complex", "j)"}},
        // MATLAB names the unnamed frequency column "Var1".
        {"matlab_skrf_to_dataframe.csv", {"names S-parameters but no frequency column"}},
    };
    for (const Case& c : cases) {
        const std::string text = toolFile(c.file);
        ASSERT_FALSE(text.empty()) << c.file;
        CsvFileRead opened;
        try {
            opened = openCsv(text);
        } catch (const Error& e) {
            ADD_FAILURE() << c.file << " refused: " << e.what();
            continue;
        }
        ASSERT_TRUE(opened.set.isSpreadsheet && opened.set.tableRows) << c.file;
        EXPECT_EQ(opened.set.tableRows->size(), 3u) << c.file;
        const std::string& why = opened.asTableBecause;
        EXPECT_EQ(why.find("names no S-parameter columns"), std::string::npos) << c.file << ": " << why;
        EXPECT_TRUE(std::any_of(c.because.begin(), c.because.end(),
                                [&](const std::string& b) { return why.find(b) != std::string::npos; }))
            << c.file << ": " << why;
    }
}

// A table after END is not read, and said so, on a table too.
TEST(CsvCommentLines, ATableAfterEndIsSaidOnATable) {
    const CsvFileRead table = openCsv("BEGIN PARTS\nPart,Value\nR1,5\nEND\nBEGIN MORE\nC2,3\nEND\n");
    ASSERT_TRUE(table.set.tableRows);
    EXPECT_EQ(table.set.tableRows->size(), 1u);
    EXPECT_EQ(table.set.readWarnings,
              std::vector<std::string>{"the table \"BEGIN MORE\" on line 5, after END, is not read"});
}

// Rows cut short whose frequency cell gives no value are said as any row cut short; a note below
// the rows is not.
TEST(CsvCutRows, ARowCutShortIsSaidWhateverItsFrequencyCell) {
    struct Case {
        std::string header;
        std::string row;
        std::vector<std::string> warnings;
    };
    const std::string one = "1,-12,-40\n";
    const Case cases[] = {
        {"Freq(GHz),S11_dB,S11_PhaseDeg", "NA,-13", {"line 3 (2 of 3 cells) is cut short: left out"}},
        {"Freq(GHz),S11_dB,S11_PhaseDeg", ",-13", {"line 3 (2 of 3 cells) is cut short: left out"}},
        {"S11_dB,Freq(GHz),S11_PhaseDeg", "-13,#N/A", {"line 3 (2 of 3 cells) is cut short: left out"}},
        {"S11_dB,S11_PhaseDeg,Freq(GHz)", "NA,-40", {"line 3 (2 of 3 cells) is cut short: left out"}},
        {"Freq(GHz),S11_dB,S11_PhaseDeg", "2,-13", {"line 3 at 2 GHz (2 of 3 cells) is cut short: left out"}},
        // A note below the rows is no row.
        {"Freq(GHz),S11_dB,S11_PhaseDeg", "Points,1", {}},
        {"S11_dB,S11_PhaseDeg,Freq(GHz)", "NA,done", {}},
    };
    // Python's csv module, the frequency last, rows cut short before it, their first cell "" and "NA".
    for (const NamedReader& r : kReaders) {
        const auto set = r.read(toolFile("csv_cut_rows.csv"));
        ASSERT_TRUE(set) << r.label;
        EXPECT_EQ(set->s2pData.size(), 1u) << r.label;
        EXPECT_EQ(set->readWarnings,
                  std::vector<std::string>{
                      "2 lines are cut short and left out: line 3 (6 of 9 cells) and line 4 (7 of 9 cells)"})
            << r.label;
    }
    for (const Case& c : cases) {
        const bool freqFirst = c.header.starts_with("Freq");
        const std::string row =
            freqFirst ? one : (c.header.starts_with("S11_dB,Freq") ? "-12,1,-40\n" : "-12,-40,1\n");
        const std::string text = c.header + "\n" + row + c.row + "\n";
        for (const NamedReader& r : kReaders) {
            const auto set = r.read(text);
            ASSERT_TRUE(set) << text << r.label;
            EXPECT_EQ(set->s2pData.size(), 1u) << text << r.label;
            EXPECT_EQ(set->readWarnings, c.warnings) << text << r.label;
        }
    }
}

// A cell of thousands of characters quoted in a refusal is cut short, between two characters.
TEST(CsvRefusals, QuoteLongCellsCutBetweenCharacters) {
    std::string longCell;
    for (int i = 0; i < 1000; ++i) longCell += "\u00e9\u20ac";  // two and three bytes
    const std::string headers[] = {
        "Freq(GHz),S11_dB,S11_" + longCell,                    // the value-column rule
        "Freq(GHz),S11_dB," + longCell + "_S11_dB",            // a pair's columns apart
        "Freq(GHz),PortFrom,PortTo,dB,Phase(rad)" + longCell,  // the radians cause
        "Freq(GHz),PortFrom,PortTo,dB,Im," + longCell,         // the header quoted
        "Freq(" + longCell + "),S11_Re,S11_Im",                // the unit
        longCell + ",Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg",
    };
    for (const std::string& header : headers)
        for (const NamedReader& r : kReaders) {
            const std::string refusal = refusalOf(r.read, header + "\n1,1,1,0,0,0\n");
            EXPECT_NE(refusal, "read") << r.label;
            EXPECT_LT(refusal.size(), 400u) << refusal;
            EXPECT_TRUE(isValidUtf8(refusal)) << refusal;
        }
    // A cell quoted in a line left out, and a frequency named in a warning, are bounded so too.
    const auto set =
        kReaders[0].read("Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,0.5,0\n2," + longCell + ",1,0,0\n");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->readWarnings.size(), 1u);
    EXPECT_LT(set->readWarnings[0].size(), 200u) << set->readWarnings[0];
    EXPECT_TRUE(isValidUtf8(set->readWarnings[0]));
}

// Rows with a row name first (R's write.table, pandas' to_csv(index_label=False)) or a separator
// ending every line (an analyser's comma export) read as the rows under the heading do, in both layouts.
TEST(CsvRows, ARowNameFirstOrASeparatorLastIsReadUnderTheHeading) {
    const auto eachLine = [](const std::string& text, bool heading, const auto& change) {
        std::string out;
        std::size_t k = 0;
        for (std::size_t at = 0; at < text.size(); ++k) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            out += (k == 0 && !heading ? line : change(line, k)) + "\n";
            at = end + 1;
        }
        return out;
    };
    const auto named = [](const std::string& line, std::size_t k) {
        return "\"" + std::to_string(k) + "\"," + line;
    };
    const auto separatorLast = [](const std::string& line, std::size_t) { return line + ","; };
    for (const Layout layout : {Layout::longFirst, Layout::longAmong, Layout::wideFirst, Layout::wideLast}) {
        const std::string plain = amplifierCsv(layout, "Freq(MHz)", 1);
        const std::string texts[] = {
            eachLine(plain, false, named),
            eachLine(plain, true, separatorLast),
            eachLine(plain, false, separatorLast),
        };
        for (const std::string& text : texts) {
            const std::string what = text.substr(0, text.find('\n', text.find('\n') + 1));
            expectReadAsTheAmplifier(text, what);
            EXPECT_FALSE(openCsv(text).set.isSpreadsheet) << what;
        }
    }
    // A missing last value, as pandas writes NaN, leaves the row name first: the value is missing.
    std::string text = eachLine(amplifierCsv(Layout::wideFirst, "Freq(MHz)", 1), false, named);
    const std::size_t secondRowEnd = text.find('\n', text.find('\n', text.find('\n') + 1) + 1);
    text.erase(text.rfind(',', secondRowEnd) + 1, secondRowEnd - text.rfind(',', secondRowEnd) - 1);
    for (const NamedReader& r : kReaders) {
        const auto set = r.read(text);
        ASSERT_TRUE(set) << r.label;
        EXPECT_EQ(set->readWarnings, std::vector<std::string>{"S22 at 1500.0 MHz is missing: read as 0"})
            << r.label;
        ASSERT_EQ(set->s2pData.size(), 4u);
        expectNear(set->s2pData[1].sParams[1], amplifierAt(1)[1], r.label);
    }
}

// A table whose rows hold a row name first (pandas' to_csv(index_label=False), R's write.table) shows
// each value under its own heading, the row names under an empty one; an empty cell ending every row
// is no column; a line of numbers over such rows heads them. A table whose cells are separated by
// semicolons is cut at them, as its reason says, its decimal commas kept in their cells.
TEST(CsvRows, ATablesRowsStandUnderTheirOwnHeadings) {
    struct Case {
        std::string text;
        std::vector<std::string> headers;
        std::vector<std::string> firstRow;
        std::string because;
    };
    const Case cases[] = {
        {toolFile("pandas_table_index_label_false.csv"),
         {"", "Freq(Hz)", "S11_dB", "S11_PhaseDeg", "S21_dB", "S21_PhaseDeg"},
         {"0", "1000000000.0", "-12.0", "-40.0", "15.0", "119.99999999999999"},
         "its header names 2 of the 4 S-parameters of a 2-port"},
        {toolFile("r_write_table_parts.csv"), {"", "Part", "Value", "Qty"}, {"1", "R1", "50", "4"}, ""},
        // Numbered columns: a heading of numbers, the rows a row name first.
        {toolFile("pandas_numbered_index_label_false.csv"),
         {"", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
         {"0", "1000000000.0", "0.19242166426038732", "-0.16146094751140938", "-2.8117066259517443",
          "4.870018732126485", "0.010815626585663497", "-0.029715689821363543", "0.3215701376072553",
          "0.14995061780021987"},
         "no line above its rows heads them with a frequency and S-parameter columns (such as "
         "\"Freq(GHz),S11_Re,S11_Im\")"},
        {"Part,Value\nR1,5,\nC2,3,\n", {"Part", "Value"}, {"R1", "5"}, ""},
        {"Part,Value,\nR1,5,\n", {"Part", "Value"}, {"R1", "5"}, ""},
        {"Freq(GHz);S11_dB;S11_PhaseDeg\n1;-12;40,5\n2;-13;41,5\n",
         {"Freq(GHz)", "S11_dB", "S11_PhaseDeg"},
         {"1", "-12", "40,5"},
         "its cells are separated by semicolons, not by commas"},
        // R's write.csv2: row names under an empty heading, quoted; decimal commas.
        {toolFile("r_write_csv2.csv"),
         {"", "Freq(Hz)", "S11_dB", "S11_PhaseDeg", "S21_dB", "S21_PhaseDeg", "S12_dB", "S12_PhaseDeg",
          "S22_dB", "S22_PhaseDeg"},
         {"1", "1e+09", "-12", "-40", "15", "120", "-30", "-70", "-9", "25"},
         "its cells are separated by semicolons, not by commas"},
        // A tab-separated table of row names under no heading: a row name first under an empty header.
        {"Freq(GHz)\tS11_dB\tS11_PhaseDeg\n0\t1\t-12\t40,5\n1\t2\t-13\t41,5\n",
         {"", "Freq(GHz)", "S11_dB", "S11_PhaseDeg"},
         {"0", "1", "-12", "40,5"},
         "its cells are separated by tabs, not by commas"},
    };
    for (const Case& c : cases) {
        const CsvFileRead opened = openCsv(c.text);
        ASSERT_TRUE(opened.set.isSpreadsheet && opened.set.tableHeaders && opened.set.tableRows) << c.text;
        EXPECT_EQ(*opened.set.tableHeaders, c.headers) << c.text;
        ASSERT_FALSE(opened.set.tableRows->empty()) << c.text;
        EXPECT_EQ(opened.set.tableRows->front(), c.firstRow) << c.text;
        EXPECT_EQ(opened.asTableBecause, c.because) << c.text;
    }
}

// A frequency column that states no unit is in GHz, unless its values reach 1e6 and more: then it
// is in Hz, said, whatever frequency the sweep starts at.
TEST(CsvFrequencyColumn, NoUnitAndValuesOfAMillionAndMoreAreHertz) {
    const std::pair<double, std::vector<std::string>> cases[] = {
        {1e-3,
         {"its frequency column \"Freq\" states no unit: read in GHz, as its values are all below 1e6"}},
        {1e6,
         {"its frequency column \"Freq\" states no unit: read in Hz, as it holds values of 1e6 and more"}},
    };
    for (const auto& [perMhz, warnings] : cases)
        for (const Layout layout :
             {Layout::longFirst, Layout::longAmong, Layout::wideFirst, Layout::wideLast})
            for (const NamedReader& r : kReaders) {
                const auto set = r.read(amplifierCsv(layout, "Freq", perMhz));
                ASSERT_TRUE(set) << perMhz << r.label;
                EXPECT_EQ(set->readWarnings, warnings) << perMhz << r.label;
                ASSERT_EQ(set->s2pData.size(), 4u);
                EXPECT_EQ(set->s2pData[3].freq, 2.5) << perMhz << r.label;
            }
    // A sweep from DC: the column tells.
    const auto dc = kReaders[0].read("Freq,S11_Re,S11_Im\n0,0.5,0\n1000000,0.4,0\n");
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->s2pData[1].freq, 1e-3);
}

// Every form a heading names S-parameters in is read by one rule, and a file whose heading names
// them in any form is never told it names none.
TEST(CsvNames, EveryFormIsOneRuleForTheReadersAndTheReason) {
    // Each names S11 = j0.1 in its own form of values: Re and Im, dB and phase, or Mag and phase.
    const std::string ri = "0,0.1", db = "-20,90", ma = "0.1,90";
    const std::string forms[][3] = {
        {"Re(S11)", "Im(S11)", ri},
        {"dB(S(1,1)) []", "ang_deg(S(1,1)) []", db},
        {"reTrc1_S11", "imTrc1_S11", ri},
        {"re:Trc1_S11", "im:Trc1_S11", ri},
        {"mag(S_11)", "ang(S_11)", ma},
        {"s_db 11", "s_deg 11", db},
        {"s11 Real", "s11 Imag", ri},
        {"|S11| [dB]", "arg(S11) [deg]", db},
        // As R's read.csv gives them back.
        {"dB.S.1.1..", "ang.S.1.1..", db},
        {"Re.S11.", "Im.S11.", ri},
        {"s_db.11", "s_deg.11", db},
    };
    for (const auto& [a, b, values] : forms) {
        const std::string heading = "Freq(GHz),\"" + a + "\",\"" + b + "\"";
        const auto set = kReaders[0].read(heading + "\n1," + values + "\n");
        ASSERT_TRUE(set) << heading;
        ASSERT_EQ(set->s2pData.size(), 1u) << heading;
        expectNear(set->s2pData[0].sParams[0], Complex(0, 0.1), heading);
        EXPECT_EQ(openCsv(heading + "\nx,1,2\ny,3,4\n").asTableBecause,
                  "none of its lines holds a frequency and a cell for each of its 3 columns")
            << heading;
    }
    const std::pair<std::string, std::string> tables[] = {
        {"Freq(GHz),S11,S21,S12,S22\n1,1,2,3,4\n",
         "its header names S-parameters but not what their values are (such as \"S21_dB,S21_PhaseDeg\")"},
        {"Index,Re(S11),Im(S11)\n1,0,0.1\n",
         "its header names S-parameters but no frequency column (such as \"Freq(GHz)\")"},
        {"Freq(GHz),S1 position,Sensor_12\n1,2,3\n",
         "its header names no S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")"},
    };
    for (const auto& [text, why] : tables) EXPECT_EQ(openCsv(text).asTableBecause, why) << text;
}

}  // namespace korvex::csv_columns_test

namespace korvex::csv_columns_test {

namespace {

// The amplifier's wide text at `freqs` (as written), under the heading `freqHeading`.
std::string wideAmplifier(const std::string& freqHeading, const std::vector<std::string>& freqs) {
    std::string text = freqHeading + ",S11_Re,S11_Im,S21_Re,S21_Im,S12_Re,S12_Im,S22_Re,S22_Im\n";
    for (std::size_t p = 0; p < freqs.size(); ++p) {
        text += freqs[p];
        for (const Complex& v : amplifierAt(static_cast<int>(p)))
            text += "," + toShortString(v.re) + "," + toShortString(v.im);
        text += "\n";
    }
    return text;
}

// The amplifier's long text at `freqs`, under the heading `freqHeading`.
std::string longAmplifier(const std::string& freqHeading, const std::vector<std::string>& freqs) {
    std::string text = freqHeading + ",PortFrom,PortTo,Re,Im\n";
    for (std::size_t p = 0; p < freqs.size(); ++p)
        for (int to = 1; to <= 2; ++to)
            for (int from = 1; from <= 2; ++from) {
                const Complex v =
                    amplifierAt(static_cast<int>(p))[static_cast<std::size_t>(valuePosition(2, to, from))];
                text += freqs[p] + "," + std::to_string(from) + "," + std::to_string(to) + "," +
                        toShortString(v.re) + "," + toShortString(v.im) + "\n";
            }
    return text;
}

void expectAmplifierAt(const RFFile& set, const std::vector<double>& ghz, const std::string& what) {
    ASSERT_EQ(set.s2pData.size(), ghz.size()) << what;
    for (std::size_t p = 0; p < ghz.size(); ++p) {
        EXPECT_DOUBLE_EQ(set.s2pData[p].freq, ghz[p]) << what;
        for (std::size_t v = 0; v < 4; ++v)
            expectNear(set.s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v], what);
    }
}

}  // namespace

// A frequency column that states no unit is judged by all its values, wherever the sweep starts: one
// value of 1e6 or more puts it in Hz, none in GHz; the unit taken is said either way, in both layouts.
TEST(CsvFrequencyColumn, NoUnitIsJudgedByTheWholeColumn) {
    const std::string inHz =
        "its frequency column \"freq\" states no unit: read in Hz, as it holds values of 1e6 and more";
    const std::string inGhz =
        "its frequency column \"freq\" states no unit: read in GHz, as its values are all below 1e6";
    struct Case {
        std::vector<std::string> freqs;
        std::vector<double> ghz;
        std::string note;
    };
    const Case cases[] = {
        {{"0", "500000", "1000000"}, {0, 5e-4, 1e-3}, inHz},
        {{"9000", "1500000000", "3000000000"}, {9e-6, 1.5, 3}, inHz},
        {{"100000", "200000", "1e9"}, {1e-4, 2e-4, 1}, inHz},
        {{"300000", "1.5e9", "3e9"}, {3e-4, 1.5, 3}, inHz},
        {{"0.5", "1", "3"}, {0.5, 1, 3}, inGhz},
        {{"0", "0.0003", "999999"}, {0, 0.0003, 999999}, inGhz},
    };
    for (const Case& c : cases)
        for (const std::string& text : {wideAmplifier("freq", c.freqs), longAmplifier("freq", c.freqs)})
            for (const NamedReader& r : kReaders) {
                const auto set = r.read(text);
                ASSERT_TRUE(set) << text;
                EXPECT_EQ(set->readWarnings, std::vector<std::string>{c.note}) << text << r.label;
                expectAmplifierAt(*set, c.ghz, text + r.label);
            }
    // scikit-rf's to_dataframe writes its frequencies under no heading.
    const auto unnamed = kReaders[0].read(wideAmplifier("", {"100000", "2e9"}));
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->readWarnings,
              std::vector<std::string>{"its first column has no heading: read as the frequency in Hz, as it "
                                       "holds values of 1e6 and more"});
    expectAmplifierAt(*unnamed, {1e-4, 2}, "unnamed");
}

// Brackets, MATLAB's names and ports set apart are names of the one rule; a frequency heading as MATLAB
// writes it back states its unit.
TEST(CsvNames, BracketsMatlabAndQucsNamesAreNamesToo) {
    const std::string ri = "0,0.1", db = "-20,90";
    const std::string forms[][3] = {
        {"r S[1,1]", "i S[1,1]", ri},          {"|S[1][1]| (dB)", "arg(S[1][1]) (deg.)", db},
        {"dB_S_1_1__", "ang_deg_S_1_1__", db}, {"S_1_1_re", "S_1_1_im", ri},
        {"Re(S[1, 1])", "Im(S[1, 1])", ri},    {"s_db 11", "s_deg_unwrap 11", db},
    };
    for (const auto& [a, b, values] : forms)
        for (const std::string freq : {"Freq_GHz_", "Frequency_GHz_", "f (GHz)"}) {
            const std::string heading = freq + ",\"" + a + "\",\"" + b + "\"";
            const auto set = kReaders[0].read(heading + "\n1," + values + "\n");
            ASSERT_TRUE(set) << heading;
            ASSERT_EQ(set->s2pData.size(), 1u) << heading;
            EXPECT_EQ(set->s2pData[0].freq, 1.0) << heading;
            expectNear(set->s2pData[0].sParams[0], Complex(0, 0.1), heading);
        }
    // Two-digit ports set apart name S(12,1), never S12.
    EXPECT_EQ(refusalOf(kReaders[0].read, "Freq_Hz_,S_12_1_re,S_12_1_im\n1,2,3\n"),
              "the CSV header \"Freq_Hz_,S_12_1_re,S_12_1_im\" names 1 of the 144 S-parameters of a 12-port");
    const std::pair<std::string, std::string> tables[] = {
        {"Freq(GHz),\"S(LumpPort1,LumpPort1)\"\n1,2\n",
         "its header names the ports of \"S(LumpPort1,LumpPort1)\" by words, not by numbers (such as "
         "\"S(2,1)\")"},
        {"# Freq(Hz),S11,S21,S12,S22\n (1e9+0j), (0.1+0.2j), (0.3-0.1j), (0.01+0j), (0.2+0.2j)\n",
         "its cells hold complex numbers, as \"(1e9+0j)\": each S-parameter takes two columns of numbers "
         "(such as "
         "\"S21_Re,S21_Im\")"},
        {"# Freq(Hz),S11,S21,S12,S22\n1e9,0.1,0.2,0.3,0.4\n",
         "its header names S-parameters but not what their values are (such as \"S21_dB,S21_PhaseDeg\")"},
        // A 3D EM solver's terminal and modal names.
        {"Freq [GHz],\"dB(St(Port1_T1,Port1_T1)) []\",\"ang_deg(St(Port1_T1,Port1_T1)) []\"\n1,2,3\n",
         "its header names the ports of \"dB(St(Port1_T1,Port1_T1)) []\" by words, not by numbers (such as "
         "\"S(2,1)\")"},
        {"Freq [GHz],\"dB(S(WavePort1:1,WavePort2:1))\",\"ang_deg(S(WavePort1:1,WavePort2:1))\"\n1,2,3\n",
         "its header names the ports of \"dB(S(WavePort1:1,WavePort2:1))\" by words, not by numbers (such as "
         "\"S(2,1)\")"},
        {"Freq [GHz],\"dB(S(1:1,2:1))\",\"ang_deg(S(1:1,2:1))\"\n1,2,3\n",
         "its header names the ports of \"dB(S(1:1,2:1))\" with their modes, not by numbers (such as "
         "\"S(2,1)\")"},
        // Ports of 10 and more glued to a word, as MATLAB writes "S1011 Real" back.
        {"Freq_GHz_,S1011Real,S1011Imag\n1,2,3\n",
         "its header glues a word to ports of 10 and more in \"S1011Real\": such ports are read only set "
         "apart from what follows (such as \"S(10,11) Real\")"},
    };
    for (const auto& [text, why] : tables) {
        const CsvFileRead opened = openCsv(text);
        EXPECT_EQ(opened.asTableBecause, why) << text;
        ASSERT_TRUE(opened.set.tableRows) << text;
        EXPECT_EQ(opened.set.tableRows->size(), 1u) << text;
    }
}

// Headings glued as MATLAB's readtable glues them (the blank deleted, the next letter a capital) and an EM
// solver's magnitude between bars name S11 as the words apart do, in both readers.
TEST(CsvNames, GluedNamesAreNamesToo) {
    const std::string ri = "0,0.1", db = "-20,90", ma = "0.1,90";
    const std::string forms[][3] = {
        {"S11Real", "S11Imag", ri},
        {"S11LogMag_dB_", "S11Phase_deg_", db},
        {"S11Mag_lin_", "S11Phase_deg_", ma},
        {"S11DB", "S11Phase", db},
        {"S_11Re", "S_11Im", ri},
        {"rS_1_1_", "iS_1_1_", ri},
        {"dBS11", "PhaseS11", db},
        {"s_db11", "s_deg11", db},
        {"|S(1,1)|", "Ang(S(1,1))", ma},
    };
    for (const auto& [a, b, values] : forms)
        for (const NamedReader& r : kReaders) {
            const std::string heading = "Freq(GHz),\"" + a + "\",\"" + b + "\"";
            const auto set = r.read(heading + "\n1," + values + "\n");
            ASSERT_TRUE(set) << heading << r.label;
            ASSERT_EQ(set->s2pData.size(), 1u) << heading;
            expectNear(set->s2pData[0].sParams[0], Complex(0, 0.1), heading + r.label);
        }
    // A memory trace before the data, in the long layout too, is named and not read.
    const auto set = kReaders[0].read("Freq(GHz),PortFrom,PortTo,Mem Re,Mem Im,Re,Im\n1,1,1,0.5,0.5,0,0.1\n");
    ASSERT_TRUE(set);
    expectNear(set->s2pData[0].sParams[0], Complex(0, 0.1), "long");
    EXPECT_EQ(set->readWarnings,
              std::vector<std::string>{"the columns \"Mem Re\" and \"Mem Im\" hold other values than the "
                                       "S-parameters they name (memory traces, limits): not read"});
}

// A number grouped by thousands, as a spreadsheet saves a cell so, is the number; a comma that groups
// no three digits may be a decimal comma, and makes no number.
TEST(CsvCells, NumbersGroupedByThousandsAreNumbers) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"100,000,000", 1e8},        {"-1,234.5", -1234.5},  {"+12,345,678.25", 12345678.25},
        {"1,5", std::nullopt},       {"1,50", std::nullopt}, {"12,3456", std::nullopt},
        {"1234,567", std::nullopt},  {",123", std::nullopt}, {"1,234,", std::nullopt},
        {"1,234.5.6", std::nullopt},
    };
    for (const auto& [cell, want] : cases) EXPECT_EQ(sParameterCsvNumber(cell, 1), want) << cell;
}

// Columns that hold no value of an S-parameter, an S-parameter named again in another form, and a
// column empty in every row are not read, and each is named; the S-parameters read as they stand.
TEST(CsvValueColumns, ColumnsNotReadAreNamed) {
    const std::string plain = wideAmplifier("Freq(GHz)", {"1", "1.5"});
    const auto withColumns = [&](const std::string& headings, const std::string& cells) {
        std::string out;
        std::size_t k = 0;
        for (std::size_t at = 0; at < plain.size(); ++k) {
            const std::size_t end = plain.find('\n', at);
            out += plain.substr(at, end - at) + "," + (k == 0 ? headings : cells) + "\n";
            at = end + 1;
        }
        return out;
    };
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {withColumns("S21_GroupDelay,S21(GD),S11_VSWR,S21_K,Sigma", "1e-9,1e-9,1.5,1.2,3"),
         {"the columns \"S21_GroupDelay\", \"S21(GD)\", \"S11_VSWR\" and 2 more hold no S-parameter values: "
          "not "
          "read"}},
        {withColumns("Unnamed: 9", ""), {"the column \"Unnamed: 9\" is empty in every row: not read"}},
        {withColumns("X", "NA"), {"the column \"X\" is empty in every row: not read"}},
        {withColumns("S21 Mag,S21 Phase(rad)", "9,9"),
         {"the columns \"S21 Mag\" and \"S21 Phase(rad)\" hold other kinds of values of S-parameters read "
          "from their pairs of columns: not read"}},
        {withColumns("\"Re(S(2,1))\",\"Im(S(2,1))\"", "9,9"),
         {"the columns \"Re(S(2,1))\" and \"Im(S(2,1))\" name S-parameters read from the columns before "
          "them: "
          "not read"}},
    };
    for (const auto& [text, warnings] : cases)
        for (const NamedReader& r : kReaders) {
            const auto set = r.read(text);
            ASSERT_TRUE(set) << text;
            EXPECT_EQ(set->readWarnings, warnings) << text << r.label;
            expectAmplifierAt(*set, {1, 1.5}, text + r.label);
        }
}

// The rows as a whole decide how they stand against the heading: row names first (quoted, with a row
// cut short, with an empty last column, with a separator ending every line), a spreadsheet's padding
// and its padded END. A row that runs past the others' cells is left out and named, never read one
// column off.
TEST(CsvRows, TheRowsAsAWholeDecideTheirShape) {
    const std::string plain = wideAmplifier("Freq(GHz)", {"1", "1.5", "2", "2.5"});
    const auto eachLine = [&](const auto& change) {
        std::string out;
        std::size_t k = 0;
        for (std::size_t at = 0; at < plain.size(); ++k) {
            const std::size_t end = plain.find('\n', at);
            out += change(plain.substr(at, end - at), k) + "\n";
            at = end + 1;
        }
        return out;
    };
    const auto quoteAll = [](const std::string& line) {
        std::string out = "\"";
        for (const char c : line) out += c == ',' ? std::string("\",\"") : std::string(1, c);
        return out + "\"";
    };
    // Every line padded with separators to the widest, as a spreadsheet saves a CSV.
    const auto padded = [](const std::string& text) {
        const auto commas = [](const std::string& l) {
            return static_cast<std::size_t>(std::count(l.begin(), l.end(), ','));
        };
        std::vector<std::string> lines;
        std::size_t widest = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            widest = std::max(widest, commas(lines.back()));
            at = end + 1;
        }
        std::string out;
        for (const std::string& l : lines) out += l + std::string(widest - commas(l), ',') + "\n";
        return out;
    };
    const std::string remark = ",checked 17 Dec";
    const std::string remarkSaid = "line 3 holds \"checked 17 Dec\" past the heading's columns: not read";
    const std::vector<double> all{1, 1.5, 2, 2.5};
    struct Case {
        std::string label;
        std::string text;
        std::vector<double> ghz;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"pandas QUOTE_ALL, index_label=False",
         eachLine([&](const std::string& l, std::size_t k) {
             return quoteAll(k == 0 ? l : std::to_string(k - 1) + "," + l);
         }),
         all,
         {}},
        {"R write.table, a row cut short",
         eachLine([&](const std::string& l, std::size_t k) {
             if (k == 0) return l;
             const std::string row = "\"" + std::to_string(k) + "\"," + l;
             return k == 3 ? row.substr(0, row.rfind(',')) : row;
         }),
         {1, 1.5, 2.5},
         {"line 4 at 2 GHz (8 of 9 cells) is cut short: left out"}},
        {"row names and a separator ending every line",
         eachLine([&](const std::string& l, std::size_t k) {
             return (k == 0 ? l : std::to_string(k) + "," + l) + ",";
         }),
         all,
         {}},
        {"Excel's padding, END and a second table",
         "BEGIN CH1_DATA,,,,,,,,,,,\n" +
             eachLine([&](const std::string& l, std::size_t) { return l + ",,"; }) +
             "END,,,,,,,,,,,\nBEGIN CH2_DATA,,,,,,,,,,,\n" + plain + "END,,,,,,,,,,,\n",
         all,
         {"the table \"BEGIN CH2_DATA\" on line 8, after END, is not read"}},
        {"two empty cells ending every line",
         eachLine([&](const std::string& l, std::size_t) { return l + ",,"; }),
         all,
         {}},
        {"pandas to_csv, a remark beside a row, saved by a spreadsheet",
         padded(eachLine([&](const std::string& l, std::size_t k) {
             return k == 0 ? "," + l : std::to_string(k - 1) + "," + l + (k == 2 ? remark : "");
         })),
         all,
         {remarkSaid}},
        {"R write.csv, a remark beside a row, saved by a spreadsheet",
         padded(eachLine([&](const std::string& l, std::size_t k) {
             return k == 0 ? "\"\"," + quoteAll(l)
                           : "\"" + std::to_string(k) + "\"," + l + (k == 2 ? remark : "");
         })),
         all,
         {remarkSaid}},
        {"R write.table, a remark beside a row, saved by a spreadsheet",
         padded(eachLine([&](const std::string& l, std::size_t k) {
             return k == 0 ? quoteAll(l) : "\"" + std::to_string(k) + "\"," + l + (k == 2 ? remark : "");
         })),
         all,
         {remarkSaid}},
        {"remarks beside two rows",
         eachLine([&](const std::string& l, std::size_t k) {
             return l + (k == 2 ? remark : k == 4 ? ",,\"ok, 2nd\"" : "");
         }),
         all,
         {"2 lines hold remarks past the heading's columns, not read: line 3 (\"checked 17 Dec\") and line 5 "
          "(\"ok, 2nd\")"}},
        {"pandas to_csv, a separator ending every line",
         eachLine([&](const std::string& l, std::size_t k) {
             return (k == 0 ? "," + l : std::to_string(k - 1) + "," + l) + ",";
         }),
         all,
         {}},
        {"a row past the others",
         eachLine([&](const std::string& l, std::size_t k) { return k == 2 ? "7," + l : l; }),
         {1, 2, 2.5},
         {"line 3 (it has 10 cells, more than the other rows) is left out"}},
    };
    for (const Case& c : cases)
        for (const NamedReader& r : kReaders) {
            const auto set = r.read(c.text);
            ASSERT_TRUE(set) << c.label << "\n" << c.text;
            EXPECT_EQ(set->readWarnings, c.warnings) << c.label << r.label;
            ASSERT_EQ(set->s2pData.size(), c.ghz.size()) << c.label;
            for (std::size_t p = 0; p < c.ghz.size(); ++p) {
                EXPECT_DOUBLE_EQ(set->s2pData[p].freq, c.ghz[p]) << c.label;
                const int at = static_cast<int>(std::round((c.ghz[p] - 1) / 0.5));
                for (std::size_t v = 0; v < 4; ++v)
                    expectNear(set->s2pData[p].sParams[v], amplifierAt(at)[v], c.label);
            }
        }
    // A whole-number sweep with a separator ending every row, in GHz from 0 and in MHz from 1: the
    // frequency its heading names, not row numbers (pandas' index_label=False of a frame whose last
    // column is empty writes the same bytes, and is read so too).
    const std::tuple<std::string, std::vector<std::string>, std::vector<double>> sweeps[] = {
        {"Freq(GHz)", {"0", "1", "2", "3"}, {0, 1, 2, 3}},
        {"Freq(MHz)", {"1", "2", "3", "4"}, {1e-3, 2e-3, 3e-3, 4e-3}},
    };
    for (const auto& [heading, cells, ghz] : sweeps) {
        std::string text = wideAmplifier(heading, cells);
        for (std::size_t at = text.find('\n'); (at = text.find('\n', at + 1)) != std::string::npos; ++at)
            text.insert(at, ",");
        for (const NamedReader& r : kReaders) {
            const auto set = r.read(text);
            ASSERT_TRUE(set) << text;
            EXPECT_EQ(set->readWarnings, std::vector<std::string>{}) << text;
            ASSERT_EQ(set->s2pData.size(), 4u) << text;
            for (std::size_t p = 0; p < 4; ++p) {
                EXPECT_DOUBLE_EQ(set->s2pData[p].freq, ghz[p]) << text;
                for (std::size_t v = 0; v < 4; ++v)
                    expectNear(set->s2pData[p].sParams[v], amplifierAt(static_cast<int>(p))[v], text);
            }
        }
    }
}

}  // namespace korvex::csv_columns_test
