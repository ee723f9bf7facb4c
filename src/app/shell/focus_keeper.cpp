#include "shell/focus_keeper.h"

#include <QApplication>
#include <QWidget>

namespace korvex {

FocusKeeper::FocusKeeper(QWidget* page, std::function<QWidget*()> shownTab)
    : QObject(page), page_(page), shownTab_(std::move(shownTab)) {
    connect(qApp, &QApplication::focusChanged, this, &FocusKeeper::focusChanged);
}

void FocusKeeper::focusChanged(QWidget* old, QWidget* now) {
    // Only a move forced by hiding the focused widget; the user's clicks and Tab keys leave the old
    // widget shown.
    if (!old || old->isVisible()) return;
    QWidget* window = page_->window();
    if (!window->isVisible() || old->window() != window) return;
    QWidget* keep = old->parentWidget();
    while (keep && !keep->isVisible()) keep = keep->parentWidget();
    QWidget* tab = shownTab_ ? shownTab_() : nullptr;
    if (!keep || (tab && keep->isAncestorOf(tab))) keep = tab;
    if (!keep || (now && keep->isAncestorOf(now))) return;
    keep->setFocus(Qt::OtherFocusReason);
}

}  // namespace korvex
