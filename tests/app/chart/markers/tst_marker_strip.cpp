/*
 * Tests for the marker strip, the marker table and Mkr2CSV as they read an RFGraphScreenState.
 * They cover tools-mode labels, which sets get value lines, selection toggling, a held step button
 * across a strip rebuild, header sorting, column width limits, the long-press detail dialog, a
 * table shown after hidden changes, and table and CSV rows compared with readouts taken from the
 * state. Widgets are read through texts(), which gathers QLabel texts and the "cellTexts" property
 * of widgets that paint their own cells. Most tests build a state, attach it, add sweeps and
 * markers, then construct the widget over it.
 */
#include <QLabel>
#include <QtTest>

#include "../../../support/event_order.h"
#include "../../../support/marker_table_rows.h"
#include "chart/marker_files.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/markers/marker_strip.h"
#include "chart/markers/marker_table.h"
#include "chart/markers/multi_marker_dialog.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"
#include "rf/number_text.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace korvex {

namespace {

RFFilePtr sweep(const std::string& name, double f0, double f1, int ports, double mag) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 101; ++i) {
        const double f = f0 + (f1 - f0) * i / 100.0;
        std::vector<Complex> v;
        for (int k = 0; k < ports * ports; ++k)
            v.push_back({mag * std::cos(f * (k + 1)), mag * std::sin(f * (k + 1))});
        pts.emplace_back(f, SParamList(v));
    }
    return makeRFFile(name, std::move(pts));
}

// The texts shown: labels' texts and those of the widgets that paint theirs.
QStringList texts(const QWidget* w) {
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>()) out << l->text();
    // Widgets without the property give an invalid QVariant, whose toStringList() is empty, so
    // they add nothing.
    for (auto* c : w->findChildren<QWidget*>()) out << c->property("cellTexts").toStringList();
    return out;
}

bool anyContains(const QStringList& list, const QString& part) {
    for (const auto& s : list)
        if (s.contains(part)) return true;
    return false;
}

// Whether no animation under `root` runs.
bool still(const QObject& root) {
    for (auto* a : root.findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running) return false;
    return true;
}

// A window shown, laid out and done moving, so that a picture of it is what a person sees.
bool settled(QWidget& window, const QObject& state) {
    // The checks run in order and stop at the first false: exposure, then 16 ms of timers, then a
    // wait of up to kConditionLimitMs for both objects to be still.
    return QTest::qWaitForWindowExposed(&window) && passTimersOf(16) &&
           QTest::qWaitFor([&] { return still(window) && still(state); }, kConditionLimitMs);
}

}  // namespace

class TestMarkerStrip : public QObject {
    Q_OBJECT

  private slots:
    void toolsModeLabelsAndLinks() {
        RFGraphScreenConfig c;
        c.toolsMode = true;
        RFGraphScreenState s(c);
        s.attach();
        s.addFile(sweep("dut.s2p", 1.0, 3.0, 2, 0.5));
        s._addMarkerAtGHz(2.45);
        s._addMarkerAtGHz(1.5);
        MarkerStrip strip(&s);
        const auto t = texts(&strip);
        QVERIFY(anyContains(t, "T1 @ "));
        QVERIFY(anyContains(t, "M1 @ "));
        // The tuning marker T1 at 2.45 GHz carries a bandwidth and a port; ordinary markers are
        // numbered separately, so the second marker added is M1.
        QVERIFY(anyContains(t, "2.450 GHz, 20M BW, Port2"));
        // The "<" that follows checks that the label's markup ends right after the frequency.
        QVERIFY(anyContains(t, "1.500 GHz<"));  // no bandwidth on an ordinary marker
    }

    void linesOnlyForTheFirstTwoSetsAndNAOutside() {
        RFGraphScreenState s;
        s.attach();
        s.addFile(sweep("a.s2p", 1.0, 3.0, 2, 0.5));
        s.addFile(sweep("b.s2p", 1.0, 2.0, 2, 0.5));
        s.addFile(sweep("c.s2p", 1.0, 3.0, 2, 0.25));
        s._addMarkerAtGHz(2.5);
        MarkerStrip strip(&s);
        const auto t = texts(&strip);
        QVERIFY(anyContains(t, "-6.02dB"));    // D1
        // D2 ends at 2 GHz, so its value at the 2.5 GHz marker is N/A; D3 has magnitude 0.25
        // (-12.04 dB), and that value is absent.
        QVERIFY(anyContains(t, "N/A"));        // D2 ends at 2 GHz
        QVERIFY(!anyContains(t, "-12.04dB"));  // D3 is never in the boxes
    }

