#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chart/markers_file_read.h"
#include "rf/number_text.h"

using namespace korvex;

namespace {

std::string markersText(std::size_t n) {
    std::string text = R"({"version":1,"unit":"GHz","markers":[)";
    for (std::size_t i = 0; i < n; ++i) text += (i ? ",0." : "0.") + std::to_string(5 + i % 5);
    return text + "]}";
}

}  // namespace

TEST(MarkersFileRead, CountsOnlyTheTopLevelListAndStopsPastTheLimit) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t count;
    };
    const Case cases[] = {
        {markersText(3), 10, 3},
        {markersText(50), 10, 11},  // stopped one past the limit
        {R"({"other":[1,2,3],"markers":[[1,2],{"a":[3]},4]})", 10, 3},
        {R"({"nested":{"markers":[1,2,3]}})", 10, 0},
        {R"([1,2,3])", 10, 0},
        {R"({"markers":[1,2,)", 10, 2},  // cut short: what came before
    };
    for (const Case& c : cases) EXPECT_EQ(countMarkersUpTo(c.text, c.limit), c.count) << c.text;
}

TEST(MarkersFileRead, AFileOfTooManyMarkersIsRefusedNamingTheCount) {
    const auto path =
        std::filesystem::temp_directory_path() / ("korvex_markers_" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << markersText(kMaxMarkersPerFile);
    EXPECT_EQ(readMarkersFile(path.string()).size(), kMaxMarkersPerFile);
    std::ofstream(path) << markersText(1'000'000);
    try {
        readMarkersFile(path.string());
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the file holds 1000000 markers, more than the 1000 a chart may take");
    }
    std::filesystem::remove(path);
}
