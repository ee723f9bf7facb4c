/*
 * Tests for CircuitBlock and BlockType: the name table and its index order, default fields and
 * counter ids, the series, shunt, composite and line predicates, short labels, formatted display
 * values, clone sharing, and JSON writing and reading. The fileWithPorts helper builds a small
 * S-parameter record whose port count comes from its data, so labels such as S4P follow the points
 * rather than the file name. The JSON tests pin several rules. Key order is fixed. Only an s2p
 * block's data survives a round trip. Missing keys take the constructor's defaults. An unknown
 * type falls back to port. Every other wrongly typed key throws korvex::Error.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "rf/circuit_block.h"
#include "rf/number_text.h"

using korvex::BlockType;
using korvex::CircuitBlock;
using korvex::Complex;
using korvex::RFFilePtr;
using korvex::TouchstonePoint;
using json = nlohmann::json;

namespace {

// Each point gets ports*ports values, so four ports give sixteen per point. The frequencies are
// 1.0, 2.0 and so on. With points set to 0 the record has no data at all. The header is set so a
// round trip can check that it survives.
RFFilePtr fileWithPorts(const std::string& name, int ports, int points = 2) {
    std::vector<TouchstonePoint> data;
    for (int i = 0; i < points; ++i) {
        korvex::SParamList s;
        // Values differ by k and by point, so a round trip that reorders them fails. For example,
        // k=3 and i=1 gives (1.3, -0.15).
        for (int k = 0; k < ports * ports; ++k) s.push_back(Complex(0.1 * k + i, -0.05 * k));
        data.emplace_back(1.0 + i, s);
    }
    auto f = korvex::makeRFFile(name, std::move(data));
    f->s2pHeader = "! measured\n";
    return f;
}

}  // namespace

TEST(BlockType, NamesInIndexOrderAndDisplayText) {
    const char* expected[] = {"port",         "seriesR",       "seriesL",      "seriesC",
                              "shuntR",       "shuntL",        "shuntC",       "s2p",
                              "seriesLine",   "shuntStubOpen", "seriesParaLC", "seriesParaLR",
                              "seriesParaRC", "shuntSerLC",    "shuntSerLR",   "shuntSerRC"};
    // The index check means the enum values must stay 0 to 15 in this order. Reordering them
    // breaks saved names and any code that indexes kAllBlockTypes.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(korvex::name(korvex::kAllBlockTypes[i]), expected[i]);
        EXPECT_EQ(static_cast<int>(korvex::kAllBlockTypes[i]), i);
        EXPECT_EQ(korvex::blockTypeFromName(expected[i]), korvex::kAllBlockTypes[i]);
    }
    // The name lookup is case-sensitive: "SeriesL" finds nothing, although seriesL exists.
    EXPECT_FALSE(korvex::blockTypeFromName("SeriesL").has_value());
}

TEST(CircuitBlock, DefaultsAndIdsFromTheCounter) {
    CircuitBlock a{.type = BlockType::seriesL};
    CircuitBlock b{.type = BlockType::seriesL};
    EXPECT_EQ(a.id.rfind("blk_", 0), 0u);
    EXPECT_NE(a.id, b.id);
    // substr(4) skips the "blk_" prefix. The test assumes no other block is built between a and b.
    const long long na = std::stoll(a.id.substr(4));
    const long long nb = std::stoll(b.id.substr(4));
    EXPECT_EQ(nb, na + 1);
    EXPECT_EQ(a.value, 0.0);
    EXPECT_DOUBLE_EQ(a.designFreq, 2.4);
    EXPECT_EQ(a.snpPortIn, 1);
    EXPECT_EQ(a.snpPortOut, 2);
    EXPECT_FALSE(a.isReal || a.isReal2 || a.isBypassed || a.hasTJunction);
    EXPECT_FALSE(a.s2pFile || a.s2pFile2);
    // An id given in the initializer is kept as written.
    CircuitBlock fixed{.id = "DUT_SNP", .type = BlockType::s2p};
    EXPECT_EQ(fixed.id, "DUT_SNP");
}

// The predicates are checked against the name prefix. Port and s2p are neither series nor shunt.
TEST(CircuitBlock, ClassificationPredicates) {
    for (BlockType t : korvex::kAllBlockTypes) {
        CircuitBlock b{.type = t};
        const std::string n(korvex::name(t));
        EXPECT_EQ(b.isSeries(), n.rfind("series", 0) == 0) << n;
        EXPECT_EQ(b.isShunt(), n.rfind("shunt", 0) == 0) << n;
        // Index 10 is seriesParaLC, so the composites are the six two-element types at the end of
        // the list.
        EXPECT_EQ(b.isComposite(), static_cast<int>(t) >= 10) << n;
        EXPECT_EQ(b.isTLine(), t == BlockType::seriesLine || t == BlockType::shuntStubOpen) << n;
    }
}

TEST(CircuitBlock, Labels) {
    struct Case {
        BlockType type;
        bool real;
        const char* label;
    };
    const Case cases[] = {
        {BlockType::port, false, "P"},
        {BlockType::seriesR, false, "R"},
        {BlockType::shuntL, false, "L"},
        {BlockType::seriesC, false, "C"},
        {BlockType::s2p, false, "SNP"},
        {BlockType::seriesLine, false, "TL"},
        {BlockType::seriesLine, true, "ML"},
        {BlockType::shuntStubOpen, false, "TO"},
        {BlockType::shuntStubOpen, true, "MO"},
        {BlockType::seriesParaLC, false, "L||C"},
        {BlockType::seriesParaLR, false, "L||R"},
        {BlockType::seriesParaRC, false, "R||C"},
        {BlockType::shuntSerLC, false, "L+C"},
        {BlockType::shuntSerLR, false, "L+R"},
        {BlockType::shuntSerRC, false, "R+C"},
    };
    // The extra parentheses keep the braced initializer's commas from splitting the macro's
    // arguments. isReal switches the line types from T to M, giving "TL" to "ML" and "TO" to "MO".
    for (const Case& c : cases) EXPECT_EQ((CircuitBlock{.type = c.type, .isReal = c.real}.label()), c.label);
    // With a file loaded, the label is "S", the port count taken from the data, then "P". With no
    // points the count is 0, giving "S0P".
    EXPECT_EQ((CircuitBlock{.type = BlockType::s2p, .s2pFile = fileWithPorts("a.s4p", 4)}.label()), "S4P");
    EXPECT_EQ((CircuitBlock{.type = BlockType::s2p, .s2pFile = fileWithPorts("a.s2p", 2)}.label()), "S2P");
    EXPECT_EQ((CircuitBlock{.type = BlockType::s2p, .s2pFile = fileWithPorts("e.s2p", 2, 0)}.label()), "S0P");
}

TEST(CircuitBlock, FormattedValues) {
    struct Case {
        CircuitBlock block;
        std::string text;
    };
    auto real = fileWithPorts("part.s2p", 2);
    // A port shows nothing, and an s2p block without a file asks to load one. A long file name is
    // cut to five characters plus "..", and "Ölfil" shows the cut keeps whole characters, not
    // bytes. A three-port file shows its input port mapped to all ports. L and C values get an SI
    // prefix with two decimals, and "(r)" marks a real part. Resistors show plain numbers and
    // never take "(r)".
    const Case cases[] = {
        {{.type = BlockType::port}, ""},
        {{.type = BlockType::s2p}, "Touch to Load"},
        {{.type = BlockType::s2p, .s2pFile = fileWithPorts("abcdefghijklmno", 2)}, "abcde.."},
        {{.type = BlockType::s2p, .s2pFile = fileWithPorts("filt.s2p", 2)}, "filt.s2p"},
        {{.type = BlockType::s2p, .s2pFile = fileWithPorts("\u00D6lfilter.s2p", 2)}, "\u00D6lfil.."},
        {{.type = BlockType::s2p, .s2pFile = fileWithPorts("\u00B5W_8.s2p", 2)}, "\u00B5W_8.s2p"},
        {{.type = BlockType::s2p, .s2pFile = fileWithPorts("dux.s3p", 3), .snpPortIn = 2}, "P2\u2192All"},
        {{.type = BlockType::seriesR, .value = 50}, "50"},
        {{.type = BlockType::seriesR, .value = 49.9}, "49.9"},
        {{.type = BlockType::shuntR, .value = 50, .isReal = true}, "50"},
        {{.type = BlockType::seriesL, .value = 3.3e-9, .isReal = true}, "3.30n (r)"},
        {{.type = BlockType::seriesL, .value = 3.3e-9, .s2pFile = real}, "3.30n (r)"},
        {{.type = BlockType::shuntC, .value = 1.5e-12}, "1.50p"},
        {{.type = BlockType::seriesLine, .value = 50, .value2 = 90}, "Z:50.0\u03A9\nE:90.0\u00B0"},
        {{.type = BlockType::shuntStubOpen, .value = 1.13e-3, .value2 = 1.0e-2, .isReal = true},
         "W:1.13\nL:10.00"},
        {{.type = BlockType::seriesParaLC, .value = 2e-9, .value2 = 1e-12}, "2.00n\n1.00p"},
        {{.type = BlockType::seriesParaLR, .value = 2e-9, .value2 = 75, .isReal = true, .isReal2 = true},
         "2.00n (r)\n75"},
        {{.type = BlockType::shuntSerRC, .value = 10, .value2 = 1e-12, .isReal = true, .isReal2 = true},
         "10\n1.00p (r)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.block.getFormattedValue(), c.text) << korvex::name(c.block.type);
}

TEST(CircuitBlock, CloneKeepsIdAndSharesData) {
    CircuitBlock a{.type = BlockType::seriesL, .value = 1e-9, .s2pFile = fileWithPorts("p.s2p", 2)};
    // The clone copies the id and the plain fields by value but shares the s2pFile record.
    // Renaming it through b is therefore seen through a.
    CircuitBlock b = a.clone();
    EXPECT_EQ(b.id, a.id);
    b.value = 2e-9;
    EXPECT_DOUBLE_EQ(a.value, 1e-9);
    EXPECT_EQ(a.s2pFile.get(), b.s2pFile.get());
    b.s2pFile->name = "renamed";
    EXPECT_EQ(a.s2pFile->name, "renamed");
}

TEST(CircuitBlockJson, KeysInOrderAndOptionalKeys) {
    CircuitBlock b{.id = "blk_7", .type = BlockType::seriesParaLC, .value = 1e-9, .value2 = 2e-12};
    auto j = b.toJson();
    std::vector<std::string> keys;
    // The returned object must iterate in insertion order. This list is the order the writer
    // emits.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    const std::vector<std::string> expected = {"id",         "type",       "value",       "value2",
                                               "designFreq", "isReal",     "isReal2",     "snpPortIn",
                                               "snpPortOut", "isBypassed", "hasTJunction"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(j["type"], "seriesParaLC");

    // A non-s2p block writes only its file names. Reading one back gives a bare record: the name,
    // no data, not visible and an empty header.
    b.s2pFile = fileWithPorts("l.s2p", 2);
    b.s2pFile2 = fileWithPorts("c.s2p", 2);
    j = b.toJson();
    EXPECT_EQ(j["s2pName"], "l.s2p");
    EXPECT_EQ(j["s2pName2"], "c.s2p");
    EXPECT_FALSE(j.contains("s2pData"));
    const CircuitBlock back = CircuitBlock::fromJson(j);
    ASSERT_TRUE(back.s2pFile);
    EXPECT_EQ(back.s2pFile->name, "l.s2p");
    EXPECT_TRUE(back.s2pFile->s2pData.empty());
    EXPECT_FALSE(back.s2pFile->isVisible);
    EXPECT_EQ(back.s2pFile->s2pHeader, "");
    // s2pName2 is written but not read back into s2pFile2.
    EXPECT_FALSE(back.s2pFile2);
}

TEST(CircuitBlockJson, SParameterBlockRoundTrip) {
    CircuitBlock b{.id = "DUT_SNP",
                   .type = BlockType::s2p,
                   .designFreq = 3.5,
                   .s2pFile = fileWithPorts("amp.s2p", 2),
                   .isBypassed = true,
                   .snpPortIn = 2,
                   .snpPortOut = 1};
    // The block goes through dumped text, so the reader works on parsed JSON rather than on the
    // object just built.
    const std::string text = b.toJson().dump();
    const CircuitBlock r = CircuitBlock::fromJson(json::parse(text));
    EXPECT_EQ(r.id, "DUT_SNP");
    EXPECT_EQ(r.type, BlockType::s2p);
    EXPECT_DOUBLE_EQ(r.designFreq, 3.5);
    EXPECT_TRUE(r.isBypassed);
    EXPECT_EQ(r.snpPortIn, 2);
    EXPECT_EQ(r.snpPortOut, 1);
    ASSERT_TRUE(r.s2pFile);
    EXPECT_EQ(r.s2pFile->name, "amp.s2p");
    EXPECT_EQ(r.s2pFile->s2pHeader, "! measured\n");
    EXPECT_TRUE(r.s2pFile->isVisible);
    EXPECT_FALSE(r.s2pFile->format.has_value());
    ASSERT_EQ(r.s2pFile->s2pData.size(), b.s2pFile->s2pData.size());
    for (std::size_t i = 0; i < r.s2pFile->s2pData.size(); ++i) {
        const auto& p = r.s2pFile->s2pData[i];
        const auto& q = b.s2pFile->s2pData[i];
        EXPECT_DOUBLE_EQ(p.freq, q.freq);
        ASSERT_EQ(p.sParams.size(), q.sParams.size());
        for (std::size_t k = 0; k < p.sParams.size(); ++k) {
            EXPECT_DOUBLE_EQ(p.sParams[k].re, q.sParams[k].re);
            EXPECT_DOUBLE_EQ(p.sParams[k].im, q.sParams[k].im);
        }
    }
    // The data set is a new record, not the one written.
    EXPECT_NE(r.s2pFile.get(), b.s2pFile.get());
}

TEST(CircuitBlockJson, MinimalMapAndFallbacks) {
    // Taken before the read so the time-based id can be bounded from below.
    const auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const CircuitBlock b = CircuitBlock::fromJson(json::parse(R"({"type": "shuntC", "value": 1e-12})"));
    EXPECT_EQ(b.type, BlockType::shuntC);
    EXPECT_DOUBLE_EQ(b.value, 1e-12);
    EXPECT_EQ(b.value2, 0.0);
    EXPECT_DOUBLE_EQ(b.designFreq, 2.4);
    EXPECT_EQ(b.snpPortIn, 1);
    EXPECT_EQ(b.snpPortOut, 2);
    EXPECT_FALSE(b.isReal || b.isReal2 || b.isBypassed || b.hasTJunction);
    EXPECT_FALSE(b.s2pFile);
    // The id is the time in microseconds.
    ASSERT_FALSE(b.id.empty());
    EXPECT_EQ(b.id.find_first_not_of("0123456789"), std::string::npos);
    const long long id = std::stoll(b.id);
    EXPECT_GE(id, before);
    // The 60-second window allows a slow machine between the clock read and fromJson.
    EXPECT_LT(id, before + 60'000'000);

    // A missing type, an unknown name or a non-string all fall back to port instead of throwing.
    // This is unlike the other keys in WrongKindsAreRefused.
    EXPECT_EQ(CircuitBlock::fromJson(json::parse(R"({"type": "coil"})")).type, BlockType::port);
    EXPECT_EQ(CircuitBlock::fromJson(json::parse(R"({"type": 3})")).type, BlockType::port);
    EXPECT_EQ(CircuitBlock::fromJson(json::object()).type, BlockType::port);
    EXPECT_DOUBLE_EQ(CircuitBlock::fromJson(json::parse(R"({"value": 50})")).value, 50.0);

    // Data given without s2pName gets the name "Loaded_SNP".
    const auto noName =
        CircuitBlock::fromJson(json::parse(R"({"type": "s2p", "s2pData": [{"f": 1, "s": [[1, 0]]}]})"));
    ASSERT_TRUE(noName.s2pFile);
    EXPECT_EQ(noName.s2pFile->name, "Loaded_SNP");
    EXPECT_EQ(noName.s2pFile->s2pData.size(), 1u);
}

TEST(CircuitBlockJson, OneReadNeverYieldsEqualIds) {
    std::set<std::string> ids;
    // Reads this close together can fall in the same microsecond. Equal clock readings must still
    // yield distinct ids.
    for (int i = 0; i < 2000; ++i) ids.insert(CircuitBlock::fromJson(json::object()).id);
    EXPECT_EQ(ids.size(), 2000u);
}

TEST(CircuitBlockJson, WrongKindsAreRefused) {
    // The cases cover a numeric id and non-number values, including a null value2. They include a
    // non-bool isReal, ports that are fractional, strings or beyond int range, and a null or
    // numeric s2pName. The bad data lists are an object, a string frequency, a non-array s, a
    // one-element pair, a string part, a missing f, an empty s, and two values, which is not a
    // square count. The last two cases are points of differing sizes (1 then 4) and a top-level
    // array.
    const char* bad[] = {
        R"({"id": 5})",
        R"({"value": "50"})",
        R"({"value2": null})",
        R"({"designFreq": true})",
        R"({"isReal": 1})",
        R"({"snpPortIn": 1.5})",
        R"({"snpPortOut": "2"})",
        R"({"snpPortIn": 99999999999})",
        R"({"s2pName": null})",
        R"({"s2pName": 3})",
        R"({"s2pData": {}})",
        R"({"s2pData": [{"f": "1", "s": []}]})",
        R"({"s2pData": [{"f": 1, "s": 4}]})",
        R"({"s2pData": [{"f": 1, "s": [[1]]}]})",
        R"({"s2pData": [{"f": 1, "s": [["a", 0]]}]})",
        R"({"s2pData": [{"s": []}]})",
        R"({"s2pData": [{"f": 1, "s": []}]})",
        R"({"s2pData": [{"f": 1, "s": [[1, 0], [0, 0]]}]})",
        R"({"s2pData": [{"f": 1, "s": [[1, 0]]}, {"f": 2, "s": [[1, 0], [0, 0], [0, 0], [1, 0]]}]})",
        R"([1, 2])",
    };
    for (const char* text : bad)
        EXPECT_THROW(CircuitBlock::fromJson(json::parse(text)), korvex::Error) << text;
    // A null data list counts as absent.
    EXPECT_NO_THROW(CircuitBlock::fromJson(json::parse(R"({"s2pData": null})")));
    EXPECT_FALSE(CircuitBlock::fromJson(json::parse(R"({"s2pData": null})")).s2pFile);
}
