#include <gtest/gtest.h>

#include <fstream>

#include "config/listed_files.h"
#include "scratch_folder.h"

using namespace korvex;

namespace {

// A folder holding amp.s2p and pair.zip: the files the sets below were read from.
struct Files {
    test::ScratchFolder dir{"korvex_listed"};
    Files() {
        for (const char* name : {"amp.s2p", "pair.zip"}) std::ofstream(dir / name) << "x";
    }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

RFFilePtr fromFile(const std::string& name, const std::string& path) {
    auto f = makeRFFile(name, std::vector<TouchstonePoint>{});
    f->path = path;
    return f;
}

// The sets one read of `archive` gave, entries "lot/<name>" in order.
std::vector<RFFilePtr> archiveRead(const std::string& archive, const std::vector<std::string>& names) {
    const auto read = std::make_shared<const ArchiveRead>(ArchiveRead{archive, names.size()});
    std::vector<RFFilePtr> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out.push_back(makeRFFile(names[i], std::vector<TouchstonePoint>{}));
        markArchiveSet(*out.back(), read, "lot/" + names[i], i);
    }
    return out;
}

}  // namespace

// An archive's sets are listed by the archive's path, once, only where the whole read stands
// together in its order: what reading the archive gives back. Anything else is named.
TEST(ListedFiles, AnArchiveIsListedWhereItsWholeReadStandsInOrder) {
    const Files d;
    const std::string zipPath = d / "pair.zip", ampPath = d / "amp.s2p";
    const auto pair = archiveRead(zipPath, {"a.s2p", "b.s2p"});
    const auto again = archiveRead(zipPath, {"a.s2p", "b.s2p"});
    const auto amp = fromFile("amp.s2p", ampPath);
    const auto sheet = makeRFFile("sheet.csv", std::vector<TouchstonePoint>{});
    struct Case {
        const char* what;
        std::vector<RFFilePtr> sets;
        std::vector<std::string> paths;
        std::string notKept;
    } cases[] = {
        {"file and whole archive", {amp, pair[0], pair[1]}, {ampPath, zipPath}, ""},
        {"the same archive read twice", {pair[0], pair[1], again[0], again[1]}, {zipPath, zipPath}, ""},
        {"one set removed",
         {amp, pair[1]},
         {ampPath},
         "not kept: b.s2p of pair.zip (the archive gives back all the sets read from it together, in its "
         "order)"},
        {"out of order",
         {pair[1], pair[0]},
         {},
         "not kept: b.s2p, a.s2p of pair.zip (the archive gives back all the sets read from it together, in "
         "its order)"},
        {"split by another set",
         {pair[0], amp, pair[1]},
         {ampPath},
         "not kept: a.s2p, b.s2p of pair.zip (the archive gives back all the sets read from it together, in "
         "its order)"},
        {"sets of two reads mixed",
         {pair[0], again[1]},
         {},
         "not kept: a.s2p, b.s2p of pair.zip (the archive gives back all the sets read from it together, in "
         "its order)"},
        {"read from no file", {sheet, amp}, {ampPath}, "not kept: sheet.csv (read from no file)"},
    };
    for (const Case& c : cases) {
        const ListedFiles listed = listedFilesOf(c.sets);
        EXPECT_EQ(listed.paths, c.paths) << c.what;
        EXPECT_EQ(notKeptText(listed.notKept), c.notKept) << c.what;
    }
}

// Where the column's state decides (a simulator's circuit), the sets it gives back are not named,
// and each it does not (an earlier device, a drift run) is, read from a file or not. No path is
// listed: the load would read a set the state gives back a second time, or one it drops again.
TEST(ListedFiles, SetsGivenBackOtherwiseAreNotNamed) {
    const Files d;
    const auto earlier = fromFile("amp.s2p", d / "amp.s2p");
    const auto device = fromFile("ampnoopt.s2p", d / "pair.zip");
    const auto drift = makeRFFile("Drift MC #01", std::vector<TouchstonePoint>{});
    const auto result = makeRFFile("Sim_Result", std::vector<TouchstonePoint>{});
    const ListedFiles listed = listedFilesOf({earlier, device, drift, result}, [&](const RFFile& f) {
        return &f == device.get() || &f == result.get();
    });
    EXPECT_TRUE(listed.paths.empty());
    EXPECT_EQ(notKeptText(listed.notKept), "not kept: amp.s2p, Drift MC #01 (not in the circuit)");
}

