#pragma once

// The marker benchmarks' data: four two-port sets of 100,001 points from 0.5 to 6 GHz, each a
// line of its own delay, and twenty markers spread over them.
#include <cmath>
#include <string>
#include <vector>

#include "rf/rf_file.h"

namespace korvex::bench {

inline std::vector<RFFilePtr> fourBigTwoPortSets() {
    std::vector<RFFilePtr> sets;
    for (int s = 0; s < 4; ++s) {
        std::vector<TouchstonePoint> pts;
        pts.reserve(100001);
        for (int i = 0; i <= 100000; ++i) {
            const double f = 0.5 + 5.5 * i / 100000.0;
            const double ph = -2 * M_PI * f * (1.0 + s);
            pts.emplace_back(
                f, SParamList(std::vector<Complex>(4, Complex{0.5 * std::cos(ph), 0.5 * std::sin(ph)})));
        }
        sets.push_back(makeRFFile("set" + std::to_string(s) + ".s2p", std::move(pts)));
    }
    return sets;
}

inline std::vector<double> twentyMarkers() {
    std::vector<double> m;
    for (int k = 0; k < 20; ++k) m.push_back(0.6 + 0.27 * k);
    return m;
}

}  // namespace korvex::bench
