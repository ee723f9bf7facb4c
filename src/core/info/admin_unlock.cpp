#include "info/admin_unlock.h"

namespace korvex {

bool AdminTapCounter::tap(std::chrono::steady_clock::time_point now) {
    // The gap counts in whole seconds with the fraction dropped: 2.9 s still continues the run.
    if (last_ && std::chrono::duration_cast<std::chrono::seconds>(now - *last_).count() > 2) count_ = 0;
    last_ = now;
    if (++count_ < tapsToUnlock) return false;
    count_ = 0;
    return true;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    volatile unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace korvex
