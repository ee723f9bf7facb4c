// The component library's index, and the look-ups run on what it loaded. No part number may
// lead a file path out of the library's folders.
#include <exception>

#include "fuzz_input.h"
#include "library/library_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    LibraryManager library;
    if (!library.loadIndexText(fuzz::bytesOf(data, size), "/lib")) {
        if (!library.components().empty()) std::terminate();
        return 0;
    }
    for (const char* type : {"L", "C"}) {
        (void)library.partsOfType(type);
        (void)library.findRange(type, 3, 1e-9);
        (void)library.stepFrom(type, 1e-12, -2);
        if (const auto nearest = library.stepFrom(type, 2.2e-9, 0))
            (void)library.findExact(type, nearest->val);
        (void)library.summary(type);
    }
    for (const auto& part : library.components()) {
        if (const auto path = library.partFilePath(part.pn)) {
            if (path->find("..") != std::string::npos) std::terminate();
        }
    }
    (void)library.vendorLabel();
    return 0;
}
