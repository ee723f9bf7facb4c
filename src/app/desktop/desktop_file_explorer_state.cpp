/*
 * Holds the explorer's model: the folder shown, its rows, the selection, the clipboard, the
 * bookmarks and the count of running file jobs, emitting changed() after each change so the view
 * can redraw. Folder listings run in the background, and a ticket counter lets only the newest one
 * take effect. Paste, move, copy and delete run as background jobs that gather their failures into
 * one message and then relist the folder. Rename and new folder run at once and report a failure
 * through message(). The prompts callbacks come from the owner; when one is unset, its action does
 * nothing.
 */
#include "desktop/desktop_file_explorer_state.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "common/background_work.h"
#include "common/message_bar.h"
#include "desktop/fs_paths.h"
#include "explorer/explorer_files.h"
#include "platform/settings_store.h"
#include "rf/file_gate.h"
#include "rf/ways_in.h"

namespace korvex {

namespace ex = explorer;

namespace {

std::filesystem::path toFs(const QString& s) {
    return toFsPath(s);
}

QString fromFs(const std::filesystem::path& p) {
    return fromFsPath(p);
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// Each string is read as UTF-8 by fromStdString; order is kept.
QStringList toQt(const std::vector<std::string>& items) {
    QStringList out;
    for (const auto& s : items) out << QString::fromStdString(s);
    return out;
}

// Copies or moves one entry into a folder under its first free name there.
void transferInto(const QString& path, const std::filesystem::path& folder, bool copy) {
    const auto source = toFs(path);
    const auto dest = ex::resolveDestPath(source, folder);
    if (copy)
        ex::copyEntry(source, dest);
    else
        ex::moveEntry(source, dest);
}

// Runs one file operation; a failure is added to `messages` with its cause appended.
template <typename Fn>
void collect(QStringList& messages, const QString& prefix, Fn&& fn) {
    // Only std::exception is caught, so one failing entry adds its message and the caller's loop
    // goes on to the next path.
    try {
        fn();
    } catch (const std::exception& e) {
        messages << prefix + QString::fromStdString(e.what());
    }
}

// Runs one file operation; a failure becomes the user's message with its cause appended.
template <typename Fn>
bool attempt(DesktopFileExplorerState& state, const QString& prefix, Fn&& fn) {
    // The refused outcome marks the message as a failure; callers skip their follow-up steps on
    // false.
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        emit state.message(prefix + QString::fromStdString(e.what()), StepOutcome::refused);
        return false;
    }
}

}  // namespace

// Holds either rows or an error; when listFolder throws part way, finishListing ignores any rows
// gathered before the throw.
struct DesktopFileExplorerState::Listing {
    std::vector<ExplorerRow> rows;
    std::optional<QString> error;
};

DesktopFileExplorerState::DesktopFileExplorerState(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    // The default editor action; the owner may replace it through prompts.
    prompts.openInEditor = [](const QString& path) {
#ifdef Q_OS_WIN
        QProcess::startDetached("notepad.exe", {path});
#else
        // No Notepad here: the desktop's own handler for the file opens it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
    };
}

DesktopFileExplorerState::~DesktopFileExplorerState() = default;

void DesktopFileExplorerState::start() {
    // A start folder is picked only when no listing has succeeded yet, so calling start() again
    // keeps the folder but reloads the bookmarks from settings.
    if (currentPath_.isEmpty()) {
        QString folder;
        // Downloads, then Documents, then home: the first that exists as a folder wins, and the
        // filesystem root is the last resort.
        for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation,
                              QStandardPaths::HomeLocation}) {
            const QString candidate = QStandardPaths::writableLocation(location);
            if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
                folder = candidate;
                break;
            }
        }
        if (folder.isEmpty()) folder = QDir::rootPath();
        // The path text shows the target while it loads, before currentPath_ changes.
        pathText_ = folder;
        loadDirectory(folder);
    }
    std::vector<std::string> stored;
    for (const QString& p : settings_.getStringList(kBookmarksKey)) stored.push_back(p.toStdString());
    bookmarks_ = ex::ExplorerBookmarks(std::move(stored));
    emit changed();
}

QStringList DesktopFileExplorerState::selectedPaths() const {
    return toQt(selection_.paths());
}

bool DesktopFileExplorerState::isSelected(const QString& path) const {
    return selection_.contains(path.toStdString());
}

QStringList DesktopFileExplorerState::bookmarks() const {
    return toQt(bookmarks_.paths());
}

// False before the first successful listing and at a root such as "/" or "C:/".
bool DesktopFileExplorerState::hasParent() const {
    if (currentPath_.isEmpty()) return false;
    QDir dir(currentPath_);
    return !dir.isRoot();
}

// Linear scan; the returned pointer is valid only until the next successful listing replaces
// entries_.
const ExplorerRow* DesktopFileExplorerState::rowOf(const QString& path) const {
    for (const auto& row : entries_)
        if (row.path == path) return &row;
    return nullptr;
}

std::vector<ExplorerRow> DesktopFileExplorerState::selectedRows() const {
    std::vector<ExplorerRow> out;
    for (const auto& row : entries_)
        if (isSelected(row.path)) out.push_back(row);
    return out;
}

