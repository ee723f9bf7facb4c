/*
 * Holds the tab's move back to the tool home, the intake of data sets handed over from the Plot
 * tab, and the tab widget, which shows a centered "File Converter" title above a stretch.
 */
#include "converter/converter_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvex {

void ConverterTabState::_onBackToToolHome() {
    toolHome = true;
    emit changed();
}

bool ConverterTabState::stepBack() {
    // False at the tool home, so the caller treats the back step as not taken here.
    if (toolHome) return false;
    _onBackToToolHome();
    return true;
}

void ConverterTabState::receiveFilesFromPlot(const std::vector<RFFilePtr>& files) {
    // An empty hand-over emits nothing; otherwise the sets go after the existing inputs and a
    // single changed() follows.
    if (files.empty()) return;
    inputs.insert(inputs.end(), files.begin(), files.end());
    emit changed();
}

void ConverterTabState::runDuplexerSummaryExample() {}

ConverterTab::ConverterTab(ConverterTabState* state, std::function<void(std::vector<RFFilePtr>)> onSend,
                           QWidget* parent)
    : QWidget(parent), onSendToPlot(std::move(onSend)), state_(state) {
    setObjectName("converterTab");
    auto* l = new QVBoxLayout(this);
    auto* title = new QLabel("File Converter");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 18pt; font-weight: 700;");
    l->addWidget(title);
    l->addStretch(1);
}

}  // namespace korvex
