#include "platform/file_dialogs.h"

#include <QFileDialog>
#include <QHeaderView>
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
// columns are set once it shows.
void fitColumns(QFileDialog& dlg) {
    QTimer::singleShot(0, &dlg, [d = &dlg] {
        auto* view = d->findChild<QTreeView*>("treeView");
        if (!view) return;
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    });
}
}  // namespace

void FileDialogs::setAnswers(const Answers* answers) {
    gAnswers = answers;
}

namespace {
QStringList pickExisting(QWidget* parent, const QString& title, const QStringList& filters,
                         QFileDialog::FileMode mode) {
    return withResizedDialog([&] {
        QFileDialog dlg(parent, title);
        dlg.setFileMode(mode);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilters(filters);
        fitColumns(dlg);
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
        fitColumns(dlg);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                 : QString();
    });
}

QString FileDialogs::folder(QWidget* parent, const QString& title) {
    if (gAnswers && gAnswers->folder) return gAnswers->folder(title);
    return withResizedDialog([&] {
        QFileDialog dlg(parent, title);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        fitColumns(dlg);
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
