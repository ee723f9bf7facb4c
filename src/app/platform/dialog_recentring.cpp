/*
 * Gives the active modal dialog a fixed size in the middle of its screen, once per dialog, on each
 * tick of the timer that withResizedDialog runs.
 */
#include "platform/dialog_recentring.h"

#include <QDialog>
#include <QScreen>

namespace korvex {

QRect resizedDialogRect(int screenWidth, int screenHeight) {
    return QRect((screenWidth - kResizedDialogWidth) / 2, (screenHeight - kResizedDialogHeight) / 2,
                 kResizedDialogWidth, kResizedDialogHeight);
}

QWidget* recentreActiveDialog(QWidget* lastMoved) {
    QWidget* w = QApplication::activeModalWidget();
    // Returning lastMoved unchanged stops a dialog that was already placed from being moved again,
    // so the user can drag it afterwards.
    if (!w || w == lastMoved || !w->isVisible()) return lastMoved;
    if (!qobject_cast<QDialog*>(w)) return lastMoved;
    QScreen* screen = w->screen();
    if (!screen) return lastMoved;
    const QRect g = screen->geometry();
    const QRect r = resizedDialogRect(g.width(), g.height());
    w->resize(r.size());
    w->move(g.topLeft() + r.topLeft());
    return w;
}

}  // namespace korvex
