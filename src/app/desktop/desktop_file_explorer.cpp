/*
 * Displays a directory browser built on `DesktopFileExplorerState`, which holds the path, entries,
 * selection, bookmarks and clipboard. `ExplorerListView` turns the state's entries into list items
 * that point back to entries by index. It handles press, release and drag itself, and it asks the
 * owner for keys and context menus. `DesktopFileExplorer` builds the path bar, the bookmark bar
 * and a stacked area that shows either progress, a failure message or the list. It rebuilds these
 * whenever the state emits `changed`, reloading items only when the entries' version moves. The
 * state's name and delete prompts are answered by modal dialogs built here, and the state's
 * loading starts once, after the first show.
 */
#include "desktop/desktop_file_explorer.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/explorer_icons.h"

namespace korvex {

namespace colors = explorer_colors;

namespace {

// This height is also the delegate's size hint, so every row is the same height.
constexpr int kRowHeight = 28;
constexpr int kIconSize = 18;
// One press of a bookmark arrow scrolls the bar by this many pixels.
constexpr int kBookmarkScrollStep = 120;
constexpr int kBookmarkTabMaxWidth = 110;

// Folders never come here; the delegate paints them plain. A file gets one colour for S-parameter
// or zip names, another for config names, and plain otherwise.
QColor nameColour(const QString& name) {
    if (DesktopFileExplorerState::_isSnpOrZip(name)) return colors::kSnp;
    if (DesktopFileExplorerState::_isPcf(name)) return colors::kConfig;
    return colors::kPlain;
}

// Paints the rows: icon, name, and for files the size and date at the right.
class RowDelegate : public QStyledItemDelegate {
  public:
    // The delegate keeps the view so it can map each index back to its item and entry.
    explicit RowDelegate(ExplorerListView* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), kRowHeight};
    }

    // Draws the row from the state's entry rather than from the item's text. Selection, drag and
    // drop-hover state come from the view and the item's `Qt::UserRole` flag.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QListWidgetItem* item = view_->item(index.row());
        if (!item) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 1, -4, -1);
        QFont font = option.font;
        // The Back row has no entry behind it, so it is drawn on its own with a fixed grey, and
        // without selection or hover tint.
        if (item->data(ExplorerListView::kBackRole).toBool()) {
            p->drawPixmap(r.left() + 2, r.center().y() - kIconSize / 2,
                          explorerIconPixmap(ExplorerIcon::back, kIconSize, QColor(0x61, 0x61, 0x61)));
            p->setPen(QColor(0x61, 0x61, 0x61));
            p->drawText(r.adjusted(kIconSize + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "[Back]");
            p->restore();
            return;
        }
        const ExplorerRow* row = view_->rowOf(item);
        // An item whose index no longer points into the entries paints nothing.
        if (!row) {
            p->restore();
            return;
        }
        // While a row is being dragged it is drawn at 40% opacity.
        if (item == view_->draggedItem()) p->setOpacity(0.4);
        const bool dropHover = item == view_->dropHoverItem();
        // The drop-target tint wins over the selection fill, so a selected folder under a drag
        // shows as a target.
        if (dropHover) {
            QColor tint = colors::kDropTint;
            tint.setAlpha(110);
            p->fillRect(option.rect, tint);
        } else if (item->data(Qt::UserRole).toBool()) {
            p->fillRect(option.rect, colors::kSelectedRow);
        }
        QColor colour = row->isDir ? colors::kPlain : nameColour(row->name);
        const QColor iconColour = row->isDir ? (dropHover ? colors::kDropFolder : colors::kFolder) : colour;
        const ExplorerIcon icon = row->isDir ? ExplorerIcon::folder : explorerFileIcon(row->name);
        p->drawPixmap(r.left() + 2, r.center().y() - kIconSize / 2,
                      explorerIconPixmap(icon, kIconSize, iconColour));

        // Size and date are right-aligned first, and the name gets what is left. For example, if
        // `r.right()` is 300 and the info is 90 pixels wide, the name ends at 202.
        int right = r.right();
        if (!row->isDir) {
            QFont small = font;
            // The date line uses a font 1.5 points smaller, but never below 6. A 9-point font
            // gives 7.5; a 7-point font gives 6.
            small.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.5));
            p->setFont(small);
            p->setPen(QColor(0x75, 0x75, 0x75));
            const QFontMetrics fm(small);
            // A file with no size text shows only its date.
            const QString info = row->size.isEmpty() ? row->date : row->size + "  " + row->date;
            const int w = fm.horizontalAdvance(info);
            p->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, info);
            right -= w + 8;
        }
        // Only files with a non-plain colour get a semi-bold name.
        if (!row->isDir && colour != colors::kPlain) font.setWeight(QFont::DemiBold);
        p->setFont(font);
        p->setPen(colour);
        const QRect nameRect(r.left() + kIconSize + 10, r.top(), right - (r.left() + kIconSize + 10),
                             r.height());
        // Names too long for the remaining width end in an ellipsis.
        p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(font).elidedText(row->name, Qt::ElideRight, nameRect.width()));
        p->restore();
    }

  private:
    ExplorerListView* view_;
};

