#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include "common/message_bar.h"
#include "common/saves_under_way.h"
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

void MainWindow::closeEvent(QCloseEvent* e) {
    SavesUnderWay* saves = scaffold_->saves();
    if (!saves->any()) {
        QMainWindow::closeEvent(e);
        return;
    }
    e->ignore();
    MessageBar* bar = scaffold_->messageBar();
    bar->showUnderWay(QString::fromUtf8("Closing once the save has ended\u2026"), 600000);
    closeStep_ = bar->currentStep();
    if (closeWaiting_) return;
    closeWaiting_ = true;
    connect(
        saves, &SavesUnderWay::allEnded, this,
        [this](bool failed) {
            closeWaiting_ = false;
            if (!failed || endingForTheSystem_) return endIfClosed(close());
            // The window stays for the failure to be read: the close's note must not promise otherwise.
            MessageBar* bar = scaffold_->messageBar();
            bar->runInStep(closeStep_, [bar] {
                bar->showOutcome(StepOutcome::refused,
                                 "Not closed: a save did not write all it was asked to.");
            });
        },
        Qt::SingleShotConnection);
}

void MainWindow::endAtTheSystemsRequest() {
    if (!endingForTheSystem_) {
        endingForTheSystem_ = true;
        // A question shown from here on is answered as well, as soon as its own loop runs.
        qApp->installEventFilter(this);
    }
    answerModalDialogs();
    endIfClosed(close());
}

void MainWindow::answerModalDialogs() {
    // No one is there to answer a question: a save waiting on "Replace files?" would hold the close,
    // and the close the save, for good. Each open question is answered as its Cancel or No, so nothing
    // is replaced and no step goes on that the user did not agree to.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
}

void MainWindow::endIfClosed(bool closed) {
    // Another top-level window (a dialog left open) would keep the program running.
    if (closed && endingForTheSystem_) QCoreApplication::quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (endingForTheSystem_ && e->type() == QEvent::Show) {
        // Answered once its loop runs: a dialog refused while it is being shown would leave its exec()
        // waiting on a hidden dialog.
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal())
            QTimer::singleShot(0, dialog, &QDialog::reject);
    }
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
