#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/complex.h"
#include "rf/end_values.h"
#include "rf/rf_file.h"

namespace korvex {

// A two-port fixture as read from its file: ascending frequencies in GHz, four values per point
// (S11, S21, S12, S22). The path names the file in messages.
struct DeembedFixture {
    std::string path;
    std::vector<TouchstonePoint> points;
    std::vector<double> referenceImpedances;  // of its two ports, as the file gives them
};

// Removes input and output fixtures from a measured two-port, frequency by frequency: each
// fixture's inverse is connected to the measured S-parameters. Holds no state; fixture files are
// read anew on every call.
class DeembedService {
  public:
    // Called with 100, 200, 300, ... before that point is worked on, so a caller on the interface
    // thread can let the event loop run during long sweeps.
    using Progress = std::function<void(std::size_t pointNumber)>;

    // What an apply renormalised to 50 ohms before cascading: one entry per fixture file referred
    // elsewhere, naming the file and its reference ("fix.s2p (75 ohms)").
    using Renormalized = std::vector<std::string>;

    // How the measured frequencies lay against each fixture's band: beyond it a fixture's end
    // values stand for it (`_interpS`), which the caller tells the user.
    struct FixtureFills {
        EndValueFill input;
        EndValueFill output;
    };

    // De-embeds the fixture files at the given paths ("" for no fixture on that side). The cascade
    // is one of 50-ohm networks: a measurement (`dutReferences`, one impedance per port, 50 ohms
    // where none is given) or fixture referred to other impedances is renormalised to 50 ohms first,
    // and so is the result. Returns the points unchanged when they are empty or when neither side has
    // a fixture. Throws Error with the message to show when the device is not a two-port or a fixture
    // cannot be used, among them a fixture that does not transmit (S21 or S12 zero) at one of the
    // device's frequencies, named with its path and that frequency, and a measurement no device
    // behind the fixture gives (the removal's divisor is zero there) or one whose device lies beyond
    // the largest double, named with the values met. `warned`
    // receives each fixture file the reader warned of, named with the warnings (warnedFileText in
    // rf/read_warnings.h).
    static std::vector<TouchstonePoint> apply(std::vector<TouchstonePoint> dutPoints, bool flipInput,
                                              bool flipOutput, const std::string& inputPath,
                                              const std::string& outputPath, const Progress& progress = {},
                                              const std::vector<double>& dutReferences = {},
                                              Renormalized* renormalized = nullptr,
                                              std::vector<std::string>* warned = nullptr,
                                              FixtureFills* filled = nullptr);

    // The same with fixtures already read; a null fixture means none on that side.
    static std::vector<TouchstonePoint> apply(std::vector<TouchstonePoint> dutPoints, bool flipInput,
                                              bool flipOutput, const DeembedFixture* input,
                                              const DeembedFixture* output, const Progress& progress = {},
                                              const std::vector<double>& dutReferences = {},
                                              Renormalized* renormalized = nullptr,
                                              FixtureFills* filled = nullptr);

    // Reads and checks the fixture file at a path; `warnings` receives what the reader warned of.
    static DeembedFixture _loadFixture(const std::string& path, std::vector<std::string>* warnings = nullptr);

    // Reads the text of the fixture file at `path` as every way in reads a file of its name (the
    // shared reader, its port count by the name's rule), then checks it: it must hold two-port data
    // with at least one point. A refusal of the reader is said after the path.
    static DeembedFixture fixtureFromText(std::string_view text, const std::string& path,
                                          std::vector<std::string>* warnings = nullptr);
};

namespace deembed {

// The four S-values of a two-port: S11, S21, S12, S22.
using S2 = std::array<Complex, 4>;

// The fixture's values at f (GHz): its own point at a frequency it holds, linear in real and
// imaginary parts between neighbouring points, the end values outside the fixture's range, an ideal
// through line for an empty fixture (interpolatePoint, as the Simulator reads a device).
S2 _interpS(const std::vector<TouchstonePoint>& fixture, double f);

// The fixture with its ports exchanged: S22, S12, S21, S11.
S2 _flipS(const S2& s);

// The device measured as `m` behind the input fixture `x` (port 1 at the instrument, port 2 at the
// device): the fixture's inverse connected to the measurement's S-parameters. Defined wherever the
// divisor x21·x12 + x22·(m11 − x11) of its quotients is not exactly zero, whatever the device
// transmits and however small the fixture's transmission (a part whose exact value lies beyond the
// largest double is infinite); nothing where it is zero, where no device behind the fixture gives the
// measurement.
std::optional<S2> _removeInput(const S2& m, const S2& x);

}  // namespace deembed

}  // namespace korvex
