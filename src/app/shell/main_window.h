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
    // While a save is under way the window stays, says so, and closes once the save has ended;
    // it stays open when the save did not write all it was asked to, so that its message is read.
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    MainAppScaffold* scaffold_;
    bool firstExposeSeen_ = false;
    bool closeWaiting_ = false;
};

}  // namespace korvex
