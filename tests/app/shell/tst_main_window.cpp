#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include "chart/rf_graph_screen_state.h"
#include "common/explorer_drag_data.h"
#include "common/message_bar.h"
#include "converter/converter_tab.h"
#include "desktop/desktop_side_panel.h"
#include "others/others_tab.h"
#include "platform/dialog_recentring.h"
#include "shell/global_drawer.h"
#include "shell/home_tab.h"
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"
#include "shell_fakes.h"
#include "simulator/tools_tab.h"
#include "utils/utils_tab.h"

using namespace korvex;
using namespace korvex::test;

namespace {

const QString kFixtureRoot = QString(KORVEX_TEST_DATA) + "/shell";
const QString kSourceRoot = QString(KORVEX_TEST_DATA) + "/../..";

QAbstractButton* homeTile(MainAppScaffold& s, const QString& text) {
    for (auto* b : s.homeView()->findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Delivers a drag that enters, moves and drops on the widget, as the window system would.
void dragAndDrop(QWidget* target, QMimeData* mime) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

  private slots:
    // The window's side panel remembers paths in the user's settings: keep them in a scratch folder.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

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

    // The tabs with a title bar of their own carry the global "Menu" action; it opens the end drawer.
    void menuActionOpensTheDrawer() {
        MainWindow w;
        w.show();
        auto* s = w.scaffold();
        s->completeFirstFrame();
        const std::pair<int, QWidget*> pages[] = {{2, s->findChild<ConverterTab*>()},
                                                  {4, s->findChild<UtilsTab*>()}};
        for (auto [tab, page] : pages) {
            QVERIFY(page);
            s->selectTab(tab);
            auto* menu = page->findChild<QToolButton*>("menuAction");
            QVERIFY2(menu, qPrintable(QString("tab %1").arg(tab)));
            menu->click();
            QTRY_VERIFY(page->findChild<GlobalEndDrawer*>());
        }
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

    void aShownWindowPaintsHomeBeforeTheOtherTabsAreBuilt() {
        // Building the six tabs takes far longer than painting Home: done first, it holds back the
        // window's first frame.
        struct FirstPaint : QObject {
            MainAppScaffold* scaffold = nullptr;
            std::optional<bool> tabsBuilt;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint && !tabsBuilt) tabsBuilt = scaffold->firstFrameDone();
                return false;
            }
        } watch;
        MainWindow window;
        auto* s = window.findChild<MainAppScaffold*>();
        QVERIFY(s);
        watch.scaffold = s;
        s->installEventFilter(&watch);
        window.show();
        QTRY_VERIFY(s->firstFrameDone());
        QVERIFY(watch.tabsBuilt.has_value());
        QVERIFY(!*watch.tabsBuilt);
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

    // A drop from the operating system loads the Touchstone files into the Plot tab's chart and
    // names the one that is not Touchstone; the highlight is on while the drag is over the window.
    void operatingSystemDropOnTheWindow() {
        QTemporaryDir dir;
        const QString good = dir.path() + "/filter.s2p", notes = dir.path() + "/notes.txt";
        writeFile(good, twoPortText());
        writeFile(notes, "Bench notes: 3 boards, 2 cables\n");
        MainAppScaffold s;
        s.completeFirstFrame();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(good), QUrl::fromLocalFile(notes)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(s.graphState()->dragOver());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &drop);
        QVERIFY(!s.graphState()->dragOver());
        QCOMPARE(s.currentTab(), 1);
        QTRY_COMPARE(s.graphState()->files().size(), std::size_t(1));
        QCOMPARE(s.graphState()->files().front()->name, std::string("filter.s2p"));
        QVERIFY(s.messageBar()->currentText().startsWith("Not loaded: notes.txt (not a Touchstone file"));
    }

    // A configuration file dropped on the window is read by the side panel's Plot column: the file it
    // lists is loaded into the Plot tab's chart with its markers, and its graph entries fill the list.
    void configurationDropRestoresFilesAndMarkers() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/filter.s2p", cfg = dir.path() + "/bench.pcf";
        writeFile(data, twoPortText());
        const QString doc = QString(R"({"version":2,"selectedIndex":0,
            "graphs":[{"chartType":"magnitudeDB","inputPort":1,"outputPort":2,"graphTitle":"IL"}],
            "chartState":{"chartType":"magnitudeDB","markers":[1.5,2.5],"loadedFiles":["%1"]}})")
                                .arg(data);
        writeFile(cfg, doc.toUtf8());
        MainWindow w;
        w.show();
        MainAppScaffold* s = w.scaffold();
        s->completeFirstFrame();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(cfg)});
        dragAndDrop(s, &mime);
        QTRY_COMPARE(s->graphState()->files().size(), std::size_t(1));
        QTRY_COMPARE(s->graphState()->markers(), (std::vector<double>{1.5, 2.5}));
        QCOMPARE(s->currentTab(), 1);
        QTRY_VERIFY(s->messageBar()->currentText().contains("bench.pcf"));
    }

    // The explorer's payload is the tab area's: on the Simulator tab its Touchstone path becomes
    // the simulator's device; the window itself does not take it.
    void explorerDropOnTheTabArea() {
        QTemporaryDir dir;
        const QString good = dir.path() + "/amp.s2p";
        writeFile(good, twoPortText());
        MainAppScaffold s;
        s.completeFirstFrame();
        s.selectTab(3);
        auto* mime = ExplorerDragData{{good, dir.path() + "/readme.txt"}, dir.path()}.toMimeData();
        QDragEnterEvent onWindow(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &onWindow);
        QVERIFY(!onWindow.isAccepted());
        dragAndDrop(s.findChild<QWidget*>("mainArea"), mime);
        QCOMPARE(s.currentTab(), 3);
        QTRY_COMPARE(s.toolsState()->chartState()->files().size(), std::size_t(1));
        QCOMPARE(s.toolsState()->chartState()->files().front()->name, std::string("amp.s2p"));
        QVERIFY(!s.dropRouter().isDragOver());
        delete mime;
    }

    // A tile tapped in the very first frame switches the tab at once; the tab shows once the first
    // frame has been drawn, and the deferred step runs on the state made by then.
    void homeExampleInTheFirstFrame() {
        MainAppScaffold s(nullptr, kFixtureRoot);
        int presets = 0;
        s.pendingTargetOps().applyB71MultiMarkerAndEnableTable = [&](RFGraphScreenState&) { ++presets; };
        QVERIFY(!s.firstFrameDone());
        homeTile(s, " B71 duplexer S3P plot and markers")->click();
        QCOMPARE(s.currentTab(), 1);
        QCOMPARE(s.shownTab()->objectName(), QString("homeTab"));
        QTRY_COMPARE(presets, 1);
        QCOMPARE(s.shownTab()->objectName(), QString("rfGraphScreen"));
    }

    void homeExamplesOpenIntoTheirTabs() {
        MainAppScaffold s(nullptr, kFixtureRoot);
        s.completeFirstFrame();
        std::vector<RFGraphScreenState*> presetOn;
        s.pendingTargetOps().applyB71MultiMarkerAndEnableTable = [&](RFGraphScreenState& c) {
            presetOn.push_back(&c);
        };
        homeTile(s, " B71 duplexer S3P plot and markers")->click();
        QCOMPARE(s.currentTab(), 1);
        QCOMPARE(s.graphState()->files().size(), std::size_t(1));
        QCOMPARE(s.graphState()->files().front()->name, std::string("B71_Dux_B.S3P"));
        QTRY_COMPARE(presetOn, std::vector<RFGraphScreenState*>{s.graphState()});

        MainAppScaffold sim(nullptr, kSourceRoot);
        sim.completeFirstFrame();
        homeTile(sim, " LB Antenna matching (S1P)")->click();
        QCOMPARE(sim.currentTab(), 3);
        QTRY_COMPARE(sim.toolsState()->chartState()->files().size(), std::size_t(1));
        QCOMPARE(sim.toolsState()->chartState()->files().front()->name, std::string("ANT_858_928.S1P"));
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
