// Reads one Touchstone file with the shared reader and prints its port and point counts and the
// reading speed, or with --json a few samples at full precision, so that the reader can be checked
// and timed side by side with other Touchstone tools. Zip archives are left to the program: without
// them this tool carries no zip library, whose loading would cost more than reading most files.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "rf/number_text.h"
#include "rf/touchstone_reader.h"

namespace {

std::string number17(double v) {
    if (!std::isfinite(v)) return "null";  // JSON has no NaN or infinity
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (path.empty()) {
            path = argv[i];
        } else {
            path.clear();
            break;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: touchstone_read FILE [--json]\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        // Held to the end: the system takes a large sweep back at exit faster than it is freed.
        const korvex::RFFile& file =
            (new korvex::TouchstoneRead(korvex::readSharedTouchstoneFile(path)))->file;
        std::error_code ec;
        const double megabytes = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::size_t points = file.s2pData.size();
        if (!json) {
            std::printf("ports: %d\npoints: %zu\nMB/s: %.1f\n", file.portCount(), points,
                        seconds > 0 ? megabytes / seconds : 0.0);
            std::fflush(stdout);
            std::_Exit(0);
        }
        std::string out = "{\"ports\": ";
        out += std::to_string(file.portCount());
        out += ", \"points\": ";
        out += std::to_string(points);
        out += ", \"samples\": [";
        if (points > 0) {
            const std::size_t picks[] = {0, (points - 1) / 2, points - 1};
            for (std::size_t k = 0; k < 3; ++k) {
                const korvex::TouchstonePoint& p = file.s2pData[picks[k]];
                if (k > 0) out += ", ";
                out += "{\"index\": ";
                out += std::to_string(picks[k]);
                out += ", \"freq_ghz\": ";
                out += number17(p.freq);
                out += ", \"s\": [";
                for (std::size_t j = 0; j < p.sParams.size(); ++j) {
                    if (j > 0) out += ", ";
                    out += '[';
                    out += number17(p.sParams[j].re);
                    out += ", ";
                    out += number17(p.sParams[j].im);
                    out += ']';
                }
                out += "]}";
            }
        }
        out += "]}\n";
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
        std::_Exit(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "touchstone_read: %s\n", e.what());
        return 1;
    }
}
