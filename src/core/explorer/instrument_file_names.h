#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::explorer {

// The base name of an instrument file from the file-name field: trimmed, "DATA" when empty, and
// without its last extension ("meas.old.s2p" gives "meas.old"). Throws korvex::Error when the
// result is not one path component, so a typed name can never place a file outside the folder.
std::string instrumentBaseName(std::string_view fieldText);

// The first free path of "<base><ext>", "<base>_1<ext>", "<base>_2<ext>", ... in `folder`: a
// path is taken when anything is there or `reserved` says so (a save still under way).
std::filesystem::path uniqueInstrumentPath(
    const std::filesystem::path& folder, const std::string& base, const std::string& ext,
    const std::function<bool(const std::filesystem::path&)>& reserved = {});

// The port count of a format such as "S4P": its digits, 2 when it has none.
int formatPortCount(std::string_view format);

// The ports typed for a save: comma-separated, blanks trimmed, empty pieces dropped. `error` is
// the message for the user when the count differs from the format's or a piece is not an integer.
struct PortList {
    std::vector<int> ports;
    std::string error;
};
PortList parsePortList(std::string_view text, std::string_view format);

}  // namespace korvex::explorer
