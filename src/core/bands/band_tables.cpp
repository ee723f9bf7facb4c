/*
 * Builds the constant band tables once and hands out views of them. The UL, DL, TDD and SDL
 * helpers make segments whose only mark of direction is their name string. TableBuilder appends
 * BandDef rows, and the add*Rows functions fill NR, LTE, UMTS, GSM and WiFi in that order. Tables
 * then moves the rows into place and indexes them by technology as lists of pointers. tables()
 * builds that object on its first call, and every accessor below reads from it, so nothing here
 * runs before a lookup needs it.
 */
#include "bands/band_tables.h"

#include <utility>

#include "rf/number_text.h"

namespace korvex {

namespace {

// The name string is the segment's only direction marker: isUplinkSegment, isDownlinkSegment and
// isSdlSegment compare against exactly "UL", "DL", "TDD" and "SDL". A segment spelled any other
// way drops out of every direction test. The low edge is given first.
BandSegment UL(double low, double high) {
    return {"UL", {low, high}};
}
BandSegment DL(double low, double high) {
    return {"DL", {low, high}};
}
// TDD counts as a downlink in isDownlinkSegment but not as an uplink in isUplinkSegment, which
// accepts only "UL".
BandSegment TDD(double low, double high) {
    return {"TDD", {low, high}};
}
// SDL is downlink-only: it counts as a downlink and is the one kind isSdlSegment accepts.
BandSegment SDL(double low, double high) {
    return {"SDL", {low, high}};
}

// Which subcarrier spacings an FR1 NR row offers. The 30 kHz list is the 15 kHz list from 10 MHz up
// plus the row's wider bandwidths; the 60 kHz list repeats the 30 kHz list.
enum class Scs { upTo15, upTo30, upTo60 };

// Each method fills BandDef by position: tech, name, label, segments, then the row's own bandwidth
// list (lteBandwidthsMhz), then the NR map from subcarrier spacing to bandwidths. A row never gets
// both of the last two.
class TableBuilder {
  public:
    // Rows are kept in push order, which is the tables' order that lookups keep for ties.
    // addWifiRows also pushes here directly.
    std::vector<BandDef> rows;

    // An LTE row with its own bandwidth list in MHz; the NR spacing map stays empty.
    void lte(const char* name, const char* label, std::vector<BandSegment> segments,
             std::vector<double> bandwidths) {
        rows.push_back(
            {RadioTech::lte, name, label, std::move(segments), std::move(bandwidths), std::nullopt});
    }

    // A row that lists no channel bandwidths of its own.
    void lte(const char* name, const char* label, std::vector<BandSegment> segments, std::nullopt_t) {
        // getBandwidthOptionsForBandDef treats such a row like one with an empty list and gives
        // its default six widths.
        rows.push_back({RadioTech::lte, name, label, std::move(segments), std::nullopt, std::nullopt});
    }

    // Worked example: n40 has at15 {5,10,15,20,25,30,40,50}, upTo60 and extras {60,70,80,90,100}.
    // The 30 kHz list becomes {10,15,20,25,30,40,50,60,70,80,90,100}, and key 60 gets the same
    // list. For n5 (upTo30) the 30 kHz list is {10,15,20,25}, with no 60 key. An upTo15 row has
    // only key 15.
    void nr(const char* name, const char* label, std::vector<BandSegment> segments, std::vector<double> at15,
            Scs scs, std::vector<double> extraFrom30) {
        std::map<int, std::vector<double>> byScs;
        if (scs != Scs::upTo15) {
            std::vector<double> at30;
            for (double bw : at15)
                if (bw >= 10) at30.push_back(bw);
            at30.insert(at30.end(), extraFrom30.begin(), extraFrom30.end());
            // The 60 kHz entry must copy at30 before it is moved into key 30. In the other order,
            // key 60 would receive a moved-from, unspecified vector.
            if (scs == Scs::upTo60) byScs[60] = at30;
            byScs[30] = std::move(at30);
        }
        // The 15 kHz list is stored for every spacing choice. It is moved last because the filter
        // loop above still reads it.
        byScs[15] = std::move(at15);
        rows.push_back({RadioTech::nr, name, label, std::move(segments), std::nullopt, std::move(byScs)});
    }

    // Millimetre-wave rows share one bandwidth plan.
    void nrFr2(const char* name, const char* label, std::vector<BandSegment> segments) {
        // Only keys 60 and 120 exist, with no 15 or 30 kHz entry, and 400 MHz is offered only at
        // 120 kHz.
        std::map<int, std::vector<double>> byScs{{60, {50, 100, 200}}, {120, {50, 100, 200, 400}}};
        rows.push_back({RadioTech::nr, name, label, std::move(segments), std::nullopt, std::move(byScs)});
    }

