#pragma once

#include <cstdint>
#include <memory>

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace korvex {

// The VISA library's C types as this program uses them: every handle and count is 32 bits and
// every function returns a signed 32-bit status, negative on error.
namespace visa {
using Status = std::int32_t;
using Session = std::uint32_t;
using UInt32 = std::uint32_t;
// An attribute value is pointer-sized in the VISA headers of 64-bit systems.
using AttrState = std::uintptr_t;

inline constexpr UInt32 kAttrTimeoutValue = 0x3FFF001A;

#if defined(_WIN32) && !defined(_WIN64)
#define KORVEX_VISA_CALL __stdcall
#else
#define KORVEX_VISA_CALL
#endif

using OpenDefaultRMFn = Status(KORVEX_VISA_CALL*)(Session* rm);
using OpenFn = Status(KORVEX_VISA_CALL*)(Session rm, const char* name, UInt32 mode, UInt32 timeout,
                                         Session* vi);
using CloseFn = Status(KORVEX_VISA_CALL*)(Session handle);
using WriteFn = Status(KORVEX_VISA_CALL*)(Session vi, const unsigned char* buffer, UInt32 count,
                                          UInt32* written);
using ReadFn = Status(KORVEX_VISA_CALL*)(Session vi, unsigned char* buffer, UInt32 count, UInt32* read);
using SetAttributeFn = Status(KORVEX_VISA_CALL*)(Session vi, UInt32 attribute, AttrState value);
using StatusDescFn = Status(KORVEX_VISA_CALL*)(Session vi, Status status, char* description);
}  // namespace visa

// One loaded VISA library with its functions. Loaded once per process and never unloaded, since
// sessions opened through it may outlive any one command.
class VisaLibrary {
  public:
    // The system's library names and the vendors' install folders; never a relative path, so no
    // code is taken from the working folder.
    static QStringList systemCandidates();

    // The first candidate that loads, or none. Safe to call from any thread.
    static std::shared_ptr<const VisaLibrary> load(const QStringList& candidates);

    // Throws std::runtime_error naming a function the command needs but the library lacks.
    void requireFunctions() const;

    // The library's text for a status, or "VISA 0x" and its hexadecimal pattern.
    QString statusText(visa::Status status) const;

    QString fileName() const { return fileName_; }

    visa::OpenDefaultRMFn openDefaultRM = nullptr;
    visa::OpenFn open = nullptr;
    visa::CloseFn close = nullptr;
    visa::WriteFn write = nullptr;
    visa::ReadFn read = nullptr;
    visa::SetAttributeFn setAttribute = nullptr;
    visa::StatusDescFn statusDesc = nullptr;

  private:
    QString fileName_;
};

}  // namespace korvex
