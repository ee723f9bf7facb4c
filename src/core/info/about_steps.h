#pragma once

#include <array>
#include <string>

namespace korvex {

// Where the about presentation stands: a page and the reveal step on it. Every element of a page
// has a reveal index and shows from that step on.
class AboutSteps {
  public:
    // The number of reveal steps of each page, in page order.
    static constexpr std::array<int, 4> stepCounts{2, 7, 7, 1};
    static constexpr int pageCount = static_cast<int>(stepCounts.size());

    // What a button press did.
    enum class Move { step, page, close };

    int pageIndex() const { return pageIndex_; }
    int stepIndex() const { return stepIndex_; }
    int pageStepCount() const { return stepCounts[pageIndex_]; }

    // The main button: one more step, else the next page from its first step, else close.
    Move next();
    // The back arrow: one step less, else the previous page fully revealed, else close.
    Move back();

    bool isShown(int revealIndex) const { return stepIndex_ >= revealIndex; }
    bool isLastPage() const { return pageIndex_ == pageCount - 1; }
    bool isDone() const { return isLastPage() && stepIndex_ >= pageStepCount() - 1; }

    // "Next" before a page's last step, "Next  ›" on the last step of every page but the last,
    // "Close" once the last page is fully shown.
    std::string mainButtonLabel() const;
    // "3 / 7" on the third step of a seven-step page.
    std::string counterText() const;

  private:
    int pageIndex_ = 0;
    int stepIndex_ = 0;
};

}  // namespace korvex
