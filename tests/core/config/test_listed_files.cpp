#include <gtest/gtest.h>

#include "config/listed_files.h"

using namespace korvex;

namespace {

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
    const auto pair = archiveRead("/d/pair.zip", {"a.s2p", "b.s2p"});
    const auto again = archiveRead("/d/pair.zip", {"a.s2p", "b.s2p"});
    const auto amp = fromFile("amp.s2p", "/d/amp.s2p");
    const auto sheet = makeRFFile("sheet.csv", std::vector<TouchstonePoint>{});
    struct Case {
        const char* what;
        std::vector<RFFilePtr> sets;
        std::vector<std::string> paths;
        std::string notKept;
    } cases[] = {
        {"file and whole archive", {amp, pair[0], pair[1]}, {"/d/amp.s2p", "/d/pair.zip"}, ""},
        {"the same archive read twice",
         {pair[0], pair[1], again[0], again[1]},
         {"/d/pair.zip", "/d/pair.zip"},
         ""},
        {"one set removed",
         {amp, pair[1]},
         {"/d/amp.s2p"},
         "not kept: b.s2p of pair.zip (the archive gives back all the sets read from it together, in its "
         "order)"},
        {"out of order",
         {pair[1], pair[0]},
         {},
         "not kept: b.s2p, a.s2p of pair.zip (the archive gives back all the sets read from it together, in "
         "its order)"},
        {"split by another set",
         {pair[0], amp, pair[1]},
         {"/d/amp.s2p"},
         "not kept: a.s2p, b.s2p of pair.zip (the archive gives back all the sets read from it together, in "
         "its order)"},
        {"sets of two reads mixed",
         {pair[0], again[1]},
         {},
         "not kept: a.s2p, b.s2p of pair.zip (the archive gives back all the sets read from it together, in "
         "its order)"},
        {"read from no file", {sheet, amp}, {"/d/amp.s2p"}, "not kept: sheet.csv (read from no file)"},
    };
    for (const Case& c : cases) {
        const ListedFiles listed = listedFilesOf(c.sets);
        EXPECT_EQ(listed.paths, c.paths) << c.what;
        EXPECT_EQ(notKeptText(listed.notKept), c.notKept) << c.what;
    }
}

TEST(ListedFiles, SetsGivenBackOtherwiseAreNotNamed) {
    const auto device = makeRFFile("device.s2p", std::vector<TouchstonePoint>{});
    const auto result = makeRFFile("Sim_Result", std::vector<TouchstonePoint>{});
    const ListedFiles listed =
        listedFilesOf({device, result}, [](const RFFile& f) { return f.name != "Sim_Result"; });
    EXPECT_TRUE(listed.paths.empty());
    EXPECT_EQ(notKeptText(listed.notKept), "not kept: Sim_Result (read from no file)");
}
