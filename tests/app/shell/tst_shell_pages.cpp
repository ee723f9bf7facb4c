/*
 * Qt Test suite for the shell's pages: the home tab's tiles, cards, shadow and program icon, the
 * example screen's asynchronous loading, the global drawer with its About dialog, and the outbound
 * addresses read from settings. Each test builds its own widgets. init() runs before every test:
 * it hands the ExternalLinks singleton a fresh settings store and replaces its openUrl hook with a
 * recorder, so no test starts a real browser or mail client. Every URL a test causes to open lands
 * in opened_, in order, and refuseFirstOpen_ lets a test make the first open report failure.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include "../../support/event_order.h"
#include "common/shell_icons.h"
#include "common/title_bar.h"
#include "platform/settings_store.h"
#include "shell/example_files.h"
#include "shell/example_screen.h"
#include "shell/external_links.h"
#include "shell/global_drawer.h"
#include "shell/home_tab.h"
#include "shell_fakes.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// KORVEX_TEST_DATA is a compile-time string macro; the shell fixtures sit in its "shell"
// subfolder.
const QString kFixtureRoot = QString(KORVEX_TEST_DATA) + "/shell";

// Skips hidden buttons, so an invisible copy with the same text is never picked; returns nullptr
// when no visible button matches.
QAbstractButton* buttonWithText(QWidget* in, const QString& text) {
    for (auto* b : in->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Clicks the widget's centre with no keyboard modifiers, as a plain tap would.
void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

class TestShellPages : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    // Shared so that the singleton and the test write to and read from the same store.
    std::shared_ptr<SettingsStore> settings_;
    QList<QUrl> opened_;
    // When true, the recording hook reports failure for the first URL only, which lets a test
    // check retry behaviour.
    bool refuseFirstOpen_ = false;

  private slots:
    void init() {
        // settingsDir_ lives as long as the test object, so the ini file carries over from test to
        // test; the two link keys are removed below so that every test starts from the defaults.
        settings_ = std::make_shared<SettingsStore>(settingsDir_.path() + "/s.ini");
        settings_->remove(ExternalLinks::kDownloadUrlKey);
        settings_->remove(ExternalLinks::kContactEmailKey);
        ExternalLinks::instance().setSettingsStore(settings_);
        opened_.clear();
        refuseFirstOpen_ = false;
        // Returns false only when refusals are on and this is the first recorded URL. For example,
        // the first call sees size 1 and returns false; the second sees size 2 and returns true.
        ExternalLinks::instance().openUrl = [this](const QUrl& url) {
            opened_ << url;
            return !(refuseFirstOpen_ && opened_.size() == 1);
        };
    }

    // The page's texts stand exactly as given, in order, each tile running its own action.
    void homeTabTilesAndCards() {
        CallLog log;
        HomeTabActions a;
        a.onSelectTab = [&](int i) { log << QString("tab %1").arg(i); };
        // Each call yields a closure that logs its label. The label is a string literal, so
        // capturing the pointer stays valid.
        auto record = [&](const char* what) { return [&log, what] { log << what; }; };
        a.onB71DuplexerPlot = record("b71");
        a.on2PortMatching = record("2port");
        a.onAntennaMatching = record("antenna");
        a.onZ2peMatching = record("z2pe");
        a.onBandPassMatching = record("bpf");
        a.onDuplexerSummary = record("summary");
        a.onShowVideoClips = record("clips");
        // The release action receives the page itself; the expected log entry "release:homeTab"
        // checks that it is the HomeTab object.
        a.onOpenNewRelease = [&](QWidget* page) { log << "release:" + page->objectName(); };
        HomeTab home(a);
        home.resize(700, 1200);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));

        const QStringList tiles{"Release Note  (Android 1.0.2 / Desktop 1.0.1)",
                                "Video Clips & URL",
                                " B71 duplexer S3P plot and markers",
                                " Duplexer data table creation",
                                " LB Antenna matching (S1P)",
                                " 50 ohm matching for RF line (S2P)",
                                " GaN HEMT matching (Z2P_E)",
                                "2.4GHz WiFi BPF matching (S2P)"};
        QStringList shown;
        // findChildren returns children in creation order, so this comparison checks the tiles'
        // order as well as their texts.
        for (auto* b : home.findChildren<QAbstractButton*>("utilityTile")) shown << b->text();
        QCOMPARE(shown, tiles);
        // Tiles are tapped in display order. The expected log pairs them up: release, clips, b71,
        // then summary for the data-table tile, antenna, 2port, z2pe and bpf.
        for (const QString& t : tiles) tap(buttonWithText(&home, t));
        // The four module cards should select tabs 1 to 4 in this order.
        for (const char* card :
             {"S-Parameter Plot", "SNP Converter & Batch", "Circuit Simulator", "RF Utilities"})
            tap(buttonWithText(&home, card));
        QCOMPARE(log, (QStringList{"release:homeTab", "clips", "b71", "summary", "antenna", "2port", "z2pe",
                                   "bpf", "tab 1", "tab 2", "tab 3", "tab 4"}));
    }

    // Each module card lies on a faint shadow that shows just below it and fades out within a few pixels.
    void homeModuleCardsCastAShadow() {
        HomeTab home({});
        home.resize(700, 1200);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        // The page is grabbed once, and each card's pixels are read from that single image in page
        // coordinates via mapTo.
        const QImage page = home.grab().toImage();
        for (int tab = 1; tab <= 4; ++tab) {
            auto* card = home.findChild<QWidget*>(QString("featureCard%1").arg(tab));
            QVERIFY(card);
            // Samples one pixel below the card's bottom edge at its horizontal middle. A gray
            // level strictly between 225 and 250 means a light shadow, neither white nor dark.
            const int below =
                qGray(page.pixel(card->mapTo(&home, QPoint(card->width() / 2, card->height() + 1))));
            QVERIFY2(below > 225 && below < 250, qPrintable(QString("card %1: %2").arg(tab).arg(below)));
            // Ten pixels to the left of the card the page must be pure white (255), so the shadow
            // does not spread sideways that far.
            const int left = qGray(page.pixel(card->mapTo(&home, QPoint(-10, card->height() / 2))));
            QCOMPARE(left, 255);
        }
    }

    // Without the program's icon image the indigo stand-in is shown and still opens the demo dialog.
    void homeProgramIconOpensTheDemoDialog() {
        QList<QWidget*> asked;
        HomeTab home({});
        // onMenu is left empty; only the icon tap is observed, and it should pass the HomeTab as
        // the page.
        home.titleBar()->setActions({.onIconTap = [&](QWidget* page) { asked << page; }, .onMenu = {}});
        auto* icon = home.titleBar()->programIcon();
        QCOMPARE(icon->toolTip(), QString::fromUtf8("Korvex \u00B7 Tap to create demo slide"));
        // With no image available the icon must still be non-null.
        QVERIFY(!icon->icon().isNull());
        icon->click();
        QCOMPARE(asked, QList<QWidget*>{&home});
    }

    // key is the suffix of the row's object name "exampleRow:<key>". expected is the comma-joined
    // log: one callback, with the loaded file's name where there is a file, followed by close.
    void exampleScreenHandsEachFileOnAndCloses_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plot") << "plot"
                              << "onPlot(B71_Dux_B.S3P),close";
        QTest::newRow("antenna") << "simulator_ideal_s1p_lb"
                                 << "onSimS1pLb(ANT_858_928.S1P),close";
        QTest::newRow("2-port") << "simulator_ideal"
                                << "onSimIdeal(1610_2690.S2P),close";
        QTest::newRow("band-pass") << "simulator_ideal_wifi_bpf"
                                   << "onSimWifiBpf(WiFi_BPF.s2p),close";
        QTest::newRow("Z2P_E, no file") << "simulator_ideal_z2pe"
                                        << "onSimZ2pe,close";
        QTest::newRow("summary, no file") << "duplexer_summary"
                                          << "onDuplexerSummary,close";
    }
    void exampleScreenHandsEachFileOnAndCloses() {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The fixture's duplexer beside the installed examples.
        QTemporaryDir root;
        // Builds a private asset tree so that the screen reads only the files copied here.
        QVERIFY(QDir().mkpath(root.path() + "/assets/examples"));
        // Three examples are copied from the repository's assets, located relative to the test
        // data folder; the B71 duplexer comes from the shell fixture.
        for (const char* name : {"ANT_858_928.S1P", "1610_2690.S2P", "WiFi_BPF.s2p"})
            QVERIFY(QFile::copy(QString(KORVEX_TEST_DATA) + "/../../assets/examples/" + name,
                                root.path() + "/assets/examples/" + name));
        QVERIFY(QFile::copy(kFixtureRoot + "/assets/examples/B71_Dux_B.S3P",
                            root.path() + "/assets/examples/B71_Dux_B.S3P"));
        AssetStore assets(root.path());
        QStringList log;
        // file("onPlot") produces a callback that logs, for example, "onPlot(B71_Dux_B.S3P)".
        auto file = [&](const char* what) {
            return [&log, what](RFFilePtr f) {
                log << QString("%1(%2)").arg(what, QString::fromStdString(f->name));
            };
        };
        // Positional initialisation: the order must match the member order of OthersTabCallbacks,
        // since a mismatch would log the wrong label.
        OthersTabCallbacks cb{file("onPlot"),       file("onSimIdeal"), [&] { log << "onSimZ2pe"; },
                              file("onSimWifiBpf"), file("onSimS1pLb"), [&] { log << "onDuplexerSummary"; }};
        ExampleScreen screen(
            cb, [&] { log << "close"; }, assets);
        screen.show();
        auto* row = screen.findChild<QAbstractButton*>("exampleRow:" + key);
        QVERIFY(row);
        tap(row);
        // Loading finishes asynchronously, so QTRY polls until the log equals the single callback
        // followed by close.
        QTRY_COMPARE(log.join(","), expected);
    }

    // A failed load keeps the screen open with the error; while a load runs a second tap starts
    // nothing.
    void exampleScreenFailureAndSingleLoad() {
        // An empty root means every asset is missing, so the load must fail.
        QTemporaryDir empty;
        AssetStore assets(empty.path());
        int plots = 0, closes = 0;
        OthersTabCallbacks cb;
        cb.onPlot = [&](RFFilePtr) { ++plots; };
        ExampleScreen screen(
            cb, [&] { ++closes; }, assets);
        screen.show();
        tap(screen.findChild<QAbstractButton*>("exampleRow:plot"));
        // The loading flag is already set when the tap returns, before any worker finishes.
        QVERIFY(screen.isLoading());
        int rows = 0;
        // While a load runs, all six example rows are disabled.
        for (auto* r : screen.findChildren<QAbstractButton*>())
            if (r->objectName().startsWith("exampleRow:")) {
                QVERIFY(!r->isEnabled());
                ++rows;
            }
        QCOMPARE(rows, 6);
        // The disabled buttons would swallow a real tap, so the second request calls the load
        // method directly.
        screen._loadExample(example_assets::kB71Duplexer, "plot");  // the second tap
        QTRY_VERIFY(!screen.isLoading());
        // errorText() is tested for presence before it is dereferenced.
        QVERIFY(screen.errorText() && screen.errorText()->startsWith("Load failed: cannot open "));
        QCOMPARE(screen.findChild<QLabel*>("exampleError")->text(), *screen.errorText());
        QCOMPARE(plots, 0);
        QCOMPARE(closes, 0);
        QVERIFY(workersEnded());
        QVERIFY(passTimersOf());       // a second load, had one been queued, has had its turn
        QVERIFY(!screen.isLoading());  // only one load ran
        // After the failure the rows are enabled again, so the user can retry.
        QVERIFY(screen.findChild<QAbstractButton*>("exampleRow:plot")->isEnabled());
    }

    // The menu button opens the drawer of the page that shows it, even a page built later; every
    // entry closes the drawer before it acts.
    void drawerEntriesCloseTheDrawerFirst() {
        QWidget window;
        window.resize(900, 600);
        // Two sibling pages side by side: first at x 0 with width 400, second at x 400 with width
        // 500.
        auto* first = new QWidget(&window);
        auto* second = new QWidget(&window);
        first->setGeometry(0, 0, 400, 600);
        second->setGeometry(400, 0, 500, 600);
        for (QWidget* page : {first, second})
            (new TitleBar("Page", ShellIcon::radio, page))->setActions(getGlobalAppBarActions());
        QToolButton* menu = second->findChild<TitleBar*>()->menuButton();
        QCOMPARE(menu->toolTip(), QString("Menu"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        menu->click();
        auto* drawer = second->findChild<GlobalEndDrawer*>();
        QVERIFY(drawer && !first->findChild<GlobalEndDrawer*>());
        QCOMPARE(drawer->card()->width(), GlobalEndDrawer::kCardWidth);
        // QRect::topRight() is (x + width - 1, y), so an 8 px margin inside the 500 px page gives
        // x 491 and y 8.
        QCOMPARE(drawer->card()->geometry().topRight(), QPoint(500 - 8 - 1, 8));
        QCOMPARE(drawer->findChild<QToolButton*>("drawerClose")->toolTip(), QString("Close"));

        // QPointer becomes null once the drawer is deleted; QTRY waits for that deletion, which
        // proves the drawer closed before or as the entry acted.
        QPointer<GlobalEndDrawer> shareDrawer = drawer;
        tap(drawer->findChild<QWidget*>("menuItem:Share App"));
        QTRY_VERIFY(!shareDrawer);
        // The link keys were removed in init(), so Share opens the default download URL.
        QCOMPARE(opened_, QList<QUrl>{QUrl(ExternalLinks::kDefaultDownloadUrl)});

        menu->click();
        QPointer<GlobalEndDrawer> aboutDrawer = second->findChild<GlobalEndDrawer*>();
        tap(aboutDrawer->findChild<QWidget*>("menuItem:About App & E-mail"));
        QTRY_VERIFY(!aboutDrawer);
        auto* about = second->findChild<AboutDialog*>();
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->findChild<QLabel*>("aboutTitle")->text(), QString("About Korvex"));

        // The mail link: a refused first attempt is tried once more, and no more.
        refuseFirstOpen_ = true;
        opened_.clear();
        tap(about->findChild<QLabel*>("aboutMail"));
        // One refused attempt plus exactly one retry makes two recorded opens of the same URL.
        QCOMPARE(opened_.size(), 2);
        QCOMPARE(opened_.front(), QUrl("mailto:support@korvex.example.com?subject=Korvex%20Inquiry"));
        QCOMPARE(opened_.back(), opened_.front());

        // A tap beside the dialog closes it; one on it does not.
        QPointer<AboutDialog> open = about;
        tap(about->card());
        QVERIFY(open && open->isVisible());
        // Point (3,3) on the dialog lies outside its card, so it counts as a tap beside the
        // dialog.
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!open);

        menu->click();
        QPointer<GlobalEndDrawer> closing = second->findChild<GlobalEndDrawer*>();
        closing->findChild<QToolButton*>("drawerClose")->click();
        QTRY_VERIFY(!closing);
    }

    // The addresses come from the settings; a stored value that could open anything but a web page
    // or a new mail falls back to the default.
    void addressesFromTheSettings_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("expectedUrl");
        QTest::addColumn<QString>("expectedMail");
        // Each row gives the stored URL and mail, then the URL and mailto the getters should
        // return; rejected values fall back to the defaults.
        QTest::newRow("own values") << "https://rf.example.org/get"
                                    << "lab@rf.example.org"
                                    << "https://rf.example.org/get"
                                    << "mailto:lab@rf.example.org?subject=Korvex%20Inquiry";
        QTest::newRow("local file and a second recipient")
            << "file:///usr/bin/xterm"
            << "a@b.org?cc=c@d.org" << ExternalLinks::kDefaultDownloadUrl
            << "mailto:support@korvex.example.com?subject=Korvex%20Inquiry";
        QTest::newRow("script and a display name")
            << "javascript:alert(1)"
            << "Eve <eve@x.org>" << ExternalLinks::kDefaultDownloadUrl
            << "mailto:support@korvex.example.com?subject=Korvex%20Inquiry";
    }
    void addressesFromTheSettings() {
        QFETCH(QString, url);
        QFETCH(QString, mail);
        QFETCH(QString, expectedUrl);
        QFETCH(QString, expectedMail);
        settings_->setString(ExternalLinks::kDownloadUrlKey, url);
        settings_->setString(ExternalLinks::kContactEmailKey, mail);
        // The values were written just before this call, so the getters must read the store when
        // called.
        QCOMPARE(ExternalLinks::instance().downloadPageUrl(), QUrl(expectedUrl));
        QCOMPARE(ExternalLinks::instance().contactMailUrl(), QUrl(expectedMail));
    }

    void longEntriesAreCutWithinTheCard() {
        QWidget page;
        page.resize(600, 400);
        page.show();
        // The drawer is built directly on the page, without going through a menu button.
        auto* drawer = buildGlobalEndDrawer(&page);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Each label's right edge must stay below the card width, so long entries are cut inside
        // the card rather than overflowing it.
        for (auto* l : drawer->card()->findChildren<QLabel*>())
            QVERIFY(l->geometry().right() < GlobalEndDrawer::kCardWidth);
    }
};

// QTEST_MAIN supplies main() and the QApplication; the moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestShellPages)
#include "tst_shell_pages.moc"
