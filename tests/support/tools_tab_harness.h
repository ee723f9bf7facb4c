#pragma once

// The Simulator tab as the window builds it, shown offscreen, with the messages it reports.

#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include "event_order.h"
#include "rf/touchstone_reader.h"
#include "simulator/tools_tab.h"

namespace korvex {

// An installed example file, read the way the window reads it before handing it on.
inline RFFilePtr exampleFile(const char* name) {
    QFile f(QString(KORVEX_TEST_DATA) + "/../../assets/examples/" + name);
    if (!f.open(QIODevice::ReadOnly)) return makeRFFile(name, std::vector<TouchstonePoint>{});
    const QByteArray bytes = f.readAll();
    return makeRFFile(_parseContent(name, std::string(bytes.constData(), bytes.size())));
}

// A small measured-looking two-port of five points, 1 to 3 GHz.
inline RFFilePtr twoPort(const std::string& name) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 5; ++i)
        pts.emplace_back(1.0 + 0.5 * i, SParamList{Complex(0.3, -0.1), Complex(0.8, 0.1), Complex(0.8, 0.1),
                                                   Complex(0.2, 0.2)});
    return makeRFFile(name, std::move(pts));
}

// Opens `bytes` as Open Circuit opens a file: saved as a circuit file, read on the worker, through
// its size gate and with its name in a refusal. Whether the circuit was installed.
inline bool openCircuitText(ToolsTabState& state, const QByteArray& bytes) {
    QTemporaryDir dir;
    QFile f(dir.filePath("circuit.json"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    f.close();
    QSignalSpy done(&state, &ToolsTabState::circuitFileDone);
    state.openCircuitFile(f.fileName());
    return done.wait(kConditionLimitMs) && done.takeFirst().at(0).toBool();
}

// Save Circuit to `path` up to its outcome, the file being made and written on a worker. Whether
// it was written.
inline bool saveCircuitText(ToolsTabState& state, const QString& path) {
    QSignalSpy saved(&state, &ToolsTabState::circuitSaved);
    state.saveCircuitTo(path);
    return saved.wait(kConditionLimitMs) && saved.takeFirst().at(0).toBool();
}

struct ToolsTabHarness {
    ToolsTabState state;
    ToolsTab view{&state, [](RFFilePtr, bool) {}};
    QSignalSpy said{&state, &ToolsTabState::message};
    int sims = 0;  // sweeps run since the tab was made
    ToolsTabHarness() {
        view.resize(1200, 900);
        view.show();
        auto previous = state.model().onSimulated;
        state.model().onSimulated = [this, previous](const SimulationOutput& o) {
            ++sims;
            previous(o);
        };
    }
    SimulatorModel& m() { return state.model(); }
    QStringList messages() const {
        QStringList out;
        for (const auto& args : said) out << args.at(0).toString();
        return out;
    }
};

}  // namespace korvex
