#pragma once

#include <QWidget>

namespace korvex {

// Removes a widget that a refresh replaces. Its deletion waits for the event loop, because the
// refresh may run inside a dialog or menu that one of its own buttons opened.
inline void discardWidget(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

}  // namespace korvex