// ------------------------------------------------------------------ listing

void DesktopFileExplorerState::refresh() {
    relist();
}

void DesktopFileExplorerState::loadDirectory(const QString& path) {
    // The selection and error are cleared before the listing runs, so a listing that fails still
    // loses the selection.
    loading_ = true;
    error_.reset();
    selection_.reset();
    emit changed();
    // Loading folder A takes ticket 1 and then folder B takes ticket 2; if A finishes last,
    // finishListing sees 1 != 2 and drops it, so B stays shown.
    const quint64 ticket = ++listings_;
    // Captures only the path by value and touches no member, as it runs off the calling thread.
    auto list = [path]() -> Listing {
        Listing out;
        try {
            for (const auto& e : ex::listFolder(toFs(path))) {
                ExplorerRow row;
                row.path = fromFs(e.path);
                row.name = fromFs(e.path.filename());
                row.isDir = e.isDir;
                // Entries without a size or date keep empty text for that column.
                if (e.size) row.size = QString::fromStdString(ex::fileSizeText(*e.size));
                if (e.modified) row.date = QString::fromStdString(ex::fileDateText(*e.modified));
                out.rows.push_back(std::move(row));
            }
        } catch (const std::exception& e) {
            out.error = QString("Exception: ") + QString::fromStdString(e.what());
        }
        return out;
    };
    runInBackground(this, std::move(list),
                    [this, ticket, path](Listing result) { finishListing(ticket, path, result); });
}

void DesktopFileExplorerState::finishListing(quint64 ticket, const QString& path, const Listing& result) {
    // A listing started later decides what is shown, whichever ends first.
    if (ticket != listings_) return;
    loading_ = false;
    // On error the previous folder, rows and currentPath_ stay, and only error_ and the loading
    // flag change.
    if (result.error) {
        error_ = result.error;
    } else {
        currentPath_ = path;
        pathText_ = path;
        entries_ = result.rows;
        // The version moves only on success, letting the view tell a new row set from other
        // changes.
        ++entriesVersion_;
    }
    emit changed();
}

void DesktopFileExplorerState::navigateUp() {
    if (!hasParent()) return;
    QDir dir(currentPath_);
    dir.cdUp();
    loadDirectory(dir.absolutePath());
}

void DesktopFileExplorerState::onPathSubmitted(const QString& text) {
    pathText_ = text;
    // Only an existing folder is loaded; otherwise changed() is still emitted so the path field
    // shows the typed text.
    if (QFileInfo(text).isDir()) {
        loadDirectory(text);
    } else {
        emit message("Path not found: " + text, StepOutcome::refused);
        emit changed();
    }
}

// ------------------------------------------------------------------ selection

void DesktopFileExplorerState::onItemSingleClick(const ExplorerRow& row, bool ctrl, bool shift) {
    // A click on a folder opens it at once; folders never enter the selection by clicking.
    if (row.isDir) {
        loadDirectory(row.path);
        return;
    }
    // A true result from the double-click tracker opens the file instead of changing the
    // selection.
    if (doubleClick_.click(row.path.toStdString(), ctrl, shift, clock())) {
        // The side panel opens the file or says why it does not.
        if (tabIndex >= 1 && tabIndex <= 3 && onFileSelected) onFileSelected(row.path);
        return;
    }
    // Range and toggle selection work over the file rows in listing order, folders left out.
    std::vector<std::string> files;
    for (const auto& r : entries_)
        if (!r.isDir) files.push_back(r.path.toStdString());
    selection_.click(row.path.toStdString(), ctrl, shift, files);
    emit changed();
}

void DesktopFileExplorerState::clearSelection() {
    selection_.clearPaths();
    emit changed();
}

void DesktopFileExplorerState::selectAllFiles() {
    std::vector<std::string> files;
    for (const auto& r : entries_)
        if (!r.isDir) files.push_back(r.path.toStdString());
    selection_.addAll(files);
    emit changed();
}

void DesktopFileExplorerState::prepareContextMenu(const ExplorerRow& row) {
    // Right-clicking a selected row keeps a multi-selection; any other row becomes the only
    // selection.
    if (isSelected(row.path)) return;
    selection_.selectOnly(row.path.toStdString());
    emit changed();
}

// ------------------------------------------------------------------ clipboard

void DesktopFileExplorerState::_copySelected() {
    if (selection_.empty()) return;
    clipOp_ = ExplorerClipOp::copy;
    clipPaths_ = selectedPaths();
    emit changed();
}

void DesktopFileExplorerState::_cutSelected() {
    if (selection_.empty()) return;
    clipOp_ = ExplorerClipOp::cut;
    clipPaths_ = selectedPaths();
    emit changed();
}

