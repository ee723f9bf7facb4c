#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "explorer/explorer_files.h"
#include "instrument/local_file.h"
#include "size_limited_child.h"

namespace korvex {
namespace local_file_test {

namespace fs = std::filesystem;

// A fresh folder of its own, removed afterwards.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("korvex_writer_" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Everything in the folder and below, hidden entries too.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(path))
            out.push_back(e.path().lexically_relative(path));
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

constexpr rlim_t kLimit = 4096;

// On a full disk every way of writing fails with the cause named, leaves an older file byte for byte
// and leaves nothing else behind; a write that fits still succeeds.
TEST(LocalFileWriter, AFullDiskKeepsTheOldFileAndNamesTheCause) {
    const std::string big(64 * 1024, 'n');
    const std::string old(10 * 1024, 'o');
    struct Case {
        const char* name;
        const char* target;  // below the folder
        std::optional<std::string> before;
        std::string bytes;
        bool createFolder;
        bool fits;
    };
    const Case cases[] = {
        {"replace", "data.s2p", old, big, false, false},
        {"new file", "data.s2p", std::nullopt, big, false, false},
        {"new folder", "sub/data.s2p", std::nullopt, big, true, false},
        {"fits under the limit", "data.s2p", old, std::string(kLimit, 'n'), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const fs::path target = folder.path / c.target;
        if (c.before) put(target, *c.before);
        const auto error = test::runWithFileSizeLimit(
            kLimit, [&] { return writeLocalFile(target, c.bytes, c.createFolder); });
        ASSERT_TRUE(error);
        if (c.fits) {
            EXPECT_EQ(*error, "");
            EXPECT_EQ(contentOf(target), c.bytes);
            EXPECT_EQ(folder.entries(), std::vector<std::string>{c.target});
            continue;
        }
        EXPECT_NE(error->find("File too large"), std::string::npos) << *error;
        EXPECT_NE(error->find(target.string()), std::string::npos) << *error;
        if (c.before) {
            EXPECT_EQ(contentOf(target), *c.before);
            EXPECT_EQ(folder.entries(), std::vector<std::string>{c.target});
        } else {
            EXPECT_FALSE(fs::exists(target));
            for (const std::string& e : folder.entries()) EXPECT_TRUE(fs::is_directory(folder.path / e)) << e;
        }
    }
}

// A name as long as the file system allows is written and replaced; the temporary name beside it
// must not grow with it.
TEST(LocalFileWriter, LongestNamesAreSaved) {
    for (std::size_t length : {250u, 255u}) {
        Folder folder;
        const std::string name = std::string(length - 4, 'a') + ".s2p";
        const fs::path target = folder.path / name;
        ASSERT_EQ(writeLocalFile(target, "first", false), "");
        ASSERT_EQ(writeLocalFile(target, "second", false), "");
        EXPECT_EQ(contentOf(target), "second");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{name});
    }
}

// Saving through a link updates the file it names and keeps the link.
TEST(LocalFileWriter, ALinkIsWrittenWhereItPoints) {
    Folder folder;
    fs::create_directories(folder.path / "real");
    put(folder.path / "real" / "data.s2p", "old");
    fs::create_symlink(folder.path / "real" / "data.s2p", folder.path / "link.s2p");
    ASSERT_EQ(writeLocalFile(folder.path / "link.s2p", "new", false), "");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path / "link.s2p")));
    EXPECT_EQ(contentOf(folder.path / "real" / "data.s2p"), "new");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.s2p", "real", "real/data.s2p"}));
}

// Copies in the file explorer on a full disk: no cut file and no half-copied folder is left, and the
// cause is named; what the copy was not to touch stays.
TEST(LocalFileWriter, AFullDiskLeavesNoCutCopy) {
    Folder folder;
    const std::string big(64 * 1024, 'b');
    fs::create_directories(folder.path / "from" / "sub");
    fs::create_directories(folder.path / "to");
    put(folder.path / "from" / "small.s2p", "small");
    put(folder.path / "from" / "sub" / "big.s2p", big);
    const auto before = folder.entries();
    struct Case {
        const char* name;
        fs::path source;
        fs::path dest;
    };
    const Case cases[] = {
        {"file", folder.path / "from" / "sub" / "big.s2p", folder.path / "to" / "big.s2p"},
        {"folder", folder.path / "from", folder.path / "to" / "from"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = test::runWithFileSizeLimit(kLimit, [&]() -> std::string {
            try {
                explorer::copyEntry(c.source, c.dest);
                return "copied";
            } catch (const std::exception& e) {
                return e.what();
            }
        });
        ASSERT_TRUE(error);
        EXPECT_NE(error->find("File too large"), std::string::npos) << *error;
        EXPECT_EQ(folder.entries(), before);
    }
    // Without the limit both copies are whole, with the source's permissions; a taken name is refused.
    fs::permissions(folder.path / "from" / "small.s2p", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(copyLocalFile(folder.path / "from" / "small.s2p", folder.path / "to" / "small.s2p"), "");
    EXPECT_EQ(fs::status(folder.path / "to" / "small.s2p").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(copyLocalFile(folder.path / "from" / "sub" / "big.s2p", folder.path / "to" / "small.s2p"), "");
    EXPECT_EQ(contentOf(folder.path / "to" / "small.s2p"), "small");
    explorer::copyEntry(folder.path / "from", folder.path / "to" / "from");
    EXPECT_EQ(contentOf(folder.path / "to" / "from" / "sub" / "big.s2p"), big);
}

// Several files saved as one: a write failing on a full disk leaves every file as it was, even those
// before it; a replacement failing part way names what was written and what was not.
TEST(LocalFileWriter, SeveralFilesLandTogetherOrNamesWhatLanded) {
    Folder folder;
    const fs::path a = folder.path / "a.csv", b = folder.path / "b.csv", c = folder.path / "c.csv";
    for (const fs::path& p : {a, b, c}) put(p, "old");
    const std::string big(64 * 1024, 'n');
    const auto full = test::runWithFileSizeLimit(kLimit, [&] {
        return writeLocalFiles({{a, "new a"}, {b, big}, {c, "new c"}});
    });
    ASSERT_TRUE(full);
    EXPECT_NE(full->find("Cannot write file '" + b.string() + "': File too large"), std::string::npos)
        << *full;
    EXPECT_NE(full->find("none of the 3 files was written"), std::string::npos) << *full;
    for (const fs::path& p : {a, b, c}) EXPECT_EQ(contentOf(p), "old") << p;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.csv", "b.csv", "c.csv"}));

    // A folder now stands where the second file goes: the first is replaced before that is found.
    fs::remove(b);
    fs::create_directories(b / "inside");
    const std::string cut = writeLocalFiles({{a, "new a"}, {b, "new b"}, {c, "new c"}});
    EXPECT_NE(cut.find("Cannot write file '" + b.string() + "'"), std::string::npos) << cut;
    EXPECT_NE(cut.find("; written: a.csv; not written: b.csv, c.csv"), std::string::npos) << cut;
    EXPECT_EQ(contentOf(a), "new a");
    EXPECT_EQ(contentOf(c), "old");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.csv", "b.csv", "b.csv/inside", "c.csv"}));

    fs::remove_all(b);
    EXPECT_EQ(writeLocalFiles({{a, "A"}, {b, "B"}, {c, "C"}}), "");
    EXPECT_EQ(contentOf(a) + contentOf(b) + contentOf(c), "ABC");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"a.csv", "b.csv", "c.csv"}));
}

}  // namespace local_file_test
}  // namespace korvex
