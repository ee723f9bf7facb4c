/*
 * Steps through the about presentation, one reveal step at a time within a page and across pages
 * whose lengths stepCounts fixes.
 */
#include "info/about_steps.h"

namespace korvex {

AboutSteps::Move AboutSteps::next() {
    if (stepIndex_ < pageStepCount() - 1) {
        ++stepIndex_;
        return Move::step;
    }
    if (isLastPage()) return Move::close;
    ++pageIndex_;
    stepIndex_ = 0;
    return Move::page;
}

AboutSteps::Move AboutSteps::back() {
    if (stepIndex_ >= 1) {
        --stepIndex_;
        return Move::step;
    }
    if (pageIndex_ == 0) return Move::close;
    --pageIndex_;
    // Going back from page 1, step 0, lands on page 0, step 1: the previous page is shown fully
    // revealed.
    stepIndex_ = pageStepCount() - 1;
    return Move::page;
}

std::string AboutSteps::mainButtonLabel() const {
    if (stepIndex_ < pageStepCount() - 1) return "Next";
    return isLastPage() ? "Close" : "Next  \u203A";
}

std::string AboutSteps::counterText() const {
    return std::to_string(stepIndex_ + 1) + " / " + std::to_string(pageStepCount());
}

}  // namespace korvex
