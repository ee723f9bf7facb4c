/*
 * Opens the main window, waits until it is exposed on screen, checks its title, and checks that
 * closing it succeeds.
 */
#include <QtTest>

#include "shell/main_window.h"

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startsAndClosesCleanly() {
        korvex::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Korvex"));
        QVERIFY(w.close());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
