/*
 * Finds a VISA shared library, binds its C entry points into a VisaLibrary and keeps each one
 * loaded under the candidate name it was found by. load() works through candidates in the given
 * order, such as those from systemCandidates(), and returns the first that is allowed and loads.
 * All lookups and inserts happen under one mutex, so every caller gets the same shared instance
 * for a candidate. A missing symbol is left null, so callers run requireFunctions() before using
 * the binding. statusText() turns a status code into text, from the library when it can.
 */
#include "instrument/visa_library.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <QFileInfo>

#include "instrument/scpi_text.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvex {

QStringList VisaLibrary::systemCandidates() {
#ifdef Q_OS_WIN
    // On Windows the visa64.dll names come before the visa32.dll names, and load() takes the first
    // that loads.
    return {"visa64.dll",
            "C:\\Windows\\System32\\visa64.dll",
            "C:\\Program Files\\IVI Foundation\\VISA\\Win64\\Bin\\visa64.dll",
            "C:\\Program Files\\National Instruments\\Shared\\VISA\\visa64.dll",
            "C:\\Program Files\\Keysight\\IO Libraries Suite\\bin\\visa64.dll",
            "C:\\Program Files\\Agilent\\IO Libraries Suite\\bin\\visa64.dll",
            "visa32.dll",
            "C:\\Windows\\SysWOW64\\visa32.dll",
            "C:\\Program Files (x86)\\IVI Foundation\\VISA\\WinNT\\Bin\\visa32.dll"};
#else
    // Bare names go through the dynamic loader's own search (system folders and the loader
    // cache), which never includes the working folder.
    return {"libvisa.so",
            "libvisa.so.0",
            "/usr/local/vxipnp/linux/lib64/libvisa.so",
            "/usr/local/vxipnp/linux/lib/libvisa.so",
            "/opt/keysight/iolibs/libktvisa32.so",
            "librsvisa.so"};
#endif
}

namespace {

std::mutex& registryMutex() {
    // The function-local static is built on first use, so callers never touch a mutex that is not
    // yet built.
    static std::mutex mutex;
    return mutex;
}

// Loaded libraries by candidate, kept to the end of the process.
std::map<QString, std::shared_ptr<const VisaLibrary>>& registry() {
    static std::map<QString, std::shared_ptr<const VisaLibrary>> libraries;
    return libraries;
}

bool isAllowedCandidate(const QString& candidate) {
    // A name with a folder part must be absolute: "sub/libvisa.so" would resolve against the
    // working folder.
    const bool hasFolder = candidate.contains('/') || candidate.contains('\\');
    // "libvisa.so" passes as a bare name, "/usr/lib/libvisa.so" passes as absolute, while
    // "sub/libvisa.so" and "" are refused.
    return !candidate.isEmpty() && (!hasFolder || QFileInfo(candidate).isAbsolute());
}

}  // namespace

std::shared_ptr<const VisaLibrary> VisaLibrary::load(const QStringList& candidates) {
    std::lock_guard<std::mutex> lock(registryMutex());
#ifdef Q_OS_WIN
    // Takes the working folder out of the search for bare library names.
    SetDllDirectoryW(L"");
#endif
    for (const QString& candidate : candidates) {
        if (!isAllowedCandidate(candidate)) continue;
        // The cache key is the candidate text exactly as given, so a hit returns the instance
        // bound earlier.
        if (auto found = registry().find(candidate); found != registry().end()) return found->second;
        // Never deleted: QLibrary would unload the code that open sessions still depend on.
        auto* library = new QLibrary(candidate);
        // A candidate that fails to load is skipped and the next one is tried.
        if (!library->load()) {
            delete library;
            continue;
        }
        auto bound = std::make_shared<VisaLibrary>();
        bound->fileName_ = library->fileName();
        // resolve() gives null for a symbol the library lacks; the binding is still cached and
        // returned.
        bound->openDefaultRM = reinterpret_cast<visa::OpenDefaultRMFn>(library->resolve("viOpenDefaultRM"));
        bound->open = reinterpret_cast<visa::OpenFn>(library->resolve("viOpen"));
        bound->close = reinterpret_cast<visa::CloseFn>(library->resolve("viClose"));
        bound->write = reinterpret_cast<visa::WriteFn>(library->resolve("viWrite"));
        bound->read = reinterpret_cast<visa::ReadFn>(library->resolve("viRead"));
        bound->setAttribute = reinterpret_cast<visa::SetAttributeFn>(library->resolve("viSetAttribute"));
        bound->statusDesc = reinterpret_cast<visa::StatusDescFn>(library->resolve("viStatusDesc"));
        registry().emplace(candidate, bound);
        return bound;
    }
    // Reached when no candidate is both allowed and loadable, including an empty list.
    return nullptr;
}

void VisaLibrary::requireFunctions() const {
    // statusDesc is left out here because statusText() falls back to hex text without it.
    const std::pair<const char*, bool> functions[] = {
        {"viOpenDefaultRM", openDefaultRM != nullptr},
        {"viOpen", open != nullptr},
        {"viClose", close != nullptr},
        {"viWrite", write != nullptr},
        {"viRead", read != nullptr},
        {"viSetAttribute", setAttribute != nullptr},
    };
    for (const auto& [name, present] : functions) {
        if (!present) {
            throw std::runtime_error("VISA function " + std::string(name) + " not found in " +
                                     fileName_.toStdString());
        }
    }
}

QString VisaLibrary::statusText(visa::Status status) const {
    if (statusDesc) {
        std::vector<char> buffer(256, '\0');
        // A negative return is a failed lookup, which also falls through to the hex text.
        if (statusDesc(0, status, buffer.data()) >= 0) {
            // The last byte is forced to zero in case the library filled all 256 bytes without
            // ending the string.
            buffer.back() = '\0';
            return QString::fromUtf8(buffer.data());
        }
    }
    return QString::fromStdString(visaStatusHexText(status));
}

}  // namespace korvex
