#pragma once

#include <optional>
#include <string>

namespace korvex {

// The part of the settings store the configuration row uses, so that the rules below run against
// a store of a test's own.
class KeyValueStore {
  public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
};

// The configuration file remembered under `pathKey`, or none. Older plot rows remembered a ".json"
// file: for the ".pcf" row such a path (any case) is converted to ".pcf" and stored back, once.
std::optional<std::string> loadRememberedPath(KeyValueStore& store, const std::string& pathKey,
                                              const std::string& extension);

// "PLOT" for ".pcf", "SIM_Plot" for ".pcfs", followed by the extension.
std::string defaultConfigFileName(const std::string& extension);

}  // namespace korvex
