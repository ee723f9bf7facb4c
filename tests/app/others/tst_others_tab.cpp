/*
 * Tests the Others tab: OthersTabState's back and video-clip steps as a table, the hub's cards and
 * the stacked page each leads to, the main scaffold's back handling, and the full-window About and
 * release-note screens opened over a host widget. The two helpers read the stacked widget's
 * current page and collect label texts by object name, so most checks go by object names set on
 * the widgets. Tabs made here get a settings store inside the fixture's temporary directory.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "common/theme.h"
#include "others/about_korvex_screen.h"
#include "others/new_release_screen.h"
#include "others/others_tab.h"
#include "others/video_clips_screen.h"
#include "platform/settings_store.h"
#include "shell/main_app_scaffold.h"

using namespace korvex;

namespace {

// The page the tab's stacked widget currently shows.
QWidget* shownPage(OthersTab& tab) {
    return tab.findChild<QStackedWidget*>()->currentWidget();
}

// Label texts in the order findChildren returns them, which the card list comparisons depend on.
QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name)) out << l->text();
    return out;
}

}  // namespace

class TestOthersTab : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // The state stays owned by the caller and is passed by pointer; the tab is shown at a fixed
    // size so clicks land on laid-out widgets.
    std::unique_ptr<OthersTab> makeTab(OthersTabState& state) {
        auto tab = std::make_unique<OthersTab>(&state, OthersTabCallbacks{});
        tab->setSettingsStore(std::make_shared<SettingsStore>(dir_.filePath("others.ini")));
        tab->resize(900, 700);
        tab->show();
        return tab;
    }

  private slots:
    // Each row sets the two flags, runs stepBack or showVideoClips, then checks the flags,
    // stepBack's return and whether changed fired; for example row two starts with examples shown,
    // and back clears it, returns true and signals.
    void goBackAndShowVideoClips() {
        struct {
            bool examples, clips;
            const char* op;
            bool examplesAfter, clipsAfter, stepped, signalled;
        } cases[] = {
            {false, false, "back", false, false, false, false},  // the hub: nothing changes
            {true, false, "back", false, false, true, true},
            {false, true, "back", false, false, true, true},
            {true, false, "clips", false, true, false, true},  // the Home tile replaces the examples
            {false, false, "clips", false, true, false, true},
        };
        for (const auto& c : cases) {
            OthersTabState s;
            s.examplesVisible = c.examples;
            s.videoClipsVisible = c.clips;
            QSignalSpy changed(&s, &TabState::changed);
            bool stepped = false;
            if (QString(c.op) == "back")
                stepped = s.stepBack();
            else
                s.showVideoClips();
            QCOMPARE(s.examplesVisible, c.examplesAfter);
            QCOMPARE(s.videoClipsVisible, c.clipsAfter);
            QCOMPARE(stepped, c.stepped);
            QCOMPARE(changed.count() > 0, c.signalled);
        }
    }

    void hubCardsLeadToTheirScreens() {
        OthersTabState state;
        auto tab = makeTab(state);
        QWidget* hub = shownPage(*tab);
        QCOMPARE(hub->objectName(), QString("othersHub"));
        QCOMPARE(hub->findChild<QLabel*>("screenTitle")->text(), QString("Others"));
        QCOMPARE(hub->findChild<QToolButton*>("programIcon")->toolTip(),
                 QString::fromUtf8("Korvex \u00B7 Tap to create demo slide"));
        QCOMPARE(texts(hub, "cardTitle"),
                 (QStringList{"About Korvex", "New Release", "Examples", "Video Clips & URL"}));
        QCOMPARE(texts(hub, "cardSubtitle"),
                 (QStringList{"App info, features & links",
                              QString::fromUtf8("What\u2019s new & feature overview"),
                              "Sample code & usage examples", "Videos and helpful links for Korvex."}));

        // Clicking the examples card sets the state flag and the tab follows the state to the
        // examples page; setting the state directly works the same way for the clip list.
        QTest::mouseClick(hub->findChild<QWidget*>("examplesCard"), Qt::LeftButton);
        QVERIFY(state.examplesVisible);
        QCOMPARE(shownPage(*tab)->objectName(), QString("examplesScreen"));
        state.showVideoClips();
        QCOMPARE(shownPage(*tab)->objectName(), QString("videoClipsScreen"));
        QPointer<VideoClipsScreen> first = tab->videoClipsScreen();
        // The clip list's "Back" returns to the hub and ends the screen with its administrator state.
        first->findChild<QPushButton*>("backButton")->click();
        QCOMPARE(shownPage(*tab), hub);
        // The QPointer clears once the old clip screen is deleted, which QTRY_VERIFY polls for;
        // opening the card again then creates a new screen.
        QTRY_VERIFY(!first);
        QTest::mouseClick(hub->findChild<QWidget*>("videoClipsCard"), Qt::LeftButton);
        QVERIFY(tab->videoClipsScreen());
        QCOMPARE(shownPage(*tab), tab->videoClipsScreen());
    }

    // With tab 5 selected and the clip list open, the first back request is handled inside the
    // tab, which stays selected with the list closed; the second moves to tab 0, and both calls
    // return false.
    void theWindowsBackRequestStepsInsideTheTabFirst() {
        MainAppScaffold s;
        s.completeFirstFrame();
        s.selectTab(5);
        s.othersState()->showVideoClips();
        QVERIFY(!s.handleBackRequest());
        QCOMPARE(s.currentTab(), 5);
        QVERIFY(!s.othersState()->videoClipsVisible);
        QVERIFY(!s.handleBackRequest());
        QCOMPARE(s.currentTab(), 0);
    }

    // The presentation covers the host's rect and reveals page elements one step at a time;
    // counterText is step over steps of the current page, so page one has 2 steps and page two has
    // 7.
    void presentationStepsPagesAndCloses() {
        QWidget host;
        host.resize(1000, 700);
        host.show();
        QPointer<AboutKorvexScreen> about = AboutKorvexScreen::open(&host);
        QCOMPARE(about->geometry(), host.rect());
        QCOMPARE(about->counterText(), QString("1 / 2"));
        QCOMPARE(about->mainButtonText(), QString("Next"));
        QVERIFY(about->isElementShown(0, 0));
        QVERIFY(!about->isElementShown(0, 1));

        auto* next = about->findChild<QPushButton*>("presentationNext");
        auto* back = about->findChild<QToolButton*>("presentationBack");
        next->click();
        QCOMPARE(about->mainButtonText(), QString::fromUtf8("Next  \u203A"));
        QVERIFY(about->isElementShown(0, 1));
        next->click();  // page 2, step 0
        QCOMPARE(about->steps().pageIndex(), 1);
        QCOMPARE(about->counterText(), QString("1 / 7"));
        next->click();
        next->click();
        QCOMPARE(about->counterText(), QString("3 / 7"));
        QVERIFY(about->isElementShown(1, 2));
        QVERIFY(!about->isElementShown(1, 3));
        // Back from page two step 0 returns to page one fully revealed, which reads 2 / 2.
        back->click();
        back->click();  // page 2, step 0
        back->click();  // page 1, fully revealed
        QCOMPARE(about->steps().pageIndex(), 0);
        QCOMPARE(about->counterText(), QString("2 / 2"));
        QVERIFY(about->isElementShown(0, 0) && about->isElementShown(0, 1));

        // Fifteen clicks from there end on page index 3, the last, where the main button reads
        // Close and _isDone holds; the next click closes the screen.
        for (int i = 0; i < 15; ++i) next->click();
        QCOMPARE(about->steps().pageIndex(), 3);
        QCOMPARE(about->mainButtonText(), QString("Close"));
        QVERIFY(about->_isDone());
        QVERIFY(about->isElementShown(3, 0));
        next->click();
        QTRY_VERIFY(!about);

        // Each opening starts again; back on the first step closes it.
        about = AboutKorvexScreen::open(&host);
        QCOMPARE(about->counterText(), QString("1 / 2"));
        about->findChild<QToolButton*>("presentationBack")->click();
        QTRY_VERIFY(!about);
    }

    // The presentation closes from any step by Escape, by the window's back request and by its
    // cross, also while one of its buttons holds the focus, and Tab never reaches the field hidden
    // beneath it; the release notes close on Escape too.
    void fullWindowScreensHaveAWayOut() {
        QWidget host;
        host.resize(1000, 700);
        auto* beneath = new QLineEdit(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // The platform must bind the Back key sequence, or the back way below would send nothing.
        QVERIFY(!QKeySequence(QKeySequence::Back).isEmpty());
        for (const char* way : {"escape", "back", "cross"}) {
            QPointer<AboutKorvexScreen> about = AboutKorvexScreen::open(&host);
            auto* next = about->findChild<QPushButton*>("presentationNext");
            next->click();
            next->click();  // the second page
            next->setFocus();
            // Twelve Tab presses from the focused button must never land on the line edit under
            // the overlay.
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY2(QApplication::focusWidget() != beneath, way);
            }
            if (QString(way) == "cross")
                about->findChild<QToolButton*>("presentationClose")->click();
            else if (QString(way) == "escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                QTest::keySequence(QApplication::focusWidget(), QKeySequence::Back);
            QTRY_VERIFY2(!about, way);
        }
        QPointer<NewReleaseScreen> notes = NewReleaseScreen::open(&host);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!notes);
    }

    // openUrl is replaced to capture the addresses; the Visit button and every link tile give
    // seven https addresses, and a false return leaves the screen open.
    void presentationLinksOpenOnlyTheirAddresses() {
        QWidget host;
        host.resize(1000, 700);
        host.show();
        auto* about = AboutKorvexScreen::open(&host);
        QList<QUrl> opened;
        about->openUrl = [&](const QUrl& u) {
            opened << u;
            return false;  // a link the platform can't open does nothing
        };
        about->findChild<QPushButton*>("visitButton")->click();
        for (QPushButton* b : about->findChildren<QPushButton*>("linkTile")) b->click();
        QCOMPARE(opened.size(), 7);
        for (const QUrl& u : opened) QCOMPARE(u.scheme(), QString("https"));
        QVERIFY(about->isVisible());
        about->closeScreen();
    }

    // The release notes open at their top, and the bar says so: its handle, at the top, is drawn
    // darker than the groove below it, and at the bottom once scrolled there.
    void releaseNotesScrollBarShowsThePlace() {
        // The app's sheet, palette and font are saved so the theme applied here can be undone at
        // the end for later tests.
        const QString sheet = qApp->styleSheet();
        const QPalette palette = qApp->palette();
        const QFont font = qApp->font();
        applyTheme(*qApp);
        QWidget host;
        host.resize(900, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QPointer<NewReleaseScreen> notes = NewReleaseScreen::open(&host);
        QScrollBar* bar = notes->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->minimum());
        // Grabs the bar and returns the lightness of the centre pixel at the given fraction of its
        // height.
        const auto lightness = [bar](double at) {
            const QImage img = bar->grab().toImage();
            return QColor(img.pixel(img.width() / 2, static_cast<int>(at * img.height()))).lightness();
        };
        // Needs a lightness gap above 20: the handle at 15% darker than the groove at 85% at the
        // top, and the reverse after scrolling to the end.
        QVERIFY(lightness(0.15) + 20 < lightness(0.85));
        bar->setValue(bar->maximum());
        QVERIFY(lightness(0.85) + 20 < lightness(0.15));
        notes->closeScreen();
        qApp->setStyleSheet(sheet);
        qApp->setPalette(palette);
        qApp->setFont(font);
    }

    // The notes show four version headers with their platform tags and mouse-selectable section
    // bodies; the back button closes them.
    void releaseNotesShowAndClose() {
        QWidget host;
        host.resize(900, 700);
        host.show();
        QPointer<NewReleaseScreen> notes = NewReleaseScreen::open(&host);
        QCOMPARE(notes->findChild<QLabel*>("screenTitle")->text(), QString("Release Note"));
        QCOMPARE(notes->findChildren<QWidget*>("versionHeader").size(), 4);
        QCOMPARE(texts(notes, "versionTag"), (QStringList{"Desktop", "Android", "Android", "Common"}));
        const QStringList bodies = texts(notes, "sectionBody");
        QVERIFY(bodies.contains("- Minor bug fixes and stability improvements."));
        for (QLabel* body : notes->findChildren<QLabel*>("sectionBody"))
            QVERIFY(body->textInteractionFlags() & Qt::TextSelectableByMouse);
        notes->findChild<QPushButton*>("backButton")->click();
        QTRY_VERIFY(!notes);
        // The window's back request closes a pushed screen as well.
        notes = NewReleaseScreen::open(&host);
        // The back request is sent as the mouse's back button over the list.
        QTest::mouseClick(notes->findChild<QWidget*>("releaseList"), Qt::BackButton);
        QTRY_VERIFY(!notes);
    }
};

QTEST_MAIN(TestOthersTab)
#include "tst_others_tab.moc"
