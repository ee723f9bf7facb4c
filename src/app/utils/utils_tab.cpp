#include "utils/utils_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvex {

void UtilsTabState::_goBack() {
    openCalculator.reset();
    emit changed();
}

bool UtilsTabState::stepBack() {
    if (!openCalculator) return false;
    _goBack();
    return true;
}

UtilsTab::UtilsTab(UtilsTabState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("utilsTab");
    auto* l = new QVBoxLayout(this);
    auto* title = new QLabel("RF Calculators");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 18pt; font-weight: 700;");
    l->addWidget(title);
    l->addStretch(1);
}

}  // namespace korvex
