#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "rf/rf_file.h"

namespace korvex {

// What the chart shows of one data set: the points its traces are drawn from, and the impedance
// (ohms) each port of those points is referred to, 50 ohms for a port beyond the list. Every marker
// read-out takes its values from here, so that none of them reads other data than the traces show.
struct ShownData {
    std::span<const TouchstonePoint> points;
    std::span<const double> references;
};

// The set's own points and references: what it shows while no view (de-embedding) replaces them.
ShownData ownShownData(const RFFile& set);

// How a chart finds what it shows of a set; an empty one means every set shows its own.
using ShownDataOf = std::function<ShownData(const RFFile&)>;
ShownData shownDataOf(const ShownDataOf& of, const RFFile& set);

// The impedance value `position` of a point with `valueCount` values is read against: that of port
// i of its Sij, the port whose outgoing wave it measures, so that a reflection Sii is read against
// its own port. 50 ohms for a port the list does not reach.
double valueReference(std::span<const double> references, std::size_t valueCount, std::size_t position);

}  // namespace korvex
