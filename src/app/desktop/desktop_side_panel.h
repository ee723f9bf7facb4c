#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/message_bar.h"
#include "rf/rf_file.h"

class QVBoxLayout;

namespace korvex {

class DesktopFileExplorer;
class SettingsStore;
class VnaSection;
class VnaService;

// The column at the left of the window, beside every tab: the instrument section, the file
// explorer under a "Files" header, and on the Plot and Simulator tabs that tab's column (graph
// list, configuration row, plot settings), which is only hidden, never rebuilt, on other tabs.
// It routes a file the explorer opens to the tab shown and owns the configuration loaders that
// the window calls for dropped ".pcf" and ".pcfs" files. It fills the width the window gives it.
class DesktopSidePanel : public QWidget {
    Q_OBJECT
  public:
    using ConfigLoader = std::function<void(const QString& path, std::function<void(bool)> done)>;

    // `vna` and `settings` default to the process-wide service and the user's settings store.
    explicit DesktopSidePanel(std::function<void(const QStringList&)> onOpenPaths, QWidget* parent = nullptr,
                              VnaService* vna = nullptr, SettingsStore* settings = nullptr);
    ~DesktopSidePanel() override;

    // Where a file that the explorer opens on the Converter or the Simulator tab goes, as the
    // window routes it to that tab; each answers false while its tab does not exist yet. The
    // Simulator takes the path and reads it as a file dragged onto it is, naming why it refuses one.
    std::function<bool(RFFilePtr)> toConverter;
    std::function<bool(const QString& path)> toSimulator;
    void setMessageBar(MessageBar* bar) { messageBar_ = bar; }

    void setCurrentTab(int index);
    int currentTab() const { return currentTab_; }

    // Places a tab's column (tab 1 Plot, 3 Simulator) under the explorer, shown only on that tab.
    // The panel takes ownership; a column set before for the tab is deleted.
    void setColumn(int tab, QWidget* column);
    QWidget* column(int tab) const;

    // The configuration loaders for dropped files; each calls `done` once with whether it loaded.
    // Without a loader the answer is false.
    ConfigLoader configLoader;
    ConfigLoader simConfigLoader;
    void loadConfigFile(const QString& path, std::function<void(bool)> done);
    void loadSimConfigFile(const QString& path, std::function<void(bool)> done);

    // The explorer's folder (empty when none is shown yet) and a new listing of it.
    QString currentFolder() const;
    void refreshExplorer();
    // A step's outcome, coloured as every road colours it (MessageBar::showOutcome), on the window's
    // message line whichever tab is shown when the step ends.
    void snack(const QString& text, StepOutcome outcome);

    DesktopFileExplorer* explorer() const { return explorer_; }

    std::function<void(const QStringList&)> onOpenPaths;

    // Files of the kinds the panel routes: those an explorer's open takes (rf/ways_in.h).
    static bool _isSnpFile(const QString& path);
    // A file the explorer opened on the Plot, Converter or Simulator tab goes to that tab; a name the
    // explorer's open does not take is named in red with the names it takes.
    void _onFileSelected(const QString& path);

  signals:
    // Every message the panel showed, for whoever follows them.
    void messageShown(const QString& text);

  private:
    // Reads `path` on a worker and gives the set to `handOver`; a read that fails is said with
    // `refusal` before the file's name and its cause.
    void _readThenHandOver(const QString& path, const QString& refusal,
                           std::function<void(RFFilePtr)> handOver);
    void _loadSnpToConverter(const QString& path);
    void _loadSnpToSimulator(const QString& path);

    std::unique_ptr<SettingsStore> ownSettings_;
    QPointer<MessageBar> messageBar_;
    int currentTab_ = 0;
    VnaSection* vna_ = nullptr;
    DesktopFileExplorer* explorer_ = nullptr;
    QVBoxLayout* columnHost_ = nullptr;
    QPointer<QWidget> plotColumn_;
    QPointer<QWidget> simColumn_;
};

}  // namespace korvex
