/*
 * Keeps the working state of the match set-up dialog and writes it back to the simulator model.
 * open copies the model's targets into text fields with shortestNumberText and fills per-port
 * defaults. chooseInputPort and toggleOutput change the ticked outputs so that the input port is
 * never among them. invalidTarget reads every text with readNumber, and apply writes nothing until
 * that check passes. The two number helpers form a round trip: text written by one reads back as
 * the same value in the other.
 */
#include "sim/match_setup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sim/auto_match.h"

namespace korvex {

std::string shortestNumberText(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back the same
    std::string s(buf, res.ptr);
    // to_chars gives "50" for 50.0, so ".0" is appended; "inf" and "nan" contain an 'n' and are
    // left as they are.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::optional<double> readNumber(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    // Example: " 12.5\n" trims to "12.5" before parsing.
    const std::string t = text.substr(first, last - first + 1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole trimmed text must be consumed, so "12abc" is refused; a leading '+' fails in
    // from_chars, and "inf" or "nan" parse but are rejected as not finite.
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<MatchSetupWorking> MatchSetupWorking::open(const SimulatorModel& m, int chartPortCount,
                                                         const std::map<int, int>& markerOutPorts,
                                                         const std::map<int, double>& markerBWs) {
    MatchSetupWorking w;
    const auto dut = m._findMainDut();
    // Device data decide the port count when present; the chart's count is used otherwise, and a
    // count of zero or less gives none.
    if (dut && dut->s2pFile && !dut->s2pFile->s2pData.empty())
        w.portCount = devicePortCount(*dut->s2pFile);
    else
        w.portCount = chartPortCount;
    if (w.portCount <= 0) return std::nullopt;
    // snpPortIn counts from 1 and the working copy counts from 0; with no device, port 0 is the
    // input.
    w.inputPort = dut ? dut->snpPortIn - 1 : 0;
    w.markerOutPorts = markerOutPorts;
    w.markerBWs = markerBWs;
    // Ports saved in the model are taken as they are; otherwise each marker port in range, other
    // than the input, is ticked once, in marker key order.
    if (!m.selectedMatchOutputPorts.empty()) {
        w.ticked = m.selectedMatchOutputPorts;
    } else {
        for (const auto& [k, c] : markerOutPorts)
            if (c >= 1 && c <= w.portCount && c - 1 != w.inputPort &&
                std::find(w.ticked.begin(), w.ticked.end(), c - 1) == w.ticked.end())
                w.ticked.push_back(c - 1);
    }
    w.inRealText = shortestNumberText(m.inputTargetZReal);
    w.inImagText = shortestNumberText(m.inputTargetZImag);
    w.inRLText = shortestNumberText(m.inputTargetRL);
    // Ports with no stored target get 50 Ω real, 0 imaginary and -20 dB return loss.
    auto get = [](const std::map<int, double>& map, int i, double def) {
        const auto it = map.find(i);
        return it != map.end() ? it->second : def;
    };
    for (int i = 0; i < w.portCount; ++i) {
        w.reTexts.push_back(shortestNumberText(get(m.outZRealMap, i, 50)));
        w.imTexts.push_back(shortestNumberText(get(m.outZImagMap, i, 0)));
        w.rlTexts.push_back(shortestNumberText(get(m.outputTargetRLMap, i, -20)));
    }
    w.targetMode = m.targetMode;
    w.tuneMode = m.tuneMode;
    w.inputCfg = m.inputCircuitCfg;
    w.outputCfg = m.outputCircuitCfg;
    w.autoCfg = m.isAutoCircuitCfg;
    w.inputTopo = m.inputTopology;
    w.autoTopo = m.isAutoTopology;
    w.outputTopos = m.outputTopologies;
    w.componentType = m.matchComponentType;
    // try_emplace only fills ports with no topology; stored ones stay.
    for (int i = 0; i < w.portCount; ++i) w.outputTopos.try_emplace(i, MatchTopology::l_sh_port);
    // A family that disagrees with the element kind would be searched with the wrong elements.
    const auto fams = w.offeredFamilies();
    // fams is never empty, so front() always exists; an out-of-range family falls back to the
    // first one offered.
    if (std::find(fams.begin(), fams.end(), w.inputCfg) == fams.end()) w.inputCfg = fams.front();
    if (std::find(fams.begin(), fams.end(), w.outputCfg) == fams.end()) w.outputCfg = fams.front();
    return w;
}

void MatchSetupWorking::chooseInputPort(int p) {
    inputPort = p;
    // A port that becomes the input is dropped from the outputs.
    ticked.erase(std::remove(ticked.begin(), ticked.end(), p), ticked.end());
}

void MatchSetupWorking::toggleOutput(int p, bool on) {
    const bool has = std::find(ticked.begin(), ticked.end(), p) != ticked.end();
    if (!on) {
        ticked.erase(std::remove(ticked.begin(), ticked.end(), p), ticked.end());
        return;
    }
    if (has || p == inputPort || p < 0 || p >= portCount) return;
    // Example: with 4 ports, at most 3 can be ticked, since the input port never is.
    if (static_cast<int>(ticked.size()) < portCount - 1) ticked.push_back(p);
}

double MatchSetupWorking::shownBandwidthMHz(int p, const std::vector<double>& targetBWs) const {
    for (const auto& [k, c] : markerOutPorts) {
        if (c != p + 1) continue;
        // The first marker on the port decides: its band width in GHz is shown in MHz, and if it
        // has none the loop stops and the default is used.
        if (const auto it = markerBWs.find(k); it != markerBWs.end()) return it->second * 1000.0;
        break;
    }
    // The fallback does not depend on the port: the first target width, or 50 MHz.
    return targetBWs.empty() ? 50.0 : targetBWs.front();
}

std::vector<CircuitConfig> MatchSetupWorking::offeredFamilies() const {
    if (componentType == "MLIN") return {CircuitConfig::transmissionLine};
    return {CircuitConfig::seriesL, CircuitConfig::seriesC};
}

std::vector<MatchTopology> MatchSetupWorking::offeredTopologies(CircuitConfig family) {
    if (family == CircuitConfig::transmissionLine)
        return {MatchTopology::l_sh_port, MatchTopology::l_sh_dut, MatchTopology::double_stub};
    return {MatchTopology::l_sh_port, MatchTopology::l_sh_dut, MatchTopology::pi_type, MatchTopology::t_type};
}

std::optional<std::string> MatchSetupWorking::invalidTarget() const {
    auto check = [](const std::string& text, const std::string& label) -> std::optional<std::string> {
        if (!readNumber(text)) return label + " is not a number.";
        return std::nullopt;
    };
    if (auto e = check(inRealText, "In Real")) return e;
    if (auto e = check(inImagText, "In Imag")) return e;
    if (auto e = check(inRLText, "R.L Target")) return e;
    // The check above succeeded, so the value exists; a positive return loss is refused.
    if (readNumber(inRLText) && *readNumber(inRLText) > 0) return "R.L Target must be 0 dB or below.";
    for (int i = 0; i < portCount; ++i) {
        const std::string port = "Port " + std::to_string(i + 1) + " ";
        if (auto e = check(reTexts[i], port + "Re")) return e;
        if (auto e = check(imTexts[i], port + "Im")) return e;
        if (auto e = check(rlTexts[i], port + "R.L")) return e;
        // check has already returned on text that does not read, so the value exists here.
        if (*readNumber(rlTexts[i]) > 0) return port + "R.L must be 0 dB or below.";
    }
    return std::nullopt;
}

bool MatchSetupWorking::apply(SimulatorModel& m) const {
    if (invalidTarget()) return false;
    if (m.dutBlock) {
        m.dutBlock->snpPortIn = inputPort + 1;
        if (!ticked.empty()) {
            // The lowest ticked port becomes the device output and the active port; with nothing
            // ticked, both keep their old values.
            m.dutBlock->snpPortOut = *std::min_element(ticked.begin(), ticked.end()) + 1;
            m.activeOutputPort = m.dutBlock->snpPortOut;
        }
        m.inputPortIndex = m.dutBlock->snpPortIn;
    }
    m.selectedMatchOutputPorts = ticked;
    m.inputTargetZReal = *readNumber(inRealText);
    m.inputTargetZImag = *readNumber(inImagText);
    m.inputTargetRL = *readNumber(inRLText);
    m.targetMode = targetMode;
    for (int i = 0; i < portCount; ++i) {
        m.outZRealMap[i] = *readNumber(reTexts[i]);
        m.outZImagMap[i] = *readNumber(imTexts[i]);
        m.outputTargetRLMap[i] = *readNumber(rlTexts[i]);
    }
    m.tuneMode = tuneMode;
    // The general circuit family follows the input family.
    m.circuitCfg = m.inputCircuitCfg = inputCfg;
    m.outputCircuitCfg = outputCfg;
    m.isAutoCircuitCfg = autoCfg;
    m.inputTopology = inputTopo;
    m.outputTopologies = outputTopos;
    m.isAutoTopology = autoTopo;
    m.targetBWs.clear();
    // One width per ticked port, in ticking order, by the same marker rule as shownBandwidthMHz,
    // but the default here is always 50 MHz.
    for (int p : ticked) {
        double bw = 50.0;
        for (const auto& [k, c] : markerOutPorts) {
            if (c != p + 1) continue;
            if (const auto it = markerBWs.find(k); it != markerBWs.end()) bw = it->second * 1000.0;
            break;
        }
        m.targetBWs.push_back(bw);
    }
    return true;
}

}  // namespace korvex
