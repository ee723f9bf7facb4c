/*
 * Checks how marker frequencies are saved as JSON and read back, and how the marker table is
 * built, sorted, given delta lines and written as CSV. The two helpers build RF sets from plain
 * numbers, so each expected dB value can be worked out by hand. Tables come from markerTable,
 * which takes the sets and a MarkerTableAsk (chips, port count, markers, chart type, sort column,
 * direction, delta mode). They are read back with tableRows or deltaRows, or written whole with
 * markerValuesCsvText.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "chart/marker_files.h"
#include "marker_table_rows.h"
#include "rf/number_text.h"

using namespace korvex;
using korvex::test::deltaRows;
using korvex::test::markerTable;
using korvex::test::MarkerTableAsk;
using korvex::test::tableRows;

namespace {

// A set of `ports` ports whose value k at every point is (k+1)·0.1 scaled by the frequency index.
RFFilePtr makeSet(const std::string& name, int ports, std::vector<double> freqs, double scale = 1.0) {
    std::vector<TouchstonePoint> pts;
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        std::vector<Complex> v;
        // Every point of the set gets the same values: parameter k is the real number
        // scale·0.1·(k+1). With scale 1 a one-port's S11 is 0.1, which is -20 dB, and a two-port's
        // four values are 0.1, 0.2, 0.3 and 0.4 at every frequency.
        for (int k = 0; k < ports * ports; ++k) v.push_back({scale * 0.1 * (k + 1), 0.0});
        pts.emplace_back(freqs[i], SParamList(v));
    }
    return makeRFFile(name, std::move(pts));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A two-port of a real S11 and S21 of the given dB at each frequency (NaN: a value that is not a
// number); S12 and S22 of 0.1.
RFFilePtr twoPort(const std::string& name, std::vector<double> freqs,
                  const std::vector<std::pair<double, double>>& s11s21Db) {
    std::vector<TouchstonePoint> pts;
    // Turns dB into a real linear magnitude: -20 dB gives 10^(-1) = 0.1, and -3 dB gives about
    // 0.708. NaN is passed through unchanged, so a row can read a value that is not a number.
    const auto mag = [](double db) { return Complex{std::isnan(db) ? db : std::pow(10.0, db / 20.0), 0.0}; };
    for (std::size_t i = 0; i < freqs.size(); ++i)
        pts.emplace_back(freqs[i], SParamList{mag(s11s21Db[i].first), mag(s11s21Db[i].second),
                                              Complex{0.1, 0.0}, Complex{0.1, 0.0}});
    return makeRFFile(name, std::move(pts));
}

}  // namespace

// The layout is fixed: two-space indent, one marker per line, and the unit is always written as
// GHz. 5.0 keeps its ".0", and 1e-7 stays in exponent form.
TEST(MarkerFiles, JsonLayoutIsByteExact) {
    EXPECT_EQ(markersJsonText({2.4, 5.0}),
              "{\n  \"version\": 1,\n  \"unit\": \"GHz\",\n  \"markers\": [\n    2.4,\n    5.0\n  ]\n}");
    EXPECT_EQ(markersJsonText({1e-7}),
              "{\n  \"version\": 1,\n  \"unit\": \"GHz\",\n  \"markers\": [\n    1e-7\n  ]\n}");
}

// 0.1+0.2 and 1/3 have no short decimal form, so exact equality holds only if the text carries
// enough digits to read back the very same double.
TEST(MarkerFiles, JsonRoundTripsEveryDouble) {
    const std::vector<double> ghz{0.1 + 0.2, 1.0 / 3.0, 5.0, 2.45, 1e-9};
    EXPECT_EQ(parseMarkersJson(markersJsonText(ghz)), ghz);
}

TEST(MarkerFiles, JsonReadTakesTheNumbersOfItsMarkersListAndSkipsTheRest) {
    using Markers = std::optional<std::vector<double>>;
    // Only numbers inside the top-level "markers" array are kept, including negatives and an
    // integer too large for 64-bit signed, which is read as a double. Strings, null, booleans,
    // arrays and objects in the list are dropped. When a key repeats, the last one counts, so a
    // final non-list "markers" gives nullopt. A top-level array, a bare number, or a "markers"
    // that is only nested also give nullopt.
    const std::pair<const char*, Markers> cases[] = {
        // "unit" is not read: the numbers are GHz whatever it says.
        {R"({"unit":"MHz","markers":[0.5,"2",3.5,null,20]})", std::vector<double>{0.5, 3.5, 20}},
        {R"({"markers":[1,"2",3.5,null]})", std::vector<double>{1, 3.5}},
        {R"({"markers":[[1],{"a":2},true,-4,18446744073709551615]})",
         std::vector<double>{-4, 18446744073709551615.0}},
        {R"({"markers":[]})", std::vector<double>{}},
        {R"({"markers":[1],"markers":[2,3]})", std::vector<double>{2, 3}},  // the last, as JSON reads
        // No "markers" list: nothing to load.
        {R"({"markers":[1],"markers":5})", std::nullopt},
        {"[1,2]", std::nullopt},
        {"5", std::nullopt},
        {R"({"version":1})", std::nullopt},
        {R"({"markers":{"a":1}})", std::nullopt},
        {R"({"nested":{"markers":[1]},"other":[2]})", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parseMarkersJson(text), want) << text;
}

TEST(MarkerFiles, JsonReadRefusesATextThatIsNotJson) {
    // Text that does not parse, including an empty string, a cut-off list, or a number beyond
    // double range such as 1e400, throws Error instead of returning nullopt.
    for (const char* bad : {"not json", "", R"({"markers":[1,2,)", R"({"markers":[1e400]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseMarkersJson(bad), Error);
    }
}

TEST(MarkerFiles, CsvNameThatLooksLikeAFormulaIsWrittenAsText) {
    const auto a = makeSet("=HYPERLINK(\"http://x\",\"y\").s2p", 1, {1.0});
    const std::vector<double> mk{1.0};
    // One chip (S11) of a one-port at one marker. The CSV's second row gives the markers in MHz,
    // so 1.0 GHz is written as 1000.00.
    const auto table = markerTable({a}, {selectedParamIndices({true}, 1), 1, mk});
    // The name is text; the values, negative numbers, stay numbers.
    EXPECT_EQ(markerValuesCsvText(table, 0.0),
              "Dn,File name,Sij,M1\n"
              ",,,1000.00\n"
              "D1,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\").s2p\",S11,-20.00\n");
}

TEST(MarkerFiles, CsvTwoPortRowsByteExact) {
    // The comma in the name forces the field into quotes. Marker 2.5 lies past the last point at
    // 2.0 GHz, so that column reads N/A.
    auto a = makeSet("a,b.s2p", 2, {0.5, 1.0, 2.0});
    a->s2pData[1].sParams[1] = {0.0, 0.0};  // S21 at 1 GHz: zero magnitude
    const std::vector<double> mk{1.0, 2.5};
    const auto table = markerTable({a}, {selectedParamIndices({true, true, true, true}, 2), 2, mk});
    // Rows follow the set's value order S11, S21, S12, S22, read as 0.1, 0 (set just above), 0.3
    // and 0.4. That gives -20.00, the -100.00 floor, 20·log10(0.3) = -10.46 and 20·log10(0.4) =
    // -7.96.
    EXPECT_EQ(markerValuesCsvText(table, 0.0),
              "Dn,File name,Sij,M1,M2\n"
              ",,,1000.00,2500.00\n"
              "D1,\"a,b.s2p\",S11,-20.00,N/A\n"
              "D1,\"a,b.s2p\",S21,-100.00,N/A\n"
              "D1,\"a,b.s2p\",S12,-10.46,N/A\n"
              "D1,\"a,b.s2p\",S22,-7.96,N/A\n");
}

TEST(MarkerFiles, RowsSkipHiddenSetsAndNamesASetDoesNotHold) {
    auto d1 = makeSet("one", 1, {1.0, 2.0});
    auto d2 = makeSet("two", 2, {1.0, 2.0});
    auto d3 = makeSet("three", 1, {1.0, 2.0});
    d2->isVisible = false;
    const auto rows =
        tableRows(markerTable({d1, d2, d3}, {selectedParamIndices({true, true, true, true}, 2), 2, {1.5}}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].setNumber, 1);
    EXPECT_EQ(rows[1].setNumber, 3);
    EXPECT_EQ(rows[1].label, "S11");
}

TEST(MarkerFiles, InterpolatesTheComplexValueBetweenPoints) {
    std::vector<TouchstonePoint> pts{{1.0, SParamList(std::vector<Complex>(9, {0.2, 0.0}))},
                                     {2.0, SParamList(std::vector<Complex>(9, {0.4, 0.0}))}};
    // Nine values make a three-port, and index 5 is one of them. 1.25 lies a quarter of the way
    // from 1 to 2 GHz, so the read value is 0.2 + 0.25·(0.4-0.2) = 0.25.
    const auto v = markerValueAt(pts, 5, 1.25, ChartType::smithChart);
    ASSERT_TRUE(v);
    EXPECT_DOUBLE_EQ(v->re, 0.25);
    // Index 9 is past the nine values, and 2.0001 is past the last point, so neither reads a
    // value.
    EXPECT_FALSE(markerValueAt(pts, 9, 1.5, ChartType::smithChart));
    EXPECT_FALSE(markerValueAt(pts, 0, 2.0001, ChartType::smithChart));
}

TEST(MarkerFiles, ASetWithoutPointsHasNoRowsAndTheOthersKeepTheirOwnNames) {
    auto empty = makeRFFile("table.csv", std::vector<TouchstonePoint>{});
    // Chips {0, 1} under two ports are S11 and S21. The empty set gives no rows, but the two-port
    // still stands as set 2.
    const auto rows = tableRows(markerTable({empty, makeSet("x", 2, {1.0})}, {{0, 1}, 2, {1.0}}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].setNumber, 2);
    EXPECT_EQ(rows[1].label, "S21");
}

TEST(MarkerFiles, SortKeysTieBreaksAndDirection) {
    // Set 1 "b": S11 -3 dB, S21 not a number; set 2 "a": S11 -1 dB, S21 -3 dB; at the marker.
    const auto b = twoPort("b", {1.0, 2.0}, {{-3.0, kNaN}, {-3.0, kNaN}});
    const auto a = twoPort("a", {1.0, 2.0}, {{-1.0, -3.0}, {-1.0, -3.0}});
    struct Case {
        std::optional<int> column;
        bool ascending;
        std::vector<std::pair<int, int>> order;  // (set, index)
    };
    // Columns count as in the CSV: 0 is the set number, 1 the file name, 2 Sij and 3 the first
    // marker. With no column the rows keep set-then-parameter order. Column 3 ascending traced:
    // NaN (1,1), then -3 dB for both (1,0) and (2,1), kept in their order, then -1 dB (2,0).
    const std::vector<Case> cases{
        {std::nullopt, true, {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {0, false, {{2, 1}, {2, 0}, {1, 1}, {1, 0}}},
        {1, true, {{2, 0}, {2, 1}, {1, 0}, {1, 1}}},
        {2, true, {{1, 0}, {2, 0}, {1, 1}, {2, 1}}},
        {2, false, {{2, 1}, {1, 1}, {2, 0}, {1, 0}}},
        {3, true, {{1, 1}, {1, 0}, {2, 1}, {2, 0}}},  // NaN lowest; equal keys keep their order
        {3, false, {{2, 0}, {1, 0}, {2, 1}, {1, 1}}},
        {4, true, {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},  // past the markers: no sorting
    };
    for (const auto& c : cases) {
        // Tags each case as column·10 + direction. For example, column 3 descending traces 30, and
        // no column ascending traces -9.
        SCOPED_TRACE(c.column.value_or(-1) * 10 + c.ascending);
        const auto rows = tableRows(
            markerTable({b, a}, {{0, 1}, 2, {1.0}, {}, ChartType::magnitudeDB, c.column, c.ascending}));
        std::vector<std::pair<int, int>> got;
        for (const auto& r : rows) got.emplace_back(r.setNumber, r.paramIndex);
        EXPECT_EQ(got, c.order);
    }
    // A marker outside a set's points reads nothing, which sorts lowest too.
    const auto rows = tableRows(markerTable({b, twoPort("c", {1.5, 2.0}, {{0.0, 0.0}, {0.0, 0.0}})},
                                            {{0}, 2, {1.0}, {}, ChartType::magnitudeDB, 3, true}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].setNumber, 2);
    EXPECT_FALSE(rows[0].values[0]);
}

TEST(MarkerFiles, DeltaLinesNeedOneIndexTwoRowsAndAVisibleFirstSet) {
    // S21 of each set at 1 and 2 GHz; set 2 ends before the second marker.
    const std::vector<RFFilePtr> sets{twoPort("a", {1.0, 2.0}, {{0.0, -2.0}, {0.0, -1.0}}),
                                      twoPort("b", {0.5, 1.0}, {{0.0, -5.0}, {0.0, -5.0}}),
                                      twoPort("c", {1.0, 2.0}, {{0.0, -2.5}, {0.0, -4.0}})};
    MarkerTableAsk ask{{1}, 2, {1.0, 2.0}};
    ask.deltaMode = true;
    // Deltas are D1's value minus each other row's value. D1-D2 is -2 - (-5) = 3.00 at M1 and N/A
    // at M2, where set 2 has no data. D1-D3 is -2 - (-2.5) = 0.50 and -1 - (-4) = 3.00.
    const auto table = markerTable(sets, ask);
    ASSERT_EQ(table.deltaRowCount(), 2u);
    EXPECT_EQ(markerValuesCsvText(table, 0.0),
              "Dn,File name,Sij,M1,M2\n,,,1000.00,2000.00\n"
              "D1,a,S21,-2.00,-1.00\nD2,b,S21,-5.00,N/A\nD3,c,S21,-2.50,-4.00\n"
              "D1-D2,,S21,3.00,N/A\nD1-D3,,S21,0.50,3.00\n");
    // Set 1's row need not stand first: the deltas follow the rows' order.
    MarkerTableAsk byPlace = ask;
    // Sorting by set number descending lists D3, D2, D1. The delta lines follow that order, so
    // D3's delta comes first.
    byPlace.sortColumn = 0;
    byPlace.ascending = false;
    const auto deltas = deltaRows(markerTable(sets, byPlace));
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[0].setNumber, 3);
    EXPECT_EQ(deltas[1].setNumber, 2);

    // Delta lines appear only with delta mode on, exactly one chip, a visible set 1, and at least
    // two rows. Each check below breaks one of these conditions.
    MarkerTableAsk off = ask;
    off.deltaMode = false;
    EXPECT_EQ(markerTable(sets, off).deltaRowCount(), 0u);
    MarkerTableAsk twoChips = ask;
    twoChips.chips = {0, 1};
    EXPECT_EQ(markerTable(sets, twoChips).deltaRowCount(), 0u);
    auto hidden = sets;
    // A new set is made for the hidden case rather than changing sets[0], which the last check
    // still reads.
    hidden[0] = twoPort("a", {1.0, 2.0}, {{0.0, -2.0}, {0.0, -1.0}});
    hidden[0]->isVisible = false;  // D1 hidden
    EXPECT_EQ(markerTable(hidden, ask).deltaRowCount(), 0u);
    EXPECT_EQ(markerTable({sets[0]}, ask).deltaRowCount(), 0u);  // one row
}
