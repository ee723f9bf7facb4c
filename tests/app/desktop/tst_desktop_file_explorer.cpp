/*
 * Tests the desktop file explorer's state object and its widget: listing and sort order,
 * double-click routing by tab, copy, cut and paste, rename, new folder, delete, bookmarks, key
 * handling, the context menu and drag and drop. The Tree fixture drives the state directly over a
 * temporary folder, with scripted dialog replies and a clock moved by hand, and records the
 * messages and files the state hands on. The view tests build the real widget and send it key and
 * drag events. Listing and file operations are awaited by polling loading() or busy() before
 * anything is checked.
 */
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "desktop/desktop_file_explorer.h"
#include "platform/settings_store.h"

using namespace korvex;
using namespace std::chrono_literals;

namespace {

// A temporary tree with an explorer state over it; the dialogs answer from scripted replies.
struct Tree {
    // Removed with its contents when the Tree is destroyed, so each test starts from an empty
    // folder.
    QTemporaryDir dir;
    // Declared after dir because its initialiser reads dir's path, and members are initialised in
    // declaration order; state below depends on settings the same way.
    SettingsStore settings{dir.filePath("settings.ini")};
    DesktopFileExplorerState state{settings};
    QStringList messages;
    QStringList opened;
    // What the name dialog answers; tests set it before each rename or new-folder call.
    std::optional<QString> nameReply;
    // What the delete dialog answers; questions records the text of each such prompt.
    bool deleteReply = true;
    QStringList questions;
    // The clock starts 100 s past its epoch and moves only when a test adds to now, so click
    // timing never depends on real time.
    DesktopFileExplorerState::Clock::time_point now{DesktopFileExplorerState::Clock::time_point{} + 100s};

