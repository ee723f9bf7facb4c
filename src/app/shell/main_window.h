#pragma once

#include <QMainWindow>
#include <cstdint>

namespace korvex {

class MainAppScaffold;

// The program's one window; its only content is the main window scaffold.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);

    MainAppScaffold* scaffold() const { return scaffold_; }
    // The system asks the program to end: the window ends as its close does, once the saves under
    // way have ended, and the program with it. A failed save does not keep it open: no one is there
    // to read what it says. Every modal question, open or shown before the program ends, is answered
    // as its Cancel or No.
    void endAtTheSystemsRequest();

  protected:
    bool event(QEvent* e) override;
    // While a save is under way the window stays, says so, and closes once the save has ended;
    // it stays open when the save did not write all it was asked to, so that its message is read,
    // and the note that it is closing gives way to why it is not.
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void endIfClosed(bool closed);
    void answerModalDialogs();

    MainAppScaffold* scaffold_;
    bool firstExposeSeen_ = false;
    bool closeWaiting_ = false;
    // The step of the last close that waits, whose note says the window is closing.
    std::uint64_t closeStep_ = 0;
    bool endingForTheSystem_ = false;
};

}  // namespace korvex
