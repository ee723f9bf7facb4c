#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rf/touchstone_reader.h"
#include "rf/zip_reader.h"
#include "touchstone_reads.h"

using namespace korvex;

namespace {

std::uint32_t crc32(std::string_view data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A small zip writer for the tests: stored entries, or one deflate stored block when a size is to be
// declared that the content does not have.
class ZipBuilder {
  public:
    ZipBuilder& add(std::string name, std::string content) {
        return addEntry(std::move(name), std::move(content), {});
    }
    ZipBuilder& addFolder(std::string name) { return addEntry(std::move(name), {}, {}, true); }
    // An entry whose headers claim `declared` bytes once inflated.
    ZipBuilder& addDeclaring(std::string name, std::string content, std::size_t declared) {
        return addEntry(std::move(name), std::move(content), static_cast<std::uint32_t>(declared));
    }
    ZipBuilder& addWithBadCrc(std::string name, std::string content) {
        addEntry(std::move(name), std::move(content), {});
        entries_.back().crc ^= 1u;
        return *this;
    }

    std::string bytes() const {
        std::string out, central;
        for (const Entry& e : entries_) {
            const auto offset = static_cast<std::uint32_t>(out.size());
            u32(out, 0x04034b50);
            header(out, e);
            out += e.name;
            out += e.data;
            u32(central, 0x02014b50);
            u16(central, 20);
            header(central, e);
            u16(central, 0);                    // comment
            u16(central, 0);                    // disk
            u16(central, 0);                    // internal attributes
            u32(central, e.folder ? 0x10 : 0);  // external attributes
            u32(central, offset);
            central += e.name;
        }
        const auto cdOffset = static_cast<std::uint32_t>(out.size());
        out += central;
        u32(out, 0x06054b50);
        u16(out, 0);
        u16(out, 0);
        u16(out, static_cast<std::uint16_t>(entries_.size()));
        u16(out, static_cast<std::uint16_t>(entries_.size()));
        u32(out, static_cast<std::uint32_t>(central.size()));
        u32(out, cdOffset);
        u16(out, 0);
        return out;
    }

  private:
    struct Entry {
        std::string name, data;
        std::uint16_t method = 0;
        std::uint32_t crc = 0, size = 0;
        bool folder = false;
    };

    ZipBuilder& addEntry(std::string name, std::string content, std::optional<std::uint32_t> declared,
                         bool folder = false) {
        Entry e;
        e.name = std::move(name);
        e.folder = folder;
        e.crc = crc32(content);
        e.size = static_cast<std::uint32_t>(content.size());
        if (declared) {
            e.method = 8;
            e.size = *declared;
            const auto n = static_cast<std::uint16_t>(content.size());
            e.data.push_back('\x01');
            u16(e.data, n);
            u16(e.data, static_cast<std::uint16_t>(~n));
            e.data += content;
        } else {
            e.data = std::move(content);
        }
        entries_.push_back(std::move(e));
        return *this;
    }
    static void u16(std::string& s, std::uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    }
    static void u32(std::string& s, std::uint32_t v) {
        u16(s, static_cast<std::uint16_t>(v & 0xFFFF));
        u16(s, static_cast<std::uint16_t>(v >> 16));
    }
    static void header(std::string& s, const Entry& e) {
        u16(s, 20);  // version needed
        u16(s, 0);   // flags
        u16(s, e.method);
        u16(s, 0);     // time
        u16(s, 0x21);  // date: 1980-01-01
        u32(s, e.crc);
        u32(s, static_cast<std::uint32_t>(e.data.size()));
        u32(s, e.size);
        u16(s, static_cast<std::uint16_t>(e.name.size()));
        u16(s, 0);  // extra field
    }

    std::vector<Entry> entries_;
};

std::vector<std::string> names(const std::vector<ZipTextEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.first);
    return out;
}

const std::string kOnePort = "# GHz S RI\n1 0.5 0.25\n";

}  // namespace

TEST(TouchstoneZip, TakesTouchstoneEntriesInArchiveOrder) {
    const std::string zip = ZipBuilder()
                                .add("a.s2p", "# GHz S RI\n1 1 2 3 4 5 6 7 8\n")
                                .add("b.S3P", "b")
                                .add("notes.txt", "not data")
                                .addFolder("x/")
                                .add("x/c.s1p", kOnePort)
                                .add("empty.s2p", "")
                                .add("win\\dir\\d.s10p", "d")
                                .add("e.s2p.bak", "e")
                                .add("f.sp", "f")
                                .add("latin.s1p",
                                     "! 25 \xB0"
                                     "C\n1 0 0\n")
                                .bytes();
    const auto all = extractAllSnpFromZipBytes(zip);
    EXPECT_EQ(names(all), (std::vector<std::string>{"a.s2p", "b.S3P", "c.s1p", "d.s10p", "latin.s1p"}));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2].second, kOnePort);
    EXPECT_EQ(all[4].second,
              "! 25 \xC2\xB0"
              "C\n1 0 0\n");

    const auto first = extractSnpFromZipBytes(zip);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, "a.s2p");
}

