// A VISA library of our own for the instrument tests: the seven functions the service calls,
// served by one simulated analyser at GPIB address 17 (or the address the test sets).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "sim_analyser.h"

#if defined(_WIN32)
// C linkage keeps the exported names unmangled, so each function can be looked up by its plain
// VISA name.
#define FAKE_VISA_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_VISA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using korvex::test::SimAnalyser;

// Fixed handle values. viOpen checks the manager handle and viWrite and viRead check the session
// handle, so a call with any other handle fails with the I/O error.
constexpr std::uint32_t kRm = 0x1001;
constexpr std::uint32_t kVi = 0x2002;

// One simulator per loaded library, created on first use and shared by every exported function and
// by tests through korvexFakeVisaAnalyser.
SimAnalyser& analyser() {
    static SimAnalyser sim;
    return sim;
}

// The GPIB address the fake answers at: 17 until korvexFakeVisaSetAddress changes it.
long& address() {
    static long value = 17;
    return value;
}

// Eight upper-case hex digits, so logged handles look the same on every call.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

[[maybe_unused]] void pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

FAKE_VISA_EXPORT korvex::test::SimAnalyser* korvexFakeVisaAnalyser() {
    return &analyser();
}
FAKE_VISA_EXPORT void korvexFakeVisaSetAddress(long gpib) {
    address() = gpib;
}

// The call is logged before anything else, so tests also see failed opens. With errorStatus set,
// the resource manager never opens.
FAKE_VISA_EXPORT std::int32_t viOpenDefaultRM(std::uint32_t* rm) {
    analyser().note("viOpenDefaultRM");
    if (analyser().config().errorStatus) return korvex::test::kSimIoError;
    *rm = kRm;
    return 0;
}

FAKE_VISA_EXPORT std::int32_t viOpen(std::uint32_t rm, const char* name, std::uint32_t mode,
                                     std::uint32_t timeout, std::uint32_t* vi) {
    analyser().note("viOpen " + std::string(name) + " " + std::to_string(mode) + " " +
                    std::to_string(timeout));
    if (rm != kRm) return korvex::test::kSimIoError;
    // The resource name must match exactly; for example, address 9 accepts only "GPIB0::9::INSTR".
    // The mode and timeout are logged but never checked.
    if (std::string(name) != "GPIB0::" + std::to_string(address()) + "::INSTR")
        return korvex::test::kSimNotFound;
    *vi = kVi;
    return 0;
}

// Close and attribute calls are only recorded, and they succeed for any handle.
FAKE_VISA_EXPORT std::int32_t viClose(std::uint32_t handle) {
    analyser().note("viClose " + hex(handle));
    return 0;
}

FAKE_VISA_EXPORT std::int32_t viSetAttribute(std::uint32_t vi, std::uint32_t attribute,
                                             std::uintptr_t value) {
    analyser().note("viSetAttribute " + hex(vi) + " " + hex(attribute) + " " + std::to_string(value));
    return 0;
}

#ifndef FAKE_VISA_WITHOUT_READ
// Not added to the call log, because the simulator records each command itself. A refused command
// reports zero bytes written.
FAKE_VISA_EXPORT std::int32_t viWrite(std::uint32_t vi, const unsigned char* buffer, std::uint32_t count,
                                      std::uint32_t* written) {
    if (vi != kVi) return korvex::test::kSimIoError;
    const bool accepted = analyser().write(std::string(reinterpret_cast<const char*>(buffer), count));
    *written = accepted ? count : 0;
    return accepted ? 0 : korvex::test::kSimIoError;
}

FAKE_VISA_EXPORT std::int32_t viRead(std::uint32_t vi, unsigned char* buffer, std::uint32_t count,
                                     std::uint32_t* got) {
    analyser().note("viRead " + std::to_string(count));
    if (vi != kVi) return korvex::test::kSimIoError;
    // The config is copied under the simulator's lock, and the pauses run after that lock is
    // released, so other calls are not held up while a read waits.
    const korvex::test::SimConfig config = analyser().config();
    pause(config.replyDelayMs);
    // When there is nothing to answer, the read first waits silentTimeoutMs and then returns the
    // simulator's timeout status.
    if (!analyser().hasOutput()) pause(config.silentTimeoutMs);
    const korvex::test::SimRead r = analyser().read(count);
    // read never returns more than count bytes, so the copy stays inside the caller's buffer.
    std::memcpy(buffer, r.bytes.data(), r.bytes.size());
    *got = static_cast<std::uint32_t>(r.bytes.size());
    return r.status;
}
#endif

// Only three status values have a text. Any other value returns the I/O error and leaves
// description untouched. The text is written with a 256-byte bound, so the buffer must hold that
// many bytes.
FAKE_VISA_EXPORT std::int32_t viStatusDesc(std::uint32_t, std::int32_t status, char* description) {
    std::string text;
    switch (static_cast<std::uint32_t>(status)) {
        case 0xBFFF0011u:
            text = "Fake VISA: resource not found";
            break;
        case 0xBFFF0015u:
            text = "Fake VISA: timeout";
            break;
        case 0xBFFF003Eu:
            text = "Fake VISA: I/O error";
            break;
        default:
            return korvex::test::kSimIoError;
    }
    std::snprintf(description, 256, "%s", text.c_str());
    return 0;
}
