#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "rf/rf_file.h"

namespace korvex {

// How a data set's band lies against the frequencies it is read at. Every interpolation of a data
// set here holds the first point's values below its band and the last point's above it rather than
// extrapolating: such values are copies, not measurements, so whatever reads a set beyond its band
// counts them here and tells the user how many its result holds.
struct EndValueFill {
    std::size_t below = 0;  // frequencies below the set's first point
    std::size_t above = 0;  // frequencies above its last point
    std::size_t read = 0;   // frequencies read, within the band or not
    double bandStartGhz = 0.0;
    double bandStopGhz = 0.0;

    std::size_t filled() const { return below + above; }
    // Some frequency read lies within the band, or those read lie on both sides of it. Frequencies
    // all on one side share nothing with the band: every value read there is one end point's.
    bool sharesBand() const { return read > filled() || (below > 0 && above > 0); }
    // Counts of the same set read at more frequencies; the band stays.
    EndValueFill& operator+=(const EndValueFill& more);
};

// Whether the frequency `ghz` lies within the band `bandStartGhz`..`bandStopGhz` as every count
// here takes it: on an end or within a rounding step of it counts as within.
bool withinBand(double bandStartGhz, double bandStopGhz, double ghz);

// How the frequencies `ghz` lie against the band of `points` (ascending frequencies, GHz). A
// frequency on the first or last point, or within a rounding step of it, is within the band. Nothing is
// counted for an empty set.
EndValueFill endValueFill(const std::vector<TouchstonePoint>& points, std::span<const double> ghz);
// The same at the frequencies of the points `at`.
EndValueFill endValueFill(const std::vector<TouchstonePoint>& points, const std::vector<TouchstonePoint>& at);
// The same against a band given by its ends (GHz), for a band that no single set's points hold.
EndValueFill endValueFill(double bandStartGhz, double bandStopGhz, std::span<const double> ghz);

// "0.5 to 3.5 GHz"
std::string bandText(double startGhz, double stopGhz);

// "300 of 601 points lie beyond the band of amp.s2p (0.5 to 3.5 GHz) and hold its end values (50
// below, 250 above)"; empty when no point does.
std::string endValueText(const EndValueFill& fill, const std::string& sourceName);

// The same sentence for other things and outcomes: "<filled> of <read> <things> lie beyond <bandOwner>
// (<band>) and <outcome> (<n> below, <m> above)"; empty when nothing lies beyond the band.
std::string beyondBandText(const EndValueFill& fill, const std::string& things, const std::string& bandOwner,
                           const std::string& outcome);

}  // namespace korvex