// A save lists every set read from a file, and names each whose listed path Cfg. Load would not read
// again, with the cause the load gives: a file gone since it was read, a name the load does not take.
TEST(ListedFiles, ListedPathsTheLoadWouldNotReadAreNamed) {
    const Files d;
    const auto amp = fromFile("amp.s2p", d / "amp.s2p");
    const auto gone = fromFile("gone.s2p", d / "gone.s2p");
    std::ofstream(d / "amp.ts") << "x";
    const auto ts = fromFile("amp.ts", d / "amp.ts");
    const auto zipGone = archiveRead(d / "lost.zip", {"a.s2p", "b.s2p"});
    // Save SNP names an eleven-port set so: the load reads it again, as it does every count.
    std::ofstream(d / "q11.s11p") << "x";
    const auto eleven = fromFile("q11.s11p", d / "q11.s11p");
    const ListedFiles listed = listedFilesOf({amp, gone, ts, zipGone[0], zipGone[1], eleven});
    EXPECT_EQ(listed.paths, (std::vector<std::string>{d / "amp.s2p", d / "gone.s2p", d / "amp.ts",
                                                      d / "lost.zip", d / "q11.s11p"}));
    EXPECT_EQ(
        notKeptText(listed.notKept),
        "not kept: gone.s2p (no such file); amp.ts (the chart opens .s1p \u2026 .s99p, .snp, .txt, .zip "
        "and .csv files only); lost.zip (no such file)");
    // What the load says of the same paths.
    EXPECT_EQ(listedPathCause(d / "gone.s2p"), std::optional<std::string>("no such file"));
    EXPECT_EQ(listedPathCause(d / "amp.s2p"), std::nullopt);

    // A set the simulator's circuit gives back is neither named nor listed when its file is gone.
    const ListedFiles sim = listedFilesOf({gone}, [](const RFFile&) { return true; });
    EXPECT_TRUE(sim.paths.empty());
    EXPECT_TRUE(sim.notKept.empty());
}

// A chart of thousands of sets no file gives back says so in a few lines: the first named, the rest
// counted.
TEST(ListedFiles, ThousandsOfSetsNotKeptAreCountedNotListed) {
    std::vector<RFFilePtr> sets;
    for (int i = 0; i < 10'000; ++i)
        sets.push_back(makeRFFile("s" + std::to_string(i) + ".csv", std::vector<TouchstonePoint>{}));
    const std::string text = notKeptText(listedFilesOf(sets).notKept);
    EXPECT_EQ(text,
              "not kept: s0.csv, s1.csv, s2.csv, s3.csv, s4.csv, s5.csv, s6.csv, s7.csv, s8.csv, s9.csv "
              "\u2026 and 9,990 more (read from no file)");
}

// A de-embedding fixture is kept by its path alone: one Cfg. Load would not read again is named
// at save time as a set whose file is gone is.
TEST(ListedFiles, FixturesTheLoadWouldNotReadAreNamed) {
    const Files d;
    std::ofstream(d / "fix.s2p") << "x";
    std::ofstream(d / "fix.s3p") << "x";
    struct Case {
        std::vector<std::string> paths;
        std::string notKept;
    } cases[] = {
        {{d / "fix.s2p", ""}, ""},
        {{"", d / "gone.s2p"}, "not kept: de-embedding fixture gone.s2p (no such file)"},
        {{d / "fix.s3p", d / "gone.snp"},
         "not kept: de-embedding fixture fix.s3p (a fixture row takes .s2p and .snp files only); "
         "de-embedding fixture gone.snp (no such file)"},
    };
    for (const Case& c : cases) EXPECT_EQ(notKeptText(fixturesNotKept(c.paths)), c.notKept) << c.notKept;
}
