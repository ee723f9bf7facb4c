#pragma once

#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "common/explorer_drag_data.h"
#include "desktop/desktop_file_explorer_state.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvex {

class DesktopFileExplorer;

// The list of the folder shown: a "[Back]" row, then one row per entry. Every row is a drag
// source of the explorer's payload and every folder row a drop target for rows of the same folder.
class ExplorerListView : public QListWidget {
    Q_OBJECT
  public:
    static constexpr int kPathRole = Qt::UserRole + 1;
    static constexpr int kBackRole = Qt::UserRole + 2;
    static constexpr int kIndexRole = Qt::UserRole + 3;

    explicit ExplorerListView(DesktopFileExplorer* owner);

    // The payload a drag that starts on this row carries (none for the "[Back]" row).
    std::optional<ExplorerDragData> dragPayloadFor(QListWidgetItem* item) const;
    // Whether a folder row takes this payload.
    bool acceptsDrop(QListWidgetItem* item, const ExplorerDragData& payload) const;
    // The text of the card that follows the pointer: "1 folder", "1 file", "3 files".
    static QString feedbackText(const ExplorerDragData& payload, bool isFolder);

    // Fills the rows from the state's entries.
    void reload();
    QListWidgetItem* itemForPath(const QString& path) const;
    QListWidgetItem* dropHoverItem() const { return dropHover_; }
    QListWidgetItem* draggedItem() const { return dragged_; }
    const ExplorerRow* rowOf(QListWidgetItem* item) const;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void press(QMouseEvent* e);
    void startDrag(QListWidgetItem* item);
    void setDropHover(QListWidgetItem* item);

    DesktopFileExplorer* owner_;
    QListWidgetItem* pressed_ = nullptr;
    QPoint pressPos_;
    bool dragStarted_ = false;
    QListWidgetItem* dropHover_ = nullptr;
    QListWidgetItem* dragged_ = nullptr;
};

// The "Files" section of the side panel: the path bar, the bookmark bar and the list of the
// folder shown.
class DesktopFileExplorer : public QWidget {
    Q_OBJECT
  public:
    // `settings` holds the bookmarks; it must outlive the explorer.
    explicit DesktopFileExplorer(SettingsStore& settings, QWidget* parent = nullptr);

    DesktopFileExplorerState* state() const { return state_; }
    ExplorerListView* listView() const { return list_; }
    QLineEdit* pathField() const { return pathField_; }

    // The key handling of the list and of everything in the explorer but the path field; true when
    // the key was the explorer's.
    bool handleKey(QKeyEvent* e);
    void showContextMenu(const QPoint& globalPos, const ExplorerRow& row);
    // The context menu of a row, its actions wired; the caller shows and deletes it.
    QMenu* makeContextMenu(const ExplorerRow& row);

  protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    void rebuild();
    void rebuildBookmarks();
    void scrollBookmarks(int dx);
    std::optional<QString> askName(const QString& title, const QString& label, const QString& text,
                                   const QString& confirm);
    bool confirmDelete(const QString& question);

    DesktopFileExplorerState* state_;
    QLineEdit* pathField_;
    QScrollArea* bookmarkScroll_;
    QWidget* bookmarkRow_;
    QHBoxLayout* bookmarkLayout_;
    QStackedWidget* listArea_;
    QLabel* errorLabel_;
    ExplorerListView* list_;
    bool started_ = false;
    QStringList shownBookmarks_;
    QString shownBookmarkPath_;
    QString shownPathText_;
    quint64 shownVersion_ = 0;
};

}  // namespace korvex
