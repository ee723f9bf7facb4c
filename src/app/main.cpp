#include <QApplication>

#include "common/theme.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvex");
    QApplication::setOrganizationName("Korvex");
    korvex::applyTheme(app);
    korvex::MainWindow window;
    window.show();
    return QApplication::exec();
}