void DesktopFileExplorerState::_paste() {
    // Needs a filled clipboard, an operation and a folder to paste into.
    if (clipPaths_.isEmpty() || !clipOp_ || currentPath_.isEmpty()) return;
    const bool cut = *clipOp_ == ExplorerClipOp::cut;
    const QStringList paths = clipPaths_;
    // A cut empties the clipboard before the job so a second paste cannot move the same entries
    // again; a copy stays for repeated pastes.
    if (cut) {
        clipOp_.reset();
        clipPaths_.clear();
    }
    // The target folder is fixed when paste is called, so navigating away during the job does not
    // redirect it.
    runJob([paths, folder = toFs(currentPath_), cut] {
        QStringList messages;
        for (const QString& path : paths)
            collect(messages, QString("Paste failed for %1: ").arg(nameOf(path)),
                    [&] { transferInto(path, folder, !cut); });
        return messages;
    });
}

void DesktopFileExplorerState::_moveOrCopyToDir(const QStringList& paths, const QString& folder, bool copy) {
    runJob([paths, target = toFs(folder), copy] {
        QStringList messages;
        for (const QString& path : paths)
            collect(messages,
                    copy ? "Copy failed: " : "Move failed: ", [&] { transferInto(path, target, copy); });
        return messages;
    });
}

void DesktopFileExplorerState::runJob(std::function<QStringList()> job) {
    // The counter stays above zero until the completion callback runs, which lets the view show
    // that work is pending.
    ++jobs_;
    emit changed();
    runInBackground(this, std::move(job),
                    inCurrentStep(messageBar ? messageBar() : nullptr, [this](const QStringList& messages) {
                        --jobs_;
                        // One message for the whole job, however many files failed: one each would
                        // replace the one before, thousands of times over.
                        if (!messages.isEmpty())
                            emit message(boundedNames(messages, "\n"), StepOutcome::refused);
                        // The folder is relisted after every job, failures or not, so the rows
                        // show what actually changed.
                        relist();
                    }));
}

// ------------------------------------------------------------------ rename, delete, new folder

void DesktopFileExplorerState::_renameEntity(const ExplorerRow& row) {
    if (!prompts.askName) return;
    const auto answer = prompts.askName("Rename", "New name", row.name, "Rename");
    if (!answer) return;
    const QString name = answer->trimmed();
    // A blank name or the unchanged name does nothing.
    if (name.isEmpty() || name == row.name) return;
    const bool done =
        attempt(*this, "Rename failed: ", [&] { ex::renameEntry(toFs(row.path), name.toStdString()); });
    if (!done) return;
    // The old path no longer exists, so it leaves the selection before the relist.
    selection_.remove(row.path.toStdString());
    relist();
}

void DesktopFileExplorerState::_deleteEntities(const std::vector<ExplorerRow>& rows) {
    if (rows.empty() || !prompts.confirmDelete) return;
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name.toStdString());
    if (!prompts.confirmDelete(QString::fromStdString(ex::deleteQuestion(names)))) return;
    // The listing that follows empties the selection, the deleted paths with it.
    runJob([rows] {
        QStringList messages;
        for (const auto& r : rows)
            collect(messages, QString("Delete failed for %1: ").arg(r.name),
                    [&] { ex::deleteEntry(toFs(r.path)); });
        return messages;
    });
}

void DesktopFileExplorerState::_createNewFolder() {
    // A folder is created only inside a folder already shown.
    if (!prompts.askName || currentPath_.isEmpty()) return;
    const auto answer = prompts.askName("New Folder", "Folder name", "", "Create");
    if (!answer) return;
    const QString name = answer->trimmed();
    if (name.isEmpty()) return;
    if (attempt(*this,
                "Cannot create folder: ", [&] { ex::createFolder(toFs(currentPath_), name.toStdString()); }))
        relist();
}

void DesktopFileExplorerState::_openWithNotepad(const QString& path) {
    if (prompts.openInEditor) prompts.openInEditor(path);
}

// ------------------------------------------------------------------ bookmarks

void DesktopFileExplorerState::_addBookmark() {
    if (currentPath_.isEmpty()) return;
    // A path that is already bookmarked is not added twice; the user is told instead and nothing
    // is saved.
    if (!bookmarks_.add(currentPath_.toStdString())) {
        emit message("Already bookmarked");
        return;
    }
    saveBookmarks();
    emit changed();
}

void DesktopFileExplorerState::_removeBookmark(const QString& path) {
    // Saves and emits even when the path was not bookmarked.
    bookmarks_.remove(path.toStdString());
    saveBookmarks();
    emit changed();
}

void DesktopFileExplorerState::saveBookmarks() {
    // The whole list is rewritten under one key each time, in the order bookmarks() returns.
    settings_.setStringList(kBookmarksKey, bookmarks());
}

// ------------------------------------------------------------------ kinds

bool DesktopFileExplorerState::_isSnpOrZip(const QString& name) {
    const std::string n = name.toStdString();
    return takesName(Intake::explorerOpen, n) || fileKindForName(n) == FileKind::zip;
}

bool DesktopFileExplorerState::_isPcf(const QString& name) {
    // Case-insensitive suffix check: "Data.PCF" and "x.pcfs" match, "x.pcf.bak" does not.
    const QString n = name.toLower();
    return n.endsWith(".pcf") || n.endsWith(".pcfs");
}

}  // namespace korvex
