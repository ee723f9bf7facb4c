#include "others/others_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvex {

void OthersTabState::showVideoClips() {
    examplesVisible = false;
    videoClipsVisible = true;
    emit changed();
}

void OthersTabState::goBack() {
    if (!examplesVisible && !videoClipsVisible) return;
    examplesVisible = videoClipsVisible = false;
    emit changed();
}

bool OthersTabState::stepBack() {
    if (!examplesVisible && !videoClipsVisible) return false;
    goBack();
    return true;
}

OthersTab::OthersTab(OthersTabState* state, OthersTabCallbacks cb, QWidget* parent)
    : QWidget(parent), callbacks(std::move(cb)), state_(state) {
    setObjectName("othersTab");
    auto* l = new QVBoxLayout(this);
    auto* title = new QLabel("Others");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 18pt; font-weight: 700;");
    l->addWidget(title);
    l->addStretch(1);
}

}  // namespace korvex
