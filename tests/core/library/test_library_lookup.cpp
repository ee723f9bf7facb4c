/*
 * Checks LibraryLookup over a small index in a scratch folder. It covers look-ups by letter:
 * exact, nearest, and stepping up or down with clamping at the ends. It also covers part data,
 * which is read once and shared, and refused for part numbers the index lacks or whose file is
 * absent. Only L-1N0 gets a file, so it is the one readable part.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "library/library_lookup.h"
#include "rf/number_text.h"

using namespace korvex;

TEST(LibraryLookup, LooksUpTheIndexAndReadsOnlyIndexedParts) {
    // The process id keeps concurrent runs from sharing a folder.
    const auto dir = std::filesystem::temp_directory_path() / ("korvex_lookup_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "inductors");
    std::ofstream(dir / "inductors" / "L-1N0_series.s2p") << "# GHz S RI R 50\n1 0.1 0 0.9 0 0.9 0 0.1 0\n"
                                                             "2 0.2 0 0.8 0 0.8 0 0.2 0\n";
    LibraryManager lib;
    ASSERT_TRUE(
        lib.loadIndexText(R"([{"pn":"L-1N1","val":1.1e-9,"type":"L"},{"pn":"L-1N0","val":1e-9,"type":"L"},
        {"pn":"L-2N2","val":2.2e-9,"type":"L"},{"pn":"C-1R0","val":1e-12,"type":"C"}])",
                          dir.string()));
    const LibraryLookup lookup(lib);

    EXPECT_EQ(lookup.exact('L', 1.1e-9)->pn, "L-1N1");
    EXPECT_FALSE(lookup.exact('L', 1.2e-9));
    EXPECT_EQ(lookup.nearest('L', 1.05e-9)->pn, "L-1N0");  // halfway: the lower value
    EXPECT_EQ(lookup.nearest('C', 5e-12)->pn, "C-1R0");
    EXPECT_EQ(lookup.next('L', 1e-9, 5)->pn, "L-2N2");  // clamped at the top
    EXPECT_EQ(lookup.previous('L', 2.2e-9, 1)->pn, "L-1N1");
    EXPECT_FALSE(lookup.nearest('R', 50));

    const RFFilePtr data = lookup.partData(*lookup.exact('L', 1e-9));
    ASSERT_EQ(data->s2pData.size(), 2u);
    // Equal pointers show that the second call returns the cached object, even for a ComponentDef
    // built by hand.
    EXPECT_EQ(lookup.partData({"L-1N0", 1e-9, "L"}), data);  // read once, then shared
    // A part the index does not hold never reaches a path, and a missing file is an error.
    EXPECT_THROW(lookup.partData({"../../etc/passwd", 1e-9, "L"}), Error);
    // L-1N1 is indexed but has no file in the folder.
    EXPECT_THROW(lookup.partData({"L-1N1", 1.1e-9, "L"}), Error);
    std::filesystem::remove_all(dir);
}
