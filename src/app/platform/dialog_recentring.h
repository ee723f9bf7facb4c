#pragma once

#include <QApplication>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace korvex {

inline constexpr int kResizedDialogWidth = 860;
inline constexpr int kResizedDialogHeight = 580;

// Where a re-centred dialog goes on a screen of the given size: 860 x 580 in the middle, the
// divisions truncating towards zero (a screen narrower than the dialog gives a negative x).
QRect resizedDialogRect(int screenWidth, int screenHeight);

// One tick of the re-centring: moves the active modal dialog of this program to the middle of its
// screen once, unless it is `lastMoved`. Only our own dialogs are ever candidates; the main window
// and other programs' windows are never moved. Returns the dialog it moved, or `lastMoved`.
QWidget* recentreActiveDialog(QWidget* lastMoved);

// Runs `action` (which opens a dialog and returns its result) while a 200 ms timer gives the
// dialog that comes up a fixed size in the middle of the screen, once, so that the user may move it
// afterwards. The timer stops when the action returns or throws.
template <class F>
auto withResizedDialog(F&& action) -> decltype(action()) {
    QTimer timer;
    QPointer<QWidget> lastMoved;
    QObject::connect(&timer, &QTimer::timeout, [&] { lastMoved = recentreActiveDialog(lastMoved.data()); });
    timer.start(200);
    struct Stop {
        QTimer& t;
        ~Stop() { t.stop(); }
    } stop{timer};
    return std::forward<F>(action)();
}

}  // namespace korvex