    void cardTapTogglesSelection() {
        RFGraphScreenState s;
        s.attach();
        s.addFile(sweep("a.s2p", 1.0, 3.0, 2, 0.5));
        s._addMarkerAtGHz(2.0);
        s._addMarkerAtGHz(2.5);
        s.toggleMarkerSelection(1);
        QCOMPARE(s.selectedMarker(), 1);
        s.toggleMarkerSelection(0);
        QCOMPARE(s.selectedMarker(), 0);
        QCOMPARE(s.bwEditMarker(), -1);
        // Toggling the marker that is already selected clears the selection to -1.
        s.toggleMarkerSelection(0);
        QCOMPARE(s.selectedMarker(), -1);
    }

    // The repeat's first step rebuilds the strip, which replaces the pressed button; lifting the
    // pointer over its replacement still ends the repeat at once.
    void heldStepStopsWhenReleasedAfterTheStripRebuilt() {
        RFGraphScreenState s;
        s.attach();
        s.addFile(sweep("a.s2p", 1.0, 3.0, 2, 0.5));
        s._addMarkerAtGHz(2.0);
        MarkerStrip strip(&s);
        strip.resize(400, 72);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // QPointer becomes null when the strip's rebuild deletes the pressed button, which is what
        // the wait for !held relies on.
        QPointer<QToolButton> held;
        for (auto* b : strip.findChildren<QToolButton*>())
            if (b->toolTip().startsWith("Step down") && b->isVisible()) held = b;
        QVERIFY(held);
        // The point is kept in strip coordinates so that childAt() can find the replacement button
        // in the same place.
        const QPoint at = held->mapTo(&strip, held->rect().center());
        QTest::mousePress(held, Qt::LeftButton, {}, held->rect().center());
        // Repeating: five steps of 1 MHz every 100 ms after the long press.
        QTRY_VERIFY_WITH_TIMEOUT(s.markers()[0] < 1.99, kConditionLimitMs);
        QTRY_VERIFY(!held);
        QWidget* under = strip.childAt(at);
        QVERIFY(qobject_cast<QToolButton*>(under));
        // The release goes to the replacement, because the pressed button no longer exists.
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(&strip, at));
        const double stoppedAt = s.markers()[0];
        // Past a repeat step (100 ms, a coarse timer at most 5% late): a repeat still running has stepped.
        QVERIFY(passTimersOf(150));
        QCOMPARE(s.markers()[0], stoppedAt);
        // A later tap steps once.
        QTest::mouseClick(strip.childAt(at), Qt::LeftButton, {}, under->rect().center());
        // One tap is one 1 MHz step, 0.001 GHz down from where the repeat stopped.
        QTRY_COMPARE(s.markers()[0], stoppedAt - 0.001);
    }

    void tableHeaderTapsAndResizeClamps() {
        RFGraphScreenState s;
        // A new column sorts ascending, a second tap on the same column flips it to descending,
        // and tapping another column returns to ascending.
        s.tapTableHeader(2);
        QCOMPARE(s.tableSortColumn(), std::optional<int>(2));
        QVERIFY(s.tableSortAscending());
        s.tapTableHeader(2);
        QVERIFY(!s.tableSortAscending());
        s.tapTableHeader(0);
        QVERIFY(s.tableSortAscending());
        // Widths that are too large or too small are limited per column: 200 on column 0 gives
        // 160, -100 on column 3 gives 40, -1000 on column 1 gives 60.
        s.resizeTableColumn(0, 200);
        QCOMPARE(s.tableColumnWidths()[0], 160.0);
        s.resizeTableColumn(3, -100);
        QCOMPARE(s.tableColumnWidths()[3], 40.0);
        s.resizeTableColumn(1, -1000);
        QCOMPARE(s.tableColumnWidths()[1], 60.0);
    }

    void tableCellsAndHeaderClicks() {
        RFGraphScreenState s;
        s.attach();
        s.addFile(sweep("a.s2p", 1.0, 3.0, 2, 0.5));
        s.addFile(sweep("b.s2p", 1.0, 2.0, 2, 0.25));
        s._addMarkerAtGHz(1.5);
        s._addMarkerAtGHz(2.5);
        s.setParamVisible({false, true, false, false});
        MarkerTable table(&s);
        table.show();
        auto cells = [&](const char* name) {
            return table.findChild<QWidget*>(name)->property("cellTexts").toStringList();
        };
        QCOMPARE(cells("markerTableMarkerHeader"),
                 (QStringList{QString::fromUtf8("M1 ⇅"), QString::fromUtf8("M2 ⇅"), "1500.00", "2500.00"}));
        QCOMPARE(cells("markerTableDn"), (QStringList{"D1", "D2"}));
        const QStringList values = cells("markerTableValues");
        // Two sets × two markers × one shown parameter (S21) give four values, set by set, so
        // values[3] is D2 at M2.
        QCOMPARE(values.size(), 4);
        QCOMPARE(values[3], QString("N/A"));  // D2 ends at 2 GHz
        // A click on M2's title sorts by it, ascending: the missing value first.
        auto* header = table.findChild<QWidget*>("markerTableMarkerHeader");
        // A point within M2's title; the state names that column 4 and sorts by it ascending,
        // which puts D2's N/A first.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(60 + 30, 13));
        QCOMPARE(s.tableSortColumn(), std::optional<int>(4));
        table.refreshNow();
        QCOMPARE(cells("markerTableDn"), (QStringList{"D2", "D1"}));
        QCOMPARE(cells("markerTableMarkerHeader")[1], QString::fromUtf8("M2 ↑"));
    }

    void longPressOnAValueBoxListsEverySetAndTheDriftRange() {
        RFGraphScreenState s;
        s.attach();
        for (auto [name, mag] : {std::pair{"a.s2p", 0.5},
                                 {"b.s2p", 0.25},
                                 {"c.s2p", 0.125},
                                 {"Drift MC 1", 0.1},
                                 {"Drift MC 2", 0.2}})
            s.addFile(sweep(name, 1.0, 3.0, 2, mag));
        // The box shows only D1 and D2; the dialog lists D1 to D3 and folds the two "Drift MC"
        // sets into a range: 0.1 gives -20.00 dB as the minimum and 0.2 gives -13.98 dB as the
        // maximum.
        s._addMarkerAtGHz(2.0);
        s.setParamVisible({true, false, false, false});
        MarkerStrip strip(&s);
        strip.resize(600, 72);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QWidget* boxes = nullptr;
        for (auto* w : strip.findChildren<QWidget*>())
            if (!w->property("cellTexts").toStringList().isEmpty()) boxes = w;
        QVERIFY(boxes);
        // Only data sets 1 and 2 have lines in the box.
        QCOMPARE(boxes->property("cellTexts").toStringList(), (QStringList{"S11", "-6.02dB", "-12.04dB"}));
        QString title, lines;
        // The timer is queued before the press so it fires while the modal dialog opened by the
        // long press runs its own loop; it records the title and labels, then accepts so the loop
        // ends.
        QTimer::singleShot(900, this, [&] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                title = d->windowTitle();
                for (auto* l : d->findChildren<QLabel*>()) lines += l->text();
                d->accept();
            }
        });
        QTest::mousePress(boxes, Qt::LeftButton, {}, QPoint(5, 20));
        QTRY_VERIFY(!title.isEmpty());
        QTest::mouseRelease(boxes, Qt::LeftButton, {}, QPoint(5, 20));
        QCOMPARE(title, QString("S11 @ 2.000GHz"));
        QCOMPARE(
            lines,
            QString("D1: -6.02dB\nD2: -12.04dB\nD3: -18.06dB\nDrift Min: -20.00dB\nDrift Max: -13.98dB"));
    }

    // A hidden table is built when it shows, from the state as it is then.
    void aTableHiddenWhileTheStateChangedShowsTheNewState() {
        RFGraphScreenState s;
        s.attach();
        s.addFile(sweep("a.s2p", 1.0, 3.0, 2, 0.5));
        s._addMarkerAtGHz(1.5);
        s.setParamVisible({true, false, false, false});
        MarkerTable table(&s);
        table.show();
        auto header = [&] {
            return table.findChild<QWidget*>("markerTableMarkerHeader")->property("cellTexts").toStringList();
        };
        // One marker: one title and one frequency.
        QCOMPARE(header().size(), 2);
        table.hide();
        s._addMarkerAtGHz(2.5);
        s.addFile(sweep("b.s2p", 1.0, 3.0, 2, 0.25));
        QVERIFY(passTimersOf());  // what the changes queued has run while the table was hidden
        table.show();
        QCOMPARE(header(),
                 (QStringList{QString::fromUtf8("M1 ⇅"), QString::fromUtf8("M2 ⇅"), "1500.00", "2500.00"}));
        QCOMPARE(table.findChild<QWidget*>("markerTableDn")->property("cellTexts").toStringList(),
                 (QStringList{"D1", "D2"}));
    }

    // Each set is named by its own points: a first set without any has no rows, and the others
    // keep theirs.
    void tableWithoutPointsInTheFirstSetShowsTheOthers() {
        RFGraphScreenState s;
        s.attach();
        // A set with no points is added first, so every later set has to be numbered from its own
        // points and not from the first set's.
        s.addFile(makeRFFile("sheet.csv", std::vector<TouchstonePoint>{}));
        s.addFile(sweep("a.s2p", 1.0, 3.0, 2, 0.5));
        s._addMarkerAtGHz(2.0);
        MarkerTable table(&s);
        const QStringList shown = texts(&table);
        QVERIFY(!anyContains(shown, "No S-parameter traces selected."));
        QVERIFY(anyContains(shown, "a.s2p"));
        QVERIFY(!anyContains(shown, "sheet.csv"));
        QVERIFY(anyContains(shown, "S21"));
    }

    // The table makes the rows it shows when they show, and Mkr2CSV writes its file on a worker:
    // each reads as the chart's read-outs give the whole table, in every order and with delta rows,
    // over more rows than the table keeps made at once.
    void tableRowsAndMarkerCsvReadAsTheReadoutsGiveTheWholeTable() {
        QTemporaryDir dir;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString& name) { return dir.filePath(name); };
        FileDialogs::setAnswers(&answers);
        // Clears the dialog answers on every exit from the test, including an early return from a
        // failed QCOMPARE.
        const auto noAnswers = qScopeGuard([] { FileDialogs::setAnswers(nullptr); });
        QWidget host;
        MessageBar bar(&host);
        RFGraphScreenState s;
        s.setMessageBar(&bar);
        s.attach();
        QString said;
        // Keeps the bar's last message, so the test can wait for the worker's "Saved to" notice.
        connect(&bar, &MessageBar::messageShown, &bar, [&](const QString& text) { said = text; });
        // Values differ in every set; a one-port, sets that end early, a hidden set and a name the
        // CSV quotes among them.
        std::vector<RFFilePtr> sets;
        // 150 sets, each with a different magnitude falling by 0.005. Every fifth set ends at 2.2
        // GHz, so the 2.5 and 2.9 GHz markers fall outside it; set 3 is a one-port, set 7's name
        // holds a comma and quotes, and set 4 is hidden below.
        for (int n = 0; n < 150; ++n)
            sets.push_back(sweep(n == 7 ? "x,\"y\".s2p" : "set" + std::to_string(149 - n) + ".s2p", 1.0,
                                 n % 5 == 0 ? 2.2 : 3.0, n == 3 ? 1 : 2, 0.9 - 0.005 * n));
        s.addFiles(sets);
        s.setFilesVisible({sets[4]}, false);
        s.replaceMarkersGhz({1.25, 2.5, 2.9});
        MarkerTable table(&s);
        table.show();
        auto cells = [&](const char* name) {
            return table.findChild<QWidget*>(name)->property("cellTexts").toStringList();
        };
        struct Case {
            int tapTwice;  // the header tapped twice (descending) before `tap`, or -1
            int tap;       // the header tapped once (ascending), or -1
            bool delta;
        };
        // Taps add up across cases because the state is never reset, so each case sorts from where
        // the last one left off.
        const Case cases[] = {{-1, -1, false}, {1, -1, false}, {-1, 2, false}, {-1, 4, true}, {0, -1, true}};
        for (const Case& c : cases) {
            for (int k = 0; k < 2 && c.tapTwice >= 0; ++k) s.tapTableHeader(c.tapTwice);
            if (c.tap >= 0) s.tapTableHeader(c.tap);
            // Delta mode also carries over, so it is toggled only when the case needs the other
            // setting.
            if (c.delta != s.deltaMode()) s.toggleDeltaMode();
            table.refreshNow();
            // The expected rows come from the same readouts the state hands out for the shown
            // parameters; delta rows are named D1-Dn and have an empty name cell.
            const MarkerBoxReadouts readouts(
                s.markerReadoutsInput(selectedParamIndices(s.paramVisible(), s.loadedFilePortCount())));
            const auto rows = test::tableRows(readouts);
            const auto deltas = test::deltaRows(readouts);
            QCOMPARE(c.delta, !deltas.empty());
            QStringList dn, names, sij, values;
            const auto value = [](const std::optional<double>& v) {
                return v ? QString::fromStdString(toFixed(*v, 2)) : QString("N/A");
            };
            for (const auto& r : rows) {
                dn << QString("D%1").arg(r.setNumber);
                names << QString::fromStdString(r.setName);
                sij << QString::fromStdString(r.label);
                for (const auto& v : r.values) values << value(v);
            }
            for (const auto& d : deltas) {
                dn << QString("D1-D%1").arg(d.setNumber);
                names << QString();
                sij << QString::fromStdString(d.label);
                for (const auto& v : d.values) values << value(v);
            }
            QCOMPARE(cells("markerTableDn"), dn);
            QCOMPARE(cells("markerTableNames"), names);
            QCOMPARE(cells("markerTableSij"), sij);
            QCOMPARE(cells("markerTableValues"), values);

            const QString path = dir.filePath("Markers_Data.csv");
            QFile::remove(path);
            said.clear();
            _saveMarkersToCsv(&s);
            QTRY_VERIFY(said.contains("Saved to " + path));
            QFile csv(path);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // The file must match markerValuesCsvText byte for byte, which covers the quoting of
            // set 7's name.
            QCOMPARE(csv.readAll(),
                     QByteArray::fromStdString(markerValuesCsvText(readouts, s.readoutFreqStepGhz())));
        }
    }

    // Pictures for a person to look at; only when asked for.
    void pictures() {
        const QString dir = qEnvironmentVariable("KORVEX_LOOK_DIR");
        // Runs only when KORVEX_LOOK_DIR is set; otherwise the test is skipped.
        if (dir.isEmpty()) QSKIP("set KORVEX_LOOK_DIR to save pictures");
        RFGraphScreenState s;
        QWidget host;
        host.resize(1100, 900);
        MessageBar bar(&host);
        s.setMessageBar(&bar);
        auto* screen = new RFGraphScreen(&s, &host);
        screen->resize(1100, 900);
        s.addFile(sweep("filter_a.s2p", 1.6, 2.2, 2, 0.7));
        s.addFile(sweep("filter_b.s2p", 1.6, 2.2, 2, 0.5));
        s.addFile(sweep("filter_c.s2p", 1.6, 2.2, 2, 0.3));
        for (double f : {1.71, 1.8, 1.88, 2.0}) s._addMarkerAtGHz(f);
        s.setShowMarkerTable(true);
        host.show();
        // Each grab waits for settled(), so the picture shows the final layout and not a frame
        // mid-animation.
        QVERIFY(settled(host, s));
        host.grab().save(dir + "/strip.png");

        MultiMarkerDialog dlg(&s);
        dlg.modeBox()->setCurrentIndex(0);
        dlg.bandBox()->setCurrentIndex(dlg.bandBox()->findText("B3 (1800+)"));
        dlg.bwBox()->setCurrentIndex(dlg.bwBox()->findText("10.0"));
        dlg.show();
        QVERIFY(settled(dlg, s));
        dlg.grab().save(dir + "/multi_dialog_b3.png");
        // Applying the B3 band at 10.0 bandwidth replaces the markers shown in the next picture.
        QVERIFY(dlg.apply());
        QVERIFY(settled(host, s));
        host.grab().save(dir + "/strip_after_b3.png");
        s.toggleMarkerTableMode();
        QVERIFY(settled(host, s));
        host.grab().save(dir + "/table.png");
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestMarkerStrip)
#include "tst_marker_strip.moc"
