#pragma once

#include <stdexcept>
#include <string>

#include "bands/band_tables.h"

namespace korvex::test {

// A band of the tables by name; a test that names a band the tables lack fails loudly.
inline const BandDef& band(const std::string& name) {
    for (const BandDef* b : allBands())
        if (b->name == name) return *b;
    throw std::runtime_error("no band " + name);
}

inline const BandSegment& segment(const std::string& bandName, const std::string& segName) {
    for (const BandSegment& s : band(bandName).segments)
        if (s.name == segName) return s;
    throw std::runtime_error("no segment " + segName + " in " + bandName);
}

}  // namespace korvex::test