    // The lambdas capture this, so a Tree must stay where it was built and never be copied or
    // moved.
    Tree() {
        QObject::connect(&state, &DesktopFileExplorerState::message,
                         [this](const QString& m) { messages << m; });
        // The four dialog arguments are ignored; the answer is whatever nameReply holds at the
        // time.
        state.prompts.askName = [this](const QString&, const QString&, const QString&, const QString&) {
            return nameReply;
        };
        state.prompts.confirmDelete = [this](const QString& q) {
            questions << q;
            return deleteReply;
        };
        state.clock = [this] { return now; };
        state.onFileSelected = [this](const QString& p) { opened << p; };
    }
    QString path(const QString& rel) const { return dir.filePath(rel); }
    // Parent folders are made first, so nested names such as "src/x.s2p" work; the default text is
    // one byte long.
    QString file(const QString& rel, const QByteArray& text = "x") {
        const QString p = path(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return p;
    }
    QString folder(const QString& rel) {
        QDir().mkpath(path(rel));
        return path(rel);
    }
    // Returns false if loading() is still true after 5 s, which makes the caller's QVERIFY fail
    // instead of hanging.
    bool list(const QString& folder) {
        state.loadDirectory(folder);
        return QTest::qWaitFor([&] { return !state.loading(); }, 5000);
    }
    // Used after paste, rename, new folder and delete, which leave the state busy until the folder
    // has been relisted.
    bool relisted() {
        return QTest::qWaitFor([&] { return !state.busy(); }, 5000);
    }
    // Yields a default-constructed row when no entry has that name.
    ExplorerRow row(const QString& name) const {
        for (const auto& r : state.entries())
            if (r.name == name) return r;
        return {};
    }
    QStringList names() const {
        QStringList out;
        for (const auto& r : state.entries()) out << r.name;
        return out;
    }
    void click(const QString& name, bool ctrl = false, bool shift = false) {
        state.onItemSingleClick(row(name), ctrl, shift);
    }
    // Gives an empty array if the file cannot be opened.
    static QByteArray read(const QString& p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

}  // namespace

// Each private slot is one test; the _data slot supplies rows to the test of the same name.
class TestDesktopFileExplorer : public QObject {
    Q_OBJECT
  private slots:
    void listsSortedAndKeepsTheFolderOnFailure() {
        Tree t;
        t.file("b.s2p");
        t.file("A.s2p");
        t.folder("B");
        t.file("a");
        QVERIFY(t.list(t.dir.path()));
        // Folders come first, then files in case-insensitive order: "a" sorts before "A.s2p"
        // because it is a prefix of it, and "A.s2p" before "b.s2p".
        QCOMPARE(t.names(), QStringList({"B", "a", "A.s2p", "b.s2p"}));
        // The one byte written by file() is shown as "1B".
        QCOMPARE(t.row("a").size, QString("1B"));
        QVERIFY(t.state.hasParent());

        const QString gone = t.path("gone");
        // list() still succeeds here because loading ends; the failure shows up as error() while
        // the path and the four rows stay.
        QVERIFY(t.list(gone));
        QCOMPARE(t.state.error(), std::optional<QString>("Exception: Directory does not exist: " + gone));
        QCOMPARE(t.state.currentPath(), t.dir.path());
        QCOMPARE(t.names().size(), 4);

        // A typed path that does not exist is reported, and the field keeps the typed text.
        t.state.onPathSubmitted(gone);
        QCOMPARE(t.messages.last(), "Path not found: " + gone);
        QCOMPARE(t.state.pathText(), gone);
    }

    // Every file double-clicked on a chart tab goes to the side panel, which opens it or says why not.
    void doubleClickHandsEveryFileOnChartTabsOn_data() {
        // The columns are the tab index, the file name, the milliseconds between the two clicks
        // and whether the file reaches onFileSelected.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("opens");
        // 399 and 400 ms bracket the double-click window: a second click 399 ms after the first
        // counts, one at 400 ms does not.
        QTest::newRow("plot 399 ms") << 1 << "a.s2p" << 399 << true;
        QTest::newRow("plot 400 ms") << 1 << "a.s2p" << 400 << false;
        QTest::newRow("converter zip") << 2 << "a.zip" << 10 << true;
        QTest::newRow("simulator upper case") << 3 << "B.S1P" << 10 << true;
        // Tabs 0 and 4 hand on no file, while tabs 1 to 3 pass zip, csv and upper-case names
        // alike.
        QTest::newRow("home") << 0 << "a.s2p" << 10 << false;
        QTest::newRow("utils") << 4 << "a.s2p" << 10 << false;
        QTest::newRow("csv") << 1 << "a.csv" << 10 << true;
        QTest::newRow("s5p") << 1 << "a.s5p" << 10 << true;
        QTest::newRow("txt on home") << 0 << "a.txt" << 10 << false;
    }
    void doubleClickHandsEveryFileOnChartTabsOn() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(int, gapMs);
        QFETCH(bool, opens);
        Tree t;
        t.file(name);
        t.file("other.s2p");
        QVERIFY(t.list(t.dir.path()));
        t.state.tabIndex = tab;
        t.click(name);
        // The gap is made by moving the scripted clock, not by sleeping.
        t.now += std::chrono::milliseconds(gapMs);
        t.click(name);
        QCOMPARE(t.opened, opens ? QStringList{t.path(name)} : QStringList{});
        // The second click of a double click leaves the selection as the first left it.
        QCOMPARE(t.state.selectedPaths(), QStringList{t.path(name)});
    }

    void copyNavigatePasteTwiceAndCutIntoTheSameFolder() {
        Tree t;
        const QString x = t.file("src/x.s2p", "data");
        t.folder("dst");
        QVERIFY(t.list(t.path("src")));
        t.click("x.s2p");
        t.state._copySelected();
        QVERIFY(t.list(t.path("dst")));
        // The first paste keeps the name x.s2p; the second finds it taken and writes x_copy.s2p.
        t.state._paste();
        QVERIFY(t.relisted());
        t.state._paste();
        QVERIFY(t.relisted());
        QCOMPARE(t.names(), QStringList({"x.s2p", "x_copy.s2p"}));
        // A copy keeps its clipboard after pasting, which is what allows the second paste.
        QCOMPARE(t.state.clipOp(), std::optional(ExplorerClipOp::copy));
        QCOMPARE(Tree::read(x), QByteArray("data"));

        // Cutting x.s2p and pasting it into its own folder still moves it to a free name:
        // x_copy.s2p is taken, so x_copy1.s2p, and x.s2p is gone.
        t.click("x.s2p");
        t.state._cutSelected();
        t.state._paste();
        QVERIFY(t.relisted());
        QCOMPARE(t.names(), QStringList({"x_copy.s2p", "x_copy1.s2p"}));
        // A cut is pasted only once: both the paths and the operation are cleared.
        QVERIFY(t.state.clipPaths().isEmpty());
        QVERIFY(!t.state.clipOp());
    }

    void pasteOfAFolderIntoItselfIsRefused() {
        Tree t;
        t.file("top/inner/f.s2p");
        QVERIFY(t.list(t.dir.path()));
        // Opening the menu on the unselected row makes "top" the selection that is copied.
        t.state.prepareContextMenu(t.row("top"));
        t.state._copySelected();
        QVERIFY(t.list(t.path("top/inner")));
        // The target top/inner lies inside the copied folder, so exactly one failure message names
        // it and the listing stays as it was.
        t.state._paste();
        QVERIFY(t.relisted());
        QCOMPARE(t.messages.size(), 1);
        QVERIFY2(t.messages[0].startsWith("Paste failed for top: "), qPrintable(t.messages[0]));
        QCOMPARE(t.names(), QStringList{"f.s2p"});
    }

    void renameRefusesPathsAndTakenNames() {
        Tree t;
        t.file("a.s2p", "a");
        t.file("b.s2p", "b");
        QVERIFY(t.list(t.dir.path()));
        // A parent step, a name already taken and a name with a slash are each refused with a
        // message.
        for (const QString& bad : {QString("../x"), QString("b.s2p"), QString("sub/x")}) {
            t.nameReply = bad;
            t.state._renameEntity(t.row("a.s2p"));
            QVERIFY2(t.messages.last().startsWith("Rename failed: "), qPrintable(t.messages.last()));
        }
        QCOMPARE(Tree::read(t.path("b.s2p")), QByteArray("b"));
        // The "../x" attempt must not have created x beside the temporary folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(t.dir.path()).dir().filePath("x")));

        t.click("a.s2p");
        // Spaces around the reply are trimmed before renaming.
        t.nameReply = "  c.s2p ";
        t.state._renameEntity(t.row("a.s2p"));
        QVERIFY(t.relisted());
        QCOMPARE(t.names(), QStringList({"b.s2p", "c.s2p"}));
        // The renamed file's old path leaves the selection, which ends up empty.
        QVERIFY(t.state.selectedPaths().isEmpty());
    }

    void newFolderAndDelete() {
        Tree t;
        QVERIFY(t.list(t.dir.path()));
        // Names that step out of the folder are refused before anything is created.
        t.nameReply = "../escape";
        t.state._createNewFolder();
        QVERIFY(t.messages.last().startsWith("Cannot create folder: "));
        t.nameReply = " meas ";
        t.state._createNewFolder();
        QVERIFY(t.relisted());
        QCOMPARE(t.names(), QStringList{"meas"});

        // With "meas" there are now five entries.
        for (const char* n : {"a", "b", "c", "d"}) t.file(n);
        QVERIFY(t.list(t.dir.path()));
        t.deleteReply = false;
        t.state._deleteEntities({t.row("a"), t.row("b"), t.row("c"), t.row("d")});
        // Up to three names are spelled out; the rest are counted, so four names give "a, b, c and
        // 1 more".
        QCOMPARE(t.questions.last(), QString("Delete a, b, c and 1 more?"));
        // Answering no deletes nothing.
        QCOMPARE(t.names().size(), 5);
        t.deleteReply = true;
        t.state._deleteEntities({t.row("a"), t.row("b"), t.row("meas")});
        QCOMPARE(t.questions.last(), QString("Delete a, b, meas?"));
        QVERIFY(t.relisted());
        QCOMPARE(t.names(), QStringList({"c", "d"}));
    }

    void deletingALinkedFolderRemovesOnlyTheLink() {
        Tree t;
        const QString kept = t.file("target/keep.s2p");
        // QVERIFY stops the test if the link cannot be made.
        QVERIFY(QFile::link(t.path("target"), t.path("link")));
        QVERIFY(t.list(t.dir.path()));
        QVERIFY(t.row("link").isDir);  // links are followed for listing
        t.state._deleteEntities({t.row("link")});
        QVERIFY(t.relisted());
        QCOMPARE(t.names(), QStringList{"target"});
        // The file inside the link's target still exists after the link is deleted.
        QVERIFY(QFileInfo::exists(kept));
    }

    void bookmarks() {
        Tree t;
        QStringList folders;
        for (int i = 1; i <= 6; ++i) folders << t.folder(QString("f%1").arg(i));
        for (const QString& f : folders) {
            QVERIFY(t.list(f));
            t.state._addBookmark();
        }
        // Six additions leave the last five, in the order they were added: the first folder is
        // dropped.
        QCOMPARE(t.state.bookmarks(), folders.mid(1));
        // The current folder, f6, is already in the list.
        t.state._addBookmark();
        QCOMPARE(t.messages.last(), QString("Already bookmarked"));
        t.state._removeBookmark(folders[3]);
        QStringList expected = folders.mid(1);
        expected.removeOne(folders[3]);
        // The removal is written to the settings under kBookmarksKey with the order of the rest
        // kept.
        QCOMPARE(t.settings.getStringList(DesktopFileExplorerState::kBookmarksKey), expected);

        // A bookmark whose folder has gone shows the failure and keeps the folder shown.
        QDir(folders[5]).removeRecursively();
        QVERIFY(t.list(folders[5]));
        QVERIFY(t.state.error()->contains("Directory does not exist"));
        QCOMPARE(t.state.currentPath(), folders[5]);  // still the last folder listed without failure
    }

    void keysReachTheListButNotThePathField() {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath("settings.ini"));
        DesktopFileExplorer view(settings);
        view.resize(360, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The view lists a folder of its own once shown; that listing is waited out before the
        // temporary folder is loaded.
        QVERIFY(QTest::qWaitFor(
            [&] { return !view.state()->currentPath().isEmpty() && !view.state()->loading(); }));
        QDir(dir.path()).mkpath("sub");
        QFile(dir.filePath("a.s2p")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("b.s2p")).open(QIODevice::WriteOnly);
        QStringList questions;
        // The dialog is replaced so a delete asks without blocking, and the question is kept.
        view.state()->prompts.confirmDelete = [&](const QString& q) {
            questions << q;
            return true;
        };
        view.state()->loadDirectory(dir.path());
        QVERIFY(QTest::qWaitFor([&] { return !view.state()->loading(); }));

        view.pathField()->setFocus();
        const QString before = view.pathField()->text();
        // Ctrl+A and Backspace in the path field edit its text only: no selection is made and no
        // delete is asked for.
        QTest::keyClick(view.pathField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view.pathField(), Qt::Key_Backspace);
        QVERIFY(view.pathField()->text().isEmpty() || view.pathField()->text() != before);
        QVERIFY(view.state()->selectedPaths().isEmpty());
        QVERIFY(questions.isEmpty());

        view.listView()->setFocus();
        // Ctrl+A selects the two files and leaves the folder "sub" out.
        QTest::keyClick(view.listView(), Qt::Key_A, Qt::ControlModifier);  // files only
        QCOMPARE(view.state()->selectedPaths(), QStringList({dir.filePath("a.s2p"), dir.filePath("b.s2p")}));
        // Backspace on the list asks to delete the selection; once confirmed, only "sub" remains.
        QTest::keyClick(view.listView(), Qt::Key_Backspace);
        QCOMPARE(questions, QStringList{"Delete a.s2p, b.s2p?"});
        QVERIFY(QTest::qWaitFor([&] { return !view.state()->busy(); }));
        QCOMPARE(view.state()->entries().size(), 1u);
    }

    void contextMenuSelectsTheRowAndOffersPasteOnlyWithAClipboard() {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath("settings.ini"));
        DesktopFileExplorer view(settings);
        QDir(dir.path()).mkpath("sub");
        QFile(dir.filePath("a.s2p")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("b.s2p")).open(QIODevice::WriteOnly);
        DesktopFileExplorerState& s = *view.state();
        s.loadDirectory(dir.path());
        QVERIFY(QTest::qWaitFor([&] { return !s.loading(); }));
        // Index 1 is a.s2p because the folder sorts first.
        s.onItemSingleClick(s.entries()[1], false, false);  // a.s2p
        const ExplorerRow folder = s.entries()[0];
        // Opening the menu on an unselected row replaces the selection with that row.
        s.prepareContextMenu(folder);
        QCOMPARE(s.selectedPaths(), QStringList{folder.path});
        std::unique_ptr<QMenu> menu(view.makeContextMenu(folder));
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text() + (a->isEnabled() ? "" : " (off)");
        // Shortcut hints follow a tab; Open is off on this folder row and Paste is off while the
        // clipboard is empty.
        QCOMPARE(texts, QStringList({"Open\tNotepad (off)", "Rename\tF2", "Delete\tDel", "Copy\tCtrl+C",
                                     "Cut\tCtrl+X", "Paste\tCtrl+V (off)", "New Folder"}));
        // Shift from a folder anchor reaches no file range: only the clicked file is added.
        s.onItemSingleClick(s.entries()[2], false, true);
        QCOMPARE(s.selectedPaths(), QStringList({folder.path, dir.filePath("b.s2p")}));
    }

