#include "shell/main_window.h"

#include "shell/main_app_scaffold.h"

namespace korvex {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), scaffold_(new MainAppScaffold(this)) {
    setWindowTitle("Korvex");
    setCentralWidget(scaffold_);
    resize(1440, 900);
}

}  // namespace korvex
