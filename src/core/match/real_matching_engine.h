#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/component_def.h"
#include "library/library_manager.h"
#include "library/library_part_data.h"
#include "match/matching_types.h"
#include "rf/complex.h"
#include "rf/rf_file.h"

namespace korvex {

// Everything one real-part run needs besides the library. Element values in the ideal result run
// from the port to the device; ports count from 0.
struct RealMatchRequest {
    // Shared read-only, usually with the device's record: a request is made on the interface
    // thread, where copying a long sweep would hold the window, and a second pass copies the request.
    std::shared_ptr<const std::vector<TouchstonePoint>> dutData;
    CircuitConfig inputConfig = CircuitConfig::seriesL;
    std::optional<MatchingResult> idealResult;
    // The device's own input port: its reflection is the one judged for the input network.
    int inputPort = 0;
    std::vector<int> outputPorts;
    std::vector<double> outputFreqs;  // GHz, one per output port; missing entries use the centre
    double bandwidthMHz = 50.0;
    double centerFreqGHz = 1.0;
    TuneMode tuneMode = TuneMode::minimizeLoss;
    std::optional<int> lcSweepStepsLOverride;
    std::optional<int> lcSweepStepsCOverride;
};

struct RealMatchOutcome {
    std::optional<MatchingResult> result;
    // Parts that have no data file to read, and part files the reader refused (each named with its
    // cause); both were simulated with their ideal values.
    std::vector<std::string> missingParts;
    std::vector<std::string> unreadParts;
    // Part files that read with warnings, each named with them; their data were used as read.
    std::vector<std::string> warnedParts;
    bool cancelled = false;
};

// Turns an ideal L/C match into library parts: per port, the library parts nearest to each ideal
// value are tried in every combination on the device data with each part's S-parameters, and the
// combination with the lowest port reflection wins, with closeness to the ideal values breaking
// near-ties. The input is realised first, then each output port on the data with the earlier
// ports' parts embedded. A transmission-line match has no parts and passes through unchanged.
class RealMatchingEngine {
  public:
    // Throws korvex::Error for a library that is not loaded, device data without points, an input
    // port the data lacks, or a port with more ideal values than its topology has elements. A set
    // `cancel` ends the walk early with `cancelled` and no result.
    static RealMatchOutcome runRealMatch(const RealMatchRequest& request, const LibraryManager& library,
                                         const std::atomic<bool>* cancel = nullptr,
                                         const DiagnosticLog& log = {});

    // ---- the pieces, for the tests and the benchmark
    struct ElementLayout {
        std::vector<bool> series;        // true: series element, false: shunt element
        std::vector<std::string> types;  // "L" or "C"
    };
    static ElementLayout _prepareConfig(CircuitConfig family, MatchTopology topology);

    // An ideal value in SI units: picofarads and nanohenries are recognised by their size.
    static double toSI(const std::string& type, double value);
    // The library neighbours of one element, a special part in front where one applies.
    static std::vector<ComponentDef> candidates(const LibraryManager& library, bool series,
                                                const std::string& type, double siValue, int span);

    static std::vector<TouchstonePoint> _downsampleData(const std::vector<TouchstonePoint>& points);
    static std::vector<TouchstonePoint> _selectEvalData(const std::vector<TouchstonePoint>& data,
                                                        TuneMode mode, double upper, double lower,
                                                        double centre);

    static double _distanceToIdeal(const std::vector<ComponentDef>& combo,
                                   const std::vector<double>& idealSI);
    // The acceptance rule of the walk: a lower cost wins; a cost within 8 % of a positive best wins
    // only when it is closer to the ideal values.
    static bool _accepts(double cost, double distance, double bestCost, double bestDistance);

    // A part's chain matrix from its measured values (series or shunt); the identity when they
    // hold no S21.
    static CMatrix _componentChain(const SParamList& values, bool series);
    static std::vector<TouchstonePoint> _simulateRealGeneric(const std::vector<TouchstonePoint>& points,
                                                             const std::vector<PartData>& parts,
                                                             const std::vector<bool>& series, int port);

    // "SE <pn>" / "SH <pn>" lines, joined by line breaks.
    static std::string comboText(const std::vector<ComponentDef>& combo, const std::vector<bool>& series);
};

// Whether a result's simulated reflections stay within `targetRL` (dB, sign ignored) over the band
// widened by a small tolerance: |S11| alone for a one-port, |S11| and |S22| for a two-port.
bool _resultMeetsTargetRL(const MatchingResult& result, double centreGHz, double bandwidthMHz,
                          double targetRL);

// The real match dialog's search: the first pass, and when a return-loss target is given and
// missed (or nothing was found) a second pass with wider spans, whose result replaces the first.
// `onStatus` hears the status texts as the passes begin.
RealMatchOutcome runRealMatchPasses(RealMatchRequest request, std::optional<double> targetRL,
                                    const LibraryManager& library,
                                    const std::function<void(const std::string&)>& onStatus = {},
                                    const std::atomic<bool>* cancel = nullptr, const DiagnosticLog& log = {});

}  // namespace korvex
