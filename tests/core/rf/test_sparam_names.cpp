/*
 * Checks how S-parameters are named and placed by position. Below ten ports a name is "S" followed
 * by two digits; from ten ports on it is "S_i_j". Position, port pair and name must convert in
 * every direction, and a device's names must all differ.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rf/csv_import.h"
#include "rf/sparam_names.h"

using namespace korvex;

TEST(SParamNames, NamesByDeviceSize) {
    struct Case {
        int ports;
        std::size_t position;
        const char* name;
    };
    // A two-port is held column by column, so position 1 is S21. A three-port is held row by row,
    // so position 1 is S12.
    const Case cases[] = {
        {1, 0, "S11"},        {2, 0, "S11"},
        {2, 1, "S21"},        {2, 2, "S12"},
        {2, 3, "S22"},        {3, 1, "S12"},
        {3, 3, "S21"},        {9, 8, "S19"},
        {9, 9, "S21"},        {9, 80, "S99"},
        {10, 0, "S_1_1"},     {10, 1, "S_1_2"},
        {10, 9, "S_1_10"},    {10, 10, "S_2_1"},
        {10, 90, "S_10_1"},   {10, 99, "S_10_10"},
        {12, 10, "S_1_11"},   {12, 11, "S_1_12"},
        {12, 120, "S_11_1"},  {12, 9 * 12 + 11, "S_10_12"},
        {12, 143, "S_12_12"}, {99, 98 * 99 + 98, "S_99_99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports, position " + std::to_string(c.position));
        EXPECT_EQ(sParamName(c.ports, c.position), c.name);
        // Each case is checked as a round trip: position to port pair, and the pair back to both
        // the name and the position.
        const auto [i, j] = portsOf(c.ports, c.position);
        EXPECT_EQ(sParamName(c.ports, i, j), c.name);
        EXPECT_EQ(static_cast<std::size_t>(valuePosition(c.ports, i, j)), c.position);
    }
    // A pair named without its device: a port of ten or more sets both apart.
    EXPECT_EQ(sParamName(0, 2, 1), "S21");
    EXPECT_EQ(sParamName(0, 1, 11), "S_1_11");
    EXPECT_EQ(sParamName(3, 11, 1), "S_11_1");
}

TEST(SParamNames, EveryNameOfADeviceIsItsOwnAndInOneForm) {
    for (const int ports : {2, 9, 10, 12, 99}) {
        SCOPED_TRACE(std::to_string(ports) + " ports");
        std::set<std::string> names;
        for (std::size_t p = 0; p < static_cast<std::size_t>(ports * ports); ++p) {
            const std::string name = sParamName(ports, p);
            names.insert(name);
            const auto [i, j] = portsOf(ports, p);
            const std::string apart = "S_" + std::to_string(i) + "_" + std::to_string(j);
            EXPECT_EQ(name, ports < 10 ? "S" + std::to_string(i) + std::to_string(j) : apart);
        }
        // The set keeps only distinct names, so its size equalling ports squared means no two
        // positions share a name.
        EXPECT_EQ(names.size(), static_cast<std::size_t>(ports * ports));
    }
}
