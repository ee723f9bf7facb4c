/*
 * Checks that getZ2PTestData converts mil dimensions to millimetres and gives out block lists
 * shared with the model. It also checks that each block insertion edits those lists and runs one
 * simulation. An index outside the list throws std::out_of_range without simulating.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "sim/z2p_callbacks.h"

using namespace korvex;

TEST(Z2PCallbacks, MapUnitsAndSharedLists) {
    SimulatorModel m;
    m.hUnit = "mil";
    m.h = 20;
    m.tUnit = "mil";
    m.t = 10;
    m.activeOutputPort = 3;
    Z2PTestData d;
    getZ2PTestData(m, d);
    // 20 mil at 0.0254 mm per mil gives 0.508 mm; the 10 mil thickness gives 0.254 mm.
    EXPECT_NEAR(d.subHmm, 0.508, 1e-12);
    EXPECT_NEAR(d.subTmm, 0.254, 1e-12);
    EXPECT_DOUBLE_EQ(d.calcWmm, 1.13);
    EXPECT_TRUE(d.outputBlocks->empty());
    EXPECT_FALSE(m.outputBranches.count(3));  // the empty list is not stored
    EXPECT_FALSE(d.dutBlock);

    int sims = 0;
    m.onSimulated = [&](const SimulationOutput&) { ++sims; };
    const CircuitBlock a{.type = BlockType::shuntC, .value = 1e-12};
    const CircuitBlock b{.type = BlockType::seriesL, .value = 2e-9};
    addInputBlockAtStart(m, a);
    insertInputBlock(m, 1, b);
    ASSERT_EQ(d.inputBlocks->size(), 2u);  // a map built before the calls sees them
    EXPECT_EQ((*d.inputBlocks)[0].id, a.id);
    EXPECT_EQ((*d.inputBlocks)[1].id, b.id);
    addOutputBlockAtStart(m, 3, b);
    insertOutputBlock(m, 3, 1, a);
    // addOutputBlockAtStart put b at index 0, and inserting a at index 1 leaves b nearest the
    // device.
    EXPECT_EQ(m.outputBranches.at(3)[0].id, b.id);  // next to the device
    EXPECT_EQ(m.outputBranches.at(3)[1].id, a.id);
    // Each of the four successful insertions simulates once.
    EXPECT_EQ(sims, 4);
}

TEST(Z2PCallbacks, IndexOutsideTheListThrowsWithoutSimulating) {
    SimulatorModel m;
    int sims = 0;
    m.onSimulated = [&](const SimulationOutput&) { ++sims; };
    // Branch 4 starts empty, so index 1 lies past its end.
    EXPECT_THROW(insertOutputBlock(m, 4, 1, CircuitBlock{.type = BlockType::seriesL}), std::out_of_range);
    EXPECT_TRUE(m.outputBranches.count(4));  // the branch was made before the check
    EXPECT_THROW(insertInputBlock(m, -1, CircuitBlock{.type = BlockType::seriesL}), std::out_of_range);
    // Neither throwing call reached the simulation.
    EXPECT_EQ(sims, 0);
}
