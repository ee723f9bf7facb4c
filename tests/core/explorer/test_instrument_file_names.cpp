/*
 * Tests how a file name for saving from the instrument is built: the base name taken from the
 * user's text field, a first free numbered path in a folder (names held by saves still under way
 * count as taken), and a comma-separated port list checked against the port count of a format
 * name.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "explorer/instrument_file_names.h"
#include "rf/number_text.h"

using namespace korvex;
using namespace korvex::explorer;
namespace fs = std::filesystem;

TEST(InstrumentFileNames, BaseNameFromTheField) {
    // Blank or whitespace-only text falls back to "DATA"; other text is trimmed.
    EXPECT_EQ(instrumentBaseName(""), "DATA");
    EXPECT_EQ(instrumentBaseName("   "), "DATA");
    EXPECT_EQ(instrumentBaseName(" meas "), "meas");
    // Only the last extension is dropped, so "meas.old.s2p" keeps "meas.old".
    EXPECT_EQ(instrumentBaseName("meas.old.s2p"), "meas.old");
    for (const char* bad : {"../x", "a/b", "..\\evil", "sub/meas.s2p", ".."})
        EXPECT_THROW(instrumentBaseName(bad), Error) << bad;
}

TEST(InstrumentFileNames, UniquePathsNeverReuseATakenName) {
    std::random_device rd;
    // A random suffix keeps separate runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / ("korvex_vna_names_" + std::to_string(rd()));
    fs::create_directories(dir);
    EXPECT_EQ(uniqueInstrumentPath(dir, "DATA", ".s2p"), dir / "DATA.s2p");
    std::ofstream(dir / "DATA.s2p") << "x";
    std::ofstream(dir / "DATA_1.s2p") << "x";
    // With "DATA.s2p" and "DATA_1.s2p" taken, the count goes on to the first free number, 2.
    EXPECT_EQ(uniqueInstrumentPath(dir, "DATA", ".s2p"), dir / "DATA_2.s2p");
    // A save still under way holds its name.
    EXPECT_EQ(
        uniqueInstrumentPath(dir, "DATA", ".s2p", [&](const fs::path& p) { return p == dir / "DATA_2.s2p"; }),
        dir / "DATA_3.s2p");
    // A different extension is a separate name, so "DATA.PNG" is free even though "DATA.s2p"
    // exists.
    EXPECT_EQ(uniqueInstrumentPath(dir, "DATA", ".PNG"), dir / "DATA.PNG");
    fs::remove_all(dir);
}

TEST(InstrumentFileNames, PortList) {
    struct Case {
        const char* text;
        const char* format;
        std::vector<int> ports;
        std::string error;
    };
    const std::string invalid = "Invalid port numbers. Use comma-separated integers (e.g. 1,2).";
    // Empty pieces are skipped and spaces trimmed. The count must equal the number in the format,
    // "S10P" needing 10. A number too large for an int counts as invalid text.
    const Case cases[] = {
        {"1,2", "S2P", {1, 2}, ""},
        {"1, 2 ,3,4", "S4P", {1, 2, 3, 4}, ""},
        {"1,,2", "S2P", {1, 2}, ""},
        {"4,1", "S2P", {4, 1}, ""},  // any integers, in the order typed
        {"1,2,3", "S2P", {}, "Port count mismatch: 2 ports required for S2P"},
        {"1", "S10P", {}, "Port count mismatch: 10 ports required for S10P"},
        {"1,x", "S2P", {}, invalid},
        {"1,99999999999", "S2P", {}, invalid},
    };
    for (const auto& c : cases) {
        const PortList got = parsePortList(c.text, c.format);
        EXPECT_EQ(got.ports, c.ports) << c.text;
        EXPECT_EQ(got.error, c.error) << c.text;
    }
    EXPECT_EQ(formatPortCount("S10P"), 10);
    // A format with no digits counts as two ports.
    EXPECT_EQ(formatPortCount("SP"), 2);
}
