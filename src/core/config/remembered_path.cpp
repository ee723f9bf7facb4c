/*
 * Reads the configuration path remembered under a key, rewriting a ".json" ending (in any case) to
 * ".pcf" for the ".pcf" row and saving that back, and builds a default file name from an
 * extension.
 */
#include "config/remembered_path.h"

#include <algorithm>
#include <cctype>

namespace korvex {

std::optional<std::string> loadRememberedPath(KeyValueStore& store, const std::string& pathKey,
                                              const std::string& extension) {
    std::optional<std::string> path = store.getString(pathKey);
    if (!path || path->empty()) return std::nullopt;
    // The length check keeps the five-character tail within the string.
    if (extension == ".pcf" && path->size() >= 5) {
        std::string tail = path->substr(path->size() - 5);
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (tail == ".json") {
            path->replace(path->size() - 5, 5, ".pcf");
            // Storing the rewritten path means later loads read ".pcf" directly, so the conversion
            // happens once.
            store.setString(pathKey, *path);
        }
    }
    return path;
}

std::string defaultConfigFileName(const std::string& extension) {
    // Any extension other than ".pcfs" gets "PLOT", so ".s2p" would give "PLOT.s2p".
    return (extension == ".pcfs" ? "SIM_Plot" : "PLOT") + extension;
}

}  // namespace korvex
