#include "shell/main_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include "platform/screen_fit.h"
#include "shell/main_app_scaffold.h"

namespace korvex {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), scaffold_(new MainAppScaffold(this)) {
    setWindowTitle("Korvex");
    setCentralWidget(scaffold_);
    keepWithinScreen(this);
    resizeWithinScreen(this, QSize(1440, 900));
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::Show && !firstExposeSeen_ && windowHandle())
        windowHandle()->installEventFilter(this);
    return QMainWindow::event(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == windowHandle() && e->type() == QEvent::Expose && windowHandle()->isExposed() &&
        !firstExposeSeen_) {
        firstExposeSeen_ = true;
        watched->removeEventFilter(this);
        // The window system often resizes a new window (to the screen, when it maximises it) just
        // before it first shows it. Widgets shown, laid out and given their scroll bars in that resize
        // finish by queued calls and layout requests, which would come after the first frame: that
        // frame showed a stale scroll bar on the Home tab and the side panel's bookmark bar empty, and a
        // second frame followed at once. They are settled first, so the first frame is the finished
        // screen. Pending repaints are left to this expose, which paints the whole window once.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

}  // namespace korvex