// The card that follows the pointer during a drag.
QPixmap feedbackCard(const QString& text, bool isFolder, const QFont& font) {
    const QFontMetrics fm(font);
    // The card is 52 pixels plus the text width. For example, 60 pixels of text gives w = 112 and
    // h = 32.
    const int w = 12 + kIconSize + 8 + fm.horizontalAdvance(text) + 14, h = 32;
    const qreal dpr = 2.0;
    // The pixmap is drawn at twice the resolution and is 4 pixels larger each way, so the shadow
    // offset by (2, 3) fits inside it.
    QPixmap pm(QSize(w + 4, h + 4) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(QRectF(2, 3, w, h), 8, 8);
    p.setBrush(Qt::white);
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    p.drawRoundedRect(QRectF(0.5, 0.5, w, h), 8, 8);
    // A folder shows a folder icon; any other drag shows the chart icon in the S-parameter colour.
    p.drawPixmap(12, (h - kIconSize) / 2,
                 explorerIconPixmap(isFolder ? ExplorerIcon::folder : ExplorerIcon::chart, kIconSize,
                                    isFolder ? colors::kFolder : colors::kSnp));
    p.setFont(font);
    p.setPen(colors::kPlain);
    p.drawText(QRect(12 + kIconSize + 8, 0, w, h), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pm;
}

// Builds the pill-shaped button used for "+ Bookmark" and "New Folder"; the icon is set only when
// one is given.
QPushButton* accentTab(const QString& text, const QPixmap& icon = {}) {
    auto* b = new QPushButton(text);
    if (!icon.isNull()) b->setIcon(QIcon(icon));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        "QPushButton { background: #E3F2FD; color: #1565C0; border: 1px solid #90CAF9; border-radius: 10px;"
        " padding: 2px 8px; font-size: 11px; font-weight: 600; }"
        "QPushButton:pressed { background: #BBDEFB; }");
    return b;
}

}  // namespace

// ------------------------------------------------------------------ list view

ExplorerListView::ExplorerListView(DesktopFileExplorer* owner) : owner_(owner) {
    setObjectName("explorerList");
    // The widget's own selection is turned off because the explorer state holds the selection.
    // Drag is disabled because `mouseMoveEvent` starts drags itself.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setDragEnabled(false);
    setUniformItemSizes(true);
    setMouseTracking(false);
    setItemDelegate(new RowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet("QListWidget { background: white; }");
}

void ExplorerListView::reload() {
    const DesktopFileExplorerState* state = owner_->state();
    // These pointers are cleared before `clear()` deletes the items they point to.
    pressed_ = dropHover_ = dragged_ = nullptr;
    clear();
    // The Back row, when present, is always item 0, which shifts every entry's item by one.
    // Entries are therefore found through `kIndexRole`, not by row number.
    if (state->hasParent()) {
        auto* back = new QListWidgetItem("[Back]", this);
        back->setData(kBackRole, true);
    }
    const auto& entries = state->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries[i].name, this);
        item->setData(kPathRole, entries[i].path);
        item->setData(kIndexRole, static_cast<qulonglong>(i));
    }
}

const ExplorerRow* ExplorerListView::rowOf(QListWidgetItem* item) const {
    // Returns null for the Back row, for a null item, and for an index past the current entries.
    if (!item || item->data(kBackRole).toBool()) return nullptr;
    const auto& entries = owner_->state()->entries();
    const auto i = item->data(kIndexRole).toULongLong();
    return i < entries.size() ? &entries[i] : nullptr;
}

