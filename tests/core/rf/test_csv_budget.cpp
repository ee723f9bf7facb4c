// The CSV readers keep the Touchstone readers' budget: a text within the files' size rule whose
// values or lines would fill memory is refused with the cause, and a large sweep as the converter
// writes it still reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "convert/sparam_csv.h"
#include "rf/csv_import.h"
#include "rf/number_text.h"
#include "scratch_folder.h"

namespace korvex {

namespace {

using Reader = std::function<void(std::string_view, const std::string&)>;

const Reader kChartReader = [](std::string_view text, const std::string& name) {
    _parseCsvToRfFile(text, name);
};
const Reader kTableReader = [](std::string_view text, const std::string& name) {
    _parseSpreadSheetCsvToRfFile(text, name);
};
const Reader kConverterReader = [](std::string_view text, const std::string& name) {
    _parseCsvToRfFileForPlot(text, name);
};
// What the chart's Open CSV calls, on the text as a file.
const Reader kFileReader = [](std::string_view text, const std::string& name) {
    const test::ScratchFolder folder("korvex_csv_budget");
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    readCsvFile(path.string());
};

// `header`, then `lines` lines made by `line` from their index.
std::string csv(const std::string& header, std::size_t lines,
                const std::function<std::string(std::size_t)>& line) {
    std::string text = header;
    for (std::size_t i = 0; i < lines; ++i) text += line(i);
    return text;
}

std::string refusal(const Reader& read, std::string_view text) {
    try {
        read(text, "t.csv");
    } catch (const Error& e) {
        return e.what();
    }
    return "read";
}

}  // namespace

TEST(CsvBudget, TextsWhoseValuesWouldFillMemoryAreRefusedWithTheCause) {
    const std::string metCause =
        "its values and lines would take more than 256 MiB of memory before a single point is built";
    const std::string pointsCause =
        "its points would take about 687 MiB of memory, more than the 512 MiB one "
        "read may build";
    const auto oneColumn = [](std::size_t) { return std::string("1\n"); };
    const auto ownFrequency = [](std::size_t i) { return std::to_string(i) + ",1,1,0,0\n"; };
    const auto onePortPoint = [](std::size_t i) { return std::to_string(i) + ",0,0\n"; };
    const std::string longHeader = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    const std::string wideHeader = "Freq(GHz),S11_Re,S11_Im\n";
    std::string cellsLine = "1";
    for (int i = 1; i < 20'000'000; ++i) cellsLine += ",1";
    struct Case {
        const char* label;
        const Reader& read;
        std::string text;
        std::string cause;
    };
    const Case cases[] = {
        // Ten million rows of one short field each: their table would take far more than the text.
        {"table of short lines", kTableReader, csv("a\n", 10'000'000, oneColumn),
         "its table would take at least 534 MiB of memory, more than the 512 MiB one read may build"},
        {"long layout, a frequency per line", kChartReader, csv(longHeader, 9'000'000, ownFrequency),
         metCause},
        {"wide layout", kChartReader, csv(wideHeader, 4'500'000, onePortPoint), pointsCause},
        // The converter's reader takes room for a row per line before it reads one.
        {"converter's long layout, lines", kConverterReader, csv(longHeader, 9'000'000, oneColumn), metCause},
        {"converter's wide layout", kConverterReader, csv(wideHeader, 4'500'000, onePortPoint), pointsCause},
        // One line of twenty million cells: its cells alone would take 305 MiB as views, and
        // 610 MiB as a table's fields, a row under no heading.
        {"one line of cells, opened as a file", kFileReader, cellsLine,
         "its table would take at least 610 MiB of memory, more than the 512 MiB one read may build"},
        {"a heading of cells", kChartReader, "Freq(GHz)," + cellsLine, metCause},
        {"converter, a header of cells", kConverterReader, "Freq(GHz)," + cellsLine, metCause},
        {"table, a row of cells", kTableReader, "a\n" + cellsLine,
         "its table would take at least 610 MiB of memory, more than the 512 MiB one read may build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refusal(c.read, c.text),
                  "t.csv (" + byteSizeText(c.text.size()) + ") is too large to read: " + c.cause);
    }
}

TEST(CsvBudget, PointsOfAPaddedLongTextAreCountedBeforeTheyAreBuilt) {
    // Each frequency holds the lines of port 99 once; a frequency of one line is padded to the same
    // 9801 values, so 4000 more lines would make 4000 points of 153 KiB each.
    std::string text = "Freq(GHz),PortFrom,PortTo,Re,Im\n";
    for (int to = 1; to <= 99; ++to)
        for (int from = 1; from <= 99; ++from)
            text += "1," + std::to_string(from) + "," + std::to_string(to) + ",1,0\n";
    text += csv("", 4000, [](std::size_t i) { return std::to_string(i + 2) + ",1,1,0,0\n"; });
    EXPECT_EQ(
        refusal(kChartReader, text),
        "t.csv (" + byteSizeText(text.size()) +
            ") is too large to read: 4001 points of 99 port(s) would take 598 MiB of memory, more than the "
            "512 MiB one read may build");
}

TEST(CsvBudget, AMillionPointTwoPortAsTheConverterWritesItReads) {
    // 1,000,001 points of a two-port in the long layout: four million lines.
    std::vector<TouchstonePoint> points(1'000'001);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].freq = 1.0 + static_cast<double>(i) * 1e-6;
        points[i].sParams.assign(4, Complex(0.5, -0.25));
    }
    const RFFile big("big.s2p", std::move(points));
    const std::string text = _csvLong(big, ValueFormat::reIm, FreqUnit::ghz);
    for (const auto& read : {&_parseCsvToRfFile, &_parseCsvToRfFileForPlot}) {
        const auto back = (*read)(text, "big.csv");
        ASSERT_TRUE(back);
        ASSERT_EQ(back->s2pData.size(), big.s2pData.size());
        EXPECT_EQ(back->s2pData.back().sParams[3], Complex(0.5, -0.25));
    }
}

}  // namespace korvex
