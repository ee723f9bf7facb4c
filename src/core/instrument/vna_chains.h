#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// Makes the analyser store a Touchstone file of the ports, brings it over and writes it to `path`.
// ENA-class analysers take the store-and-transfer route through their drives; PNA-class analysers
// are tried with six alternatives, first the direct port-data query.
ChainReply saveSnpEna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path);
ChainReply saveSnpPna(ScpiSession& session, int numPorts, const std::vector<int>& ports,
                      const std::filesystem::path& path);

// Captures the analyser's screen as the PNG or BMP bytes it delivers and writes them to `path`,
// creating its folder. The PNA-class reply names the alternative that produced the image.
ChainReply getImageEna(ScpiSession& session, const std::filesystem::path& path);
ChainReply getImagePna(ScpiSession& session, const std::filesystem::path& path);

}  // namespace korvex
