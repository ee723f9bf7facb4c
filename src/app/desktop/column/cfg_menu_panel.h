#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <optional>

#include "desktop/column/column_config.h"

namespace korvex {

class MessageBar;
class SettingsStore;

// The row "Cfg. Load", "Save", "Save As", "Sync" under a tab's graph list: saves the tab's
// configuration to a ".pcf"/".pcfs" file, loads one back and remembers the last file used.
class CfgMenuPanel : public QWidget {
    Q_OBJECT
  public:
    struct Setup {
        ColumnBinding binding;
        QString extension = ".pcf";
        QString pathKey = "korvex_cfg_last_path";
        // Stores the chart's markers and view into the selected entry before a save.
        std::function<void()> onBeforeSave;
        // Opens the graph list's Sync dialog.
        std::function<void(QWidget*)> onSync;
        // The folder the explorer shows; empty when none.
        std::function<QString()> getFolder;
        // A file was written (the explorer refreshes).
        std::function<void()> onSaved;
        std::function<void(const QString&, StepOutcome)> snack;
        SettingsStore* settings = nullptr;
    };

    CfgMenuPanel(Setup setup, QWidget* parent = nullptr);

    // The row's current configuration file: the target of "Save", the name "Save As" suggests.
    std::optional<QString> lastPath() const { return lastPath_; }
    // A file loaded elsewhere (a drop) becomes the row's current file.
    void setExternalPath(const QString& path);
    // Stores the path under the row's settings key.
    void rememberPath(const QString& path);
    QString defaultPath() const;

    void load();
    void save();
    void saveAs();
    void sync();

    // Reads a configuration file into the row's tab by the reader's rules (the row's Cfg. Load, a
    // dropped file). The tab is cleared before its files load: until the read is done, Save and
    // Save As are refused, so a half-loaded tab is never written over a file, and so is another
    // read, which would add its sets to this one's, as is a read while the chart loads sets (Open
    // CSV, the explorer's open): it is said, and `done` hears a refused read.
    void readFile(ConfigReader reader, const QString& path,
                  std::function<void(const ConfigReadResult&)> done);
    bool isLoading() const { return !loading_.isEmpty(); }
    // A save's file is being made and written.
    bool isSaving() const { return saving_; }

  private:
    void loadLastPath();
    // Takes the column's content now and writes it on the row's worker; then, on success, makes
    // `target` the row's file and reports. Clears the saving mark once it has said how it ended.
    void writeAndReport(const QString& target, const QString& savedText, const QString& failedText);
    void say(const QString& text, StepOutcome outcome = StepOutcome::done) const;
    // "Saving…", until the save says how it ended.
    void sayUnderWay() const;
    // The window's message line, where a step's notice gathers what the step says later.
    MessageBar* messageBar() const;
    // Says why a save or a load is refused while a read runs ("Save refused: a.pcf is still loading;
    // save once it has loaded"); false when none runs. A load is refused while the chart loads
    // sets too (`chartLoadsToo`): the tab it clears would take them beside its own. A save waits
    // for those instead (writeWhenSettled).
    bool refusedWhileLoading(const QString& refusedText, const QString& action,
                             bool chartLoadsToo = false) const;
    // Says a load is refused while this row's save waits to take the tab; false when none waits.
    bool refusedWhileSaving(const QString& refusedText) const;
    // Runs `write` once the chart has no load under way and its de-embedding is settled: at once, or
    // when a load, an apply under way or a load's re-run has ended. The window does not close while
    // it waits.
    void writeWhenSettled(std::function<void()> write);

    Setup s_;
    std::optional<QString> lastPath_;
    bool saving_ = false;
    // From a save's click until it takes the tab's content, after any wait for a load or a de-embedding.
    bool saveWaits_ = false;
    bool lastPathLoaded_ = false;
    // The file names of the reads under way, oldest first.
    QStringList loading_;
    // The row's one worker: its files are written and read in the order asked, so that a load after
    // a save reads the file that save wrote.
    QThreadPool files_;
};

}  // namespace korvex
