/*
 * Tests for the marker frequency dialog and the other marker inputs of RFGraphScreenState: a
 * tuning marker moved in tools mode, texts that are refused, opening the input with and without a
 * selection, and the strip scrolling to a new marker. Each test builds an Attached fixture. It
 * holds a host widget, a message bar on it, and a state over an 11-point sweep from 1 to 3 GHz.
 * The state is given the bar and the host before attach(), and the file is added after. Dialogs
 * are then found as children of the host.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "chart/markers/marker_frequency_dialog.h"
#include "chart/markers/marker_strip.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"

namespace korvex {

namespace {

// Eleven evenly spaced points from f0 to f1 inclusive, since i/10 reaches 1 at i = 10: for 1 to 3
// GHz they are 1.0, 1.2 … 3.0. Each point holds four S-parameters, all 0.5 + 0j.
RFFilePtr sweep(const std::string& name, double f0, double f1) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 11; ++i)
        pts.emplace_back(f0 + (f1 - f0) * i / 10.0, SParamList(std::vector<Complex>(4, Complex{0.5, 0.0})));
    return makeRFFile(name, std::move(pts));
}

// Returns the first descendant button whose text matches exactly, or nullptr when none does.
QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

class TestMarkerInputDialog : public QObject {
    Q_OBJECT

    struct Attached {
        // The host is declared before the bar, so it already exists when the bar takes it as
        // parent.
        QWidget host;
        MessageBar bar{&host};
        RFGraphScreenState state;
        // Each onMarkersChanged call appends here; tests clear it after setup so that only the
        // step under test is counted.
        std::vector<std::vector<double>> changes;  // what onMarkersChanged was given
        explicit Attached(bool tools) : state(config(tools)) {
            state.setMessageBar(&bar);
            state.setDialogParent(&host);
            state.attach();
            state.addFile(sweep("dut.s2p", 1.0, 3.0));
        }
        RFGraphScreenConfig config(bool tools) {
            RFGraphScreenConfig c;
            c.toolsMode = tools;
            c.onMarkersChanged = [this](const std::vector<double>& m) { changes.push_back(m); };
            return c;
        }
        // Returns null when no dialog is open; dialogs can be found here because
        // setDialogParent(&host) ran in the constructor.
        MarkerFrequencyDialog* dialog() const { return host.findChild<MarkerFrequencyDialog*>(); }
    };

  private slots:
    // In tools mode the first marker added, at 2.0 GHz, is T1. The field shows it to three
    // decimals, and " 2.5 " is taken despite its spaces. Only marker 0 moves, the order stays, and
    // exactly one change is reported.
    void applyOnATuningMarkerMovesItAndWarns() {
        Attached a(true);
        a.state._addMarkerAtGHz(2.0);
        a.state._addMarkerAtGHz(1.5);
        a.changes.clear();
        a.state.selectMarker(0);
        a.state._showMarkerInputDialog();
        auto* d = a.dialog();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QString("Set T1 Frequency (GHz)"));
        QCOMPARE(d->field()->text(), QString("2.000"));
        QCOMPARE(d->field()->placeholderText(), QString("Enter Frequency"));
        d->field()->setText(" 2.5 ");
        buttonOf(d, "Apply")->click();
        QCOMPARE(a.state.markers(), (std::vector<double>{2.5, 1.5}));
        QCOMPARE(a.state.markersValue(), (std::vector<double>{2.5, 1.5}));
        QCOMPARE(a.changes.size(), std::size_t{1});
        QCOMPARE(a.bar.currentText(),
                 QString("Changing T1 will update the Tuning frequency and Microstrip W/L calculation."));
        QVERIFY(!d->isVisible());
    }

    void refusedTextsCloseWithoutChange() {
        Attached a(false);
        a.state._addMarkerAtGHz(2.0);
        a.changes.clear();
        // Refused in turn: a non-number, values past either end of the 1 to 3 GHz data, an empty
        // text, NaN, Infinity and a unit suffix.
        for (const char* text : {"abc", "3.5", "0.99", "", "NaN", "Infinity", "2.0GHz"}) {
            QVERIFY2(!a.state.applyMarkerFrequencyText(0, text), text);
        }
        QCOMPARE(a.state.markers(), (std::vector<double>{2.0}));
        QVERIFY(a.changes.empty());
        // Both ends of the data are accepted; an ordinary marker brings no message.
        QVERIFY(a.state.applyMarkerFrequencyText(0, "3.0"));
        // The exponent form "1e0" is read as 1.0 GHz, the lower end of the data.
        QVERIFY(a.state.applyMarkerFrequencyText(0, "1e0"));
        QCOMPARE(a.state.markers(), (std::vector<double>{1.0}));
        QVERIFY(a.bar.currentText().isEmpty());

        a.state.selectMarker(0);
        a.state._showMarkerInputDialog();
        auto* d = a.dialog();
        d->field()->setText("2.2");
        // Cancel drops the typed 2.2, leaving the marker at 1.0.
        buttonOf(d, "Cancel")->click();
        QCOMPARE(a.state.markers(), (std::vector<double>{1.0}));
    }

    void withoutSelectionAddsAFirstMarkerOrNothing() {
        Attached a(false);
        a.state._showMarkerInputDialog();
        QCOMPARE(a.state.markerCount(), 1);  // no marker at all: one is added
        QVERIFY(!a.dialog());
        a.state.deselectMarker();
        a.state._showMarkerInputDialog();
        QCOMPARE(a.state.markerCount(), 1);  // markers but none selected: nothing
        QVERIFY(!a.dialog());
    }

    // Four markers fill the 72-pixel strip, so adding a fifth needs a scroll.
    void addingAMarkerScrollsTheStripToIt() {
        Attached a(false);
        for (int i = 0; i < 4; ++i) a.state._addMarkerAtGHz(1.2 + 0.2 * i);
        MarkerStrip strip(&a.state);
        strip.resize(600, 72);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        a.state._addNewMarker();
        auto* bar = strip.findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // The fifth row (index 4) starts at 4 × kRowHeight; the expected value is capped at the
        // bar's maximum when that is smaller.
        QTRY_COMPARE(bar->value(), std::min(4 * MarkerStrip::kRowHeight, bar->maximum()));
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestMarkerInputDialog)
#include "tst_marker_input_dialog.moc"
