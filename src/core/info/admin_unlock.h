#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace korvex {

// Counts quick taps on the link list's title: five taps, each less than three whole seconds after
// the one before, ask for the administrator secret.
class AdminTapCounter {
  public:
    static constexpr int tapsToUnlock = 5;

    // Records a tap at `now`; true when it completes a run of five, which also starts a new count.
    bool tap(std::chrono::steady_clock::time_point now);
    int count() const { return count_; }
    void reset() { count_ = 0; }

  private:
    int count_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

// Equality that takes the same time wherever the first difference is, so that a secret's digest
// can't be guessed byte by byte from response times. Unequal lengths compare unequal.
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace korvex
