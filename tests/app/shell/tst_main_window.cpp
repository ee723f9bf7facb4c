#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include "chart/rf_graph_screen_state.h"
#include "converter/converter_tab.h"
#include "desktop/desktop_side_panel.h"
#include "others/others_tab.h"
#include "platform/dialog_recentring.h"
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"
#include "utils/utils_tab.h"

using namespace korvex;

class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    void startsAndClosesCleanly() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("Korvex"));
        QVERIFY(w.close());
    }

    void sixTabsAndTheSplit() {
        MainWindow w;
        w.show();
        auto* s = w.scaffold();
        const char* labels[] = {"Home", "Plot", "Converter", "Simulator", "Utils", "Others"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(s->findChild<QToolButton*>(QString("navItem%1").arg(i))->text(), QString(labels[i]));
        QCOMPARE(s->sidePanel()->width(), 390);
        s->dragDivider(-1000);
        QCOMPARE(s->sidePanelWidth(), 220.0);
        s->dragDivider(1000);
        QCOMPARE(s->sidePanelWidth(), 650.0);
        QCOMPARE(s->sidePanel()->width(), 650);
    }

    void homeStaysUntilTheFirstFrame() {
        MainAppScaffold s;
        QVERIFY(!s.firstFrameDone());
        QVERIFY(!s.graphState());
        s.selectTab(1);
        QCOMPARE(s.shownTab()->objectName(), QString("homeTab"));
        QTRY_VERIFY(s.firstFrameDone());
        QVERIFY(s.graphState());
        QCOMPARE(s.shownTab()->objectName(), QString("rfGraphScreen"));
    }

    void backHandling() {
        MainAppScaffold s;
        s.completeFirstFrame();
        QVERIFY(s.handleBackRequest());  // Home: the page may close
        s.selectTab(1);
        QVERIFY(!s.handleBackRequest());
        QCOMPARE(s.currentTab(), 0);
        s.selectTab(2);
        s.converterState()->toolHome = false;
        s.handleBackRequest();
        QCOMPARE(s.currentTab(), 2);
        QVERIFY(s.converterState()->toolHome);
        s.handleBackRequest();
        QCOMPARE(s.currentTab(), 0);
        s.selectTab(4);
        s.utilsState()->openCalculator = "Attenuator";
        s.handleBackRequest();
        QCOMPARE(s.currentTab(), 4);
        s.handleBackRequest();
        QCOMPARE(s.currentTab(), 0);
        s.selectTab(5);
        s.othersState()->showVideoClips();
        s.handleBackRequest();
        QVERIFY(!s.othersState()->videoClipsVisible);
        QCOMPARE(s.currentTab(), 5);
    }

    void tabsKeepTheirData() {
        MainAppScaffold s;
        s.completeFirstFrame();
        s.selectTab(1);
        s.graphState()->addFile(makeRFFile("a.s2p", std::vector<TouchstonePoint>{{1.0, SParamList(4)}}));
        s.selectTab(2);
        s.selectTab(1);
        QCOMPARE(s.graphState()->files().size(), std::size_t(1));
    }

    void dialogRecentring() {
        QCOMPARE(resizedDialogRect(1920, 1080), QRect(530, 250, 860, 580));
        QCOMPARE(resizedDialogRect(800, 600).x(), -30);
        // Nothing modal open: the main window is never a candidate.
        MainWindow w;
        w.show();
        const QPoint before = w.pos();
        QCOMPARE(recentreActiveDialog(nullptr), nullptr);
        QCOMPARE(w.pos(), before);
        // A failing action stops the timer and reaches the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 withResizedDialog([]() -> int { throw std::runtime_error("x"); }));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
