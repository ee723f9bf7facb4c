#pragma once

#include "common/background_work.h"
#include "converter/converter_tab.h"

namespace korvex {

template <class T>
void ConverterTabState::background(std::function<T()> work, std::function<void(T)> done) {
    runInBackground(this, std::move(work),
                    inCurrentStep(messageBar ? messageBar() : nullptr, std::move(done)));
}

}  // namespace korvex
