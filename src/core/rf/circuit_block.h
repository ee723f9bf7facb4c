#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "rf/json_budget.h"
#include "rf/rf_file.h"

namespace korvex {

// Kinds of circuit block. The order is the stored index; the names are part of the circuit file
// format and the simulator reads side and element letters from them.
enum class BlockType {
    port,
    seriesR,
    seriesL,
    seriesC,
    shuntR,
    shuntL,
    shuntC,
    s2p,
    seriesLine,
    shuntStubOpen,
    seriesParaLC,
    seriesParaLR,
    seriesParaRC,
    shuntSerLC,
    shuntSerLR,
    shuntSerRC,
};

inline constexpr BlockType kAllBlockTypes[] = {
    BlockType::port,         BlockType::seriesR,       BlockType::seriesL,      BlockType::seriesC,
    BlockType::shuntR,       BlockType::shuntL,        BlockType::shuntC,       BlockType::s2p,
    BlockType::seriesLine,   BlockType::shuntStubOpen, BlockType::seriesParaLC, BlockType::seriesParaLR,
    BlockType::seriesParaRC, BlockType::shuntSerLC,    BlockType::shuntSerLR,   BlockType::shuntSerRC,
};

std::string_view name(BlockType t);
// "BlockType.seriesL".
std::optional<BlockType> blockTypeFromName(std::string_view n);

// One element of the simulator's circuit chain. Built with designated initializers; a block made
// without an id takes a fresh one from nextId(). Attached data sets are shared records: copies of
// a block refer to the same RFFile as the block they came from.
struct CircuitBlock {
    std::string id = nextId();
    BlockType type = BlockType::port;
    double value = 0.0;
    double value2 = 0.0;
    bool hasTJunction = false;
    double designFreq = 2.4;  // GHz
    RFFilePtr s2pFile = nullptr;
    RFFilePtr s2pFile2 = nullptr;
    bool isBypassed = false;
    int snpPortIn = 1;
    int snpPortOut = 2;
    bool isReal = false;
    bool isReal2 = false;

    // "blk_" and a process-wide counter, incremented after every call; never reset.
    static std::string nextId();

    bool isSeries() const;
    bool isShunt() const;
    bool isComposite() const;
    bool isTLine() const;

    // Short symbol of the kind ("L", "S2P", "L||C", ...).
    std::string label() const;
    // Value text shown on the block; several values on separate lines.
    std::string getFormattedValue() const;

    // Every field copied, the same id and the same attached records.
    CircuitBlock clone() const { return *this; }

    nlohmann::ordered_json toJson() const;
    // What toJson's data set comes to at least, from its count of points alone: every point is
    // written in one shape, and each of its numbers in a few characters or more.
    JsonSize dataJsonSizeAtLeast() const;
    // Reads a block from its JSON map. A value of the wrong JSON kind throws korvex::Error and no
    // block is returned. A map without "id" takes a fresh id, unique within the process.
    static CircuitBlock fromJson(const nlohmann::ordered_json& j);
    static CircuitBlock fromJson(const nlohmann::json& j);

  private:
    int _getParamCount() const;
};

}  // namespace korvex
