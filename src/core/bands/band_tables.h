#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

enum class RadioTech { lte, nr, umts, gsm, wifi };

inline constexpr RadioTech kAllRadioTechs[] = {RadioTech::lte, RadioTech::nr, RadioTech::umts, RadioTech::gsm,
                                               RadioTech::wifi};

// "lte", "nr", ...
std::string_view name(RadioTech t);
// "RadioTech.lte"

// A set of technologies small enough to test by bit; the band matchers take one to filter rows.
class RadioTechSet {
  public:
    constexpr RadioTechSet() = default;
    constexpr RadioTechSet(std::initializer_list<RadioTech> techs) {
        for (RadioTech t : techs) insert(t);
    }
    constexpr void insert(RadioTech t) { bits_ |= bit(t); }
    constexpr bool contains(RadioTech t) const { return (bits_ & bit(t)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    friend constexpr bool operator==(RadioTechSet, RadioTechSet) = default;

  private:
    static constexpr std::uint8_t bit(RadioTech t) {
        return static_cast<std::uint8_t>(1u << static_cast<int>(t));
    }
    std::uint8_t bits_ = 0;
};

// Frequencies of the band module are in MHz.
struct FreqRange {
    double low = 0.0;
    double high = 0.0;
};

// "UL", "DL", "TDD", "SDL", or "ch<N>" for one WiFi channel. Names are compared case-sensitively.
struct BandSegment {
    std::string name;
    FreqRange range;
};

struct BandDef {
    RadioTech tech = RadioTech::lte;
    std::string name;  // "B1", "n78", "U1", "GSM850", "WiFi-5G"
    std::optional<std::string> label;
    // FDD bands hold "UL" then "DL"; TDD, SDL and single-direction bands one segment; WiFi bands one
    // segment per channel, ascending. "DL" may lie below "UL" (B13, B20, B71, ...).
    std::vector<BandSegment> segments;
    std::optional<std::vector<double>> lteBandwidthsMhz;                  // LTE rows only
    std::optional<std::map<int, std::vector<double>>> nrBandwidthsByScs;  // NR rows only, keyed by SCS in kHz
};

// Lists of rows that live for the whole program; every list points at the same row objects.
using BandList = std::vector<const BandDef*>;

// 210 rows: NR, LTE, UMTS, GSM, WiFi, each in its table order.
const BandList& allBands();
const BandList& lteBands();
const BandList& nrBands();
const BandList& umtsBands();
const BandList& gsmBands();
const BandList& wifiBands();

// The technology's own list; an empty list for no technology.
const BandList& getBandsForMode(std::optional<RadioTech> tech);
// A new list: the NR rows followed by the LTE rows.
BandList getBandsForModeNrWithLte();
// The row's LTE bandwidths when it has any, else 1.4, 3, 5, 10, 15, 20 MHz.
std::vector<double> getBandwidthOptionsForBandDef(const BandDef& band);

bool isSdlSegment(const BandSegment& segment);
bool isDownlinkSegment(const BandSegment& segment);  // "DL", "TDD" or "SDL"
bool isUplinkSegment(const BandSegment& segment);

}  // namespace korvex
