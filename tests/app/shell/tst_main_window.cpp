#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include "../../support/event_order.h"
#include "../../support/zip_builder.h"
#include "chart/rf_graph_screen_state.h"
#include "common/explorer_drag_data.h"
#include "common/message_bar.h"
#include "common/title_bar.h"
#include "converter/converter_tab.h"
#include "desktop/column/column_config.h"
#include "desktop/desktop_side_panel.h"
#include "others/others_tab.h"
#include "platform/dialog_recentring.h"
#include "rf/touchstone_reader.h"
#include "shell/global_drawer.h"
#include "shell/home_tab.h"
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"
#include "shell_fakes.h"
#include "simulator/tools_tab.h"
#include "simulator/tools_tab_state.h"
#include "utils/freq_calc_widget.h"
#include "utils/utils_tab.h"
#include "utils/utils_tab_state.h"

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

    // The window never passes the screen's available area: not when its content's minimum grows,
    // nor when a configuration restores a size saved on a taller screen.
    void windowStaysWithinTheScreen() {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect area = w.screen()->availableGeometry();
        QVERIFY(area.contains(w.frameGeometry()));
        w.scaffold()->setMinimumHeight(area.height() + 165);
        // The layouts take the new minimum.
        QVERIFY(passTimersOf());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(w.frameGeometry().height() <= area.height());
        restoreWindowSize(&w, 1440, area.height() + 165);
        QVERIFY(area.contains(w.frameGeometry()));
        w.scaffold()->setMinimumHeight(0);
        QVERIFY(passTimersOf());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A size that fits is taken as it was saved (the frame's decoration included).
        restoreWindowSize(&w, area.width(), area.height() - 100);
        QCOMPARE(w.frameGeometry().size(), QSize(area.width(), area.height() - 100));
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

    // A file the side panel's explorer opens goes, through the window, to the tab that is shown.
    void explorerFilesReachTheConverterAndTheSimulator() {
        MainWindow w;
        w.show();
        auto* s = w.scaffold();
        s->completeFirstFrame();
        const QString path = QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p";
        s->selectTab(2);
        s->sidePanel()->_onFileSelected(path);
        QTRY_COMPARE(s->converterState()->_inputs.size(), 1u);
        s->selectTab(3);
        s->sidePanel()->_onFileSelected(path);
        const auto loaded = [s, &path] {
            for (const auto& f : s->toolsState()->chartState()->files())
                if (f->path == path.toStdString()) return true;
            return false;
        };
        QTRY_VERIFY(loaded());
    }

    // Every tab's title bar looks and acts alike: the program's icon asks for a demo topic, the "Menu"
    // button opens the drawer over the tab that shows it.
    void everyTabsTitleBarOpensTheDrawerAndTheDemoDialog() {
        MainWindow w;
        w.resize(1400, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* s = w.scaffold();
        s->completeFirstFrame();
        const char* titles[] = {
            "Home", "S-Parameter Plot", "SNP Converter & Batch", "RF Circuit Simulator", "Utils", "Others"};
        auto shown = [](QWidget* page, const char* name) -> QToolButton* {
            for (auto* b : page->findChildren<QToolButton*>(name))
                if (b->isVisible()) return b;
            return nullptr;
        };
        for (int tab = 0; tab < 6; ++tab) {
            s->selectTab(tab);
            QWidget* page = s->shownTab();
            const QString where = QString("tab %1").arg(tab);
            QToolButton* menu = shown(page, "menuAction");
            QToolButton* icon = shown(page, "programIcon");
            QVERIFY2(menu && icon, qPrintable(where));
            QCOMPARE(menu->parentWidget()->findChild<QLabel*>("screenTitle")->text(), QString(titles[tab]));
            QCOMPARE(menu->parentWidget()->height(), TitleBar::kHeight);
            QVERIFY2(menu->text().isEmpty() && !menu->icon().isNull(), qPrintable(where));
            QCOMPARE(icon->toolTip(), QString::fromUtf8("Korvex \u00B7 Tap to create demo slide"));

            menu->click();
            QPointer<GlobalEndDrawer> drawer = page->findChild<GlobalEndDrawer*>();
            QVERIFY2(drawer && drawer->isVisible(), qPrintable(where));
            drawer->dismiss();
            QTRY_VERIFY(!drawer);

            bool asked = false;
            QTimer::singleShot(0, [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "demoTopicDialog" && top->isVisible()) {
                        asked = true;
                        static_cast<QDialog*>(top)->reject();
                    }
            });
            icon->click();
            QVERIFY2(asked, qPrintable(where));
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

    // Converter -> SNP to CSV of a zip of three amplifiers -> Send to Plot Tab: the chart takes the
    // sources and then the converted outputs, in order, with their own values, in one update.
    void converterSendToPlotAddsEverySetInOneUpdate() {
        QTemporaryDir dir;
        const std::string amp2 =
            "# GHz S DB R 50\n1 -13 11 16 81 -29 -21 -8 -31\n2 -12 21 15.5 61 -28 -26 -7 -41\n";
        const std::string amp3 =
            "# GHz S DB R 50\n1 -14 12 17 82 -27 -22 -6 -32\n2 -15 22 16.5 62 -26 -27 -5 -42\n";
        const QString zip = dir.filePath("amps.zip");
        writeFile(
            zip,
            QByteArray::fromStdString(
                ZipBuilder().add("a1.s2p", kAmplifierDb).add("a2.s2p", amp2).add("a3.s2p", amp3).bytes()));
        MainAppScaffold s;
        s.completeFirstFrame();
        ConverterTabState* conv = s.converterState();
        conv->addFiles({zip});
        QTRY_COMPARE(conv->_inputs.size(), 3u);
        conv->openTool(ToolType::snpToCsv);
        conv->_run();
        QTRY_VERIFY(!conv->_busy);
        int updates = 0;
        connect(s.graphState(), &RFGraphScreenState::changed, this, [&] { ++updates; });
        conv->_sendToPlotTab();
        QTRY_COMPARE(conv->_status.value_or(QString()), QString("Sent to Plot Tab."));
        QCOMPARE(updates, 1);
        QCOMPARE(s.currentTab(), 1);
        const auto& sets = s.graphState()->files();
        QCOMPARE(sets.size(), std::size_t(6));
        const std::vector<std::tuple<std::string, std::string, double>> expected = {
            {"a1", ".s2p", 15.0}, {"a2", ".s2p", 16.0}, {"a3", ".s2p", 17.0},
            {"a1", ".csv", 15.0}, {"a2", ".csv", 16.0}, {"a3", ".csv", 17.0}};
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const auto& [stem, extension, s21Db] = expected[i];
            const std::string& name = sets[i]->name;
            QVERIFY2(name.starts_with(stem) && name.ends_with(extension), name.c_str());
            // S21 of the first point: each set keeps its own values.
            QVERIFY(std::abs(20 * std::log10(sets[i]->s2pData.front().sParams[1].abs()) - s21Db) < 1e-6);
        }
    }

    // What a step leaves for the next frame is still that step: what it says there (a Home example's
    // marker preset, after the set it added and the de-embedding reset that set caused) joins the
    // step's notice instead of replacing it. The next step's notice replaces it.
    void aStepGoesOnAfterTheNextFrame() {
        MainAppScaffold s;
        s.completeFirstFrame();
        endUserStep();
        MessageBar* bar = s.messageBar();
        bar->showConsequence("De-embedding was reset", QColor::fromRgba(0xFFE65100), 4000);
        s.afterNextFrame(
            [bar] { bar->showOutcome(StepOutcome::partial, "1 of 6 markers lie beyond the data"); });
        QTRY_COMPARE(bar->currentText(),
                     QString("1 of 6 markers lie beyond the data\nDe-embedding was reset"));
        QCOMPARE(bar->currentBackground(), MessageBar::kOrange);
        endUserStep();
        bar->showOutcome(StepOutcome::done, "Saved to a.s2p");
        QCOMPARE(bar->currentText(), QString("Saved to a.s2p"));
    }

    // Converter sources sent to the Plot keep their files: a configuration saved from the Plot lists
    // the file and the archive whose sets all came, and names only the outputs, read from no file. A
    // source deleted before the send is named on the Plot and in the status, not left out unsaid.
    void converterSourcesSentToThePlotKeepTheirFiles() {
        QTemporaryDir dir;
        const QString zip = dir.filePath("amps.zip"), amp = dir.filePath("amp.s2p"),
                      gone = dir.filePath("gone.s2p");
        writeFile(zip, QByteArray::fromStdString(
                           ZipBuilder().add("a1.s2p", kAmplifierDb).add("lot/a2.s2p", kAmplifierDb).bytes()));
        writeFile(amp, QByteArray::fromStdString(kAmplifierDb));
        writeFile(gone, QByteArray::fromStdString(kAmplifierDb));
        MainAppScaffold s;
        s.completeFirstFrame();
        ConverterTabState* conv = s.converterState();
        conv->addFiles({amp, zip, gone});
        QTRY_COMPARE(conv->_inputs.size(), 4u);
        conv->openTool(ToolType::formatConvert);
        conv->_run();
        QTRY_VERIFY(!conv->_busy);
        QVERIFY(QFile::remove(gone));
        conv->_sendToPlotTab();
        QTRY_VERIFY(conv->_status.value_or(QString()).startsWith("Sent to Plot Tab"));
        QVERIFY2(conv->_status->startsWith("Sent to Plot Tab; not sent: gone.s2p"),
                 qPrintable(*conv->_status));
        QVERIFY2(
            s.messageBar()->currentText().startsWith("Sent 7 set(s) to the Plot tab; not sent: gone.s2p"),
            qPrintable(s.messageBar()->currentText()));
        const ListedFiles listed = s.graphState()->currentFilePaths();
        QCOMPARE(listed.paths, (std::vector<std::string>{amp.toStdString(), zip.toStdString()}));
        QCOMPARE(listed.notKept.size(), std::size_t(4));  // the four outputs
        for (const NotKeptSet& n : listed.notKept)
            QVERIFY2(n.cause.empty() && n.archive.empty(), n.name.c_str());
    }

    // Send to Plot Tab hands the sources over as an open of their files reads them: a set at 75 ohms
    // and one with a reference per port keep the values their files store, and the Plot says each
    // reference, as an open of the file does.
    void converterSendToPlotHandsSetsOverAsAnOpenReadsThem() {
        QTemporaryDir dir;
        const QString at75 = dir.filePath("at75.s2p"), perPort = dir.filePath("perport.s2p");
        writeFile(at75, "# GHz S DB R 75\n1 -20 10 15 80 -30 -20 -9 -30\n2 -19 20 14.5 60 -31 -25 -8 -40\n");
        writeFile(perPort,
                  "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n"
                  "[Reference] 50 75\n[Network Data]\n1 -20 10 15 80 -30 -20 -9 -30\n"
                  "2 -19 20 14.5 60 -31 -25 -8 -40\n[End]\n");
        MainAppScaffold s;
        s.completeFirstFrame();
        ConverterTabState* conv = s.converterState();
        conv->addFiles({at75, perPort});
        QTRY_COMPARE(conv->_inputs.size(), 2u);
        conv->openTool(ToolType::formatConvert);
        conv->_run();
        QTRY_VERIFY(!conv->_busy);
        conv->_sendToPlotTab();
        QTRY_COMPARE(conv->_status.value_or(QString()), QString("Sent to Plot Tab."));
        const auto& sets = s.graphState()->files();
        QVERIFY(sets.size() >= 2);
        for (std::size_t i = 0; i < 2; ++i) {
            const TouchstoneRead opened = readChartTouchstoneFile((i ? perPort : at75).toStdString());
            QCOMPARE(sets[i]->name, opened.file.name);
            QCOMPARE(sets[i]->s2pData.size(), opened.file.s2pData.size());
            for (std::size_t p = 0; p < opened.file.s2pData.size(); ++p)
                QVERIFY(sets[i]->s2pData[p].sParams == opened.file.s2pData[p].sParams);
            QCOMPARE(sets[i]->referenceImpedances, opened.file.referenceImpedances);
            QVERIFY(!opened.referenceNote.empty());
            const QString said = QString::fromStdString(opened.file.name + " (" + opened.referenceNote + ")");
            QVERIFY2(s.messageBar()->currentText().contains(said), qPrintable(s.messageBar()->currentText()));
        }
        // S11 as the file stores it, -20 dB, not renormalised to one reference.
        QVERIFY(std::abs(20 * std::log10(sets[1]->s2pData.front().sParams[0].abs()) + 20.0) < 1e-9);
        QVERIFY(s.messageBar()->currentText().startsWith(
            QString("Sent %1 set(s) to the Plot tab; read with warnings: ").arg(sets.size())));
    }

    // At 1024 x 700 with a set loaded, the Plot's chart-type selector lies whole inside its row, in
    // view, at the row's end; the group of buttons beside it gives way to it.
    void theChartTypeSelectorStaysInViewInASmallWindow() {
        MainAppScaffold s;
        s.resize(1024, 700);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        s.completeFirstFrame();
        s.selectTab(1);
        s.graphState()->addFile(makeRFFile(
            "amplifier.s2p", std::vector<TouchstonePoint>{
                                 {1.0, SParamList{{0.3, 0.1}, {5.6, 0.2}, {0.03, -0.01}, {0.4, -0.2}}},
                                 {2.0, SParamList{{0.2, 0.1}, {5.2, 0.4}, {0.02, -0.02}, {0.3, -0.1}}}}));
        // The Simulator's chart has a row of its own: the Plot's is the one shown.
        const auto shownRow = [&]() -> QWidget* {
            for (auto* r : s.findChildren<QWidget*>("topControlRow"))
                if (r->isVisible()) return r;
            return nullptr;
        };
        QTRY_VERIFY(shownRow());
        QWidget* row = shownRow();
        auto* selector = row->findChild<QComboBox*>("chartTypeSelector");
        QVERIFY(selector);
        const auto whole = [&] {
            const QRect inRow(selector->mapTo(row, QPoint(0, 0)), selector->size());
            return selector->isVisible() && row->rect().contains(inRow) &&
                   selector->visibleRegion().boundingRect() == selector->rect() &&
                   selector->width() >= selector->minimumSizeHint().width();
        };
        QTRY_VERIFY(whole());
        QCOMPARE(selector->mapTo(row, QPoint(selector->width(), 0)).x(), row->width());
        // A wider side panel narrows the row: the right group gives way, the selector keeps its place.
        s.dragDivider(40);
        QTRY_VERIFY(whole());
        QCOMPARE(selector->mapTo(row, QPoint(selector->width(), 0)).x(), row->width());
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
        QVERIFY(s.messageBar()->currentText().startsWith("Not loaded: notes.txt (line 1: "));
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

    // A configuration's load that ends while another tab is shown still says what it did, in its
    // outcome's colour, on the window's message line over the tab that is shown.
    void aConfigurationLoadEndingOnAnotherTabSaysItsOutcome() {
        QTemporaryDir dir;
        const QString data = dir.path() + "/filter.s2p";
        writeFile(data, twoPortText());
        const QString plot = dir.path() + "/bench.pcf", sim = dir.path() + "/bench.pcfs";
        writeFile(plot, QString(R"({"graphs":[],"chartState":{"loadedFiles":["%1","%2"]}})")
                            .arg(data, dir.path() + "/gone_two.s2p")
                            .toUtf8());
        writeFile(sim, "graphs");
        struct Case {
            QString path;
            bool simulator;
            int shownTab;
            QString said;
            QColor colour;
        } cases[] = {
            {plot, false, 2, "Config loaded: bench.pcf; not loaded: gone_two.s2p (no such file)",
             MessageBar::kOrange},
            {sim, true, 4, "Sim config load failed: ", MessageBar::kRed},
        };
        for (const Case& c : cases) {
            MainWindow w;
            w.show();
            MainAppScaffold* s = w.scaffold();
            s->completeFirstFrame();
            s->selectTab(c.shownTab);
            std::optional<bool> loaded;
            const auto done = [&](bool ok) { loaded = ok; };
            c.simulator ? s->sidePanel()->loadSimConfigFile(c.path, done)
                        : s->sidePanel()->loadConfigFile(c.path, done);
            QTRY_VERIFY(loaded);
            QCOMPARE(s->currentTab(), c.shownTab);
            QVERIFY2(s->messageBar()->currentText().startsWith(c.said),
                     qPrintable(s->messageBar()->currentText()));
            QCOMPARE(s->messageBar()->currentBackground(), c.colour);
        }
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
        // The device shows at once and its simulation's result joins it a moment later: the end
        // state is the pair, which a count of one only passes through.
        QTRY_COMPARE(namesOf(s.toolsState()->chartState()->files()), QString("amp.s2p,Sim_Result"));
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
        QTRY_COMPARE(namesOf(sim.toolsState()->chartState()->files()), QString("ANT_858_928.S1P,Sim_Result"));
    }

    // The band-71 example run from Home, then again from the Others tab's examples, leaves what the
    // first run left: its data set once and its six markers, beside a file of the user's that has
    // the same name.
    void exampleOpenedTwiceShowsOnce() {
        MainAppScaffold s(nullptr, kFixtureRoot);
        s.completeFirstFrame();
        auto* chart = s.graphState();
        AssetStore assets(kFixtureRoot);
        RFFilePtr own = loadExampleFile(assets, example_assets::kB71Duplexer);
        own->path = "/data/B71_Dux_B.S3P";
        chart->addFile(own);
        homeTile(s, " B71 duplexer S3P plot and markers")->click();
        QTRY_COMPARE(chart->markerCount(), 6);
        const std::vector<double> first = chart->markers();
        QCOMPARE(chart->files().size(), std::size_t(2));

        s.selectTab(MainAppScaffold::othersTab);
        s.othersState()->showExamples();
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = s.findChild<QAbstractButton*>("exampleRow:plot")));
        row->click();
        QTRY_COMPARE(s.currentTab(), int(MainAppScaffold::plotTab));
        QVERIFY(passTimersOf(16) && passTimersOf(16));  // the preset runs after the next frame
        QCOMPARE(chart->files().size(), std::size_t(2));
        QCOMPARE(chart->files().front().get(), own.get());
        QCOMPARE(chart->files().back()->name, std::string("B71_Dux_B.S3P"));
        QCOMPARE(chart->markers(), first);
        QVERIFY(chart->markerTableMode());
        // The example is listed by its installed file: a configuration gives it back; only the
        // user's file, gone, is named.
        const ListedFiles listed = chart->currentFilePaths();
        const QString installed =
            QFileInfo(kFixtureRoot + "/" + example_assets::kB71Duplexer).absoluteFilePath();
        QCOMPARE(listed.paths.back(), installed.toStdString());
        QCOMPARE(notKeptText(listed.notKept), std::string("not kept: B71_Dux_B.S3P (no such file)"));
    }

    // Typing meant for a tab never lands in the side panel's instrument address: not at start, not
    // after a calculator replaces the field that held the focus, not after an example row that held
    // it closes its screen.
    void focusStaysOffTheInstrumentAddress() {
        MainWindow w;
        w.scaffold()->completeFirstFrame();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* s = w.scaffold();
        auto* gpib = s->sidePanel()->findChild<QLineEdit*>("gpibField");
        QVERIFY(gpib);
        auto typeNine = [&](const char* when) {
            QWidget* f = QApplication::focusWidget();
            QVERIFY2(f && !s->sidePanel()->isAncestorOf(f), when);
            QTest::keyClicks(f, "9");
            QVERIFY2(gpib->text() == "17", when);
        };
        typeNine("at start");

        s->selectTab(MainAppScaffold::utilsTab);
        s->utilsState()->_selectMenu("Band/Freq. Calculator");
        FreqCalcWidget* calc = nullptr;
        QTRY_VERIFY((calc = s->findChild<FreqCalcWidget*>()) && calc->isVisible());
        for (const char* name : {"Mode", "Band"}) {
            auto* box = calc->findChild<QComboBox*>(name);
            QVERIFY2(box, name);
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);  // a choice: the calculator rebuilds its fields
            QCoreApplication::processEvents();
            QWidget* f = QApplication::focusWidget();
            QVERIFY2(f && calc->isAncestorOf(f), name);
            typeNine(name);
        }

        s->selectTab(MainAppScaffold::othersTab);
        s->othersState()->showExamples();
        QAbstractButton* row = nullptr;
        QTRY_VERIFY((row = s->findChild<QAbstractButton*>("exampleRow:simulator_ideal_z2pe")) &&
                    row->isVisible());
        row->setFocus();
        row->click();
        QTRY_COMPARE(s->currentTab(), int(MainAppScaffold::simulatorTab));
        QCoreApplication::processEvents();
        typeNine("after an example");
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
