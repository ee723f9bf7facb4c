#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "rf/ways_in.h"
#include "shell/tab_targets.h"

namespace korvex {

// Opens paths in the Plot tab's chart one at a time, so that a path the chart cannot open never
// stops the rest. Text that is not Touchstone is refused before the chart reads it; a path the way
// in does not take (by its name) is not read; one message names every path that did not load.
void openPathsInChart(ShellHost& host, TabTargets& targets, const QStringList& paths, Intake way);

// Where dropped files go, decided from their names: configuration files restore a whole simulator
// or plot configuration through the side panel; Touchstone files and zip archives go to the
// simulator while its tab is shown and to the Plot tab's chart otherwise. The tab switch happens at
// once and the loading after the next frame, when the target tab is the visible one. One file that
// cannot be read never stops the others: the readable ones load, and one message names the rest.
class DropRouter {
  public:
    DropRouter(ShellHost& host, TabTargets& targets);

    // ---- drags from the operating system, anywhere on the window
    void osDragEntered();
    void osDragExited();
    void osDropped(const QStringList& paths);

    // ---- drags out of the side panel's file explorer, onto the tab area
    bool isDragOver() const { return isDragOver_; }
    void explorerDragMoved();
    void explorerDragLeft();
    // A drop is taken when one of its paths is Touchstone, zip or a configuration.
    static bool explorerAccepts(const QStringList& paths);
    // Call only for an accepted drop.
    void explorerDropped(const QStringList& paths);
    // A file opened in the explorer while the Simulator tab is shown: loaded, or refused, as one
    // dragged from the explorer onto it is.
    void explorerOpenedOnSimulator(const QString& path);

    // Loads one Touchstone or zip path as the simulator's device; `from` names where it came from in
    // the Simulator's message. Answers why it failed, or nothing when it was loaded (or the simulator
    // has no state yet).
    std::optional<QString> _loadSnpToSimulator(const QString& path, const QString& from = {});

    // One path read for the simulator: the data set, or why there is none. Safe on any thread.
    struct SimulatorRead {
        QString path;
        RFFilePtr file;
        QString error;
        // What the message adds after the set's name and the reader's warnings, which the Simulator
        // says of every device: what it says of an archive's other entries.
        QString entriesNote;
    };
    static SimulatorRead _readForSimulator(const QString& path);

  private:
    // The configuration steps, shared by both kinds of drop; false when the drop held none.
    bool routeConfigurations(const QStringList& paths);
    void restoreFirstLoadable(QStringList paths, bool simulator);
    // Reads the paths `way` takes, the last that reads becoming the device; names the others.
    void loadIntoSimulator(const QStringList& paths, const QString& from, Intake way);
    std::optional<QString> _handToSimulator(const SimulatorRead& read, const QString& from);

    ShellHost& host_;
    TabTargets& targets_;
    bool isDragOver_ = false;
    // Owns the reads for the simulator that are under way: their results are dropped with the router.
    QObject owner_;
};

}  // namespace korvex
