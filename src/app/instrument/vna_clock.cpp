#include "instrument/vna_clock.h"

#include <algorithm>
#include <thread>

namespace korvex {

void SystemVnaClock::sleep(std::chrono::milliseconds duration, const std::atomic<bool>& abort) {
    // Sleep in slices so that shutting down does not wait out a five-second settling time.
    constexpr std::chrono::milliseconds kSlice(50);
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!abort.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
    }
}

}  // namespace korvex
