#pragma once

#include <atomic>
#include <chrono>

namespace korvex {

// Every wait and time-out of the instrument service goes through one clock, so that tests can
// shorten them instead of sleeping through the analyser's settling times.
class VnaClock {
  public:
    virtual ~VnaClock() = default;
    // Blocks the calling worker thread; returns early once `abort` is set.
    virtual void sleep(std::chrono::milliseconds duration, const std::atomic<bool>& abort) = 0;
    // The real length of a time-out of the given nominal length, armed on the interface thread.
    virtual std::chrono::milliseconds timeout(std::chrono::milliseconds nominal) const = 0;
};

class SystemVnaClock : public VnaClock {
  public:
    void sleep(std::chrono::milliseconds duration, const std::atomic<bool>& abort) override;
    std::chrono::milliseconds timeout(std::chrono::milliseconds nominal) const override { return nominal; }
};

}  // namespace korvex
