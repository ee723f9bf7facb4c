/*
 * Feeds every Touchstone reader cut, bit-flipped, token-built and random-byte inputs, and checks
 * that none crashes and that whatever comes back is well formed. randomTokens and randomBytes draw
 * from one seeded generator. sampleZip builds a one-entry archive by hand. readAll runs the
 * shared, chart and zip readers and textFromFileBytes over each input under every name in kNames.
 * A refusal by Error passes; only a malformed set fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"
#include "scratch_folder.h"

using namespace korvex;

namespace {

// Names with a port count, without one, and with a count inside the name, so each input meets each
// naming rule.
const char* const kNames[] = {"a.s1p", "a.s2p", "a.s3p", "a.s4p", "a.snp", "a.txt", "a.s2p.txt", "a"};

const std::string kSample =
    "! by Korvex App\n! measured\n# MHz S DB R 50\n"
    "100 -1.5 10 -20 45 -20 45 -1.6 -10\n"
    "200 -1.4 11 -21 46 -21 46 -1.5 -11 ! note\n"
    "300 -1.3 12 -22 47 -22 47 -1.4 -12\n";

std::string randomTokens(std::mt19937& rng) {
    // Fragments aimed at number parsing: overflow, hex, a bare exponent, NaN, mixed line ends and
    // a byte that is not UTF-8 on its own.
    static const char* const fragments[] = {"1",  "-2.5", "1e9", "abc",   "!",    "#",   " ",
                                            "\n", "\r\n", "\t",  "NaN",   "+3",   "1e",  ".",
                                            "-",  "RI",   "MHZ", "1e400", "0x10", "\xB0"};
    std::string s;
    // Up to 400 fragments; a draw of 0 gives the empty text.
    const int n = std::uniform_int_distribution<int>(0, 400)(rng);
    for (int i = 0; i < n; ++i) s += fragments[rng() % std::size(fragments)];
    return s;
}

std::string randomBytes(std::mt19937& rng) {
    // Up to 600 bytes, each the low byte of one draw, so NUL and high bytes both occur.
    std::string s(std::uniform_int_distribution<std::size_t>(0, 600)(rng), '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Every reader on one input: no crash, and whatever comes back is well formed.
void readAll(std::string_view text) {
    for (const char* name : kNames) {
        RFFile shared;
        try {
            shared = _parseContent(name, text);
        } catch (const Error&) {
            // Refused with a cause: what the shared reader does with data it cannot place.
        }
        // A refusal leaves shared empty, so only sets the reader returned are checked: every point
        // holds the same nonzero count of values.
        for (const auto& p : shared.s2pData) {
            ASSERT_EQ(p.sParams.size(), shared.s2pData.front().sParams.size());
            ASSERT_GT(p.sParams.size(), 0u);
        }
        try {
            const RFFile chart = readChartTouchstone(name, text).file;
            for (const auto& p : chart.s2pData)
                ASSERT_EQ(p.sParams.size(), chart.s2pData.front().sParams.size());
        } catch (const Error&) {
        }
    }
    // An archive reader may load nothing, but any set it does load must hold points.
    for (const auto& f : readChartTouchstoneZip(text).loaded) ASSERT_FALSE(f.s2pData.empty());
    try {
        ASSERT_FALSE(readSharedTouchstoneZip(text).value.s2pData.empty());
    } catch (const Error&) {
    }
    // Whatever the bytes, the converted text must come out valid UTF-8.
    ASSERT_TRUE(isValidUtf8(textFromFileBytes(std::string(text))));
}

std::string sampleZip() {
    // One stored entry in a folder: the smallest archive that the zip reader takes.
    std::string body = kSample;
    // CRC-32 of the body, bit by bit with the reflected polynomial; both headers carry it.
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : body) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    c = ~c;
    std::string z;
    auto u16 = [&](std::uint32_t v) {
        z.push_back(static_cast<char>(v & 0xFF));
        z.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::string name = "dir/x.s2p";
    const auto size = static_cast<std::uint32_t>(body.size());
    // Local header: method 0 (stored), so the compressed and plain sizes are equal.
    u32(0x04034b50), u16(20), u16(0), u16(0), u16(0), u16(0x21), u32(c), u32(size), u32(size);
    u16(static_cast<std::uint32_t>(name.size())), u16(0);
    z += name + body;
    // Offset of the central directory, which the end record points back to.
    const auto cd = static_cast<std::uint32_t>(z.size());
    u32(0x02014b50), u16(20), u16(20), u16(0), u16(0), u16(0), u16(0x21), u32(c), u32(size), u32(size);
    u16(static_cast<std::uint32_t>(name.size())), u16(0), u16(0), u16(0), u16(0), u32(0), u32(0);
    z += name;
    const auto cdSize = static_cast<std::uint32_t>(z.size()) - cd;
    // End record: one entry on this disk and in all, with the directory's size and offset.
    u32(0x06054b50), u16(0), u16(0), u16(1), u16(1), u32(cdSize), u32(cd), u16(0);
    return z;
}

}  // namespace

TEST(TouchstoneRobustness, TruncatedRandomAndBinaryInputs) {
    // A fixed seed makes a failing input reproducible.
    std::mt19937 rng(20240611);
    const std::string zip = sampleZip();
    // The whole archive must load its one entry, or the cut and flipped copies below would test
    // nothing.
    ASSERT_EQ(readChartTouchstoneZip(zip).loaded.size(), 1u);
    // Every prefix, the empty one included, cuts records and tokens at each possible place.
    for (std::size_t n = 0; n <= kSample.size(); ++n) readAll(kSample.substr(0, n));
    for (std::size_t n = 0; n <= zip.size(); ++n) readAll(zip.substr(0, n));
    for (int i = 0; i < 300; ++i) {
        std::string flipped = zip;
        flipped[rng() % flipped.size()] ^= static_cast<char>(1u << (rng() % 8));
        readAll(flipped);
    }
    for (int i = 0; i < 300; ++i) readAll(randomTokens(rng));
    for (int i = 0; i < 300; ++i) readAll(randomBytes(rng));
    // Random bytes behind the archive signature steer inputs into the zip path.
    for (int i = 0; i < 100; ++i) readAll("PK" + randomBytes(rng));

    // The path reader on the same kinds of bytes, as a Touchstone file and as an archive.
    const test::ScratchFolder folder("korvex_touchstone_robustness");
    const auto& dir = folder.path();
    for (int i = 0; i < 40; ++i) {
        // Odd draws write random bytes, even ones a prefix of the archive, each under three names.
        const std::string bytes = i % 2 ? randomBytes(rng) : zip.substr(0, rng() % zip.size());
        for (const char* name : {"r.s2p", "r.zip", "r.snp"}) {
            const std::string path = (dir / name).string();
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_TRUE(f);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            try {
                ASSERT_TRUE(isValidUtf8(readSharedTouchstonePath(path).file.s2pHeader));
            } catch (const Error&) {
            }
        }
    }
    std::filesystem::remove_all(dir);

    // Numbers alone, some of them not a number: the port count inferred for ".snp" takes up every
    // value, or the read is refused or says what is left over.
    for (int i = 0; i < 200; ++i) {
        std::string text;
        const std::size_t count = rng() % 80;
        for (std::size_t k = 0; k < count; ++k)
            text += (rng() % 5 == 0) ? "nan " : std::to_string(rng() % 100) + " ";
        try {
            const TouchstoneRead read = readSharedTouchstone("r.snp", text);
            const int n = read.file.portCount();
            // A read without warnings used every value, so the count is a whole number of records
            // of 1 + 2n² values; for n = 2, a multiple of 9.
            if (n > 0 && read.warnings.empty()) {
                ASSERT_EQ(count % (2u * n * n + 1), 0u) << text;
            }
        } catch (const Error&) {
        }
    }
}
