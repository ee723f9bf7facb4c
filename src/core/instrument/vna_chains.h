#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/scpi_session.h"

namespace korvex {

// The outcome of one command chain: success with an optional tag of the alternative that worked,
// or the failure's text.
struct ChainReply {
    bool ok = false;
    std::string error;
    std::optional<std::string> option;
};

// Turns BMP bytes into PNG bytes; an empty result means the image could not be converted.
using BmpToPng = std::function<std::string(std::string_view bmp)>;

// Makes the analyser store a Touchstone file of the ports, brings it over and writes it to `path`.
// ENA-class analysers take the store-and-transfer route through their drives (a store refused
// through the error queue moves on to the next drive); PNA-class analysers are tried with six
// alternatives, first the direct port-data query. Only Touchstone text is written; a failed local
// write ends the chain with its cause.
ChainReply saveSnpEna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path);
ChainReply saveSnpPna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path);

// Captures the analyser's screen and writes it to `path`, creating its folder. Only PNG or BMP
// bytes count as an image; a BMP bound for a ".png" name is converted first. The PNA-class reply
// names the alternative that produced the image.
ChainReply getImageEna(ScpiSession& session, const std::filesystem::path& path, const BmpToPng& toPng);
ChainReply getImagePna(ScpiSession& session, const std::filesystem::path& path, const BmpToPng& toPng);

}  // namespace korvex