    void dragPayloadsAndDropTargets() {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath("settings.ini"));
        DesktopFileExplorer view(settings);
        view.resize(360, 500);
        QDir(dir.path()).mkpath("data");
        QDir(dir.path()).mkpath("data2");
        for (const char* n : {"a.s2p", "b.s2p", "c.s2p", "x.s2p"})
            QFile(dir.filePath(n)).open(QIODevice::WriteOnly);
        QFile(dir.filePath("data/x.s2p")).open(QIODevice::WriteOnly);
        DesktopFileExplorerState& s = *view.state();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(QTest::qWaitFor([&] { return !s.currentPath().isEmpty() && !s.loading(); }));
        s.loadDirectory(dir.path());
        QVERIFY(QTest::qWaitFor([&] { return !s.loading(); }));
        ExplorerListView* list = view.listView();
        auto item = [&](const char* n) { return list->itemForPath(dir.filePath(n)); };

        for (const char* n : {"a.s2p", "b.s2p", "c.s2p"})
            s.onItemSingleClick(*s.rowOf(dir.filePath(n)), true, false);
        s.prepareContextMenu(*s.rowOf(dir.filePath("data")));  // unselected: it becomes the selection alone
        for (const char* n : {"a.s2p", "b.s2p"}) s.onItemSingleClick(*s.rowOf(dir.filePath(n)), true, false);
        // A folder and two files selected: a selected file carries the two files only.
        auto payload = list->dragPayloadFor(item("a.s2p"));
        QCOMPARE(payload->paths, QStringList({dir.filePath("a.s2p"), dir.filePath("b.s2p")}));
        QCOMPARE(payload->sourceDir, dir.path());
        // The count in the text follows the payload's paths; the flag is false for the file
        // payloads and true for the folder one.
        QCOMPARE(ExplorerListView::feedbackText(*payload, false), QString("2 files"));
        // An unselected file carries itself alone; a folder row carries its folder.
        payload = list->dragPayloadFor(item("c.s2p"));
        QCOMPARE(payload->paths, QStringList{dir.filePath("c.s2p")});
        QCOMPARE(ExplorerListView::feedbackText(*payload, false), QString("1 file"));
        auto folderPayload = list->dragPayloadFor(item("data"));
        QCOMPARE(folderPayload->paths, QStringList{dir.filePath("data")});
        QCOMPARE(ExplorerListView::feedbackText(*folderPayload, true), QString("1 folder"));

