/*
 * Checks that reading a markers file refuses one holding more numbers than kMaxChartMarkers, with
 * an error naming the count, while non-number elements are not counted. Each case rewrites one
 * JSON file in the temp directory, named by process id, and the file is removed at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chart/marker_model.h"
#include "chart/markers_file_read.h"
#include "rf/number_text.h"

using namespace korvex;

namespace {

// A markers file of n numbers, and `texts` strings among them that are not markers.
std::string markersText(std::size_t n, std::size_t texts = 0) {
    std::string text = R"({"version":1,"unit":"GHz","markers":[)";
    for (std::size_t i = 0; i < texts; ++i) text += "\"x\",";
    // Markers cycle through 0.5 to 0.9; for example, i = 7 gives ",0.7". The text strings come
    // first, each with its own trailing comma, so the list stays valid JSON.
    for (std::size_t i = 0; i < n; ++i) text += (i ? ",0." : "0.") + std::to_string(5 + i % 5);
    return text + "]}";
}

}  // namespace

TEST(MarkersFileRead, AFileOfMoreMarkersThanAChartTakesIsRefusedNamingTheCount) {
    const auto path =
        std::filesystem::temp_directory_path() / ("korvex_markers_" + std::to_string(::getpid()) + ".json");
    // Elements that are not numbers are no markers: they count for nothing.
    std::ofstream(path) << markersText(kMaxChartMarkers, 100'000);
    EXPECT_EQ(readMarkersFile(path.string())->size(), kMaxChartMarkers);
    // One over the limit and a million are both refused, and the message names each count.
    for (const std::size_t n : {kMaxChartMarkers + 1, std::size_t{1'000'000}}) {
        std::ofstream(path) << markersText(n);
        try {
            readMarkersFile(path.string());
            ADD_FAILURE() << "accepted " << n;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "the file holds " + std::to_string(n) +
                                                 " markers, more than the " +
                                                 std::to_string(kMaxChartMarkers) + " a chart may take");
        }
    }
    std::filesystem::remove(path);
}