// Searches the items one by one; the Back row carries no path and never matches a real one.
QListWidgetItem* ExplorerListView::itemForPath(const QString& path) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kPathRole).toString() == path) return item(i);
    return nullptr;
}

std::optional<ExplorerDragData> ExplorerListView::dragPayloadFor(QListWidgetItem* item) const {
    const ExplorerRow* row = rowOf(item);
    if (!row) return std::nullopt;
    const DesktopFileExplorerState* state = owner_->state();
    ExplorerDragData payload;
    payload.sourceDir = state->currentPath();
    // Several paths are dragged only when the pressed row is a selected file and more than one
    // path is selected. In that case every selected file is taken in list order and selected
    // folders are left out; otherwise only the pressed row moves.
    if (!row->isDir && state->isSelected(row->path) && state->selectedPaths().size() > 1) {
        for (const auto& r : state->entries())
            if (!r.isDir && state->isSelected(r.path)) payload.paths << r.path;
    } else {
        payload.paths << row->path;
    }
    return payload;
}

bool ExplorerListView::acceptsDrop(QListWidgetItem* item, const ExplorerDragData& payload) const {
    const ExplorerRow* row = rowOf(item);
    // A drop is allowed only onto a folder row in the same directory the drag came from, and never
    // onto one of the dragged paths. This refuses drags from other directories, drops on the Back
    // row, and dropping a folder into itself.
    return row && row->isDir && payload.sourceDir == owner_->state()->currentPath() &&
           !payload.paths.contains(row->path);
}

QString ExplorerListView::feedbackText(const ExplorerDragData& payload, bool isFolder) {
    if (isFolder) return "1 folder";
    const auto n = payload.paths.size();
    // For example, three paths give "3 files". A folder is always counted as one, because folders
    // are dragged alone.
    return n == 1 ? QString("1 file") : QString("%1 files").arg(n);
}

// A press in empty space clears the selection. A right press on an entry opens the context menu,
// and on the Back row does nothing. A left press is recorded for a later click or drag. Any other
// button is ignored.
void ExplorerListView::press(QMouseEvent* e) {
    QListWidgetItem* item = itemAt(e->position().toPoint());
    if (!item) {
        setFocus(Qt::MouseFocusReason);
        owner_->state()->clearSelection();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::RightButton) {
        if (const ExplorerRow* row = rowOf(item))
            owner_->showContextMenu(e->globalPosition().toPoint(), *row);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    pressed_ = item;
    pressPos_ = e->position().toPoint();
    dragStarted_ = false;
}

void ExplorerListView::mousePressEvent(QMouseEvent* e) {
    press(e);
}

void ExplorerListView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The explorer keeps its own double-click rule; the toolkit's second press is a press.
    press(e);
}

