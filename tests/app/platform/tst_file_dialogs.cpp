/*
 * Checks that FileDialogs::saveFile gives a name typed without an extension the extension of the
 * chosen filter, keeps a typed one whatever its case, and adds none when the filter has no
 * extension. Each row drives a real modal QFileDialog: a zero-delay timer picks the typed name
 * inside a temporary folder and accepts, and the returned path is compared.
 */
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "platform/file_dialogs.h"

using namespace korvex;

class TestFileDialogs : public QObject {
    Q_OBJECT
  private slots:
    // A configuration saved as "myplot" must come back as "myplot.pcf": without its extension the
    // open dialog's filter and the drop loaders would never find it again.
    void aSavedNameWithoutExtensionTakesTheFilters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plot") << "myplot"
                              << "PCF (*.pcf)"
                              << "myplot.pcf";
        QTest::newRow("simulator") << "sweep"
                                   << "PCFS (*.pcfs)"
                                   << "sweep.pcfs";
        QTest::newRow("typed extension kept") << "a.PCF"
                                              << "PCF (*.pcf)"
                                              << "a.PCF";
        QTest::newRow("no extension in filter") << "list"
                                                << "All files (*)"
                                                << "list";
    }
    void aSavedNameWithoutExtensionTakesTheFilters() {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The timer fires only once saveFile has shown its modal dialog and runs its event loop,
        // so activeModalWidget finds that dialog.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->selectFile(dir.filePath(typed));
            static_cast<QDialog*>(dialog)->accept();
        });
        // The suggested "PLOT.pcf" is replaced by selectFile; for the "plot" row, "myplot" under
        // "PCF (*.pcf)" comes back as myplot.pcf.
        const QString path = FileDialogs::saveFile(nullptr, "Save Korvex Config", "PLOT.pcf", filter);
        QCOMPARE(path, dir.filePath(expected));
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
