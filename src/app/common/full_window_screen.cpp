#include "common/full_window_screen.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace korvex {

FullWindowScreen::FullWindowScreen(QWidget* anyWidgetInWindow) : QWidget(anyWidgetInWindow->window()) {
    setAttribute(Qt::WA_StyledBackground);
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    raise();
    // Shortcuts rather than key presses: a focused button takes the arrow keys of the back request
    // for itself.
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::Back), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &FullWindowScreen::closeScreen);
    }
}

void FullWindowScreen::closeScreen() {
    if (closing_) return;
    closing_ = true;
    hide();
    if (focusBefore_) focusBefore_->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

bool FullWindowScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FullWindowScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Keys go to the focused widget and then up to its parents: left behind the screen, the focus
    // would let them act on the hidden tabs.
    QWidget* focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused)) return;
    if (focused != this) focusBefore_ = focused;
    setFocus(Qt::OtherFocusReason);
}

void FullWindowScreen::keyPressEvent(QKeyEvent* e) {
    // What the screen's own controls leave must not reach the window beneath.
    e->accept();
}

void FullWindowScreen::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
}

bool FullWindowScreen::focusNextPrevChild(bool next) {
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from)) from = this;
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void FullWindowScreen::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::BackButton) return closeScreen();
    // A press that no control of the screen took stays here, above the window.
    e->accept();
}

void FullWindowScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::white);
}

}  // namespace korvex