void ExplorerListView::mouseMoveEvent(QMouseEvent* e) {
    // A drag begins only once a left press has moved the toolkit's start distance. Back-row
    // presses stay pressed here, so releasing on the Back row still goes up.
    if (!pressed_ || dragStarted_ || !(e->buttons() & Qt::LeftButton)) return;
    if ((e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    if (!rowOf(pressed_)) return;
    dragStarted_ = true;
    QListWidgetItem* item = pressed_;
    // Clearing `pressed_` before the drag means the release that ends it is not taken as a click.
    pressed_ = nullptr;
    startDrag(item);
}

void ExplorerListView::mouseReleaseEvent(QMouseEvent* e) {
    QListWidgetItem* item = pressed_;
    pressed_ = nullptr;
    // It counts as a click only if the left button is released over the same item it pressed, with
    // no drag started.
    if (!item || dragStarted_ || e->button() != Qt::LeftButton || itemAt(e->position().toPoint()) != item)
        return;
    if (item->data(kBackRole).toBool()) {
        owner_->state()->navigateUp();
        return;
    }
    if (const ExplorerRow* row = rowOf(item)) {
        const ExplorerRow copy = *row;  // a folder click replaces the rows
        owner_->state()->onItemSingleClick(copy, e->modifiers() & Qt::ControlModifier,
                                           e->modifiers() & Qt::ShiftModifier);
    }
}

void ExplorerListView::keyPressEvent(QKeyEvent* e) {
    // The explorer's shortcuts are handled first; any other key goes to the list's default
    // handling.
    if (owner_->handleKey(e)) return;
    QListWidget::keyPressEvent(e);
}

void ExplorerListView::startDrag(QListWidgetItem* item) {
    const auto payload = dragPayloadFor(item);
    if (!payload) return;
    const ExplorerRow* row = rowOf(item);
    const bool isFolder = row->isDir;
    auto* drag = new QDrag(this);
    drag->setMimeData(payload->toMimeData());
    const QPixmap card = feedbackCard(feedbackText(*payload, isFolder), isFolder, font());
    drag->setPixmap(card);
    const QRect rowRect = visualItemRect(item);
    const QSize cardSize = card.deviceIndependentSize().toSize();
    const QPoint grasp = pressPos_ - rowRect.topLeft();
    // The card keeps the point where the row was grasped, clamped inside the card. For example, a
    // press 250 pixels into the row with a 112-pixel card gives a hot spot at x 111.
    drag->setHotSpot(QPoint(std::clamp(grasp.x(), 0, cardSize.width() - 1),
                            std::clamp(grasp.y(), 0, cardSize.height() - 1)));
    dragged_ = item;
    viewport()->update();
    QPointer<ExplorerListView> alive(this);
    // This blocks until the drag ends, with move as the default action.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // If the view was destroyed while the drag ran, its members are not touched.
    if (!alive) return;
    dragged_ = nullptr;
    setDropHover(nullptr);
    viewport()->update();
}

void ExplorerListView::setDropHover(QListWidgetItem* item) {
    if (dropHover_ == item) return;
    dropHover_ = item;
    viewport()->update();
}

void ExplorerListView::dragEnterEvent(QDragEnterEvent* e) {
    // Only data that decodes as an explorer payload is accepted; other drags are refused at entry.
    if (!ExplorerDragData::fromMimeData(e->mimeData())) return e->ignore();
    e->accept();
}

void ExplorerListView::dragMoveEvent(QDragMoveEvent* e) {
    const auto payload = ExplorerDragData::fromMimeData(e->mimeData());
    QListWidgetItem* item = itemAt(e->position().toPoint());
    if (!payload || !acceptsDrop(item, *payload)) {
        setDropHover(nullptr);
        // The ignore carries the row's rectangle, so the answer applies while the pointer stays on
        // that row.
        e->ignore(visualItemRect(item));
        return;
    }
    setDropHover(item);
    // Holding Ctrl copies; otherwise the drop moves.
    e->setDropAction(e->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    e->accept(visualItemRect(item));
}

void ExplorerListView::dragLeaveEvent(QDragLeaveEvent*) {
    setDropHover(nullptr);
}

void ExplorerListView::dropEvent(QDropEvent* e) {
    setDropHover(nullptr);
    const auto payload = ExplorerDragData::fromMimeData(e->mimeData());
    QListWidgetItem* item = itemAt(e->position().toPoint());
    if (!payload || !acceptsDrop(item, *payload)) return e->ignore();
    const bool copy = e->modifiers() & Qt::ControlModifier;
    e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
    // The target path is copied out now, because the deferred move runs after the items may have
    // been replaced.
    const QString folder = rowOf(item)->path;
    // After the drag has ended: the drop relists the folder, which replaces the rows.
    QTimer::singleShot(0, owner_->state(), [state = owner_->state(), paths = payload->paths, folder, copy] {
        state->_moveOrCopyToDir(paths, folder, copy);
    });
}

// ------------------------------------------------------------------ explorer

DesktopFileExplorer::DesktopFileExplorer(SettingsStore& settings, QWidget* parent)
    : QWidget(parent), state_(new DesktopFileExplorerState(settings, this)) {
    setObjectName("desktopFileExplorer");
    setFocusPolicy(Qt::ClickFocus);
    // The state's name and delete questions are answered by this widget's modal dialogs.
    state_->prompts.askName = [this](const QString& title, const QString& label, const QString& text,
                                     const QString& confirm) { return askName(title, label, text, confirm); };
    state_->prompts.confirmDelete = [this](const QString& question) { return confirmDelete(question); };

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 4, 6, 4);
    col->setSpacing(4);

    // Path bar.
    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(4);
    pathField_ = new QLineEdit;
    pathField_->setObjectName("explorerPathField");
    pathField_->setStyleSheet("QLineEdit { font-size: 11px; padding: 2px 4px; }");
    connect(pathField_, &QLineEdit::returnPressed, this,
            [this] { state_->onPathSubmitted(pathField_->text()); });
    pathRow->addWidget(pathField_, 1);
    auto* up = new QToolButton;
    up->setObjectName("explorerParentButton");
    up->setToolTip("Parent folder");
    up->setText(QString::fromUtf8("\u2191"));
    up->setAutoRaise(true);
    connect(up, &QToolButton::clicked, this, [this] { state_->navigateUp(); });
    pathRow->addWidget(up);
    col->addLayout(pathRow);

    // Bookmark bar.
    auto* barRow = new QHBoxLayout;
    barRow->setSpacing(2);
    auto* left = new QToolButton;
    left->setObjectName("bookmarkScrollLeft");
    left->setText(QString::fromUtf8("\u2039"));
    left->setAutoRaise(true);
    connect(left, &QToolButton::clicked, this, [this] { scrollBookmarks(-kBookmarkScrollStep); });
    auto* right = new QToolButton;
    right->setObjectName("bookmarkScrollRight");
    right->setText(QString::fromUtf8("\u203A"));
    right->setAutoRaise(true);
    connect(right, &QToolButton::clicked, this, [this] { scrollBookmarks(kBookmarkScrollStep); });
    bookmarkScroll_ = new QScrollArea;
    bookmarkScroll_->setObjectName("bookmarkBar");
    bookmarkScroll_->setFrameShape(QFrame::NoFrame);
    bookmarkScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bookmarkScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bookmarkScroll_->setWidgetResizable(true);
    bookmarkScroll_->setFixedHeight(28);
    bookmarkRow_ = new QWidget;
    bookmarkLayout_ = new QHBoxLayout(bookmarkRow_);
    bookmarkLayout_->setContentsMargins(0, 2, 0, 2);
    bookmarkLayout_->setSpacing(4);
    bookmarkScroll_->setWidget(bookmarkRow_);
    barRow->addWidget(left);
    barRow->addWidget(bookmarkScroll_, 1);
    barRow->addWidget(right);
    col->addLayout(barRow);

    // List area: progress, failure text or the list.
    listArea_ = new QStackedWidget;
    auto* busy = new QProgressBar;
    // A range of 0 to 0 makes the bar an endless busy indicator. The busy page is index 0, which
    // `rebuild` selects by number.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumHeight(4);
    auto* busyPage = new QWidget;
    auto* busyCol = new QVBoxLayout(busyPage);
    busyCol->addWidget(busy, 0, Qt::AlignTop);
    errorLabel_ = new QLabel;
    errorLabel_->setObjectName("explorerError");
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet("color: #F44336; font-size: 12pt;");
    list_ = new ExplorerListView(this);
    listArea_->addWidget(busyPage);
    listArea_->addWidget(errorLabel_);
    listArea_->addWidget(list_);
    listArea_->setCurrentWidget(list_);
    col->addWidget(listArea_, 1);

    // This initial rebuild fills the bars and the list from whatever the state holds before it
    // starts loading.
    connect(state_, &DesktopFileExplorerState::changed, this, &DesktopFileExplorer::rebuild);
    rebuild();
}

void DesktopFileExplorer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    // Loading starts once, after the first show, and is deferred to the event loop so the widget
    // appears first.
    QTimer::singleShot(0, state_, [state = state_] { state->start(); });
}

void DesktopFileExplorer::rebuild() {
    // The path field is overwritten only when the state's path text changes, so the user's typing
    // survives rebuilds that leave the path alone.
    if (state_->pathText() != shownPathText_) {
        shownPathText_ = state_->pathText();
        pathField_->setText(shownPathText_);
    }
    // Loading takes precedence over an error, and an error takes precedence over the list.
    if (state_->loading()) {
        listArea_->setCurrentIndex(0);
    } else if (state_->error()) {
        errorLabel_->setText(*state_->error());
        listArea_->setCurrentWidget(errorLabel_);
    } else {
        listArea_->setCurrentWidget(list_);
    }
    // Items are rebuilt only when the entries' version changes. A selection-only change keeps the
    // items, along with any pressed or dragged pointers into them.
    if (state_->entriesVersion() != shownVersion_) {
        shownVersion_ = state_->entriesVersion();
        list_->reload();
    }
    // Every rebuild copies the state's selection into each item's `Qt::UserRole` flag for the
    // delegate; the Back row's empty path looks that flag up as well.
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        item->setData(Qt::UserRole, state_->isSelected(item->data(ExplorerListView::kPathRole).toString()));
    }
    list_->viewport()->update();
    // The bookmark bar is rebuilt only when the bookmark list or the current folder changes, since
    // either one changes which tab is highlighted.
    if (state_->bookmarks() != shownBookmarks_ || state_->currentPath() != shownBookmarkPath_)
        rebuildBookmarks();
}

