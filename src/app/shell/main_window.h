#pragma once

#include <QMainWindow>

namespace korvex {

class MainAppScaffold;

// The program's one window; its only content is the main window scaffold.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

    MainAppScaffold* scaffold() const { return scaffold_; }

  private:
    MainAppScaffold* scaffold_;
};

}  // namespace korvex
