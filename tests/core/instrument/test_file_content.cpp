/*
 * Tests how bytes received from the analyser are classified before saving: whether text is
 * Touchstone data for a given port count, whether bytes are a PNG or a complete BMP, and whether a
 * file name ends in ".png".
 */
#include <gtest/gtest.h>

#include <string>

#include "instrument/file_content.h"

namespace korvex {
namespace {

TEST(FileContent, TouchstoneText) {
    struct Case {
        const char* name;
        std::string text;
        int ports;
        bool touchstone;
    };
    // A two-port row is the frequency plus four real/imaginary pairs, 9 numbers. A four-port row
    // is 1 + 16 * 2 = 33 numbers, here spread over one line starting "1 " and four lines of 8.
    const std::string row2 = "1e9 .1 0 .2 0 .3 0 .4 0\n";
    const std::string four = "0 0 0 0 0 0 0 0\n";  // one wrapped line of four value pairs
    const Case cases[] = {
        {"option line and rows", "! x\r# Hz S RI R 50\r" + row2, 2, true},
        {"rows alone, two ports", row2 + row2, 2, true},
        {"rows alone, wrapped four-port rows", "1 " + four + four + four + four, 4, true},
        {"rows of the wrong width without an option line", row2, 3, false},
        {"error text from the analyser", "-256,\"File name not found\"\n", 2, false},
        {"error text after an option line", "# Hz S RI R 50\n-256,\"File name not found\"\n", 2, false},
        {"option line without data", "# Hz S RI R 50\n", 2, false},
        {"blank", " \n\n", 2, false},
        {"version 2 keywords", "[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 2\n[Network Data]\n" + row2,
         2, true},
        // What the reader would not open again is not saved as Touchstone data.
        {"version 2 without [Network Data]", "[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 2\n" + row2, 2,
         false},
        {"a value that is not finite", "# Hz S RI R 50\n1e9 nan 0 .2 0 .3 0 .4 0\n", 2, false},
        {"four ports under a two-port request", "1 " + four + four + four + four, 2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTouchstoneText(c.text, c.ports), c.touchstone) << c.name;
}

// Builds a 54-byte BMP header with little-endian fields: "BM", pixel offset 54, info header size
// 40, width, signed height (negative for top-down) and bits per pixel. The given number of pixel
// bytes follows the header.
std::string bmp(int bits, int width, int height, std::size_t pixelBytes) {
    std::string data(54, '\0');
    const auto put = [&data](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    data[0] = 'B';
    data[1] = 'M';
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(28, static_cast<std::uint32_t>(bits), 2);
    return data + std::string(pixelBytes, '\x7f');
}

TEST(FileContent, ImageKinds) {
    EXPECT_EQ(imageKind(std::string("\x89PNG\r\n\x1a\n", 8) + "rest"), ImageKind::png);
    // A 24-bit row of 4 pixels is 12 bytes, already a multiple of 4, so two rows need 24 bytes; 23
    // is one short.
    EXPECT_EQ(imageKind(bmp(24, 4, 2, 24)), ImageKind::bmp);
    EXPECT_EQ(imageKind(bmp(24, 4, -2, 24)), ImageKind::bmp);  // top-down
    EXPECT_EQ(imageKind(bmp(24, 4, 2, 23)), ImageKind::none);  // pixels cut short
    // 12 bits per pixel is not accepted, however many bytes follow.
    EXPECT_EQ(imageKind(bmp(12, 4, 2, 100)), ImageKind::none);
    EXPECT_EQ(imageKind("BM"), ImageKind::none);
    EXPECT_EQ(imageKind("-256,\"File name not found\""), ImageKind::none);
    // The extension is matched regardless of case; a bare "png" has no extension.
    EXPECT_TRUE(namesPng("shot.PNG"));
    EXPECT_FALSE(namesPng("shot.bmp"));
    EXPECT_FALSE(namesPng("png"));
}

}  // namespace
}  // namespace korvex
