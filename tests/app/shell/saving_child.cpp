// The program as it starts (its window and its handling of the signals that ask it to end), with a
// save of large sets into the folder named by the first argument under way. It says "saving" once
// the save has begun, so that the test sends its signal while the save goes on. With "ask" as the
// second argument no one answers "Replace files?": the program's own question is shown, and it says
// "asking" once a modal dialog is on screen.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "platform/file_dialogs.h"
#include "platform/termination_signals.h"
#include "saving_sets.h"
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"

using namespace korvex;

namespace {

struct SaysWhenAsked : QObject {
    bool said = false;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!said && e->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isModal()) {
            said = true;
            std::puts("asking");
            std::fflush(stdout);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    FileDialogs::Answers answers;
    answers.folder = [&](const QString&) { return folder; };
    const bool ask = argc > 2 && QByteArray(argv[2]) == "ask";
    if (!ask) answers.confirm = [](const QString&) { return true; };
    FileDialogs::setAnswers(&answers);
    SaysWhenAsked saysWhenAsked;
    if (ask) app.installEventFilter(&saysWhenAsked);

    MainWindow window;
    onTerminationSignals(&window, [&window] { window.endAtTheSystemsRequest(); });
    window.show();
    window.scaffold()->completeFirstFrame();
    window.scaffold()->graphState()->addFiles(someSets(4, 100000));
    ChartFileActions(window.scaffold()->graphState())._saveAllCheckedToSnP();
    std::puts("saving");
    std::fflush(stdout);
    const int code = QApplication::exec();
    FileDialogs::setAnswers(nullptr);
    return code;
}
