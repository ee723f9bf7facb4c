// The short lists typed or stored as text: the ports of an analyser save (the first line is the
// format, e.g. "S4P"), the measured window size of a configuration, and the band names of the
// summary table.
#include <algorithm>
#include <cmath>
#include <exception>

#include "config/korvex_config.h"
#include "convert/summary_table.h"
#include "explorer/instrument_file_names.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    const std::string_view text = fuzz::bytesOf(data, size);
    const auto split = fuzz::splitName(text);

    // The format comes from the analyser section's list, which names one port or more: either the
    // ports the format asks for, or no port and a message.
    const int n = explorer::formatPortCount(split.name);
    const auto ports = explorer::parsePortList(split.content, split.name);
    if (n >= 1 && ports.error.empty() == ports.ports.empty()) std::terminate();
    if (!ports.ports.empty() && static_cast<long>(ports.ports.size()) != n) std::terminate();

    if (const auto window = parseMeasuredWindowSize(text)) {
        if (!std::isfinite(window->width) || !std::isfinite(window->height) || !(window->width > 200) ||
            !(window->height > 200))
            std::terminate();
    }

    const auto bands = _parseBandNamesSet(text);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].empty() || bands[i].find_first_of(", \t\n\r\v\f") != std::string::npos) std::terminate();
        if (std::find(bands.begin(), bands.begin() + static_cast<long>(i), bands[i]) !=
            bands.begin() + static_cast<long>(i))
            std::terminate();
    }
    return 0;
}
