// Every way a Touchstone file enters the program, on the same files: each gives the same data set or
// the same refusal. An amplifier (S21 +15 dB, S12 -30 dB) tells the two transmission values apart,
// which a reciprocal file cannot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/converter_inputs.h"
#include "library/library_part_data.h"
#include "reference_golden.h"
#include "rf/deembed.h"
#include "rf/renormalize.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "sim/sim_touchstone.h"
#include "zip_builder.h"

namespace korvex {
namespace {

// What a way in gave: points with the references of their ports, or why it refused, and what the
// reader warned of where the way keeps it.
struct Outcome {
    std::optional<std::vector<TouchstonePoint>> points;
    std::vector<double> references;
    std::string refusal;
    std::optional<std::vector<std::string>> warnings = std::nullopt;
};

Outcome fromFile(const RFFile& file) {
    if (file.s2pData.empty()) return {std::nullopt, {}, "no complete record"};
    return {file.s2pData, file.referenceImpedances, {}, file.readWarnings};
}

template <class Read>
Outcome guarded(Read&& read) {
    try {
        return read();
    } catch (const std::exception& e) {
        return {std::nullopt, {}, e.what()};
    }
}

struct WayIn {
    const char* name;
    bool twoPortsOnly;  // a library part and a de-embedding fixture are two-ports by what they are
    bool at50Ohms;      // values referred elsewhere may come out renormalised to 50 ohms
    bool zipEntry;      // archives hold their ".s<N>p" entries only
    std::function<Outcome(const std::string& path, const std::string& name, const std::string& text)> read;
    bool partFile = false;  // a library part file (FileCase::asPart)
};

const WayIn kWaysIn[] = {
    {"Plot: Open SNP", false, false, false,
     [](const std::string& path, const std::string&, const std::string&) {
         return guarded([&] { return fromFile(readChartTouchstoneFile(path).file); });
     }},
    {"Plot: text read", false, false, false,
     [](const std::string&, const std::string& name, const std::string& text) {
         return guarded([&] { return fromFile(readChartTouchstone(name, text).file); });
     }},
    {"Plot: zip entry", false, false, true,
     [](const std::string&, const std::string& name, const std::string& text) {
         return guarded([&] {
             const auto read = readChartTouchstoneZip(test::ZipBuilder().add(name, text).bytes());
             if (!read.failed.empty()) return Outcome{std::nullopt, {}, read.failed.front().cause};
             return fromFile(read.loaded.at(0));
         });
     }},
    {"Simulator: zip entry dropped", false, false, true,
     [](const std::string&, const std::string& name, const std::string& text) {
         return guarded([&] {
             return fromFile(readSharedTouchstoneZip(test::ZipBuilder().add(name, text).bytes()).value);
         });
     }},
    {"Simulator: zip entry picked", false, false, true,
     [](const std::string&, const std::string& name, const std::string& text) {
         return guarded([&] {
             return fromFile(*readSnpBytesForBlock("lot.zip", test::ZipBuilder().add(name, text).bytes()));
         });
     }},
    {"Converter: zip entry", false, true, true,
     [](const std::string& path, const std::string& name, const std::string& text) {
         return guarded([&] {
             const std::string zip = path + ".zip";
             test::ZipBuilder().add(name, text).writeTo(zip);
             const auto items = inputItemsForFile(zip, "lot.zip", nullptr);
             std::string why;
             const auto loaded = loadInputItem(items.at(0), &why);
             std::filesystem::remove(zip);
             return loaded ? fromFile(loaded->file) : Outcome{std::nullopt, {}, why};
         });
     }},
    {"Simulator: block or device picked by path", false, false, false,
     [](const std::string& path, const std::string&, const std::string&) {
         return guarded([&] { return fromFile(*readSnpFileForBlock(path)); });
     }},
    {"Simulator: block or device from the dialog's bytes", false, false, false,
     [](const std::string&, const std::string& name, const std::string& text) {
         return guarded([&] { return fromFile(*readSnpBytesForBlock(name, text)); });
     }},
    {"Simulator: drop", false, false, false,
     [](const std::string&, const std::string& name, const std::string& text) {
         return guarded([&] { return fromFile(readCheckedSharedTouchstone(name, text)); });
     }},
    {"explorer and side panel", false, false, false,
     [](const std::string& path, const std::string&, const std::string&) {
         return guarded([&] { return fromFile(readSharedTouchstonePath(path).file); });
     }},
    {"Converter: Select Files", false, true, false,
     [](const std::string& path, const std::string& name, const std::string&) {
         return guarded([&] {
             std::string why;
             const auto loaded = loadInputItem({path, name, nullptr, true}, &why);
             return loaded ? fromFile(loaded->file) : Outcome{std::nullopt, {}, why};
         });
     }},
    {"Converter: set handed over by the Plot", false, true, false,
     [](const std::string& path, const std::string& name, const std::string& text) {
         return guarded([&] {
             std::string why;
             auto set = std::make_shared<const RFFile>(readChartTouchstone(name, text).file);
             const auto loaded = loadInputItem({path, name, std::move(set), true}, &why);
             return loaded ? fromFile(loaded->file) : Outcome{std::nullopt, {}, why};
         });
     }},
    {"library part", true, true, false,
     [](const std::string& path, const std::string&, const std::string&) {
         std::string cause;
         const auto part = loadAndParseAsset(path, [&](std::string_view l) { cause = l; });
         return part ? fromFile(*part) : Outcome{std::nullopt, {}, cause};
     },
     true},
    {"de-embedding fixture", true, false, false,
     [](const std::string& path, const std::string&, const std::string&) {
         return guarded([&] {
             DeembedFixture f = DeembedService::_loadFixture(path);
             return Outcome{std::move(f.points), std::move(f.referenceImpedances), {}};
         });
     }},
};

Complex dbAngle(double db, double degrees) {
    const double m = std::pow(10.0, db / 20.0);
    const double r = degrees * std::numbers::pi / 180.0;
    return {m * std::cos(r), m * std::sin(r)};
}

// The amplifier at three frequencies, every value its own: S11, S21, S12, S22 as held.
std::vector<TouchstonePoint> amplifier() {
    std::vector<TouchstonePoint> out;
    for (int k = 0; k < 3; ++k) {
        out.emplace_back(1.0 + k,
                         SParamList{dbAngle(-9.5 - k, -40.0 - k), dbAngle(15.0 - 0.1 * k, 120.0 + k),
                                    dbAngle(-30.0 - 0.2 * k, 60.0 + k), dbAngle(-12.0 + k, 30.0 - k)});
    }
    return out;
}

// A device of `ports` ports, every value its own and many negative, as real and imaginary parts.
std::vector<TouchstonePoint> device(int ports) {
    std::vector<TouchstonePoint> out;
    for (int k = 0; k < 3; ++k) {
        SParamList s(static_cast<std::size_t>(ports * ports));
        for (int v = 0; v < ports * ports; ++v)
            s[static_cast<std::size_t>(v)] =
                Complex(-0.175 - 0.01 * v - 0.001 * k, 0.3 - 0.02 * v + 0.002 * k);
        out.emplace_back(1.0 + 0.5 * k, std::move(s));
    }
    return out;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

enum class Pairs { ri, ma, db };

// Data lines of `points` in the order `order` gives for each record's values; four pairs a line.
// Frequencies are written in units of `hzPerUnit`.
std::string dataLines(const std::vector<TouchstonePoint>& points, const std::vector<int>& order, Pairs pairs,
                      double hzPerUnit = 1e9) {
    std::string out;
    for (const auto& p : points) {
        out += number(p.freq * 1e9 / hzPerUnit);
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && i % 4 == 0) out += "\n";
            const Complex c = p.sParams[static_cast<std::size_t>(order[i])];
            const double degrees = std::atan2(c.im, c.re) * 180 / std::numbers::pi;
            switch (pairs) {
                case Pairs::ri:
                    out += " " + number(c.re) + " " + number(c.im);
                    break;
                case Pairs::ma:
                    out += " " + number(c.abs()) + " " + number(degrees);
                    break;
                case Pairs::db:
                    out += " " + number(20 * std::log10(c.abs())) + " " + number(degrees);
                    break;
            }
        }
        out += "\n";
    }
    return out;
}

std::vector<int> heldOrder(int ports) {
    std::vector<int> order;
    for (int v = 0; v < ports * ports; ++v) order.push_back(v);
    return order;
}

struct FileCase {
    std::string what;
    std::string name;
    std::string text;
    std::vector<TouchstonePoint> expected;  // empty: refused by every way in
    std::vector<double> references;
    const char* refusal = "";                // what the readers' refusal says
    bool refusedAlikeByTwoPortWays = false;  // a library part and a fixture name the same cause
    // What the reader warns of, where it is checked.
    std::optional<std::vector<std::string>> warnings = std::nullopt;
    // What a library part file holds where it differs: its pairs are real and imaginary parts where
    // no format is named.
    std::vector<TouchstonePoint> asPart = {};
};

std::string edgeFile(const std::string& name) {
    std::ifstream in(std::string(KORVEX_TEST_DATA) + "/edges/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The amplifier of the files in tests/data/edges at 1, 2 and 3 GHz, as their data lines in dB give it.
std::vector<TouchstonePoint> edgeAmplifier() {
    const double lines[3][9] = {{1, -12, 10, 15, 80, -30, -20, -9, -30},
                                {2, -11, 20, 14.5, 60, -31, -25, -8, -40},
                                {3, -10, 30, 14, 40, -32, -30, -7, -50}};
    std::vector<TouchstonePoint> out;
    for (const auto& l : lines)
        out.emplace_back(l[0], SParamList{dbAngle(l[1], l[2]), dbAngle(l[3], l[4]), dbAngle(l[5], l[6]),
                                          dbAngle(l[7], l[8])});
    return out;
}

// Files whose lines a reader could take for more than they are: notes after "[End]" and in an
// information block, noise parameters, a cut record of a file whose name gives no port count, and
// option lines that name a thing twice as another value.
std::vector<FileCase> edgeFiles() {
    const std::vector<std::string> none;
    const std::vector<std::string> cut = {"the last record is incomplete: 6 value(s) left over"};
    struct Read {
        const char* what;
        const char* name;
        const std::vector<std::string>& warnings;
    };
    const Read reads[] = {
        {"option lines, keywords and marks that are notes", "after_end_keywords.s2p", none},
        {"option lines, keywords and marks that are notes", "info_option_line.s2p", none},
        {"option lines, keywords and marks that are notes", "marker_after_end.s2p", none},
        {"a cut record and notes after [End]", "after_end_cut.s2p", cut},
        // 33 values: also one four-port record, which the lines of nine do not make.
        {"a cut two-port named without a port count", "trunc33.snp", cut},
        {"a cut two-port named without a port count", "trunc33.txt", cut},
        // 42 values: also fourteen one-port records.
        {"noise parameters named without a port count", "v1_noise.snp", none},
        {"noise parameters at one frequency", "noise_one.s2p", none},
    };
    std::vector<FileCase> out;
    for (const Read& r : reads)
        out.push_back({r.what, r.name, edgeFile(r.name), edgeAmplifier(), {50, 50}, "", false, r.warnings});
    const std::pair<const char*, const char*> twice[] = {
        {"twice_reference.s2p", "line 2: the option line's word \"75\" names another reference than \"50\""},
        {"twice_format.s2p", "line 2: the option line's word \"MA\" names another value format than \"DB\""},
        {"twice_unit.s2p",
         "line 2: the option line's word \"GHz\" names another frequency unit than \"MHz\""},
        {"twice_parameter.s2p", "line 2: the option line's word \"S\" names another parameter than \"Z\""},
    };
    for (const auto& [name, refusal] : twice)
        out.push_back({"an option line that names a thing twice as another value",
                       name,
                       edgeFile(name),
                       {},
                       {},
                       refusal,
                       true});
    return out;
}

std::vector<FileCase> files() {
    const auto amp = amplifier();
    const std::vector<int> standard = {0, 1, 2, 3};  // S11, S21, S12, S22
    const std::vector<int> exchanged = {0, 2, 1, 3};
    std::vector<FileCase> out;
    out.push_back({"Touchstone 1.1",
                   "amp11_series.s2p",
                   "! amplifier\n# GHz S DB R 50\n" + dataLines(amp, standard, Pairs::db),
                   amp,
                   {50, 50}});
    out.push_back({"2.0 with 12_21",
                   "amp12_series.s2p",
                   "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
                   "[Number of Frequencies] 3\n[Network Data]\n" +
                       dataLines(amp, exchanged, Pairs::db) + "[End]\n",
                   amp,
                   {50, 50}});
    out.push_back({"2.0 with 21_12, ports at 35 and 75 ohms",
                   "amp21_series.s2p",
                   "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                   "[Reference] 35 75\n[Number of Frequencies] 3\n[Network Data]\n" +
                       dataLines(amp, standard, Pairs::db) + "[End]\n",
                   amp,
                   {35, 75}});
    out.push_back({"written here before, by its marker",
                   "old_series.s2p",
                   "! by Korvex App\n# GHz S RI R 50\n" + dataLines(amp, exchanged, Pairs::ri),
                   amp,
                   {50, 50}});
    out.push_back({"four ports named as two",
                   "quad.s2p",
                   "# GHz S RI R 50\n" + dataLines(device(4), heldOrder(4), Pairs::ri),
                   {},
                   {},
                   "its data are 4-port, not 2-port"});
    for (const int ports : {3, 4}) {
        out.push_back({ports == 3 ? "three ports named .snp" : "four ports named .snp",
                       "dut" + std::to_string(ports) + ".snp",
                       "# GHz S RI R 50\n" + dataLines(device(ports), heldOrder(ports), Pairs::ri),
                       device(ports), std::vector<double>(static_cast<std::size_t>(ports), 50.0)});
    }

    // What a file does not state is Touchstone's default, GHz, S, MA, R 50, at every way in but a
    // library part's: S21 is 5.623 at 120 degrees (+15.00 dB), not 5.623 + 120j (41.59 dB) nor
    // 5.623 dB.
    const std::string noOptionLine =
        "! amplifier, no option line\n"
        "1 0.335 -40 5.623 120 0.0316 -70 0.251 30\n"
        "2 0.3 -50 5.5 110 0.03 -75 0.24 25\n"
        "3 0.28 -60 5.4 100 0.029 -80 0.23 20\n";
    const auto ma = [](double m, double degrees) { return dbAngle(20 * std::log10(m), degrees); };
    out.push_back({"no option line",
                   "amp_plain_series.s2p",
                   noOptionLine,
                   {{1, SParamList{ma(0.335, -40), ma(5.623, 120), ma(0.0316, -70), ma(0.251, 30)}},
                    {2, SParamList{ma(0.3, -50), ma(5.5, 110), ma(0.03, -75), ma(0.24, 25)}},
                    {3, SParamList{ma(0.28, -60), ma(5.4, 100), ma(0.029, -80), ma(0.23, 20)}}},
                   {50, 50},
                   "",
                   false,
                   std::nullopt,
                   {{1, SParamList{{0.335, -40}, {5.623, 120}, {0.0316, -70}, {0.251, 30}}},
                    {2, SParamList{{0.3, -50}, {5.5, 110}, {0.03, -75}, {0.24, 25}}},
                    {3, SParamList{{0.28, -60}, {5.4, 100}, {0.029, -80}, {0.23, 20}}}}});
    out.push_back(
        {"a word in place of |S21|",
         "amp_word_series.s2p",
         "# GHz S MA R 50\n1 0.335 -40 abc 120 0.0316 -70 0.251 30\n2 0.3 -50 5.5 110 0.03 -75 0.24 25\n",
         {},
         {},
         "line 2: \"abc\" is not a number",
         true});
    // The option line read word by word, whatever blanks part the words, its comment cut off.
    out.push_back({"tab-separated option line",
                   "amp_tabs_series.s2p",
                   "#\tMHz\tS\tDB\tR\t50\n" + dataLines(amp, standard, Pairs::db, 1e6),
                   amp,
                   {50, 50}});
    out.push_back({"\"#\" glued to the unit",
                   "amp_glued_series.s2p",
                   "#MHz S DB R 50\n" + dataLines(amp, standard, Pairs::db, 1e6),
                   amp,
                   {50, 50}});
    out.push_back({"tab after \"#\", kHz and RI",
                   "amp_khz_series.s2p",
                   "#\tkHz S RI R 50\n" + dataLines(amp, standard, Pairs::ri, 1e3),
                   amp,
                   {50, 50}});
    out.push_back(
        {"comment after the option line",
         "amp_comment_series.s2p",
         "# GHz S DB R 50 ! format: MA, RI in the next version\n" + dataLines(amp, standard, Pairs::db),
         amp,
         {50, 50}});
    // Nine values whose 1st, 4th and 7th never fall would also make three one-port records.
    out.push_back({"one frequency of a two-port",
                   "amp_single_series.s2p",
                   "# GHz S DB R 50\n1.0 -10 30 15 120 -30 160 -12 45\n",
                   {{1, SParamList{dbAngle(-10, 30), dbAngle(15, 120), dbAngle(-30, 160), dbAngle(-12, 45)}}},
                   {50, 50}});

    // What the reader takes is what every way in takes: lines of an information block and after
    // "[End]" are not data, whatever words they hold.
    const std::string v2Head =
        "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
        "[Number of Frequencies] 3\n";
    out.push_back({"2.0 with an information block",
                   "amp_info_series.s2p",
                   v2Head +
                       "[Begin Information]\nMeasured on bench 3, port 1 at the input\nCal 2024 05 01 SOLT\n"
                       "[End Information]\n[Network Data]\n" +
                       dataLines(amp, standard, Pairs::db) + "[End]\n",
                   amp,
                   {50, 50}});
    out.push_back(
        {"2.0 with text after [End]",
         "amp_end_series.s2p",
         v2Head + "[Network Data]\n" + dataLines(amp, standard, Pairs::db) + "[End]\nMeasured on bench 3\n",
         amp,
         {50, 50}});

    // Records of five numbers and then four, one frequency repeated at a segment edge: every record
    // is one, in either layout, and "[Number of Frequencies]" counts them all.
    std::vector<TouchstonePoint> segments;
    for (const double f : {1.0, 1.5, 2.0, 2.0, 2.5})
        segments.emplace_back(f, SParamList{dbAngle(-9.5 - f, -40 * f), dbAngle(15 - 0.3 * f, 120 - 7 * f),
                                            dbAngle(-30 - f, 60 + 3 * f), dbAngle(-12 + f, 30 - 11 * f)});
    const std::string oneLineRecords = dataLines(segments, standard, Pairs::db);
    std::string fiveThenFour;
    {
        // dataLines breaks after four pairs: put the break after the second pair instead.
        std::size_t at = 0;
        for (std::size_t k = 0; k < segments.size(); ++k) {
            const std::size_t end = oneLineRecords.find('\n', at);
            const std::string record = oneLineRecords.substr(at, end - at);
            std::size_t cut = 0;
            for (int words = 0; words < 5; ++words) cut = record.find(' ', cut + 1);
            fiveThenFour += record.substr(0, cut) + "\n" + record.substr(cut + 1) + "\n";
            at = end + 1;
        }
    }
    out.push_back({"records over two lines, a frequency repeated",
                   "amp_segments_series.s2p",
                   "# GHz S DB R 50\n" + fiveThenFour,
                   segments,
                   {50, 50}});
    out.push_back({"2.0 records over two lines, a frequency repeated",
                   "amp_segments2_series.s2p",
                   "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                   "[Number of Frequencies] 5\n[Network Data]\n" +
                       fiveThenFour + "[End]\n",
                   segments,
                   {50, 50}});
    // Five records and the start of a sixth: the five are read (and the reader says so).
    out.push_back({"an incomplete last record",
                   "amp_trunc_series.s2p",
                   "# GHz S DB R 50\n" + oneLineRecords + "3.5 0.2 -100 5.1 40\n",
                   segments,
                   {50, 50}});

    // A value that is not finite stands for nothing measured: refused where it stands, not drawn.
    out.push_back({"nan in place of |S21|",
                   "amp_nan_series.s2p",
                   "# GHz S MA R 50\n1 0.335 -40 5.623 120 0.0316 -70 0.251 30\n"
                   "2 0.3 -50 nan 110 0.03 -75 0.24 25\n3 0.28 -60 5.4 100 0.029 -80 0.23 20\n",
                   {},
                   {},
                   "line 3: \"nan\" is not a finite number",
                   true});
    // An option line read in part would put the values under another unit, format or reference.
    out.push_back({"a bare R before the unit",
                   "amp_bare_r_series.s2p",
                   "# S DB R MHz\n" + dataLines(amp, standard, Pairs::db, 1e6),
                   {},
                   {},
                   "line 1: the option line's \"R\" is followed by \"MHz\", not a reference impedance",
                   true});
    out.push_back({"R 0",
                   "amp_r0_series.s2p",
                   "# GHz S DB R 0\n" + dataLines(amp, standard, Pairs::db),
                   {},
                   {},
                   "line 1: the option line's reference \"0\" is not an impedance above 0 ohms",
                   true});
    out.push_back({"commas between the option line's words",
                   "amp_commas_series.s2p",
                   "! amplifier\n# GHz, S, DB, R 50\n" + dataLines(amp, standard, Pairs::db),
                   {},
                   {},
                   "line 2: the option line's word \"GHz,\" cannot be read",
                   true});
    // A repeat that names the same value again leaves nothing open: read, at every way in.
    for (const char* line :
         {"# GHz S DB R 50 R 50", "# GHz S DB DB R 50", "# ghz GHz s S db DB R 50 r 50.0"}) {
        out.push_back({"an option line that repeats what it names",
                       "amp_repeat_series.s2p",
                       std::string(line) + "\n" + dataLines(amp, standard, Pairs::db),
                       amp,
                       {50, 50}});
    }
    // One name rule: the extension after the last point. A four-port under a two-port extension.
    out.push_back({"a four-port named amp.s4p.s2p",
                   "amp.s4p.s2p",
                   "# GHz S RI R 50\n" + dataLines(device(4), heldOrder(4), Pairs::ri),
                   {},
                   {},
                   "its data are 4-port, not 2-port"});
    return out;
}

double largestDifference(const std::vector<TouchstonePoint>& a, const std::vector<TouchstonePoint>& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(a[i].freq - b[i].freq));
        for (std::size_t k = 0; k < a[i].sParams.size() && k < b[i].sParams.size(); ++k)
            worst = std::max(worst, (a[i].sParams[k] - b[i].sParams[k]).abs());
    }
    return worst;
}

std::string parameterFile(const std::string& name) {
    std::ifstream in(std::string(KORVEX_TEST_DATA) + "/parameters/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The amplifier and a non-reciprocal three-port stated as Y, Z, H and G parameters, made by
// scikit-rf (tests/data/parameters/make_parameter_files.py): every way in holds their S-parameters at
// the files' references, or refuses H-parameters of three ports naming them.
std::vector<FileCase> parameterFiles() {
    const auto amp = _parseContent("amp.s2p", parameterFile("amp.s2p")).s2pData;
    const auto three = _parseContent("three.s3p", parameterFile("three.s3p")).s2pData;
    std::vector<FileCase> out;
    for (const char* kind : {"z", "y", "h", "g"}) {
        for (const char* refs : {"r50", "r75", "ref35_75"}) {
            const std::string name = std::string("amp_") + kind + "_" + refs + ".s2p";
            const std::vector<double> references = refs == std::string("r50")   ? std::vector<double>{50, 50}
                                                   : refs == std::string("r75") ? std::vector<double>{75, 75}
                                                                                : std::vector<double>{35, 75};
            out.push_back({"the amplifier's parameters", name, parameterFile(name), amp, references});
        }
    }
    out.push_back({"a three-port's Z-parameters",
                   "three_z_ref20_35_75.s3p",
                   parameterFile("three_z_ref20_35_75.s3p"),
                   three,
                   {20, 35, 75}});
    out.push_back({"a three-port's Y-parameters",
                   "three_y_r75.s3p",
                   parameterFile("three_y_r75.s3p"),
                   three,
                   {75, 75, 75}});
    out.push_back({"H-parameters of three ports",
                   "h3.s3p",
                   parameterFile("h3.s3p"),
                   {},
                   {},
                   "H-parameters describe two-ports only"});
    return out;
}

// How the values of a record are cut into lines.
enum class Layout {
    oneLine,  // a record a line, as the Converter writes it (and every two-port of version 1)
    rows,     // each row of the matrix from a line of its own, four pairs a line at most
    wrapped,  // four pairs a line, the rows running on
    // The values of every record in one stream, its lines cut whatever the records: records share a
    // line and run on over lines.
    allOnOneLine,  // every record on one line
    fourValues,    // four values a line
};

const char* layoutName(Layout layout) {
    switch (layout) {
        case Layout::oneLine:
            return "a record a line";
        case Layout::rows:
            return "rows on lines of their own";
        case Layout::wrapped:
            return "four pairs a line";
        case Layout::allOnOneLine:
            return "every record on one line";
        case Layout::fourValues:
            return "four values a line, records running on";
    }
    return "";
}

// How many values each line of a record of `ports` ports holds in `layout`.
std::vector<int> lineLengths(int ports, Layout layout) {
    const int size = 1 + 2 * ports * ports;
    std::vector<int> out;
    switch (layout) {
        case Layout::oneLine:
            out.push_back(size);
            break;
        case Layout::rows:
            for (int row = 0; row < ports; ++row)
                for (int pair = 0; pair < ports; pair += 4)
                    out.push_back(2 * std::min(4, ports - pair) + (row == 0 && pair == 0 ? 1 : 0));
            break;
        case Layout::wrapped:
            out.push_back(std::min(9, size));
            for (int left = size - out.front(); left > 0; left -= 8) out.push_back(std::min(8, left));
            break;
        case Layout::allOnOneLine:
        case Layout::fourValues:
            break;
    }
    return out;
}

// How many values a line of a layout that cuts its lines whatever the records holds; 0 for a layout
// whose records each begin a line.
std::size_t streamLineLength(Layout layout) {
    return layout == Layout::allOnOneLine ? std::numeric_limits<std::size_t>::max()
           : layout == Layout::fourValues ? 4
                                          : 0;
}

// `records` whole records of a device of `ports` ports, every value its own, then the first `cut`
// values of one more, in `layout`; and the whole records as read.
std::pair<std::string, std::vector<TouchstonePoint>> laidOut(int ports, Layout layout, int records, int cut) {
    std::string text = "# GHz S RI R 50\n";
    std::vector<TouchstonePoint> points;
    const std::vector<int> lengths = lineLengths(ports, layout);
    const std::size_t stream = streamLineLength(layout);
    std::size_t onLine = 0;  // values on the stream's line so far
    for (int r = 0; r <= records; ++r) {
        const int count = r < records ? 1 + 2 * ports * ports : cut;
        SParamList s(static_cast<std::size_t>(ports * ports));
        std::vector<double> values{1.0 + 0.5 * r};
        for (int v = 0; v < ports * ports; ++v) {
            s[static_cast<std::size_t>(v)] =
                Complex(-0.175 - 0.01 * v - 0.001 * r, 0.3 - 0.02 * v + 0.002 * r);
            values.push_back(s[static_cast<std::size_t>(v)].re);
            values.push_back(s[static_cast<std::size_t>(v)].im);
        }
        if (r < records) points.emplace_back(values.front(), std::move(s));
        if (stream) {
            for (int at = 0; at < count; ++at, ++onLine) {
                if (onLine == stream) {
                    text += "\n";
                    onLine = 0;
                }
                text += (onLine ? " " : "") + number(values[static_cast<std::size_t>(at)]);
            }
            if (r == records && onLine) text += "\n";
            continue;
        }
        std::size_t at = 0;
        for (const int length : lengths) {
            for (int k = 0; k < length && at < static_cast<std::size_t>(count); ++k, ++at)
                text += (k ? " " : "") + number(values[at]);
            if (at == static_cast<std::size_t>(count)) {
                if (count > 0) text += "\n";
                break;
            }
            text += "\n";
        }
    }
    return {text, points};
}

// Records of every port count a file may leave to its data, in every line layout, whole and with a
// last record cut short, named by their count and as ".snp". The cuts are chosen so that the values
// also make whole records of another count (33 values: one four-port record), which the lines do not
// lay out: the layout gives the count.
std::vector<FileCase> portLayoutFiles() {
    struct Laid {
        int ports;
        Layout layout;
        int records;
        int cut;  // values of the last record; 0: none cut
    };
    std::vector<Laid> laid;
    // Up to the largest count a name may give; past six ports, counts whose records a smaller
    // count's lines could also begin (7: eleven lines of a two-port's nine values).
    for (const int ports : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 99}) {
        // A two-port's rows make one line; four pairs a line are the rows of a count of four.
        std::vector<Layout> layouts{Layout::oneLine};
        if (ports > 1) layouts.push_back(Layout::rows);
        if (ports > 2 && ports % 4 != 0) layouts.push_back(Layout::wrapped);
        for (const Layout layout : layouts)
            for (const int records : {1, 3}) laid.push_back({ports, layout, records, 0});
        // Records that share lines are read by their count of values and rising frequencies, the
        // counts 1 to 6 first. (Three one-port records on one line are one two-port record: a line
        // holding a whole record of a count shows that count.)
        for (const Layout layout : {Layout::allOnOneLine, Layout::fourValues})
            laid.push_back({ports, layout, ports == 1 ? 4 : 3, 0});
    }
    // Records of 1 to 6 ports whose values on one line, or in lines of four, make whole records of
    // a larger count: 99 values, one seven-port record (as three four-port records make above); 129,
    // one eight-port; 243, one eleven-port.
    for (const Layout layout : {Layout::allOnOneLine, Layout::fourValues}) {
        laid.push_back({1, layout, 33, 0});
        laid.push_back({1, layout, 43, 0});
        laid.push_back({2, layout, 11, 0});
        laid.push_back({2, layout, 27, 0});
        laid.push_back({3, layout, 10, 0});  // 190 values: no larger count's record
    }
    const Laid cut[] = {
        {1, Layout::oneLine, 2, 2},   // 8 values
        {1, Layout::oneLine, 6, 1},   // 19: one three-port record
        {2, Layout::oneLine, 3, 6},   // 33: one four-port record
        {2, Layout::rows, 3, 6},      // 33, five values then four, the last one
        {2, Layout::rows, 1, 3},      // 12
        {3, Layout::oneLine, 2, 13},  // 51: one five-port record
        {3, Layout::rows, 2, 13},     // 51, the last record without its last line
        {3, Layout::wrapped, 2, 13},  // 51
        {4, Layout::oneLine, 2, 7},   // 73: one six-port record
        {4, Layout::rows, 2, 7},      // 73
        {4, Layout::rows, 1, 25},     // 58, the last record without its last line
        {5, Layout::oneLine, 1, 22},  // 73: one six-port record
        {5, Layout::rows, 1, 22},     // 73
        {5, Layout::wrapped, 1, 22},  // 73
        {6, Layout::oneLine, 1, 26},  // 99: three four-port or eleven two-port records
        {6, Layout::rows, 1, 26},     // 99
        {6, Layout::wrapped, 1, 26},  // 99
        {7, Layout::oneLine, 1, 30},  // 129: one eight-port record
        {7, Layout::rows, 1, 30},     // 129
        {7, Layout::wrapped, 2, 91},  // 289: one twelve-port record
        {8, Layout::oneLine, 2, 31},  // 289
        {8, Layout::rows, 1, 72},     // 201: one ten-port record
        {10, Layout::rows, 1, 88},    // 289
        {10, Layout::wrapped, 2, 1},  // 403: a lone frequency after two records
        {12, Layout::rows, 1, 50},    // the last record without its last rows
        {99, Layout::rows, 1, 9000},
    };
    laid.insert(laid.end(), std::begin(cut), std::end(cut));
    std::vector<FileCase> out;
    for (const Laid& l : laid) {
        auto [text, points] = laidOut(l.ports, l.layout, l.records, l.cut);
        const std::string what = std::to_string(l.records) + " record(s) of " + std::to_string(l.ports) +
                                 " ports, " + layoutName(l.layout) +
                                 (l.cut ? ", a last one of " + std::to_string(l.cut) + " values" : "");
        const std::vector<std::string> warnings =
            l.cut ? std::vector<std::string>{"the last record is incomplete: " + std::to_string(l.cut) +
                                             " value(s) left over"}
                  : std::vector<std::string>{};
        const std::string stem = "laid_" + std::to_string(out.size());
        for (const std::string& name : {stem + ".s" + std::to_string(l.ports) + "p", stem + ".snp"})
            out.push_back({what + " named " + name, name, text, points,
                           std::vector<double>(static_cast<std::size_t>(l.ports), 50.0), "", false,
                           warnings});
    }
    return out;
}

// scikit-rf's own files of 7, 8, 10 and 12 ports (tests/data/many_ports), whole and without their
// last line, under their numbered name and under the names that leave the count to the data: each
// reads as scikit-rf reads it.
std::vector<FileCase> scikitRfManyPortFiles() {
    const std::string folder = std::string(KORVEX_TEST_DATA) + "/many_ports/";
    const auto golden = testing::goldenNetworks(folder + "expected.txt");
    std::vector<FileCase> out;
    for (const auto& [key, network] : golden) {
        const std::string stem = key.substr(0, key.find(' '));
        const std::string numbered = ".s" + std::to_string(network.ports) + "p";
        std::ifstream in(folder + stem + numbered, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<TouchstonePoint> points;
        for (std::size_t k = 0; k < network.hz.size(); ++k)
            points.emplace_back(network.hz[k] / 1e9, SParamList(network.s[k]));
        // The last line gone: the last record keeps all but that line's values.
        const std::string cut = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
        std::istringstream lastLine(text.substr(cut.size()));
        int lost = 0;
        for (std::string v; lastLine >> v;) ++lost;
        const int left = 1 + 2 * network.ports * network.ports - lost;
        const std::vector<std::string> cutWarning{"the last record is incomplete: " + std::to_string(left) +
                                                  " value(s) left over"};
        for (const std::string& name : {stem + ".snp", stem + ".TXT", stem + numbered}) {
            out.push_back({stem + " named " + name, name, text, points,
                           std::vector<double>(static_cast<std::size_t>(network.ports), 50.0), "", false,
                           std::vector<std::string>{}});
            out.push_back({stem + " without its last line named " + name,
                           "cut_" + name,
                           cut,
                           {points.begin(), points.end() - 1},
                           std::vector<double>(static_cast<std::size_t>(network.ports), 50.0),
                           "",
                           false,
                           cutWarning});
        }
    }
    return out;
}

// A version 1 two-port whose noise parameters are followed by what is not noise, or cut short: the
// S records after them are never dropped unsaid.
std::vector<FileCase> noiseFiles() {
    const std::string head =
        "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 14.5 60 -31 -25 -8 -40\n"
        "3 -10 30 14 40 -32 -30 -7 -50\n";
    const std::string noise = "1 2.5 0.5 30 0.4\n";
    struct Case {
        const char* what;
        std::string after;
        const char* refusal;  // empty: read, with the warning below
        std::vector<std::string> warnings = {};
    };
    const Case cases[] = {
        {"S records after the noise parameters",
         noise + "4 -9 35 13 30 -33 -35 -6 -60\n5 -8 40 12 20 -34 -40 -5 -70\n6 -7 45 11 10 -35 -45 -4 -80\n",
         "line 6: a two-port record after the noise parameters"},
        {"an S record of five values then four after the noise parameters",
         noise + "4 -9 35 13 30\n-33 -35 -6 -60\n", "line 6: a two-port record after the noise parameters"},
        {"three values among the noise parameters", noise + "7 7 7\n2 2.6 0.6 40 0.45\n",
         "line 6: 3 value(s) where a line of noise parameters holds 5"},
        {"thirteen values after the noise parameters", noise + "8 8 8 8 8 8 8 8 8 8 8 8 8\n",
         "line 6: 13 value(s) where a line of noise parameters holds 5"},
        {"a cut second line of noise parameters",
         noise + "2 2.6 0.6\n",
         "",
         {"the last line of noise parameters is incomplete: 3 value(s) left over"}},
        {"whole noise parameters", noise + "2 2.6 0.6 40 0.45\n", ""},
    };
    std::vector<FileCase> out;
    for (const Case& c : cases) {
        for (const char* name : {"noisy.s2p", "noisy.snp"}) {
            FileCase f{std::string(c.what) + " named " + name, name, head + c.after, {}, {}, c.refusal, true};
            if (!*c.refusal) {
                f.expected = edgeAmplifier();
                f.references = {50, 50};
                f.warnings = c.warnings;
            }
            out.push_back(std::move(f));
        }
    }
    return out;
}

void expectTheSameAtEveryWayIn(const std::vector<FileCase>& cases) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvex_ways_in_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const FileCase& f : cases) {
        const std::string path = (dir / f.name).string();
        std::ofstream(path, std::ios::binary) << f.text;
        const bool twoPort = !f.expected.empty() && f.expected.front().sParams.size() == 4;
        const bool snpEntryName = f.name.size() > 4 && f.name.ends_with("p") &&
                                  f.name.rfind(".s") != std::string::npos &&
                                  std::isdigit(static_cast<unsigned char>(f.name[f.name.rfind(".s") + 2]));
        for (const WayIn& way : kWaysIn) {
            if (way.zipEntry && !snpEntryName) continue;
            const std::string where = f.what + " by " + way.name;
            const Outcome got = way.read(path, f.name, f.text);
            if (f.expected.empty() || (way.twoPortsOnly && !twoPort)) {
                EXPECT_FALSE(got.points) << where;
                if (!way.twoPortsOnly || f.refusedAlikeByTwoPortWays) {
                    EXPECT_NE(got.refusal.find(f.refusal), std::string::npos) << where << ": " << got.refusal;
                }
                continue;
            }
            // Each way in on its own: one that goes wrong does not hide the others.
            if (!got.points || got.points->size() != f.expected.size() ||
                got.points->front().sParams.size() != f.expected.front().sParams.size()) {
                ADD_FAILURE() << where << ": "
                              << (got.points
                                      ? std::to_string(got.points->size()) + " points of " +
                                            std::to_string(got.points->front().sParams.size()) + " values"
                                      : got.refusal);
                continue;
            }
            // The Converter keeps one reference that its output can state, the library never.
            const bool renormalised =
                way.at50Ohms && !allReferredTo(f.references) && allReferredTo(got.references);
            const auto& held = way.partFile && !f.asPart.empty() ? f.asPart : f.expected;
            const auto expected = renormalised ? renormalizedPoints(held, f.references) : held;
            EXPECT_LT(largestDifference(*got.points, expected), 1e-9) << where;
            if (!renormalised) {
                EXPECT_EQ(got.references, f.references) << where;
            }
            if (f.warnings && got.warnings) {
                EXPECT_EQ(*got.warnings, *f.warnings) << where;
            }
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(TouchstoneWaysIn, EveryWayInGivesTheSameDataSetOrTheSameRefusal) {
    expectTheSameAtEveryWayIn(files());
}

TEST(TouchstoneWaysIn, EveryWayInReadsOnlyTheDataAndTheOptionsAFileStates) {
    expectTheSameAtEveryWayIn(edgeFiles());
}

TEST(TouchstoneWaysIn, EveryWayInTakesThePortCountTheLinesLayOut) {
    expectTheSameAtEveryWayIn(portLayoutFiles());
}

TEST(TouchstoneWaysIn, EveryWayInReadsScikitRfFilesOfManyPortsByAnyName) {
    const auto files = scikitRfManyPortFiles();
    // Four devices, each whole and cut, under three names.
    ASSERT_EQ(files.size(), 24u);
    for (const FileCase& f : files) ASSERT_FALSE(f.text.empty()) << f.what;
    expectTheSameAtEveryWayIn(files);
}

TEST(TouchstoneWaysIn, EveryWayInReadsNoiseParametersWholeOrSaysWhy) {
    expectTheSameAtEveryWayIn(noiseFiles());
}

TEST(TouchstoneWaysIn, EveryWayInHoldsOtherParametersAsSParameters) {
    expectTheSameAtEveryWayIn(parameterFiles());
}

}  // namespace
}  // namespace korvex
