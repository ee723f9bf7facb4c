#pragma once

// The largest file RF engineers convert: a ten-port sweep of 20,001 points, written the way an
// instrument writes it (GHz frequencies, real and imaginary parts with ten significant digits, four
// pairs to a line). Shared by the converter's engine and window benchmarks.

#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace korvex::bench {

inline void writeTenPortSweep(const std::filesystem::path& path) {
    auto appendNumber = [](std::string& out, double v) {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 9);
        out.append(buf, r.ptr);
    };
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-0.7, 0.7);
    std::string out = "! generated ten-port sweep\n# GHz S RI R 50\n";
    const int points = 20'001;
    for (int i = 0; i < points; ++i) {
        appendNumber(out, 0.01 + 20.0 * i / (points - 1));
        for (int k = 0; k < 100; ++k) {
            if (k > 0 && k % 4 == 0) out += '\n';
            out += ' ';
            appendNumber(out, unit(rng));
            out += ' ';
            appendNumber(out, unit(rng));
        }
        out += '\n';
    }
    std::ofstream(path, std::ios::binary) << out;
}

}  // namespace korvex::bench
