#include "shell/home_tab.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvex {

HomeTab::HomeTab(std::function<void(int)> select, std::function<void()> clips, QWidget* parent)
    : QWidget(parent), onSelectTab(std::move(select)), onShowVideoClips(std::move(clips)) {
    setObjectName("homeTab");
    auto* l = new QVBoxLayout(this);
    l->addStretch(1);
    auto* title = new QLabel("Korvex");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 28pt; font-weight: 700; color: #1A237E;");
    auto* sub = new QLabel("S-parameter plotting, conversion and circuit simulation for RF engineers");
    sub->setAlignment(Qt::AlignCenter);
    sub->setStyleSheet("font-size: 14px; color: #616161;");
    l->addWidget(title);
    l->addWidget(sub);
    l->addStretch(2);
}

}  // namespace korvex
