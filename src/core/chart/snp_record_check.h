#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvex {

// What the values of a Touchstone text say beside the records the chart reader made of them.
struct SnpRecordCheck {
    // Values after the last complete record of the port count the reader used.
    std::uint64_t leftover = 0;
    // When values are left over: the smallest port count from 1 to 6 whose records take up every
    // value with frequencies that never fall, when there is one. A ".s2p" holding one-port records
    // shows 1 here; a file cut off in its last record shows none.
    std::optional<int> dataPorts;
};

// Counts the values of the data lines (comments after "!", the option line and keyword lines in
// square brackets are left out) against records of `ports` ports.
SnpRecordCheck checkSnpRecords(std::string_view text, int ports);

}  // namespace korvex
