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

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    MainAppScaffold* scaffold_;
    bool firstExposeSeen_ = false;
};

}  // namespace korvex
