// The program as it starts (its window and its handling of the signals that ask it to end), with a
// save of large sets into the folder named by the first argument under way. It says "saving" once
// the save has begun, so that the test sends its signal while the save goes on.

#include <QApplication>
#include <cstdio>

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "platform/file_dialogs.h"
#include "platform/termination_signals.h"
#include "saving_sets.h"
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"

using namespace korvex;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    FileDialogs::Answers answers;
    answers.folder = [&](const QString&) { return folder; };
    answers.confirm = [](const QString&) { return true; };
    FileDialogs::setAnswers(&answers);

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
