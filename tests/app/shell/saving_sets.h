#pragma once

#include <string>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// Sets whose values all differ, large enough that making and writing their texts takes a while.
inline std::vector<RFFilePtr> someSets(int count, int points) {
    std::vector<RFFilePtr> sets;
    for (int k = 0; k < count; ++k) {
        std::vector<TouchstonePoint> data;
        for (int i = 0; i < points; ++i) {
            const double x = k + i * 1e-4;
            data.push_back({1.0 + i * 1e-5,
                            {{0.1 + x, -x}, {1e-9 * (k + 1), 0.5}, {-0.25, x * 1e-12}, {0.7, 0.01 * k}}});
        }
        sets.push_back(makeRFFile("set" + std::to_string(k) + ".s2p", std::move(data)));
    }
    return sets;
}

}  // namespace korvex
