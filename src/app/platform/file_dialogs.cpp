#include "platform/file_dialogs.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include "platform/dialog_recentring.h"

namespace korvex {

namespace {
const FileDialogs::Answers* gAnswers = nullptr;

// The detail view's size, type and date columns take the width their texts need and the name
// column the rest, so that none is cut while the dialog has room; the user may still drag them.
// The dialog builds its views, and restores their last column widths, when it is first shown: the
// columns are set once it shows, and fitted again each time a folder has been listed. They are
// measured over the rows in view: fitted on every change of the listing and over a thousand rows,
// a folder of 10,000 files held the window for a large part of a second.
void fitColumns(QFileDialog& dlg) {
    QTimer::singleShot(0, &dlg, [d = &dlg] {
        auto* view = d->findChild<QTreeView*>("treeView");
        if (!view) return;
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setResizeContentsPrecision(0);
        const auto fit = [view, header] {
            for (int c = 1; c < header->count(); ++c) view->resizeColumnToContents(c);
        };
        fit();
        if (auto* model = d->findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view, fit] {
                // After the view has taken the listing in.
                QTimer::singleShot(0, view, fit);
            });
    });
}

// The name box's completer lists the entries of a typed folder, every row an icon and one line of
// text: measured row by row, a folder of 10,000 files held the window for a quarter of a second
// each time the list changed (once it was read, sorted, and again on Return). Its list view is
// built with the dialog's widgets, when the dialog is first shown.
void evenCompletionRows(QFileDialog& dlg) {
    QTimer::singleShot(0, &dlg, [d = &dlg] {
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        QCompleter* completer = edit ? edit->completer() : nullptr;
        if (auto* list = completer ? qobject_cast<QListView*>(completer->popup()) : nullptr)
            list->setUniformItemSizes(true);
    });
}

// Names a file's type from its extension ("S2P File"), as Qt's dialogs long did. The dialog asks
// for the type of every file it lists, on the window thread, and Qt's own answer looks the name up
// in the type database and reads each file whose extension names no type ("s2p") to guess its
// content: a folder of 10,000 measurements held the window for a second or more.
class TypeByName : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : QStringLiteral("%1 File").arg(suffix.toUpper());
    }
};

// What every dialog here is given; it outlives the dialog it is set on.
struct DialogHelpers {
    TypeByName types;
    void apply(QFileDialog& dlg) {
        dlg.setIconProvider(&types);
        fitColumns(dlg);
        evenCompletionRows(dlg);
    }
};
}  // namespace

void FileDialogs::setAnswers(const Answers* answers) {
    gAnswers = answers;
}

namespace {
QStringList pickExisting(QWidget* parent, const QString& title, const QStringList& filters,
                         QFileDialog::FileMode mode) {
    return withResizedDialog([&] {
        DialogHelpers helpers;
        QFileDialog dlg(parent, title);
        dlg.setFileMode(mode);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilters(filters);
        helpers.apply(dlg);
        return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles() : QStringList();
    });
}
}  // namespace

QString FileDialogs::openFile(QWidget* parent, const QString& title, const QStringList& filters) {
    if (gAnswers && gAnswers->openFile) return gAnswers->openFile(title);
    const QStringList picked = pickExisting(parent, title, filters, QFileDialog::ExistingFile);
    return picked.isEmpty() ? QString() : picked.front();
}

QStringList FileDialogs::openFiles(QWidget* parent, const QString& title, const QStringList& filters) {
    if (gAnswers && gAnswers->openFiles) return gAnswers->openFiles(title);
    return pickExisting(parent, title, filters, QFileDialog::ExistingFiles);
}

QString FileDialogs::saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                              const QString& filter) {
    if (gAnswers && gAnswers->saveFile) return gAnswers->saveFile(title, suggestedName);
    return withResizedDialog([&] {
        DialogHelpers helpers;
        QFileDialog dlg(parent, title);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilter(filter);
        // A name typed without an extension takes the filter's, as the platforms' own save dialogs
        // do, so that the file is found again by the filter and by the extension rules.
        if (const auto m = QRegularExpression(R"(\*\.(\w+))").match(filter); m.hasMatch())
            dlg.setDefaultSuffix(m.captured(1));
        dlg.selectFile(suggestedName);
        helpers.apply(dlg);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                 : QString();
    });
}

QString FileDialogs::folder(QWidget* parent, const QString& title) {
    if (gAnswers && gAnswers->folder) return gAnswers->folder(title);
    return withResizedDialog([&] {
        DialogHelpers helpers;
        QFileDialog dlg(parent, title);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        helpers.apply(dlg);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                 : QString();
    });
}

bool FileDialogs::confirm(QWidget* parent, const QString& title, const QString& text) {
    if (gAnswers && gAnswers->confirm) return gAnswers->confirm(text);
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

}  // namespace korvex
