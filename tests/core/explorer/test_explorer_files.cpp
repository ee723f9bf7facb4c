/*
 * Tests the explorer's file operations against real folders made for each test: listing order and
 * entry fields, refusal of a missing folder, free names for copies, copy, move and rename that
 * never overwrite, refusal to put a folder into itself, links kept on copy and left alone on
 * delete, and names that must be one path component. The fixture creates "root" inside a scratch
 * folder in SetUp, and its helpers create and read entries below it. A last pair of tests covers
 * the size, date and delete-question texts and the bookmark list, which need no folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "explorer/explorer_bookmarks.h"
#include "explorer/explorer_files.h"
#include "rf/number_text.h"
#include "scratch_folder.h"

using namespace korvex;
using namespace korvex::explorer;

namespace {

// A fresh folder inside one of this test's own, so that what a refused name would have reached
// beside it is this test's alone to look at.
class ExplorerTree : public ::testing::Test {
  protected:
    // root_ sits one level below the scratch folder, so a name that escapes root_, such as "../x",
    // can only land in the scratch folder, which NamesMustBeOneComponent inspects through
    // root_.parent_path().
    void SetUp() override {
        root_ = scratch_ / "root";
        fs::create_directories(root_);
    }
    // Parent folders are created first, so nested names such as "src/sub/a.s2p" work in one call;
    // the default text "x" makes each file exactly one byte long, which the listing test relies
    // on.
    fs::path file(const fs::path& rel, const std::string& text = "x") {
        const fs::path p = root_ / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk before the path is returned.
        std::ofstream(p) << text;
        return p;
    }
    fs::path dir(const fs::path& rel) {
        fs::create_directories(root_ / rel);
        return root_ / rel;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Keeps listFolder's own order, so tests can compare the whole order at once.
    std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> out;
        for (const auto& e : listFolder(folder)) out.push_back(e.name);
        return out;
    }
    test::ScratchFolder scratch_{"korvex_explorer"};
    fs::path root_;
};

}  // namespace

// Folders come first ("B", "zeta"), then files by lower-cased name: "a" sorts before "a.s2p",
// "A.s2p" counts as "a.s2p" and so sorts before "b.s2p".
TEST_F(ExplorerTree, ListsFoldersFirstThenByLowerCasedName) {
    file("b.s2p");
    file("A.s2p");
    dir("B");
    file("a");
    dir("zeta");
    EXPECT_EQ(names(root_), (std::vector<std::string>{"B", "zeta", "a", "A.s2p", "b.s2p"}));
    const auto entries = listFolder(root_);
    EXPECT_TRUE(entries[0].isDir);
    // entries[2] is "a", written with the default one-byte text.
    EXPECT_EQ(entries[2].size, 1u);
    EXPECT_TRUE(entries[2].modified);
}

TEST_F(ExplorerTree, MissingFolderIsRefusedWithItsPath) {
    try {
        listFolder(root_ / "gone");
        FAIL();
    } catch (const Error& e) {
        // The message must carry the full path that was asked for.
        EXPECT_EQ(std::string(e.what()), "Directory does not exist: " + (root_ / "gone").string());
    }
}

// Each taken name pushes the candidate one step on: "a.s2p", then "a_copy.s2p", then
// "a_copy1.s2p", then "a_copy2.s2p". The suffix goes before the extension.
TEST_F(ExplorerTree, DestinationNamesAvoidEverythingThere) {
    const fs::path src = file("src/a.s2p");
    const fs::path dst = dir("dst");
    EXPECT_EQ(resolveDestPath(src, dst), dst / "a.s2p");
    file("dst/a.s2p");
    EXPECT_EQ(resolveDestPath(src, dst), dst / "a_copy.s2p");
    dir("dst/a_copy.s2p");  // a folder of that name counts as taken too
    EXPECT_EQ(resolveDestPath(src, dst), dst / "a_copy1.s2p");
    // The link points nowhere, so a check that followed links would call the name free; the name
    // must count as taken all the same.
    fs::create_symlink(root_ / "nowhere", dst / "a_copy1.s2p");  // and a dangling link
    EXPECT_EQ(resolveDestPath(src, dst), dst / "a_copy2.s2p");

    // A leading-dot name and a folder with no extension both get the suffix at the very end of the
    // name.
    const fs::path hidden = file("src/.hidden");
    file("dst/.hidden");
    EXPECT_EQ(resolveDestPath(hidden, dst), dst / ".hidden_copy");
    const fs::path plain = dir("src/data");
    dir("dst/data");
    EXPECT_EQ(resolveDestPath(plain, dst), dst / "data_copy");
}

TEST_F(ExplorerTree, CopyAndMoveNeverReplace) {
    const fs::path a = file("a.s2p", "mine");
    const fs::path other = file("b.s2p", "theirs");
    // Each refused call must leave both files as they were, which the two reads below check.
    EXPECT_THROW(copyEntry(a, other), Error);
    EXPECT_THROW(moveEntry(a, other), Error);
    EXPECT_THROW(renameEntry(a, "b.s2p"), Error);
    EXPECT_EQ(read(other), "theirs");
    EXPECT_EQ(read(a), "mine");

    // Once the names are free, the copy keeps the source and the move removes it; both results
    // hold the source's text.
    copyEntry(a, root_ / "c.s2p");
    moveEntry(a, root_ / "d.s2p");
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(read(root_ / "c.s2p"), "mine");
    EXPECT_EQ(read(root_ / "d.s2p"), "mine");
}

TEST_F(ExplorerTree, FolderIntoItselfOrBelowIsRefused) {
    const fs::path top = dir("top");
    dir("top/inner/deep");
    file("top/inner/f.s2p");
    // resolveDestPath(top, t) yields t/top, so every target lies inside top. This includes a path
    // spelled with "..", which points back into top/inner, and one with a trailing separator; the
    // check must see through both.
    const std::vector<fs::path> targets{top, top / "inner", top / "inner" / "deep",
                                        top / "inner" / ".." / "inner",  // written another way
                                        root_ / "top" / ""};
    for (const auto& t : targets) {
        EXPECT_THROW(copyEntry(top, resolveDestPath(top, t)), Error) << t;
        EXPECT_THROW(moveEntry(top, resolveDestPath(top, t)), Error) << t;
    }
    // A link to the folder reaches it as well.
    fs::create_directory_symlink(top / "inner", root_ / "alias");
    // root_/alias resolves to top/inner, so the link leads back into the folder and the copy must
    // be refused.
    EXPECT_THROW(copyEntry(top, resolveDestPath(top, root_ / "alias")), Error);
    // A sibling whose name merely begins with the folder's is no folder below it.
    const fs::path top2 = dir("top2");
    // "top2" begins with "top" but lies beside it; the copy goes ahead, and top still holds only
    // "inner" afterwards.
    copyEntry(top, resolveDestPath(top, top2));
    EXPECT_EQ(read(top2 / "top" / "inner" / "f.s2p"), "x");
    EXPECT_EQ(names(top), (std::vector<std::string>{"inner"}));
}

TEST_F(ExplorerTree, FolderCopyKeepsLinksAsLinks) {
    const fs::path outside = dir("outside");
    file("outside/secret.s2p");
    const fs::path src = dir("src");
    file("src/sub/a.s2p", "a");
    fs::create_directory_symlink(outside, src / "link");
    // The copied link must stay a link with the same stored target, not become a copy of the
    // folder it points to.
    copyEntry(src, root_ / "copy");
    EXPECT_EQ(read(root_ / "copy" / "sub" / "a.s2p"), "a");
    EXPECT_TRUE(fs::is_symlink(root_ / "copy" / "link"));
    EXPECT_EQ(fs::read_symlink(root_ / "copy" / "link"), outside);
}

TEST_F(ExplorerTree, DeletingALinkedFolderRemovesOnlyTheLink) {
    const fs::path target = dir("target");
    file("target/keep.s2p");
    fs::create_directory_symlink(target, root_ / "link");
    // Removing the link leaves target and its file in place.
    deleteEntry(root_ / "link");
    EXPECT_FALSE(entryExists(root_ / "link"));
    EXPECT_TRUE(fs::exists(target / "keep.s2p"));

    // A link inside a deleted folder is removed, not followed.
    const fs::path doomed = dir("doomed");
    fs::create_directory_symlink(target, doomed / "inner_link");
    // The folder goes, but the link inside it is removed, not followed, so target's file survives.
    deleteEntry(doomed);
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_TRUE(fs::exists(target / "keep.s2p"));

    EXPECT_THROW(deleteEntry(root_ / "absent"), Error);
}

TEST_F(ExplorerTree, NamesMustBeOneComponent) {
    const fs::path a = file("a.s2p");
    dir("sub");
    for (const std::string& bad :
         std::vector<std::string>{"../x", "x/y", "sub/a.s2p", ".", "..", "", std::string("a\0b", 3)}) {
        EXPECT_FALSE(isSingleComponent(bad)) << bad;
        EXPECT_THROW(renameEntry(a, bad), Error) << bad;
        EXPECT_THROW(createFolder(root_, bad), Error) << bad;
    }
    EXPECT_TRUE(fs::exists(a));
    // No refused name may have created anything beside root_.
    EXPECT_FALSE(fs::exists(root_.parent_path() / "x"));
    EXPECT_EQ(renameEntry(a, "b c.s2p"), root_ / "b c.s2p");
    EXPECT_EQ(createFolder(root_, "new"), root_ / "new");
    // createFolder is only refused when a file already holds the name.
    EXPECT_NO_THROW(createFolder(root_, "new"));          // an existing folder is no failure
    EXPECT_THROW(createFolder(root_, "b c.s2p"), Error);  // a file of that name is
}

TEST(ExplorerTexts, SizesDatesAndDeleteQuestion) {
    // Sizes under 1024 bytes print as whole bytes. 1536 / 1024 = 1.5KB. 1048575 / 1024 = 1023.999,
    // which rounds to "1024.0KB" because MB starts at 1048576. 12 * 1048576 prints as "12.0MB".
    EXPECT_EQ(fileSizeText(0), "0B");
    EXPECT_EQ(fileSizeText(512), "512B");
    EXPECT_EQ(fileSizeText(1023), "1023B");
    EXPECT_EQ(fileSizeText(1536), "1.5KB");
    EXPECT_EQ(fileSizeText(1048575), "1024.0KB");
    EXPECT_EQ(fileSizeText(12 * 1048576), "12.0MB");

    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 2024-03-07. Noon keeps the instant
    // inside that day, and tm_isdst = -1 lets mktime choose daylight saving.
    tm.tm_year = 124, tm.tm_mon = 2, tm.tm_mday = 7, tm.tm_hour = 12, tm.tm_isdst = -1;
    EXPECT_EQ(fileDateText(std::mktime(&tm)), "2024-03-07");

    // Up to three names are listed; beyond that the first three are listed and the rest are
    // counted.
    EXPECT_EQ(deleteQuestion({"a", "b", "c"}), "Delete a, b, c?");
    EXPECT_EQ(deleteQuestion({"a", "b", "c", "d"}), "Delete a, b, c and 1 more?");
    EXPECT_EQ(deleteQuestion({"a.s2p", "b.s2p", "c.s2p", "d.s2p", "e.s2p"}),
              "Delete a.s2p, b.s2p, c.s2p and 2 more?");
}

TEST(ExplorerBookmarks, FiveAtMostOldestFirst) {
    ExplorerBookmarks b;
    // The list holds five paths. Adding "/f3" again is refused and leaves the order as it is;
    // adding "/f6" drops the oldest, "/f1".
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(b.add("/f" + std::to_string(i)));
    EXPECT_FALSE(b.add("/f3"));
    EXPECT_TRUE(b.add("/f6"));
    EXPECT_EQ(b.paths(), (std::vector<std::string>{"/f2", "/f3", "/f4", "/f5", "/f6"}));
    b.remove("/f4");
    EXPECT_EQ(b.paths().size(), 4u);
    // A label is the last path component, but a bare root, Unix or drive, stays as written.
    EXPECT_EQ(ExplorerBookmarks::label("/home/u/meas"), "meas");
    EXPECT_EQ(ExplorerBookmarks::label("/"), "/");
    EXPECT_EQ(ExplorerBookmarks::label("C:\\"), "C:\\");
}
