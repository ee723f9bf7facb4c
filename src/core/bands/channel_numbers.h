#pragma once

#include <optional>
#include <string_view>

#include "bands/band_tables.h"

// Channel numbers to and from frequencies in MHz for LTE (EARFCN), NR (NR-ARFCN on the global
// raster), UMTS (UARFCN) and GSM (ARFCN). Every function gives nothing where no answer exists and
// never throws. `range` is the segment the channel belongs to and `segmentName` its direction
// ("UL", "DL", "TDD", "SDL"); band names pick the per-band constants ("B71", "U4", "EGSM900").
// Frequencies are rounded to the nearest channel, halves away from zero. A frequency on a segment
// edge counts as inside even when the arithmetic lands a rounding error beyond it.
namespace korvex {

// Edges and raster points are sums of decimal steps that doubles hold only approximately; a
// micro-hertz slack keeps a channel on the edge inside without admitting its neighbour.
inline constexpr double kEdgeSlackMhz = 1e-6;

// Inclusive test of a frequency against a segment, with the slack above.
inline bool withinSegment(double freqMhz, const FreqRange& range) {
    return freqMhz >= range.low - kEdgeSlackMhz && freqMhz <= range.high + kEdgeSlackMhz;
}

// Whether the band's channel numbering is held: LTE and UMTS bands number their channels from
// offsets of their own, and a band whose offsets are not held has no channel numbers, so every
// conversion below gives nothing for it and no search lists it. NR's global raster and the GSM and
// WiFi bands are always held.
bool channelNumbersHeld(const BandDef& band);

// Whether the segment of the band holds the channel number: the one rule for which band a channel
// lies in. An LTE segment numbers its channels from its offset at the low edge up to one 100 kHz step
// below its top edge, the top edge itself being the next band's first channel; NR, UMTS and GSM hold
// the channels whose frequency lies in the segment, edges included. Nothing is held where the band's
// channel numbers are not, nor in a WiFi band.
bool segmentHoldsChannel(const BandDef& band, const BandSegment& segment, int channel);

// Decimals of MHz that write every channel frequency of the technology: three for NR, whose rasters
// step by 5, 15 and 60 kHz; one for LTE's 100 kHz and the 200 kHz of UMTS and GSM.
int channelRasterDecimals(RadioTech tech);

// Channels 0 to 262143, counted from the band's offset at the segment's low edge. The frequency is
// not tested against the segment. Nothing for a band or direction whose offset is not held.
std::optional<int> freqToLteEarfcn(const FreqRange& range, std::string_view segmentName,
                                   std::string_view bandName, double freqMhz);
// Accepts frequencies up to 0.1 MHz beyond either edge of the segment.
std::optional<double> lteEarfcnToFreq(int earfcn, const FreqRange& range, std::string_view segmentName,
                                      std::string_view bandName);

// The frequency must lie in the segment; channels 0 to 3279165.
std::optional<int> freqToNrArfcn(const FreqRange& range, double freqMhz);
std::optional<double> nrArfcnToFreq(int arfcn, const FreqRange& range);

// Channels 0 to 16383; the frequency is not tested against any segment. Nothing for a band whose
// frequency offsets are not held.
std::optional<int> freqToUmtsUarfcn(std::string_view bandName, std::string_view segmentName, double freqMhz);
std::optional<double> umtsUarfcnToFreq(int uarfcn, const FreqRange& range, std::string_view bandName,
                                       std::string_view segmentName);

// Channels 0 to 1023. The extended 900 MHz bands (EGSM900, RGSM900, ERGSM900) number their
// extension run up to 1023 and wrap to channel 0 at 890.0 MHz (935.0 MHz downlink); for them the
// frequency must lie in the segment. A band in neither GSM table counts from the segment's low edge.
std::optional<int> freqToGsmArfcn(const FreqRange& range, std::string_view bandName,
                                  std::string_view segmentName, double freqMhz);
std::optional<double> gsmArfcnToFreq(int arfcn, const FreqRange& range, std::string_view bandName,
                                     std::string_view segmentName);

}  // namespace korvex
