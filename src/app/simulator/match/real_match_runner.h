#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

namespace korvex {

class LibraryManager;
class ToolsTabState;

// The Simulator's real-part command behind "Real": works out the band and ports of the last ideal
// match, opens the real match dialog and puts the result that the user applies into the circuit
// with library parts (or physical lines), behind one undo snapshot.
class RealMatchRunner : public QObject {
    Q_OBJECT
  public:
    RealMatchRunner(ToolsTabState* state, const LibraryManager& library, QWidget* window);

    void run();

    // Whether the tab is on screen; a hidden tab does not start the command.
    std::function<bool()> isShown = [] { return true; };
    // Runs the modal dialog and returns its result (tests answer in place of a user).
    std::function<int(QDialog&)> execDialog;

  signals:
    // Every run that opened the dialog ends with this, applied or not.
    void finished();

  private:
    ToolsTabState* state_;
    const LibraryManager& library_;
    QPointer<QWidget> window_;
};

}  // namespace korvex
