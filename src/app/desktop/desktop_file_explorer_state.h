#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "explorer/explorer_bookmarks.h"
#include "explorer/explorer_selection.h"
#include "rf/step_outcome.h"

class QWidget;

namespace korvex {

class MessageBar;

class SettingsStore;

// One row of the folder shown, with its texts made when the folder was listed.
struct ExplorerRow {
    QString path;
    QString name;
    bool isDir = false;
    QString size;  // "1.5KB"; empty for folders and unreadable lengths
    QString date;  // "2024-03-07"; empty when unreadable
};

enum class ExplorerClipOp { copy, cut };

// What the explorer asks of the user. The defaults open the explorer's dialogs; tests answer
// instead.
struct ExplorerPrompts {
    // A one-line name: the dialog's title, the field's label, its first text and the confirm
    // button; none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& label, const QString& text,
                                         const QString& confirm)>
        askName;
    // The delete question; true to delete.
    std::function<bool(const QString& question)> confirmDelete;
    // Opens a file in the text editor.
    std::function<void(const QString& path)> openInEditor;
};

// The file explorer's data and operations: the folder shown and its rows, the selection, the
// explorer's own clipboard and the bookmarks. Listings, pastes, drops and deletes run on workers,
// so a large folder never holds the window; each failure is reported as a message.
class DesktopFileExplorerState : public QObject {
    Q_OBJECT
  public:
    using Clock = explorer::DoubleClickRule::Clock;
    static inline const QString kBookmarksKey = "desktop_file_explorer_bookmarks";

    // `settings` holds the bookmarks; it must outlive the state.
    explicit DesktopFileExplorerState(SettingsStore& settings, QObject* parent = nullptr);
    ~DesktopFileExplorerState() override;

    ExplorerPrompts prompts;
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
    // A double click on a file on the Plot, Converter or Simulator tab, whatever its name: a name the
    // tab is not given is said, never passed over in silence.
    std::function<void(const QString& path)> onFileSelected;
    // The window's message line: what a file job says when it ends joins the notice of the step that
    // started it.
    std::function<MessageBar*()> messageBar;
    int tabIndex = 0;

    // The first listing (downloads, else documents, else the home folder, else the root) and the
    // bookmarks; called once the explorer is first shown.
    void start();

    QString currentPath() const { return currentPath_; }
    QString pathText() const { return pathText_; }
    const std::vector<ExplorerRow>& entries() const { return entries_; }
    // Grows with every listing that replaced the entries, so that views rebuild only then.
    quint64 entriesVersion() const { return entriesVersion_; }
    bool loading() const { return loading_; }
    // True while a folder is listed or a paste, drop or delete is under way.
    bool busy() const { return loading_ || jobs_ > 0; }
    std::optional<QString> error() const { return error_; }
    QStringList selectedPaths() const;
    bool isSelected(const QString& path) const;
    std::optional<ExplorerClipOp> clipOp() const { return clipOp_; }
    QStringList clipPaths() const { return clipPaths_; }
    QStringList bookmarks() const;
    // True when the folder shown has a parent (false at the root).
    bool hasParent() const;
    const ExplorerRow* rowOf(const QString& path) const;

    void refresh();
    void loadDirectory(const QString& path);
    void navigateUp();
    void onPathSubmitted(const QString& text);

    void onItemSingleClick(const ExplorerRow& row, bool ctrl, bool shift);
    void clearSelection();
    void selectAllFiles();
    // Before a context menu: an unselected row becomes the selection alone.
    void prepareContextMenu(const ExplorerRow& row);
    // The selected rows in display order (folders too).
    std::vector<ExplorerRow> selectedRows() const;

    void _copySelected();
    void _cutSelected();
    void _paste();
    void _renameEntity(const ExplorerRow& row);
    void _deleteEntities(const std::vector<ExplorerRow>& rows);
    void _createNewFolder();
    void _openWithNotepad(const QString& path);
    void _addBookmark();
    void _removeBookmark(const QString& path);
    // A drop of explorer rows on a folder row.
    void _moveOrCopyToDir(const QStringList& paths, const QString& folder, bool copy);

    // "S-parameter or zip" (what a double-click opens, or an archive) and "configuration file", by
    // the name's ending in any letter case.
    static bool _isSnpOrZip(const QString& name);
    static bool _isPcf(const QString& name);

  signals:
    void changed();
    // A step's outcome for the message line: a failed file operation is refused.
    void message(const QString& text, StepOutcome outcome = StepOutcome::done);

  private:
    struct Listing;
    void finishListing(quint64 ticket, const QString& path, const Listing& result);
    void saveBookmarks();
    void relist() { loadDirectory(currentPath_); }
    // Runs file operations away from the interface thread; their failures are then shown and
    // the folder listed again.
    void runJob(std::function<QStringList()> job);

    SettingsStore& settings_;
    QString currentPath_;
    QString pathText_;
    std::vector<ExplorerRow> entries_;
    explorer::ExplorerBookmarks bookmarks_;
    bool loading_ = false;
    std::optional<QString> error_;
    explorer::ExplorerSelection selection_;
    explorer::DoubleClickRule doubleClick_;
    std::optional<ExplorerClipOp> clipOp_;
    QStringList clipPaths_;
    quint64 listings_ = 0;
    quint64 entriesVersion_ = 0;
    int jobs_ = 0;
};

}  // namespace korvex
