#pragma once

// scikit-rf's answers for the reference-impedance fixtures (tests/data/reference, written by
// make_reference_data.py there), read without Python.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "rf/complex.h"

namespace korvex::testing {

// One network of the file: per point its frequency (Hz) and its matrix row by row.
struct GoldenNetwork {
    std::vector<double> hz;
    std::vector<std::vector<Complex>> s;
    int ports = 0;
};

inline std::string referenceDataPath(const std::string& file) {
    return std::string(KORVEX_TEST_DATA) + "/reference/" + file;
}

// scikit-rf's networks in a file of lines "case what point i j freqHz re im", by "case what"
// ("r75 sim").
inline std::map<std::string, GoldenNetwork> goldenNetworks(const std::string& path) {
    std::map<std::string, GoldenNetwork> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string c, what;
        std::size_t point = 0;
        int i = 0, j = 0;
        double hz = 0, re = 0, im = 0;
        f >> c >> what >> point >> i >> j >> hz >> re >> im;
        GoldenNetwork& g = out[c + " " + what];
        if (g.hz.size() <= point) {
            g.hz.resize(point + 1);
            g.s.resize(point + 1);
        }
        g.hz[point] = hz;
        g.s[point].push_back({re, im});
        g.ports = std::max(g.ports, i);
    }
    return out;
}

inline std::map<std::string, GoldenNetwork> referenceGolden() {
    return goldenNetworks(referenceDataPath("expected.txt"));
}

}  // namespace korvex::testing
