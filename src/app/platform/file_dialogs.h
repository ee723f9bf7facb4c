#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace korvex {

// The chart's file dialogs, each re-centred while open. Tests install answers in place of a user.
struct FileDialogs {
    // The picked file's path, or empty when cancelled. `filters` are name filters ("CSV (*.csv)").
    static QString openFile(QWidget* parent, const QString& title, const QStringList& filters);
    // The picked files' paths, or none when cancelled.
    static QStringList openFiles(QWidget* parent, const QString& title, const QStringList& filters);
    // The chosen path for saving, or empty when cancelled.
    static QString saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                            const QString& filter);
    // The chosen folder, or empty when cancelled.
    static QString folder(QWidget* parent, const QString& title);
    // A yes/no question; true for yes.
    static bool confirm(QWidget* parent, const QString& title, const QString& text);

    // Answers for tests: each, when set, replaces its dialog and receives the dialog's title (and for
    // confirm its text).
    struct Answers {
        std::function<QString(const QString& title)> openFile;
        std::function<QStringList(const QString& title)> openFiles;
        std::function<QString(const QString& title, const QString& suggestedName)> saveFile;
        std::function<QString(const QString& title)> folder;
        std::function<bool(const QString& text)> confirm;
    };
    static void setAnswers(const Answers* answers);
};

}  // namespace korvex
