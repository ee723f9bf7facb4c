#include "desktop/desktop_side_panel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvex {

DesktopSidePanel::DesktopSidePanel(std::function<void(const QStringList&)> open, QWidget* parent)
    : QWidget(parent), onOpenPaths(std::move(open)) {
    setObjectName("desktopSidePanel");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#desktopSidePanel { background: #F5F5F5; }");
    auto* l = new QVBoxLayout(this);
    auto* heading = new QLabel("Files");
    heading->setStyleSheet("font-weight: 700; color: #424242;");
    l->addWidget(heading);
    l->addStretch(1);
}

}  // namespace korvex