TEST(TouchstoneZip, RefusesWhatIsNotAnArchive) {
    EXPECT_TRUE(extractAllSnpFromZipBytes("").empty());
    EXPECT_TRUE(extractAllSnpFromZipBytes("PK").empty());
    EXPECT_TRUE(extractAllSnpFromZipBytes("# GHz S RI\n1 0 0\n").empty());
    const std::string zip = ZipBuilder().add("a.s1p", kOnePort).bytes();
    EXPECT_TRUE(extractAllSnpFromZipBytes("XX" + zip.substr(2)).empty());
    EXPECT_FALSE(extractSnpFromZipBytes(zip.substr(0, zip.size() - 10)));
}

TEST(TouchstoneZip, StopsAtAFailureAndKeepsWhatCameBefore) {
    const std::string oversized = ZipBuilder()
                                      .add("a.s1p", kOnePort)
                                      .addDeclaring("bomb.s2p", "x", 0x80000000u)
                                      .add("b.s1p", kOnePort)
                                      .bytes();
    // An entry refused by its declared size is left out, and the entries after it are still read.
    EXPECT_EQ(names(extractAllSnpFromZipBytes(oversized)), (std::vector<std::string>{"a.s1p", "b.s1p"}));
    // A declared size within the limit is read and must match what inflates.
    const std::string deflated =
        ZipBuilder().add("a.s1p", kOnePort).addDeclaring("b.s1p", kOnePort, kOnePort.size()).bytes();
    EXPECT_EQ(names(extractAllSnpFromZipBytes(deflated)), (std::vector<std::string>{"a.s1p", "b.s1p"}));
    const std::string lying = ZipBuilder().add("a.s1p", kOnePort).addDeclaring("b.s1p", kOnePort, 5).bytes();
    EXPECT_EQ(names(extractAllSnpFromZipBytes(lying)), std::vector<std::string>{"a.s1p"});
    const std::string crc = ZipBuilder().add("a.s1p", kOnePort).addWithBadCrc("b.s1p", kOnePort).bytes();
    EXPECT_EQ(names(extractAllSnpFromZipBytes(crc)), std::vector<std::string>{"a.s1p"});
}

TEST(TouchstoneZip, RefusesABinaryEntryByItsFirstBytes) {
    // Zeros pack small and would inflate whole before the reader saw them: the scan stops at the
    // entry's first step and names the cause.
    const std::string zip = ZipBuilder()
                                .add("a.s1p", kOnePort)
                                .add("zeros.s2p", std::string(3 << 20, '\0'))
                                .add("b.s1p", kOnePort)
                                .bytes();
    std::vector<std::string> seen;
    const auto stop = forEachSnpEntry(zip, [&](std::string name, std::string_view) {
        seen.push_back(std::move(name));
        return true;
    });
    EXPECT_EQ(seen, std::vector<std::string>{"a.s1p"});
    ASSERT_TRUE(stop);
    EXPECT_EQ(*stop, "zeros.s2p holds binary data, not text (a NUL byte at byte 1)");

    // A claim within the size rule is checked against what inflates.
    const auto short_ = forEachSnpEntry(ZipBuilder().addDeclaring("b.s1p", kOnePort, 1000).bytes(),
                                        [](std::string, std::string_view) { return true; });
    ASSERT_TRUE(short_);
    EXPECT_EQ(*short_, "b.s1p holds less data than it declares");
}

TEST(TouchstoneZip, ParseFromZipPathUsesTheFirstEntry) {
    const auto dir = std::filesystem::temp_directory_path() / "korvex_touchstone_zip_test";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& bytes) {
        const auto path = (dir / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    };
    const auto good =
        write("set.ZIP", ZipBuilder().add("readme.md", "x").add("sub/first.s1p", kOnePort).bytes());
    const auto read = test::sharedPathRead(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "first.s1p");
    EXPECT_EQ(read->s2pData.size(), 1u);
    const auto none = write("none.zip", ZipBuilder().add("readme.md", "x").bytes());
    EXPECT_FALSE(test::sharedPathRead(none));
    std::filesystem::remove_all(dir);
}