void DesktopFileExplorer::rebuildBookmarks() {
    shownBookmarks_ = state_->bookmarks();
    shownBookmarkPath_ = state_->currentPath();
    // Both the layout items and their widgets are deleted, so stale tabs do not pile up on each
    // rebuild.
    while (QLayoutItem* it = bookmarkLayout_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    auto* add = accentTab("+ Bookmark");
    add->setObjectName("addBookmarkTab");
    connect(add, &QPushButton::clicked, state_, &DesktopFileExplorerState::_addBookmark);
    bookmarkLayout_->addWidget(add);
    for (const QString& path : shownBookmarks_) {
        // The tab whose path equals the current folder is drawn filled blue.
        const bool active = path == shownBookmarkPath_;
        auto* tab = new QWidget;
        tab->setObjectName("bookmarkTab");
        tab->setProperty("bookmarkPath", path);
        tab->setAttribute(Qt::WA_StyledBackground);
        tab->setMaximumWidth(kBookmarkTabMaxWidth);
        tab->setToolTip(path);
        tab->setStyleSheet(active ? "#bookmarkTab { background: rgb(21,101,192); border-radius: 10px; }"
                                  : "#bookmarkTab { background: #EEEEEE; border-radius: 10px; }");
        auto* row = new QHBoxLayout(tab);
        row->setContentsMargins(8, 0, 2, 0);
        row->setSpacing(2);
        auto* label = new QToolButton;
        label->setObjectName("bookmarkLabel");
        const QString text = QString::fromStdString(explorer::ExplorerBookmarks::label(path.toStdString()));
        const QFontMetrics fm(label->font());
        // The label is elided to 76 pixels (110 minus 34), leaving room for the close button and
        // margins within the tab's maximum width.
        label->setText(fm.elidedText(text, Qt::ElideRight, kBookmarkTabMaxWidth - 34));
        label->setAutoRaise(true);
        label->setStyleSheet(
            active ? "QToolButton { color: white; font-weight: 700; font-size: 11px; border: none; }"
                   : "QToolButton { color: #424242; font-size: 11px; border: none; }");
        connect(label, &QToolButton::clicked, state_, [this, path] { state_->loadDirectory(path); });
        auto* close = new QToolButton;
        close->setObjectName("bookmarkClose");
        close->setText(QString::fromUtf8("\u00D7"));
        close->setAutoRaise(true);
        close->setStyleSheet(active ? "QToolButton { color: white; border: none; }"
                                    : "QToolButton { color: #757575; border: none; }");
        connect(close, &QToolButton::clicked, state_, [this, path] { state_->_removeBookmark(path); });
        row->addWidget(label);
        row->addWidget(close);
        bookmarkLayout_->addWidget(tab);
    }
    auto* newFolder =
        accentTab("New Folder", explorerIconPixmap(ExplorerIcon::newFolder, 14, colors::kAccent));
    newFolder->setObjectName("newFolderTab");
    connect(newFolder, &QPushButton::clicked, state_, &DesktopFileExplorerState::_createNewFolder);
    bookmarkLayout_->addWidget(newFolder);
    bookmarkLayout_->addStretch(1);
}

void DesktopFileExplorer::scrollBookmarks(int dx) {
    QScrollBar* bar = bookmarkScroll_->horizontalScrollBar();
    // The target is clamped to the scroll range. For example, value 50 minus 120 gives -70, which
    // is clamped to 0.
    const int target = std::clamp(bar->value() + dx, bar->minimum(), bar->maximum());
    // The animation is parented to the bar and deletes itself when it stops. Several quick clicks
    // each start from the bar's value at that moment.
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(200);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

bool DesktopFileExplorer::handleKey(QKeyEvent* e) {
    // While the path field has focus, every key goes to the field.
    if (pathField_->hasFocus()) return false;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
        case Qt::Key_A:
            if (!ctrl) return false;
            state_->selectAllFiles();
            return true;
        case Qt::Key_C:
            if (!ctrl) return false;
            state_->_copySelected();
            return true;
        case Qt::Key_X:
            if (!ctrl) return false;
            state_->_cutSelected();
            return true;
        case Qt::Key_V:
            if (!ctrl) return false;
            state_->_paste();
            return true;
        case Qt::Key_Delete:
        // Delete and Backspace both delete the selected rows, and the key is consumed even when
        // nothing is selected.
        case Qt::Key_Backspace: {
            const auto rows = state_->selectedRows();
            if (!rows.empty()) state_->_deleteEntities(rows);
            return true;
        }
        case Qt::Key_F2: {
            const auto rows = state_->selectedRows();
            // F2 renames only the first selected row.
            if (!rows.empty()) state_->_renameEntity(rows.front());
            return true;
        }
        default:
            return false;
    }
}

void DesktopFileExplorer::keyPressEvent(QKeyEvent* e) {
    if (!handleKey(e)) QWidget::keyPressEvent(e);
}

void DesktopFileExplorer::mousePressEvent(QMouseEvent* e) {
    // The empty part of the explorer, outside the rows and the bars' controls.
    list_->setFocus(Qt::MouseFocusReason);
    state_->clearSelection();
    QWidget::mousePressEvent(e);
}

QMenu* DesktopFileExplorer::makeContextMenu(const ExplorerRow& row) {
    // Taken now: what Delete removes is what was selected when the menu opened.
    const auto toDelete = state_->selectedRows();
    auto* menu = new QMenu(this);
    menu->setObjectName("explorerContextMenu");
    menu->setStyleSheet("QMenu::item { min-height: 32px; padding: 0 16px 0 12px; }");
    // Text after the tab is the right-hand hint column of the menu. These hints do not bind keys;
    // the keys are handled by `handleKey`.
    auto add = [&](const QString& text, const QString& shortcut, bool enabled, auto&& fn) {
        QAction* a = menu->addAction(shortcut.isEmpty() ? text : text + "\t" + shortcut);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, state_, fn);
        return a;
    };
    // Open is disabled for folders.
    add("Open", "Notepad", !row.isDir, [this, path = row.path] { state_->_openWithNotepad(path); });
    add("Rename", "F2", true, [this, row] { state_->_renameEntity(row); });
    add("Delete", "Del", true, [this, toDelete] { state_->_deleteEntities(toDelete); });
    menu->addSeparator();
    add("Copy", "Ctrl+C", true, [this] { state_->_copySelected(); });
    add("Cut", "Ctrl+X", true, [this] { state_->_cutSelected(); });
    // Paste is enabled only when the state holds clipboard paths.
    add("Paste", "Ctrl+V", !state_->clipPaths().isEmpty(), [this] { state_->_paste(); });
    menu->addSeparator();
    add("New Folder", "", true, [this] { state_->_createNewFolder(); });
    return menu;
}