        // A folder is no target for itself, nor for a payload from another folder, nor is a file.
        QVERIFY(!list->acceptsDrop(item("data"), *folderPayload));
        QVERIFY(list->acceptsDrop(item("data2"), *folderPayload));
        QVERIFY(!list->acceptsDrop(item("a.s2p"), *payload));
        // The fields are the paths, then the source folder; here the source is data, the very
        // folder targeted.
        ExplorerDragData foreign{{dir.filePath("c.s2p")}, dir.filePath("data")};
        QVERIFY(!list->acceptsDrop(item("data"), foreign));

        // x.s2p dropped on a folder that holds x.s2p: with Ctrl a copy, else a move, as x_copy.s2p.
        auto drop = [&](const char* file, const char* folder, Qt::KeyboardModifiers mods) {
            // Every payload dropped here comes from the top folder.
            ExplorerDragData p{{dir.filePath(file)}, dir.path()};
            std::unique_ptr<QMimeData> mime(p.toMimeData());
            const QPoint at = list->visualItemRect(item(folder)).center();
            // The toolkit delivers a drop to the widget that took the drag's enter and moves.
            QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::NoButton, mods);
            QApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::NoButton, mods);
            QApplication::sendEvent(list->viewport(), &move);
            // Reports failure unless the move was accepted over the intended folder, so a drop
            // never lands elsewhere unnoticed.
            if (!move.isAccepted() || list->dropHoverItem() != item(folder)) return false;
            QDropEvent ev(at, Qt::MoveAction | Qt::CopyAction, mime.get(), Qt::NoButton, mods);
            QApplication::sendEvent(list->viewport(), &ev);
            return ev.isAccepted();
        };
        // With Ctrl the file is copied: data already holds x.s2p, so the copy is x_copy.s2p, and
        // the source stays.
        QVERIFY(drop("x.s2p", "data", Qt::ControlModifier));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("data/x_copy.s2p")); }));
        QVERIFY(QFileInfo::exists(dir.filePath("x.s2p")));
        // The copy must finish before the next drop starts another operation.
        QVERIFY(QTest::qWaitFor([&] { return !s.busy(); }));
        // Without a modifier the file is moved; x_copy.s2p is taken, so it becomes x_copy1.s2p and
        // x.s2p leaves the listing.
        QVERIFY(drop("x.s2p", "data", Qt::NoModifier));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("data/x_copy1.s2p")); }));
        QVERIFY(QTest::qWaitFor([&] { return !s.busy() && !s.rowOf(dir.filePath("x.s2p")); }));
        QVERIFY(s.selectedPaths().isEmpty());
    }
};

// Generates main(), which creates the application object the widget tests need; the .moc include
// is required because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestDesktopFileExplorer)
#include "tst_desktop_file_explorer.moc"