    // UMTS and GSM rows carry neither a bandwidth list nor a spacing map.
    void cell(RadioTech tech, const char* name, const char* label, std::vector<BandSegment> segments) {
        rows.push_back({tech, name, label, std::move(segments), std::nullopt, std::nullopt});
    }

    // One segment per channel, centred on its raster frequency.
    void wifi(const char* name, std::initializer_list<std::pair<int, int>> runs, int step, double baseMhz,
              double widthMhz) {
        // WiFi rows have no label; their segments are one per channel, added below.
        BandDef band{RadioTech::wifi, name, std::nullopt, {}, std::nullopt, std::nullopt};
        // Each run walks from first by step and stops at the last channel not beyond last. For
        // WiFi-5G, run {36,64} with step 4 gives 36, 40, …, 64: eight channels, the first centred
        // at 5000 + 5·36 = 5180 MHz.
        for (auto [first, last] : runs)
            for (int ch = first; ch <= last; ch += step)
                addWifiChannel(band, ch, baseMhz + 5.0 * ch, widthMhz);
        rows.push_back(std::move(band));
    }

    // The segment is named "ch" followed by the channel number, so none of the direction tests
    // accept a WiFi segment. Example: channel 6 at 2437 MHz with width 20 spans 2427–2447.
    static void addWifiChannel(BandDef& band, int channel, double centreMhz, double widthMhz) {
        band.segments.push_back(
            {"ch" + toIntString(channel), {centreMhz - widthMhz / 2.0, centreMhz + widthMhz / 2.0}});
    }
};

// NR rows in the order written, which lookups keep for ties. The numbering is not sorted, so n256
// comes before n255, n254 and n252. Rows such as n80–n99 hold a single UL segment; n29, n67, n75
// and n76 hold a single SDL segment.
void addNrRows(TableBuilder& b) {
    b.nr("n1", "2100", {UL(1920, 1980), DL(2110, 2170)}, {5, 10, 15, 20, 25, 30, 40, 45, 50}, Scs::upTo60,
         {});
    b.nr("n2", "1900 PCS", {UL(1850, 1910), DL(1930, 1990)}, {5, 10, 15, 20, 25, 30, 35, 40}, Scs::upTo60,
         {});
    b.nr("n3", "1800", {UL(1710, 1785), DL(1805, 1880)}, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, Scs::upTo60,
         {});
    b.nr("n5", "850", {UL(824, 849), DL(869, 894)}, {3, 5, 10, 15, 20, 25}, Scs::upTo30, {});
    b.nr("n7", "2600", {UL(2500, 2570), DL(2620, 2690)}, {5, 10, 15, 20, 25, 30, 35, 40, 50}, Scs::upTo60,
         {});
    b.nr("n8", "900 GSM", {UL(880, 915), DL(925, 960)}, {5, 10, 15, 20, 25, 30, 35}, Scs::upTo30, {});
    b.nr("n12", "700 a", {UL(699, 716), DL(729, 746)}, {3, 5, 10, 15}, Scs::upTo30, {});
    b.nr("n13", "700 c", {UL(777, 787), DL(746, 756)}, {5, 10}, Scs::upTo30, {});
    b.nr("n14", "700 PS", {UL(788, 798), DL(758, 768)}, {5, 10}, Scs::upTo30, {});
    b.nr("n18", "800 Lower", {UL(815, 830), DL(860, 875)}, {5, 10, 15}, Scs::upTo30, {});
    b.nr("n20", "800", {UL(832, 862), DL(791, 821)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n24", "1600 L", {UL(1626.5, 1660.5), DL(1525, 1559)}, {5, 10}, Scs::upTo60, {});
    b.nr("n25", "1900+", {UL(1850, 1915), DL(1930, 1995)}, {5, 10, 15, 20, 25, 30, 35, 40, 45}, Scs::upTo60,
         {});
    b.nr("n26", "850+", {UL(814, 849), DL(859, 894)}, {3, 5, 10, 15, 20, 25, 30}, Scs::upTo30, {});
    b.nr("n28", "700 APT", {UL(703, 748), DL(758, 803)}, {3, 5, 10, 15, 20, 25, 30, 40}, Scs::upTo30, {});
    b.nr("n29", "700 d", {SDL(717, 728)}, {5, 10}, Scs::upTo30, {});
    b.nr("n30", "2300 WCS", {UL(2305, 2315), DL(2350, 2360)}, {5, 10}, Scs::upTo30, {});
    b.nr("n31", "450", {UL(452.5, 457.5), DL(462.5, 467.5)}, {3, 5}, Scs::upTo15, {});
    b.nr("n34", "TD 2000", {TDD(2010, 2025)}, {5, 10, 15}, Scs::upTo60, {});
    b.nr("n38", "TD 2600", {TDD(2570, 2620)}, {5, 10, 15, 20, 25, 30, 40}, Scs::upTo60, {});
    b.nr("n39", "TD 1900+", {TDD(1880, 1920)}, {5, 10, 15, 20, 25, 30, 35, 40}, Scs::upTo60, {});
    b.nr("n40", "TD 2300", {TDD(2300, 2400)}, {5, 10, 15, 20, 25, 30, 40, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n41", "TD 2600+", {TDD(2496, 2690)}, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n46", "TD Unlicensed", {TDD(5150, 5925)}, {10, 20, 40}, Scs::upTo60, {60, 80, 100});
    b.nr("n47", "TD V2X", {TDD(5855, 5925)}, {10, 20, 30, 40}, Scs::upTo60, {});
    b.nr("n48", "TD 3600", {TDD(3550, 3700)}, {5, 10, 15, 20, 30, 40, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n50", "TD 1500+", {TDD(1432, 1517)}, {5, 10, 15, 20, 30, 40, 50}, Scs::upTo60, {60, 80});
    b.nr("n51", "TD 1500-", {TDD(1427, 1432)}, {5}, Scs::upTo15, {});
    b.nr("n53", "TD 2500", {TDD(2483.5, 2495)}, {5, 10}, Scs::upTo60, {});
    b.nr("n54", "TD 1700", {TDD(1670, 1675)}, {5}, Scs::upTo15, {});
    b.nr("n65", "2100+", {UL(1920, 2010), DL(2110, 2200)}, {5, 10, 15, 20, 50}, Scs::upTo60, {});
    b.nr("n66", "AWS", {UL(1710, 1780), DL(2110, 2200)}, {5, 10, 15, 20, 25, 30, 35, 40, 45}, Scs::upTo60,
         {});
    b.nr("n67", "700 EU", {SDL(738, 758)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n68", "700 ME", {UL(698, 728), DL(753, 783)}, {5, 10, 15}, Scs::upTo30, {});
    b.nr("n70", "AWS-4", {UL(1695, 1710), DL(1995, 2020)}, {5, 10, 15, 20, 25}, Scs::upTo60, {});
    b.nr("n71", "600", {UL(663, 698), DL(617, 652)}, {5, 10, 15, 20, 25, 30, 35}, Scs::upTo30, {});
    b.nr("n72", "450 PMR/PAMR", {UL(451, 456), DL(461, 466)}, {3, 5}, Scs::upTo15, {});
    b.nr("n74", "L-band", {UL(1427, 1470), DL(1475, 1518)}, {5, 10, 15, 20}, Scs::upTo60, {});
    b.nr("n75", "DL 1500+", {SDL(1432, 1517)}, {5, 10, 15, 20, 25, 30, 40, 50}, Scs::upTo60, {});
    b.nr("n76", "DL 1500-", {SDL(1427, 1432)}, {5}, Scs::upTo15, {});
    b.nr("n77", "TD 3700", {TDD(3300, 4200)}, {10, 15, 20, 25, 30, 40, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n78", "TD 3500", {TDD(3300, 3800)}, {10, 15, 20, 25, 30, 40, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n79", "TD 4700", {TDD(4400, 5000)}, {10, 20, 30, 40, 50}, Scs::upTo60, {60, 70, 80, 90, 100});
    b.nr("n80", "UL n3", {UL(1710, 1785)}, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, Scs::upTo60, {});
    b.nr("n81", "UL n8", {UL(880, 915)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n82", "UL n20", {UL(832, 862)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n83", "UL n28", {UL(703, 748)}, {5, 10, 15, 20, 25, 30, 40}, Scs::upTo30, {});
    b.nr("n84", "UL n1", {UL(1920, 1980)}, {5, 10, 15, 20, 25, 30, 40, 45, 50}, Scs::upTo60, {});
    b.nr("n85", "700 a+", {UL(698, 716), DL(728, 746)}, {3, 5, 10, 15}, Scs::upTo30, {});
    b.nr("n86", "UL n66", {UL(1710, 1780)}, {5, 10, 15, 20, 40}, Scs::upTo60, {});
    b.nr("n87", "410", {UL(410, 415), DL(420, 425)}, {3, 5}, Scs::upTo15, {});
    b.nr("n88", "410+", {UL(412, 417), DL(422, 427)}, {3, 5}, Scs::upTo15, {});
    b.nr("n89", "UL n5", {UL(824, 849)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n90", "TD 2600+", {TDD(2496, 2690)}, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n91", "FD 1500-", {UL(832, 862), DL(1427, 1432)}, {5, 10}, Scs::upTo15, {});
    b.nr("n92", "FD 1500+", {UL(832, 862), DL(1432, 1517)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n93", "FD 1500-", {UL(880, 915), DL(1427, 1432)}, {5, 10}, Scs::upTo15, {});
    b.nr("n94", "FD 1500+", {UL(880, 915), DL(1432, 1517)}, {5, 10, 15, 20}, Scs::upTo30, {});
    b.nr("n95", "UL n34", {UL(2010, 2025)}, {5, 10, 15}, Scs::upTo60, {});
    b.nr("n96", "6Ghz", {TDD(5925, 7125)}, {20, 40}, Scs::upTo60, {60, 80, 100});
    b.nr("n97", "UL n40", {UL(2300, 2400)}, {5, 10, 15, 20, 25, 30, 40, 50}, Scs::upTo60,
         {60, 70, 80, 90, 100});
    b.nr("n98", "UL n39", {UL(1880, 1920)}, {5, 10, 15, 20, 25, 30, 35, 40}, Scs::upTo60, {});
    b.nr("n99", "UL n24", {UL(1626.5, 1660.5)}, {5, 10}, Scs::upTo60, {});
    b.nr("n100", "RMR 900", {UL(874.4, 880), DL(919.4, 925)}, {3, 5}, Scs::upTo15, {});
    b.nr("n101", "RMR 1900", {TDD(1900, 1910)}, {5, 10}, Scs::upTo30, {});
    b.nr("n102", "Lower 6GHz", {TDD(5925, 6425)}, {20, 40}, Scs::upTo60, {60, 80, 100});
    b.nr("n104", "7GHz", {TDD(6425, 7125)}, {20, 30, 40, 50}, Scs::upTo60, {60, 70, 80, 90, 100});
    b.nr("n105", "APT 600", {UL(663, 703), DL(612, 652)}, {5, 10, 15, 20, 25, 30, 35}, Scs::upTo30, {});
    b.nr("n106", "900", {UL(896, 901), DL(935, 940)}, {3}, Scs::upTo15, {});
    b.nr("n109", "1500", {UL(703, 733), DL(1432, 1517)}, {5, 10, 15, 20, 25, 30, 40, 50}, Scs::upTo30, {});
    b.nr("n110", "1500-", {UL(1390, 1395), DL(1432, 1435)}, {3}, Scs::upTo15, {});
    b.nr("n256", "NTN 2000+", {UL(1980, 2010), DL(2170, 2200)}, {5, 10, 15, 20}, Scs::upTo60, {});
    b.nr("n255", "NTN 1600+", {UL(1626.5, 1660.5), DL(1525, 1559)}, {5, 10, 15, 20}, Scs::upTo60, {});
    b.nr("n254", "NTN 2500", {UL(1610, 1626.5), DL(2483.5, 2500)}, {5, 10, 15}, Scs::upTo60, {});
    b.nr("n252", "NTN 2000", {UL(2000, 2020), DL(2180, 2200)}, {5, 10, 15, 20}, Scs::upTo60, {});
    // Millimetre-wave rows, mostly one TDD segment each; the last three pair a UL with a DL
    // segment.
    b.nrFr2("n257", "28 GHz", {TDD(26500, 29500)});
    b.nrFr2("n258", "26 GHz", {TDD(24250.1, 27500)});
    b.nrFr2("n259", "41 GHz", {TDD(39500, 43500)});
    b.nrFr2("n260", "39 GHz", {TDD(37000, 40000)});
    b.nrFr2("n261", "28 GHz US", {TDD(27500, 28350)});
    b.nrFr2("n262", "48 GHz", {TDD(47200, 48200)});
    // These three DL segments are identical, so a range lookup there finds all three rows.
    b.nrFr2("n512", "NTN", {UL(27500, 30000), DL(17300, 20200)});
    b.nrFr2("n511", "NTN", {UL(28350, 30000), DL(17300, 20200)});
    b.nrFr2("n510", "NTN", {UL(27500, 28350), DL(17300, 20200)});
}

// LTE rows with their channel bandwidths in MHz. B103 alone lists none and uses the nullopt
// overload.
void addLteRows(TableBuilder& b) {
    b.lte("B1", "2100", {UL(1920, 1980), DL(2110, 2170)}, {5, 10, 15, 20});
    b.lte("B2", "1900 PCS", {UL(1850, 1910), DL(1930, 1990)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B3", "1800+", {UL(1710, 1785), DL(1805, 1880)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B4", "AWS-1", {UL(1710, 1755), DL(2110, 2155)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B5", "850", {UL(824, 849), DL(869, 894)}, {1.4, 3, 5, 10});
    b.lte("B6", "850 Japan", {UL(830, 840), DL(875, 885)}, {5, 10});
    b.lte("B7", "2600", {UL(2500, 2570), DL(2620, 2690)}, {5, 10, 15, 20});
    b.lte("B8", "900 GSM", {UL(880, 915), DL(925, 960)}, {1.4, 3, 5, 10});
    b.lte("B9", "1800", {UL(1749.9, 1784.9), DL(1844.9, 1879.9)}, {5, 10, 15, 20});
    b.lte("B10", "AWS-3", {UL(1710, 1770), DL(2110, 2170)}, {5, 10, 15, 20});
    b.lte("B11", "1500 Lower", {UL(1427.9, 1447.9), DL(1475.9, 1495.9)}, {5, 10});
    b.lte("B12", "700 a", {UL(699, 716), DL(729, 746)}, {1.4, 3, 5, 10});
    b.lte("B13", "700 c", {UL(777, 787), DL(746, 756)}, {5, 10});
    b.lte("B14", "700 PS", {UL(788, 798), DL(758, 768)}, {5, 10});
    b.lte("B17", "700 b", {UL(704, 716), DL(734, 746)}, {5, 10});
    b.lte("B18", "800 Lower", {UL(815, 830), DL(860, 875)}, {5, 10, 15});
    b.lte("B19", "800 Upper", {UL(830, 845), DL(875, 890)}, {5, 10, 15});
    b.lte("B20", "800 DD", {UL(832, 862), DL(791, 821)}, {5, 10, 15, 20});
    b.lte("B21", "1500 Upper", {UL(1447.9, 1462.9), DL(1495.9, 1510.9)}, {5, 10, 15});
    b.lte("B22", "3500", {UL(3410, 3490), DL(3510, 3590)}, {5, 10, 15, 20});
    b.lte("B23", "2000 S-band", {UL(2000, 2020), DL(2180, 2200)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B24", "1600 L-band", {UL(1626.5, 1660.5), DL(1525, 1559)}, {5, 10});
    b.lte("B25", "1900+", {UL(1850, 1915), DL(1930, 1995)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B26", "850+", {UL(814, 849), DL(859, 894)}, {1.4, 3, 5, 10, 15});
    b.lte("B27", "800 SMR", {UL(807, 824), DL(852, 869)}, {1.4, 3, 5, 10});
    b.lte("B28", "700 APT", {UL(703, 748), DL(758, 803)}, {3, 5, 10, 15, 20});
    // B29, B32, B67, B69, B75, B76, B107 and B108 are built with SDL, so isSdlSegment holds for
    // them.
    b.lte("B29", "700 d", {SDL(717, 728)}, {3, 5, 10});
    b.lte("B30", "2300 WCS", {UL(2305, 2315), DL(2350, 2360)}, {5, 10});
    b.lte("B31", "450", {UL(452.5, 457.5), DL(462.5, 467.5)}, {1.4, 3, 5});
    b.lte("B32", "1500 L-band", {SDL(1452, 1496)}, {5, 10, 15, 20});
    b.lte("B33", "TD 1900", {TDD(1900, 1920)}, {5, 10, 15, 20});
    b.lte("B34", "TD 2000", {TDD(2010, 2025)}, {5, 10, 15});
    b.lte("B35", "TD PCS Lower", {TDD(1850, 1910)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B36", "TD PCS Upper", {TDD(1930, 1990)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B37", "TD PCS Center gap", {TDD(1910, 1930)}, {5, 10, 15, 20});
    b.lte("B38", "TD 2600", {TDD(2570, 2620)}, {5, 10, 15, 20});
    b.lte("B39", "TD 1900+", {TDD(1880, 1920)}, {5, 10, 15, 20});
    b.lte("B40", "TD 2300", {TDD(2300, 2400)}, {5, 10, 15, 20});
    b.lte("B41", "TD 2600+", {TDD(2496, 2690)}, {5, 10, 15, 20});
    b.lte("B42", "TD 3500", {TDD(3400, 3600)}, {5, 10, 15, 20});
    b.lte("B43", "TD 3700", {TDD(3600, 3800)}, {5, 10, 15, 20});
    b.lte("B44", "TD 700", {TDD(703, 803)}, {3, 5, 10, 15, 20});
    b.lte("B45", "TD 1500", {TDD(1447, 1467)}, {5, 10, 15, 20});
    b.lte("B46", "TD Unlicensed", {TDD(5150, 5925)}, {10, 20});
    b.lte("B47", "TD V2X", {TDD(5855, 5925)}, {10, 20});
    b.lte("B48", "TD 3600", {TDD(3550, 3700)}, {5, 10, 15, 20});
    b.lte("B49", "TD 3600r", {TDD(3550, 3700)}, {10, 20});
    b.lte("B50", "TD 1500+", {TDD(1432, 1517)}, {3, 5, 10, 15, 20});
    b.lte("B51", "TD 1500-", {TDD(1427, 1432)}, {3, 5});
    b.lte("B52", "TD 3300", {TDD(3300, 3400)}, {5, 10, 15, 20});
    b.lte("B53", "TD 2500", {TDD(2483.5, 2495)}, {1.4, 3, 5, 10});
    b.lte("B54", "TD 1700", {TDD(1670, 1675)}, {1.4, 3, 5});
    b.lte("B65", "2100+", {UL(1920, 2010), DL(2110, 2200)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B66", "AWS", {UL(1710, 1780), DL(2110, 2200)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B67", "700 EU", {SDL(738, 758)}, {5, 10, 15, 20});
    b.lte("B68", "700 ME", {UL(698, 728), DL(753, 783)}, {5, 10, 15});
    b.lte("B69", "DL b38", {SDL(2570, 2620)}, {5, 10, 15, 20});
    b.lte("B70", "AWS-4", {UL(1695, 1710), DL(1995, 2020)}, {5, 10, 15, 20});
    b.lte("B71", "600", {UL(663, 698), DL(617, 652)}, {5, 10, 15, 20});
    b.lte("B72", "450 PMR/PAMR", {UL(451, 456), DL(461, 466)}, {1.4, 3, 5});
    b.lte("B73", "450 APAC", {UL(450, 455), DL(460, 465)}, {1.4, 3, 5});
    b.lte("B74", "L-band", {UL(1427, 1470), DL(1475, 1518)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B75", "DL b50", {SDL(1432, 1517)}, {5, 10, 15, 20});
    b.lte("B76", "DL b51", {SDL(1427, 1432)}, {5});
    b.lte("B85", "700 a+", {UL(698, 716), DL(728, 746)}, {5, 10});
    b.lte("B87", "410", {UL(410, 415), DL(420, 425)}, {1.4, 3, 5});
    b.lte("B88", "410+", {UL(412, 417), DL(422, 427)}, {1.4, 3, 5});
    b.lte("B103", "NB-IoT", {UL(787, 788), DL(757, 758)}, std::nullopt);
    b.lte("B106", "900", {UL(896, 901), DL(935, 940)}, {1.4, 3});
    b.lte("B107", "DL 600", {SDL(612, 652)}, {1.4, 3});
    b.lte("B108", "DL 500", {SDL(470, 698)}, {1.4, 3});
    b.lte("B111", "HD-1800", {UL(1800, 1810), DL(1820, 1830)}, {1.4, 3, 5, 10});
    b.lte("B252", "NTN 2000", {UL(2000, 2020), DL(2180, 2200)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B253", "NTN 1600", {UL(1668, 1675), DL(1518, 1525)}, {1.4, 3, 5});
    b.lte("B254", "NTN 2500", {UL(1610, 1626.5), DL(2483.5, 2500)}, {1.4, 3, 5, 10, 15});
    b.lte("B255", "NTN 1600+", {UL(1626.5, 1660.5), DL(1525, 1559)}, {1.4, 3, 5, 10, 15, 20});
    b.lte("B256", "NTN 2000+", {UL(1980, 2010), DL(2170, 2200)}, {1.4, 3, 5, 10, 15, 20});
}

// UMTS rows carry no bandwidths.
void addUmtsRows(TableBuilder& b) {
    b.cell(RadioTech::umts, "U1", "2100", {UL(1920, 1980), DL(2110, 2170)});
    b.cell(RadioTech::umts, "U2", "1900 PCS", {UL(1850, 1910), DL(1930, 1990)});
    b.cell(RadioTech::umts, "U3", "1800 DCS", {UL(1710, 1785), DL(1805, 1880)});
    b.cell(RadioTech::umts, "U4", "AWS-1", {UL(1710, 1755), DL(2110, 2155)});
    b.cell(RadioTech::umts, "U5", "850", {UL(824, 849), DL(869, 894)});
    b.cell(RadioTech::umts, "U6", "850 Japan", {UL(830, 840), DL(875, 885)});
    b.cell(RadioTech::umts, "U7", "2600", {UL(2500, 2570), DL(2620, 2690)});
    b.cell(RadioTech::umts, "U8", "900 GSM", {UL(880, 915), DL(925, 960)});
    b.cell(RadioTech::umts, "U9", "1800 Japan", {UL(1750, 1784.8), DL(1845, 1879.8)});
    b.cell(RadioTech::umts, "U10", "AWS-1+", {UL(1710, 1770), DL(2110, 2170)});
    b.cell(RadioTech::umts, "U11", "1500 Lower", {UL(1428, 1447.8), DL(1476, 1495.8)});
    b.cell(RadioTech::umts, "U12", "700 a", {UL(699, 716), DL(729, 746)});
    b.cell(RadioTech::umts, "U13", "700 c", {UL(777, 787), DL(746, 756)});
    b.cell(RadioTech::umts, "U14", "700 PS", {UL(788, 798), DL(758, 768)});
    b.cell(RadioTech::umts, "U19", "800 Japan", {UL(830, 845), DL(875, 890)});
    b.cell(RadioTech::umts, "U20", "800 DD", {UL(832, 862), DL(791, 821)});
    b.cell(RadioTech::umts, "U21", "1500 Upper", {UL(1448, 1462.8), DL(1496, 1510.8)});
    b.cell(RadioTech::umts, "U22", "3500", {UL(3410, 3490), DL(3510, 3590)});
    b.cell(RadioTech::umts, "U25", "1900+", {UL(1850, 1915), DL(1930, 1995)});
    b.cell(RadioTech::umts, "U26", "850+", {UL(814, 849), DL(859, 894)});
    // U32 is built with DL rather than SDL. It is a downlink segment, but isSdlSegment is false
    // for it.
    b.cell(RadioTech::umts, "U32", "1500 L-band", {DL(1452, 1496)});
    b.cell(RadioTech::umts, "U33", "TD 1900", {TDD(1900, 1920)});
    b.cell(RadioTech::umts, "U34", "TD 2000", {TDD(2010, 2025)});
    b.cell(RadioTech::umts, "U35", "TD PCS Lower", {TDD(1850, 1910)});
    b.cell(RadioTech::umts, "U36", "TD PCS Upper", {TDD(1930, 1990)});
    b.cell(RadioTech::umts, "U37", "TD PCS Center gap", {TDD(1910, 1930)});
    b.cell(RadioTech::umts, "U38", "TD 2600", {TDD(2570, 2620)});
    b.cell(RadioTech::umts, "U39", "TD 1900+", {TDD(1880, 1920)});
    b.cell(RadioTech::umts, "U40", "TD 2300", {TDD(2300, 2400)});
}

// Segment edges are the centres of the first and last carriers, not the band edges.
void addGsmRows(TableBuilder& b) {
    b.cell(RadioTech::gsm, "TGSM380", "T-GSM 380", {UL(380.2, 389.8), DL(390.2, 399.8)});
    b.cell(RadioTech::gsm, "TGSM410", "T-GSM 410", {UL(410.2, 419.8), DL(420.2, 429.8)});
    b.cell(RadioTech::gsm, "GSM450", "GSM 450", {UL(450.6, 457.4), DL(460.6, 467.4)});
    b.cell(RadioTech::gsm, "GSM480", "GSM 480", {UL(479, 485.8), DL(489, 495.8)});
    b.cell(RadioTech::gsm, "GSM710", "GSM 710", {UL(698.2, 716.2), DL(728.2, 746.2)});
    b.cell(RadioTech::gsm, "GSM750", "GSM 750", {UL(747.2, 761.8), DL(777.2, 791.8)});
    b.cell(RadioTech::gsm, "TGSM810", "T-GSM 810", {UL(806.2, 821.2), DL(851.2, 866.2)});
    b.cell(RadioTech::gsm, "GSM850", "GSM 850", {UL(824.2, 848.8), DL(869.2, 893.8)});
    // The four 900 MHz GSM rows nest inside one another and share the 959.8 downlink top edge. A
    // range lookup near that edge returns several of them.
    b.cell(RadioTech::gsm, "PGSM900", "P-GSM 900", {UL(890.2, 914.8), DL(935.2, 959.8)});
    b.cell(RadioTech::gsm, "EGSM900", "E-GSM 900", {UL(880.2, 914.8), DL(925.2, 959.8)});
    b.cell(RadioTech::gsm, "RGSM900", "R-GSM 900", {UL(876.2, 914.8), DL(921.2, 959.8)});
    b.cell(RadioTech::gsm, "ERGSM900", "ER-GSM 900", {UL(873.2, 914.8), DL(918.2, 959.8)});
    b.cell(RadioTech::gsm, "DCS1800", "DCS 1800", {UL(1710.2, 1784.8), DL(1805.2, 1879.8)});
    b.cell(RadioTech::gsm, "PCS1900", "PCS 1900", {UL(1850.2, 1909.8), DL(1930.2, 1989.8)});
}

void addWifiRows(TableBuilder& b) {
    // The 2.4 GHz band is assembled by hand because channel 14 does not follow the base-plus-5·n
    // formula that wifi() applies. Channel 1 is centred at 2412 (2402–2422) and channel 13 at
    // 2472.
    BandDef band24{RadioTech::wifi, "WiFi-2.4G", std::nullopt, {}, std::nullopt, std::nullopt};
    for (int ch = 1; ch <= 13; ++ch) TableBuilder::addWifiChannel(band24, ch, 2407.0 + 5.0 * ch, 20.0);
    TableBuilder::addWifiChannel(band24, 14, 2484.0, 20.0);  // Japan's channel sits off the 5 MHz raster
    b.rows.push_back(std::move(band24));
    // Three runs, each stepping by 4: 36–64, 100–144 and 149–165.
    b.wifi("WiFi-5G", {{36, 64}, {100, 144}, {149, 165}}, 4, 5000.0, 20.0);
    // Each 6 GHz width is its own band over the same spectrum. Channel 1 here is at 5955
    // (5945–5965).
    b.wifi("WiFi-6G-20MHz", {{1, 233}}, 4, 5950.0, 20.0);
    // Channel 3 sits at 5965 and spans 5945–5985, the same low edge as 20 MHz channel 1.
    b.wifi("WiFi-6G-40MHz", {{3, 227}}, 8, 5950.0, 40.0);
    // Channel 7 sits at 5985 (5945–6025), and channels are 16 apart.
    b.wifi("WiFi-6G-80MHz", {{7, 215}}, 16, 5950.0, 80.0);
    // Channel 15 sits at 6025 (5945–6105), and channels are 32 apart.
    b.wifi("WiFi-6G-160MHz", {{15, 207}}, 32, 5950.0, 160.0);
}

// The lists point into `rows`, so the object is built in place and never copied or moved.
struct Tables {
    // Owns every row; the lists below only point into it.
    std::vector<BandDef> rows;
    // Pointer lists in table order. all holds every row; the others hold one technology each.
    BandList all, nr, lte, umts, gsm, wifi;

    // The reserve on the builder is only a capacity hint. More rows just reallocate the builder's
    // vector before any pointer is taken.
    Tables() {
        TableBuilder b;
        b.rows.reserve(210);
        addNrRows(b);
        addLteRows(b);
        addUmtsRows(b);
        addGsmRows(b);
        addWifiRows(b);
        // Pointers are taken only after the move into rows, so they stay valid as long as rows is
        // never resized.
        rows = std::move(b.rows);
        for (const BandDef& row : rows) {
            all.push_back(&row);
            // With no default, a technology outside these five cases would land only in all.
            switch (row.tech) {
                case RadioTech::nr:
                    nr.push_back(&row);
                    break;
                case RadioTech::lte:
                    lte.push_back(&row);
                    break;
                case RadioTech::umts:
                    umts.push_back(&row);
                    break;
                case RadioTech::gsm:
                    gsm.push_back(&row);
                    break;
                case RadioTech::wifi:
                    wifi.push_back(&row);
                    break;
            }
        }
    }
    // Declaring the copy operations deleted also suppresses the implicit move. The object cannot
    // be carried elsewhere, leaving the pointers behind.
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;
};

// Built on first use (thread-safe) and never written afterwards.
const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

// The return after the switch catches a value outside the enumerators, which is then named "lte".
std::string_view name(RadioTech t) {
    switch (t) {
        case RadioTech::lte:
            return "lte";
        case RadioTech::nr:
            return "nr";
        case RadioTech::umts:
            return "umts";
        case RadioTech::gsm:
            return "gsm";
        case RadioTech::wifi:
            return "wifi";
    }
    return "lte";
}

// Each accessor returns a reference into the static tables, valid for the rest of the program. The
// first call to any of them builds the tables.
const BandList& allBands() {
    return tables().all;
}
const BandList& lteBands() {
    return tables().lte;
}
const BandList& nrBands() {
    return tables().nr;
}
const BandList& umtsBands() {
    return tables().umts;
}
const BandList& gsmBands() {
    return tables().gsm;
}
const BandList& wifiBands() {
    return tables().wifi;
}

// An absent technology gives an empty static list, not allBands().
const BandList& getBandsForMode(std::optional<RadioTech> tech) {
    static const BandList none;
    if (!tech) return none;
    switch (*tech) {
        case RadioTech::lte:
            return lteBands();
        case RadioTech::nr:
            return nrBands();
        case RadioTech::umts:
            return umtsBands();
        case RadioTech::gsm:
            return gsmBands();
        case RadioTech::wifi:
            return wifiBands();
    }
    return none;
}

// Returns a fresh copy that the caller owns: NR pointers first, then LTE, each in table order.
BandList getBandsForModeNrWithLte() {
    BandList out = nrBands();
    out.insert(out.end(), lteBands().begin(), lteBands().end());
    return out;
}

// Returns the row's own list when present and non-empty, otherwise the default {1.4, 3, 5, 10, 15,
// 20}. NR, UMTS, GSM and WiFi rows and B103 all get the default.
std::vector<double> getBandwidthOptionsForBandDef(const BandDef& band) {
    if (band.lteBandwidthsMhz && !band.lteBandwidthsMhz->empty()) return *band.lteBandwidthsMhz;
    return {1.4, 3, 5, 10, 15, 20};
}

// An exact, case-sensitive match; only segments made by SDL() pass.
bool isSdlSegment(const BandSegment& segment) {
    return segment.name == "SDL";
}

// TDD and SDL count as downlink alongside DL, while WiFi "ch" segments count as neither direction.
bool isDownlinkSegment(const BandSegment& segment) {
    return segment.name == "DL" || segment.name == "TDD" || segment.name == "SDL";
}

// Only "UL" counts, so a TDD segment is never treated as an uplink here.
bool isUplinkSegment(const BandSegment& segment) {
    return segment.name == "UL";
}

}  // namespace korvex