void DesktopFileExplorer::showContextMenu(const QPoint& globalPos, const ExplorerRow& row) {
    // This runs before the menu is built, so the selection that `makeContextMenu` captures is the
    // one left after it.
    state_->prepareContextMenu(row);
    QMenu* menu = makeContextMenu(row);
    // The menu is deleted when it closes. `popup` returns at once, so the actions run later
    // through their connections.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

std::optional<QString> DesktopFileExplorer::askName(const QString& title, const QString& label,
                                                    const QString& text, const QString& confirm) {
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto* col = new QVBoxLayout(&dialog);
    col->addWidget(new QLabel(label));
    auto* field = new QLineEdit(text);
    field->setObjectName("nameField");
    // The given text starts selected, so typing replaces it.
    field->selectAll();
    col->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    auto* ok = new QPushButton(confirm);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    field->setFocus();
    // Cancel or closing the dialog gives nullopt; accepting with an empty field gives an empty
    // string.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

bool DesktopFileExplorer::confirmDelete(const QString& question) {
    QDialog dialog(this);
    dialog.setWindowTitle("Delete");
    auto* col = new QVBoxLayout(&dialog);
    col->addWidget(new QLabel(question));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    auto* del = new QPushButton("Delete");
    del->setStyleSheet(
        "QPushButton { background: #F44336; color: white; padding: 4px 14px; border-radius: 4px; }");
    buttons->addWidget(cancel);
    buttons->addWidget(del);
    col->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(del, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Cancel is the default button, so pressing Enter in the dialog does not delete.
    cancel->setDefault(true);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace korvex
