/*
 * Drives the converter tab's tools, dialogs and demo slide through a per-test ConverterFixture and
 * real widgets, then checks the results. Each slot builds fresh state, acts on it directly or
 * through named child widgets, calls settle() before reading results, and then compares state
 * fields, status text, pending exports or files written to disk. Modal dialogs are answered by
 * onDialog, which must be called before the blocking call that opens the dialog so its timer is
 * already queued when the dialog's own event loop starts. The demo slide tests show real windows
 * and check painting, focus and key handling.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "../../support/converter_tab_fixture.h"
#include "converter/converter_panels.h"
#include "converter/converter_tab.h"
#include "converter/demo_title_slide.h"
#include "converter/preview_grid.h"

using namespace korvex;

using namespace korvex::test;
using Fixture = ConverterFixture;

namespace {

// Runs `act` on the next modal dialog that opens, then lets the caller's exec() return.
void onDialog(std::function<void(QDialog*)> act) {
    // The single-shot is queued before the caller blocks, so it fires inside the dialog's event
    // loop. Only the first visible QDialog found gets act. If none is visible at 50 ms, act never
    // runs and the caller stays blocked until the dialog is closed some other way.
    QTimer::singleShot(50, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return act(d);
    });
}

}  // namespace

// QtTest runs each private slot as its own test. Every slot builds its own Fixture or windows, so
// no state carries from one slot to the next.
class TestConverterTools : public QObject {
    Q_OBJECT
  private slots:
    // The built-in example loads four duplexer files and runs the summary tool. Its export must
    // match the golden CSV byte for byte.
    void duplexerExampleEndToEnd() {
        Fixture f;
        f.state.runDuplexerSummaryExample();
        f.settle();
        QStringList names;
        for (const auto& i : f.state._inputs) names << QString::fromStdString(i.name);
        QCOMPARE(names, QStringList({"B71_Dux_P.s3p", "B71_Dux_B.S3P", "B7_Dux_um.s3p", "B21_Dux_A.S3P"}));
        QVERIFY(!f.state._showToolHome);
        QCOMPARE(f.state._tool, ToolType::snpSummaryTable);
        QCOMPARE(f.state._summaryTech, std::optional<RadioTech>(RadioTech::nr));
        QCOMPARE(*f.state._status, QString("Done. 4 file(s) analyzed."));
        QCOMPARE(f.state._summaryRows.size(), std::size_t{4});
        QFile golden(QString(KORVEX_TEST_DATA) + "/convert/duplexer_summary_golden.csv");
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(QByteArray::fromStdString(f.state._pendingExports[0].content), golden.readAll());
        QCOMPARE(QString::fromStdString(f.state._pendingExports[0].name), QString("summary.csv"));
        QVERIFY(f.find<PreviewGrid>("summaryPreviewTable"));
        // The summary tool shows its preview grid but offers no send-to-plot button.
        QVERIFY(!f.find<QPushButton>("sendToPlotButton"));

        // Export after sorting by Tx L (dB): the file follows the preview's order.
        f.state.sortSummaryBy("txL");
        QTemporaryDir out;
        // The save hook returns a path only for the suggested name summary.csv. Any other
        // suggestion gets an empty string, nothing is written, and the open below fails.
        f.state.saveDialog = [&](const QString&, const QString& suggested) {
            return suggested == "summary.csv" ? out.filePath("s.csv") : QString();
        };
        f.state._exportFiles();
        f.settle();
        QFile written(out.filePath("s.csv"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        // lines[0] is the header. After the sort, B (-2.67) leads and P (-1.80) is the fourth row,
        // the reverse of their input order.
        QVERIFY(lines[1].startsWith("B71_Dux_B.S3P,n71,-2.67"));
        QVERIFY(lines[4].startsWith("B71_Dux_P.s3p,n71,-1.80"));
    }

    // With no inputs, the run refuses with a status message and must leave busy false so later
    // runs are not blocked.
    void summaryRefusesWithNothingSelected() {
        Fixture f;
        f.state.openTool(ToolType::snpSummaryTable);
        f.state._run();
        QCOMPARE(*f.state._status, QString("No file selected (check files or select folder)."));
        QVERIFY(!f.state._busy);
    }

    void setupDialogDefaultsPresetsAndRefusals() {
        Fixture f;
        f.state.openTool(ToolType::snpSummaryTable);
        auto* setup = f.find<QToolButton>("summarySetupButton");
        QVERIFY(setup);
        // Defaults as shown, then a Min BW of 0 is refused silently and the dialog stays open.
        onDialog([](QDialog* d) {
            // The dialog's fields are found by object names that match their labels.
            QCOMPARE(d->findChild<QLineEdit*>("RL threshold (-dB)")->text(), QString("-3.0"));
            QVERIFY(d->findChild<QLineEdit*>("Tx IL #1 (dB)")->isEnabled());
            QVERIFY(!d->findChild<QLineEdit*>("Tx IL #2 (dB)")->isEnabled());
            QCOMPARE(d->findChild<QLineEdit*>("Min BW (MHz)")->text(), QString("10.0"));
            QCOMPARE(d->findChild<QComboBox*>("bandwidthList")->currentText(), QString("10"));
            QVERIFY(d->findChild<QCheckBox*>("presetFilter")->isChecked());
            // A Min BW of 0 is refused: Apply leaves the dialog visible and stores nothing.
            d->findChild<QLineEdit*>("Min BW (MHz)")->setText("0");
            d->findChild<QPushButton*>("applyButton")->click();
            QVERIFY(d->isVisible());
            d->findChild<QLineEdit*>("Min BW (MHz)")->setText("5");
            // The threshold is typed as a positive 6 but stored negated, as -6.0.
            d->findChild<QLineEdit*>("RL threshold (-dB)")->setText("6");
            // The Amp preset supplies the Tx IL #2 of 33 and Rx IL of 12 checked below. txChoice2
            // turns IL #1 off and IL #2 on.
            d->findChild<QCheckBox*>("presetAmp")->click();
            d->findChild<QRadioButton*>("txChoice2")->click();
            d->findChild<QPushButton*>("applyButton")->click();
        });
        // This call blocks until the dialog closes, so the onDialog callback above does all the
        // clicking.
        _showSummaryTableSetupDialog(&f.state, &f.tab);
        QCOMPARE(f.state._summaryRlDb, -6.0);
        QCOMPARE(f.state._summaryMinBwMhz, 5.0);
        QVERIFY(!f.state._summaryTxIl1On);
        QVERIFY(f.state._summaryTxIl2On);
        QCOMPARE(f.state._summaryTxIl2Db, 33.0);
        QCOMPARE(f.state._summaryRxIlDb, 12.0);
        // Reopened, the preset reads Amp; Cancel changes nothing.
        onDialog([](QDialog* d) {
            QVERIFY(d->findChild<QCheckBox*>("presetAmp")->isChecked());
            d->reject();
        });
        _showSummaryTableSetupDialog(&f.state, &f.tab);
        // Reject keeps the values stored by the earlier Apply.
        QCOMPARE(f.state._summaryTxIl1Db, 20.0);
    }

    void mappingPanelKeepsAPermutation() {
        Fixture f;
        f.add({data("hybrid_2g.s4p")});
        f.state.openTool(ToolType::portMapping);
        QTRY_COMPARE(f.state.sel.mapPortCount, 4);
        QCOMPARE(f.state.sel.mapOldToNew, (std::vector<int>{1, 2, 3, 4}));
        auto* port1 = f.find<QComboBox>("mapPort1");
        QVERIFY(port1);
        // activated is emitted by hand because setCurrentIndex alone does not emit it. Giving port
        // 1 the value 3 swaps it with the port that held 3, so {1,2,3,4} becomes {3,2,1,4} and the
        // mapping stays a permutation.
        port1->setCurrentIndex(2);
        emit port1->activated(2);
        QCOMPARE(f.state.sel.mapOldToNew, (std::vector<int>{3, 2, 1, 4}));
        // Transpose removes the per-port combos. Turning it off restores them with the earlier
        // mapping intact.
        f.state.update([](auto& s) { s._mapTranspose = true; });
        QTRY_VERIFY(!f.find<QComboBox>("mapPort1"));
        f.state.update([](auto& s) { s._mapTranspose = false; });
        QTRY_VERIFY(f.find<QComboBox>("mapPort1"));
        QCOMPARE(f.state.sel.mapOldToNew, (std::vector<int>{3, 2, 1, 4}));
        f.state._run();
        f.settle();
        // The mapped output is named after the input with _mapped before the extension.
        QCOMPARE(QString::fromStdString(f.state._pendingExports[0].name), QString("hybrid_2g_mapped.s4p"));
    }

    void rangeAndAlignSourcesFillTheirFields() {
        Fixture f;
        f.add({data("bpf_2g4.s2p"), data("hybrid_2g.s4p")});
        f.state.openTool(ToolType::freqRangeModify);
        f.state.setRangeSource(f.state._inputs[0].path);
        // The range fields come from the source file: 1.8 to 3 GHz over 601 points, written with
        // six decimals.
        QTRY_COMPARE(f.state._rangeStartGhz, QString("1.800000"));
        QCOMPARE(f.state._rangeStopGhz, QString("3.000000"));
        QCOMPARE(f.state._rangePoints, QString("601"));
        // Opening the align tool defaults A and B to the first and second inputs.
        f.state.openTool(ToolType::alignTwoSnp);
        QCOMPARE(f.state.sel.alignA, std::optional<std::string>(f.state._inputs[0].path));
        QCOMPARE(f.state.sel.alignB, std::optional<std::string>(f.state._inputs[1].path));
        f.state.setAlignA(f.state._inputs[0].path);
        QTRY_VERIFY(f.state._alignAInfo.startsWith("File A: Start=1.800000 GHz, Stop=3.000000 GHz, Points="));
        // Aligning a 2-port file with a 4-port file is refused with a status message that names
        // both port counts.
        f.state._run();
        f.settle();
        QCOMPARE(
            *f.state._status,
            QString("Port count mismatch: File A has 2 ports, File B has 4. Align only same port count."));
        // A format chosen in the align panel is the one the next slice writes.
        f.state._fmtOutFormat = TouchstoneOutFormat::ma;
        f.state.openTool(ToolType::sxpToS2p);
        QTRY_COMPARE(f.state.sel.slicePortCount, 2);
        f.state._run();
        f.settle();
        QVERIFY(f.state._pendingExports[0].content.find("# GHZ S MA R 50") != std::string::npos);
    }

    // A file chosen alone is the tool's source whichever comes first, the tool or the file, and
    // the range fields show its band as they do after a pick; a run over a wider range says how
    // many points hold the file's end values.
    void aSourceChosenForTheUserFillsTheRange() {
        // Both orders are tried: the tool opened before the file is added, and after it.
        for (const bool toolFirst : {false, true}) {
            Fixture f;
            if (toolFirst) f.state.openTool(ToolType::freqRangeModify);
            f.add({data("bpf_2g4.s2p")});
            if (!toolFirst) f.state.openTool(ToolType::freqRangeModify);
            QCOMPARE(f.state.sel.rangeSource, std::optional<std::string>(f.state._inputs[0].path));
            QTRY_COMPARE(f.state._rangeStartGhz, QString("1.800000"));
            QCOMPARE(f.state._rangeStopGhz, QString("3.000000"));

            f.state.update([](ConverterTabState& s) {
                s._rangeStartGhz = "0";
                s._rangeStopGhz = "6";
            });
            // 601 points over 0 to 6 GHz gives a 0.01 GHz step. The 180 points from 0.00 to 1.79
            // lie below the band and the 300 points from 3.01 to 6.00 lie above it, 480 in all.
            f.state._run();
            f.settle();
            QCOMPARE(*f.state._status,
                     QString("Preview; 480 of 601 points lie beyond the band of bpf_2g4.s2p (1.8 to 3 "
                             "GHz) and hold its end values (180 below, 300 above)"));
            // The alignment's File A, chosen the same way, shows its band as after a pick.
            f.state.openTool(ToolType::alignTwoSnp);
            QTRY_VERIFY(f.state._alignAInfo.startsWith("File A: Start=1.800000 GHz, Stop=3.000000 GHz"));
        }
    }

    void demoSlideSizesAndTopicDialog() {
        // Between these widths the title size grows by 3 points per 100 px of width.
        QCOMPARE(DemoTitleSlide::titleFontSize(400), 32.0);
        QCOMPARE(DemoTitleSlide::titleFontSize(800), 44.0);
        QCOMPARE(DemoTitleSlide::titleFontSize(1200), 56.0);
        QWidget window;
        window.resize(800, 600);
        window.show();
        onDialog([](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>("demoTopicField");
            field->setText("   ");
            d->findChild<QPushButton*>("createSlideButton")->click();
            QVERIFY(d->isVisible());  // a blank topic keeps the dialog open
            // The topic is trimmed of leading and trailing spaces before the slide shows it.
            field->setText("  De-embedding in 5 minutes ");
            d->findChild<QPushButton*>("createSlideButton")->click();
            // This second timer finds the slide once it has opened and presses Next, so the chain
            // of blocking calls unwinds and showDemoTopicDialog returns.
            QTimer::singleShot(50, [] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* s = qobject_cast<DemoTitleSlide*>(w)) {
                        QCOMPARE(s->topic(), QString("De-embedding in 5 minutes"));
                        s->findChild<QPushButton*>("demoNextButton")->click();
                    }
            });
        });
        showDemoTopicDialog(&window);
        // After Next, the slide is either gone or hidden.
        QVERIFY(window.findChildren<DemoTitleSlide*>().isEmpty() ||
                !window.findChildren<DemoTitleSlide*>().front()->isVisible());
    }

    // Return in the topic field confirms as "Create Slide" does: a blank topic keeps the dialog open,
    // a filled one opens the slide with the topic trimmed.
    void demoTopicDialogReturnCreatesOnlyWithATopic() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        // Each case is typed text and the expected trimmed topic. A null topic means Return must
        // leave the dialog open.
        const struct {
            const char* typed;
            const char* slide;  // the slide's topic, or none when the dialog must stay open
        } cases[] = {{"", nullptr}, {"   ", nullptr}, {"  Matching a duplexer ", "Matching a duplexer"}};
        for (const auto& c : cases) {
            bool stayedOpen = false;
            QString slideTopic;
            onDialog([&](QDialog* d) {
                auto* field = d->findChild<QLineEdit*>("demoTopicField");
                // The topic field has focus when the dialog opens, so typed keys and Return reach
                // it.
                QVERIFY(field->hasFocus());
                QTest::keyClicks(field, c.typed);
                // The timer is queued before Return is pressed. If a slide opens, the timer
                // records its topic and dismisses it.
                if (c.slide)
                    QTimer::singleShot(50, [&] {
                        for (QWidget* w : QApplication::allWidgets())
                            if (auto* s = qobject_cast<DemoTitleSlide*>(w); s && s->isVisible()) {
                                slideTopic = s->topic();
                                s->findChild<QPushButton*>("demoNextButton")->click();
                            }
                    });
                QTest::keyClick(field, Qt::Key_Return);
                stayedOpen = d->isVisible();
                // A dialog still open after Return is rejected so showDemoTopicDialog returns and
                // the next case can run.
                if (stayedOpen) d->reject();
            });
            showDemoTopicDialog(&window);
            QCOMPARE(stayedOpen, c.slide == nullptr);
            QCOMPARE(slideTopic, c.slide ? QString(c.slide) : QString());
        }
    }

    // The background picture is built beside the program and the slide shows it stretched over the
    // whole window: the blue line along the picture's foot runs along the slide's foot.
    void demoSlidePaintsItsPicture() {
        const QImage picture(QString(KORVEX_PROGRAM_DIR) + "/assets/icon/demo_slide_bg.jpg");
        QVERIFY(!picture.isNull());
        QWidget window;
        window.resize(900, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* slide = new DemoTitleSlide("Topic", &window);
        slide->show();
        const QImage shot = slide->grab().toImage();
        // The picture is stretched to the grabbed size, ignoring its aspect ratio, to match how
        // the slide fills the window.
        const QImage stretched = picture.scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The three samples are near the bottom middle, the right edge and the top. A tolerance of
        // 8 per channel absorbs scaling differences.
        for (const QPoint at : {QPoint(450, 498), QPoint(890, 250), QPoint(300, 10)}) {
            const QColor want = stretched.pixelColor(at);
            const QColor got = shot.pixelColor(at);
            QVERIFY2(std::abs(want.red() - got.red()) < 8 && std::abs(want.green() - got.green()) < 8 &&
                         std::abs(want.blue() - got.blue()) < 8,
                     qPrintable(QString("%1,%2: %3 not %4").arg(at.x()).arg(at.y()).arg(got.name(), want.name())));
        }
        // The foot pixel must be clearly blue, with blue more than 80 above red.
        QVERIFY(shot.pixelColor(450, 498).blue() > shot.pixelColor(450, 498).red() + 80);
        slide->close();
    }

    // The slide has the full-window screens' ways out, and while it shows no key reaches the window
    // beneath: the back request closes the slide instead of switching what lies behind it.
    void demoSlideWaysOutAndKeysStayOnIt() {
        // Window counts every key press that reaches it. The count must stay at 0 while slides are
        // shown.
        struct Window : QWidget {
            int keysSeen = 0;
            void keyPressEvent(QKeyEvent*) override { ++keysSeen; }
        };
        Window window;
        window.resize(800, 600);
        auto* beneath = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (const char* way : {"escape", "back", "cross", "mouse back"}) {
            beneath->setFocus();
            // The slide's parent is the line edit, yet its geometry must cover the whole window.
            // QPointer clears itself when the slide is destroyed, which the wait below relies on.
            QPointer<DemoTitleSlide> slide = new DemoTitleSlide("Test", beneath);
            slide->show();
            QCOMPARE(slide->geometry(), window.rect());
            QVERIFY2(slide->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == slide,
                     way);
            // Typing, Tab and PageDown all stay inside the slide. Focus never returns to the line
            // edit, and its text stays empty.
            QTest::keyClicks(QApplication::focusWidget(), "x");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() != beneath, way);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            QCOMPARE(beneath->text(), QString());
            const QString w(way);
            if (w == "escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (w == "back")
                QTest::keySequence(QApplication::focusWidget(), QKeySequence::Back);
            else if (w == "cross")
                slide->findChild<QToolButton*>("demoCloseButton")->click();
            else
                QTest::mouseClick(slide, Qt::BackButton);
            // Each way out must destroy the slide, not just hide it.
            QTRY_VERIFY2(!slide, way);
            QCOMPARE(window.keysSeen, 0);
            // Closing the slide hands focus back to the widget that held it before.
            QCOMPARE(QApplication::focusWidget(), beneath);
        }
    }

    void summaryStripGeometry() {
        // Width 500, extent 500: track 444, thumb half of it; at the far end the thumb sits at the end.
        auto g = PreviewGrid::stripGeometry(500, 500, 0);
        // The track is 444 and the thumb is half of it, 222.
        QCOMPARE(g.track, 444.0);
        QCOMPARE(g.thumb, 222.0);
        QCOMPARE(g.start, 0.0);
        // At an offset equal to the extent, the thumb's start is the track minus the thumb: 444 -
        // 222 = 222.
        g = PreviewGrid::stripGeometry(500, 500, 500);
        QCOMPARE(g.start, 222.0);
        g = PreviewGrid::stripGeometry(100, 100000, 0);
        // A proportional thumb for 100 of 100000 would be about 0.4 px, so it is clamped up to 32.
        QCOMPARE(g.thumb, 32.0);  // never thinner than 32
    }
};

// QTEST_MAIN creates the QApplication the widget tests need and runs every slot. The .moc include
// is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestConverterTools)
#include "tst_converter_tools.moc"
