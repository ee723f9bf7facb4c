#include "shell/main_window.h"

namespace korvex {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Korvex");
    resize(1280, 800);
}

}  // namespace korvex
