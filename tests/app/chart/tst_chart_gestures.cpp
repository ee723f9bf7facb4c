/*
 * Drives the RF graph screen with synthetic input and checks how its views, markers, overlays and
 * read-outs respond. Each test builds a Screen fixture that wires a message bar, a screen state
 * and its view, loads one synthetic Touchstone set and shows the window at 1000 by 700 pixels. The
 * builders make sets with known levels, a sharp crystal resonance, or values at chosen
 * frequencies, so the expected numbers can be worked out by hand. Wheel and pinch events are sent
 * straight to the target widget, while mouse input goes through QTest. After a state change the
 * tests call settle, so the chart is rebuilt and queued events have run before geometry is read.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QtTest>
#include <cmath>
#include <complex>
#include <optional>

#include "../../support/event_order.h"
#include "chart/cartesian_chart.h"
#include "chart/chart_area.h"
#include "chart/chart_overlays.h"
#include "chart/hover_readout.h"
#include "chart/line_chart_view.h"
#include "chart/rf_graph_screen.h"
#include "chart/smith_chart_frame.h"
#include "common/message_bar.h"

namespace korvex {

namespace {

// A two-port whose four traces lie at clearly different levels: S11 -20 dB, S21 -0.9 dB,
// S12 -6 dB, S22 -30 dB, from 1 to 3 GHz.
RFFilePtr levels(const std::string& name) {
    // The loop runs i from 0 to 200, giving 201 points, and the last frequency is 1.0 + 0.01 * 200
    // = 3.0 GHz.
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i <= 200; ++i) {
        SParamList s;
        // The entries go in S11, S21, S12, S22 order. A real 0.1 gives 20·log10(0.1) = -20 dB.
        s.push_back({0.1, 0});
        s.push_back({0.9, 0});
        s.push_back({0.5, 0});
        // A purely imaginary 0.0316 still has magnitude 0.0316, about -30 dB, so its dB level does
        // not depend on phase.
        s.push_back({0, 0.0316});
        pts.push_back({1.0 + 0.01 * i, s});
    }
    return makeRFFile(name, pts);
}

// Members are built in declaration order, so the bar and the state exist before the view that
// takes the state's address.
struct Screen {
    MessageBar bar;
    RFGraphScreenState state;
    RFGraphScreen view;
    // Holds every marker list passed to the onMarkersChanged callback, in call order, so tests can
    // count how many changes were reported.
    std::vector<std::vector<double>> changedMarkers;

    // Sets the bar and attaches the state before adding the first file. It then shows the view at
    // a fixed 1000 by 700 and rebuilds it, so the pixel positions the tests compute are the same
    // on each run.
    explicit Screen(RFFilePtr first = levels("a.s2p")) : state(config()), view(&state) {
        state.setMessageBar(&bar);
        state.attach();
        state.addFile(std::move(first));
        view.resize(1000, 700);
        view.show();
        view.rebuildNow();
    }
    RFGraphScreenConfig config() {
        RFGraphScreenConfig c;
        // The lambda captures this, so reports go into this fixture's changedMarkers.
        c.onMarkersChanged = [this](const std::vector<double>& m) { changedMarkers.push_back(m); };
        return c;
    }
    ChartArea* area() const { return view.chartArea(); }
    LineChartView* chart() const { return view.chartView(); }
    // The left edge of the plot in chart pixels, which is where the frequency view starts.
    double left() const { return chart()->plotRect().left(); }
    // The handlers' width on the rectangular chart.
    double handlerWidth() const { return chart()->parentWidget()->width() - 2.0; }
    // Maps a frequency to a pointer x across the handlers' width. With the view at 1 to 3 GHz, 2.0
    // GHz lands halfway between left() and handlerWidth().
    double xOf(double ghz) const {
        const auto v = state.freqView();
        return left() + (ghz - v.start) / v.span() * (handlerWidth() - left());
    }
    // Maps a Y value to a pointer y, with the view's end at y = 0 and its start at the chart's
    // bottom edge. For example, the value in the middle of the view gives half the chart height.
    double yOf(double value) const {
        const auto v = state.yView();
        return (v.end - value) / v.span() * chart()->height();
    }
    // Rebuilds the chart and runs pending events, so overlays and geometry reflect the latest
    // state change before they are queried.
    void settle() {
        view.rebuildNow();
        QCoreApplication::processEvents();
    }
};

// A 32.768 kHz crystal (a series resonator between the ports, Q of about 60,000) measured at 201
// points over 10 Hz, 0.05 Hz apart: S21's group delay runs from milliseconds to a fifth of a second.
RFFilePtr crystal(const std::string& name) {
    // c is chosen so that w0 = 1/sqrt(l·c), which puts the series resonance exactly at 32768 Hz.
    // z0 is the 50 ohm reference.
    const double r = 25, l = 12, w0 = 2 * M_PI * 32768, c = 1 / (w0 * w0 * l), z0 = 50;
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i <= 200; ++i) {
        // 201 steps of 0.05 Hz cover 32763 to 32773 Hz, centred on the resonance.
        const double hz = 32763 + 0.05 * i, w = 2 * M_PI * hz;
        // The series impedance is R + j(ωL − 1/(ωC)). At resonance it is just r, and its reactance
        // grows quickly on either side.
        const std::complex<double> z(r, w * l - 1 / (w * c)), den = 2 * z0 + z;
        // For a series element between two matched ports, S11 = Z/(2Z0+Z) and S21 = 2Z0/(2Z0+Z).
        // At resonance these give 25/125 = 0.2 and 100/125 = 0.8.
        const std::complex<double> s11 = z / den, s21 = 2 * z0 / den;
        SParamList s;
        s.push_back({s11.real(), s11.imag()});
        s.push_back({s21.real(), s21.imag()});
        // The network is reciprocal and symmetric, so S12 repeats S21 and S22 repeats S11.
        s.push_back({s21.real(), s21.imag()});
        s.push_back({s11.real(), s11.imag()});
        // Frequencies are stored in GHz, so 32768 Hz becomes 3.2768e-5.
        pts.push_back({hz * 1e-9, s});
    }
    return makeRFFile(name, pts);
}

// A set with points at the given frequencies (GHz), its values all different.
RFFilePtr pointsAt(const std::string& name, const std::vector<double>& ghz) {
    std::vector<TouchstonePoint> pts;
    // Each index t shifts every parameter linearly, so no two points share a value and
    // interpolation between neighbours shows up.
    for (std::size_t i = 0; i < ghz.size(); ++i) {
        const double t = static_cast<double>(i);
        SParamList s;
        s.push_back({0.2 + 0.05 * t, -0.1 * t});
        s.push_back({5.6 - 0.3 * t, 0.4 + 0.2 * t});
        s.push_back({0.03, 0.001 * t});
        s.push_back({0.9 - 0.07 * t, 0.1});
        pts.push_back({ghz[i], s});
    }
    return makeRFFile(name, pts);
}

// Sends a synchronous wheel event with no pixel delta, only an angle delta. 120 units is one
// standard notch, and positive y means the wheel was turned away from the user.
void wheel(QWidget* w, QPointF pos, QPoint angle) {
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
}

// Sends a two-finger native gesture whose local, scene and global positions all come from pos. For
// zoom steps, value is that step's scale change, e.g. 0.25 for +25 %.
void pinch(QWidget* w, Qt::NativeGestureType type, QPointF pos, double value) {
    QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, w->mapToGlobal(pos),
                          value, QPointF());
    QCoreApplication::sendEvent(w, &e);
}

}  // namespace

// Each private slot runs as a separate QtTest case with its own Screen, so no state carries over
// between cases.
class TestChartGestures : public QObject {
    Q_OBJECT
  private slots:
    void wheelZoomsAboutThePointerInQtsSign() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        const ViewRange before = s.state.freqView();
        // The pointer sits at 2.0 GHz, the middle of the 1 to 3 GHz data, halfway down the chart.
        const QPointF mid(s.xOf(2.0), s.chart()->height() / 2.0);
        // Turning the wheel away from the user zooms in.
        wheel(s.chart(), mid, QPoint(0, 120));
        // One notch divides the span by 1.1, so the 2 GHz span becomes about 1.818 GHz.
        QVERIFY(std::abs(s.state.freqView().span() - before.span() / 1.1) < 1e-9);
        // A horizontal scroll does nothing.
        const ViewRange zoomed = s.state.freqView();
        wheel(s.chart(), mid, QPoint(120, 0));
        QCOMPARE(s.state.freqView(), zoomed);
        // Towards the user zooms out, never past the data.
        for (int i = 0; i < 10; ++i) wheel(s.chart(), mid, QPoint(0, -120));
        QVERIFY(std::abs(s.state.freqView().start - 1.0) < 1e-9 &&
                std::abs(s.state.freqView().end - 3.0) < 1e-9);
    }

    void dragPansAndPinchZooms() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // Two notches in come first, leaving room to pan inside the data range without hitting the
        // clamp.
        wheel(s.chart(), QPointF(s.xOf(2.0), 100), QPoint(0, 120));
        wheel(s.chart(), QPointF(s.xOf(2.0), 100), QPoint(0, 120));
        s.settle();
        const ViewRange f0 = s.state.freqView(), y0 = s.state.yView();
        // Pan distances scale by the handlers' width, not the chart's, which matches the fixture's
        // xOf.
        const double w = s.handlerWidth();
        // The drag moves 50 px right and 20 px down. The frequency start should fall by 50·span/w
        // and the Y start rise by 20·span/height, with both spans unchanged.
        QTest::mousePress(s.chart(), Qt::LeftButton, {}, QPoint(400, 200));
        QTest::mouseMove(s.chart(), QPoint(450, 220));
        QTest::mouseRelease(s.chart(), Qt::LeftButton, {}, QPoint(450, 220));
        // Dragging right shows lower frequencies; dragging down shows higher values.
        QVERIFY(std::abs(s.state.freqView().start - (f0.start - 50 * f0.span() / w)) < 1e-9);
        QVERIFY(std::abs(s.state.freqView().span() - f0.span()) < 1e-9);
        QVERIFY(std::abs(s.state.yView().start - (y0.start + 20 * y0.span() / s.chart()->height())) < 1e-9);

        // A touchpad pinch of two steps of +25 % zooms both views by 1.5625 in all.
        const ViewRange f1 = s.state.freqView();
        // Begin and End frame the gesture. Each Zoom value of 0.25 multiplies the zoom by 1.25,
        // and 1.25² = 1.5625.
        pinch(s.chart(), Qt::BeginNativeGesture, QPointF(300, 200), 0);
        pinch(s.chart(), Qt::ZoomNativeGesture, QPointF(300, 200), 0.25);
        pinch(s.chart(), Qt::ZoomNativeGesture, QPointF(300, 200), 0.25);
        pinch(s.chart(), Qt::EndNativeGesture, QPointF(300, 200), 0);
        QVERIFY(std::abs(s.state.freqView().span() - f1.span() / 1.5625) < 1e-9);
        // After End the gesture's running scale is back at 1, so a later pinch starts fresh.
        QCOMPARE(s.state.lastScale(), 1.0);
    }

    void tapSelectsAndDragMovesTheMarker() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // Markers at 1.5 and 2.5 GHz get indices 0 and 1.
        s.state.replaceMarkersGhz({1.5, 2.5});
        s.settle();
        const int h = s.chart()->height();
        // 91 px above the bottom is outside the marker band.
        QTest::mouseClick(s.chart(), Qt::LeftButton, {}, QPoint(int(s.xOf(1.5)), h - 91));
        QCOMPARE(s.state.selectedMarker(), -1);
        // 40 px above the bottom is inside the marker band. 2.52 GHz is 0.02 GHz from marker 1,
        // close enough to pick it.
        QTest::mouseClick(s.chart(), Qt::LeftButton, {}, QPoint(int(s.xOf(2.52)), h - 40));
        QCOMPARE(s.state.selectedMarker(), 1);

        // Dragging the selected marker follows the pointer and reports every step.
        s.settle();
        const ViewRange before = s.state.freqView();
        // The press lands on the selected marker, so the following moves drag the marker instead
        // of panning.
        QTest::mousePress(s.chart(), Qt::LeftButton, {}, QPoint(int(s.xOf(2.5)), 200));
        QTest::mouseMove(s.chart(), QPoint(int(s.xOf(2.0)), 200));
        // While dragging, the live frequency is held apart from the markers and is cleared on
        // release.
        QVERIFY(s.state.markerDragFreq().has_value());
        QTest::mouseMove(s.chart(), QPoint(int(s.xOf(1.8)), 210));
        QTest::mouseRelease(s.chart(), Qt::LeftButton, {}, QPoint(int(s.xOf(1.8)), 210));
        // The 0.01 GHz tolerance absorbs pixel positions truncated to int.
        QVERIFY(std::abs(s.state.markers()[1] - 1.8) < 0.01);
        QCOMPARE(s.state.freqView(), before);  // no pan while a marker is dragged
        // Two moves produce two reports, because the callback fires on each drag step and not only
        // on release.
        QCOMPARE(s.changedMarkers.size(), std::size_t(2));
        QVERIFY(!s.state.markerDragFreq().has_value());
        QCOMPARE(s.state.markersValue().size(), std::size_t(2));
        QVERIFY(std::abs(s.state.markersValue()[1] - s.state.markers()[1]) < 1e-12);

        // The wheel does nothing while a marker is selected; a second tap deselects.
        wheel(s.chart(), QPointF(300, 200), QPoint(0, 120));
        QCOMPARE(s.state.freqView(), before);
        QTest::mouseClick(s.chart(), Qt::LeftButton, {}, QPoint(int(s.xOf(1.8)), h - 40));
        QCOMPARE(s.state.selectedMarker(), -1);
    }

    void bandwidthDragFollowsThePointerSymmetrically() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.state.replaceMarkersGhz({2.0});
        s.state.tapMarkerNear(2.0);
        s.state.toggleBandwidthEdit();
        s.settle();
        const QPointF at2(s.xOf(2.0), 200);
        s.area()->handleScaleStart();
        // A pointer exactly on the marker gives zero distance, so the bandwidth falls to its floor
        // of 0.001 GHz.
        s.area()->handleScaleUpdate(at2, {}, 1.0, s.handlerWidth(), s.chart()->height());
        QVERIFY(std::abs(s.state.markerBWs().at(0) - 0.001) < 1e-12);  // never 0
        s.area()->handleScaleUpdate(QPointF(s.xOf(2.1), 200), {}, 1.0, s.handlerWidth(), s.chart()->height());
        // The bandwidth is twice the pointer's distance from the marker: 2.1 − 2.0 = 0.1 GHz on
        // each side gives 0.2 GHz.
        QVERIFY(std::abs(s.state.markerBWs().at(0) - 0.2) < 1e-9);
        // The marker's centre stays put while its bandwidth changes.
        QCOMPARE(s.state.markers()[0], 2.0);
    }

    void longPressShowsOneTraceAloneAndRestores() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // This point is at 2.0 GHz on S12's flat line at 20·log10(0.5), about -6.02 dB.
        const QPoint onS12(int(s.xOf(2.0)), int(s.yOf(20 * std::log10(0.5))));
        QTest::mousePress(s.chart(), Qt::LeftButton, {}, onS12);
        // Waits until the long-press timer has fired instead of sleeping for a fixed time.
        QTRY_VERIFY_WITH_TIMEOUT(!s.area()->longPressPending(), kConditionLimitMs);
        QTest::mouseRelease(s.chart(), Qt::LeftButton, {}, onS12);
        // Only index 2, S12, stays visible.
        QCOMPARE(s.state.paramVisible(), (std::vector<bool>{false, false, true, false}));
        QVERIFY(s.bar.currentText().startsWith("S12 solo"));

        s.settle();
        const QPoint again(int(s.xOf(2.0)), int(s.yOf(20 * std::log10(0.5))));
        QTest::mousePress(s.chart(), Qt::LeftButton, {}, again);
        QTRY_VERIFY_WITH_TIMEOUT(!s.area()->longPressPending(), kConditionLimitMs);
        // A second long press on the soloed trace makes all four visible again.
        QTest::mouseRelease(s.chart(), Qt::LeftButton, {}, again);
        QCOMPARE(s.state.paramVisible(), (std::vector<bool>(4, true)));
        QCOMPARE(s.bar.currentText(), QString("All plots restored"));

        // Moving more than 10 px cancels the press; exactly 10 keeps it.
        s.area()->startLongPressTimer(QPointF(100, 100), false, 500, 400);
        QTest::mouseMove(s.chart(), QPoint(110, 100));  // no button: only the hover
        QVERIFY(s.area()->longPressPending());
        QTest::mousePress(s.chart(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(s.chart(), QPoint(110, 100));
        QVERIFY(s.area()->longPressPending());
        QTest::mouseMove(s.chart(), QPoint(111, 100));
        QVERIFY(!s.area()->longPressPending());
        QTest::mouseRelease(s.chart(), Qt::LeftButton, {}, QPoint(111, 100));
    }

    void hoverReadsTheDataUnderThePointer() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // The pointer is one pixel right of 2.0 GHz, and settle fills in the hover state before it
        // is read.
        QTest::mouseMove(s.chart(), QPoint(int(s.xOf(2.0)) + 1, 300));
        s.settle();
        QVERIFY(s.state.hoverPos().has_value());
        // The read-out maps across the chart's own width, a little narrower than the handlers'.
        QVERIFY(std::abs(*s.state.hoverFreqGhz() - 2.0) < 0.05);
        // There are four rows, one per trace, in S11, S21, S12, S22 order. S12 reads 20·log10(0.5)
        // ≈ -6.02 dB at any frequency.
        const auto& c = s.area()->hoverLayer()->content();
        QVERIFY(c.header.endsWith(" GHz  [dB]"));
        QCOMPARE(c.rows.size(), std::size_t(4));
        QCOMPARE(c.rows[2].label, QString("S12 [D1]"));
        QCOMPARE(c.rows[2].value, QString("-6.02 dB"));
        QVERIFY(!s.area()->hoverLayer()->boxRect().isEmpty());
        // Over the Y labels the crosshair goes and the font hint names the Y ticks.
        QTest::mouseMove(s.chart(), QPoint(int(s.left()) - 5, 300));
        // Left of the plot, over the tick labels, the hover is cleared.
        QVERIFY(!s.state.hoverPos().has_value());
        QCOMPARE(s.chart()->toolTip(), QString("Double-click to set Y axis tick font"));
    }

    void rangeZoomAndReferenceLines() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // Zoom mode shows a frequency-zoom overlay, which is found by its kind among the view's
        // RangeOverlay children.
        s.state._toggleXZoomMode();
        s.settle();
        auto overlays = s.view.findChildren<RangeOverlay*>();
        RangeOverlay* fz = nullptr;
        for (auto* o : overlays)
            if (o->kind() == RangeOverlay::Kind::freqZoom) fz = o;
        QVERIFY(fz && fz->isVisible());
        const double L = s.left(), W = fz->width();
        const ViewRange v = s.state.freqView();
        // The overlay maps positions using its own width W, so they are computed from it rather
        // than from the fixture's xOf.
        auto xAt = [&](double f) { return int(std::round(L + (f - v.start) / v.span() * (W - L))); };
        QTest::mousePress(fz, Qt::LeftButton, {}, QPoint(xAt(1.5), 100));
        QTest::mouseMove(fz, QPoint(xAt(2.0), 100));
        // While dragging, the end of the range is held as xZoomEnd.
        QVERIFY(s.state.xZoomEnd().has_value());
        QTest::mouseRelease(fz, Qt::LeftButton, {}, QPoint(xAt(2.0), 100));
        // Releasing zooms the view to the dragged 1.5 to 2.0 GHz and leaves zoom mode.
        QVERIFY(std::abs(s.state.freqView().start - 1.5) < 0.01 &&
                std::abs(s.state.freqView().end - 2.0) < 0.01);
        QVERIFY(!s.state.xZoomMode());

        // A vertical line follows the pointer until the button commits it.
        s.state._vLineTap();
        s.settle();
        RangeOverlay* vl = nullptr;
        // The list collected before _vLineTap is searched again, so the vLine overlay must already
        // be among those children.
        for (auto* o : overlays)
            if (o->kind() == RangeOverlay::Kind::vLine) vl = o;
        QVERIFY(vl->isVisible());
        // A click at mid-width commits the line at the middle of the 1.5 to 2.0 GHz view, 1.75
        // GHz.
        QTest::mouseClick(vl, Qt::LeftButton, {}, QPoint(int(L + (W - L) / 2), 100));
        QVERIFY(std::abs(*s.state.vLineLive() - 1.75) < 0.01);
    }

    void aNarrowBandSetZoomsByEveryGesture() {
        Screen s(crystal("xtal.s2p"));
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        const ViewRange data = s.state.freqView();
        // The first view is the crystal's full 10 Hz, which is 10e-9 in GHz.
        QVERIFY(std::abs(data.span() - 10e-9) < 1e-15);
        const QPointF mid(s.xOf(data.start / 2 + data.end / 2), s.chart()->height() / 2.0);
        // Ten notches in should leave 1.1^-10 ≈ 0.386 of the span, so the wheel still works at the
        // hertz scale.
        for (int i = 0; i < 10; ++i) wheel(s.chart(), mid, QPoint(0, 120));
        QVERIFY(std::abs(s.state.freqView().span() / data.span() - std::pow(1.1, -10)) < 1e-6);

        // A second set and a move in the list keep the narrowed view.
        s.state.addFile(crystal("xtal2.s2p"));
        // After a second set is added and five more notches are turned, the view must stay under
        // 90 % of the data span.
        for (int i = 0; i < 5; ++i) wheel(s.chart(), mid, QPoint(0, 120));
        const ViewRange narrowed = s.state.freqView();
        QVERIFY(narrowed.span() < 0.9 * data.span());
        // Reordering the files leaves the view exactly as it was.
        s.state.moveFile(0, 1);
        QCOMPARE(s.state.freqView(), narrowed);

        // A typed 5 Hz view narrows at the next wheel step.
        s.state.setFreqRangeGhz(32765e-9, 32770e-9);
        s.settle();
        // One notch in the middle of the typed 32765 to 32770 Hz window gives 5 Hz / 1.1.
        wheel(s.chart(), QPointF(s.xOf(32767.5e-9), 100), QPoint(0, 120));
        QVERIFY(std::abs(s.state.freqView().span() - 5e-9 / 1.1) < 1e-16);

        // A drag across 40 % of the chart zooms to what it crossed.
        s.state._resetView();
        // After a reset to the whole 10 Hz, a drag from 30 % to 70 % of the overlay width crosses
        // 40 % of it.
        s.state._toggleXZoomMode();
        s.settle();
        RangeOverlay* fz = nullptr;
        for (auto* o : s.view.findChildren<RangeOverlay*>())
            if (o->kind() == RangeOverlay::Kind::freqZoom) fz = o;
        QVERIFY(fz && fz->isVisible());
        const double L = s.left(), W = fz->width();
        QTest::mousePress(fz, Qt::LeftButton, {}, QPoint(int(L + 0.3 * (W - L)), 100));
        QTest::mouseMove(fz, QPoint(int(L + 0.7 * (W - L)), 100));
        QTest::mouseRelease(fz, Qt::LeftButton, {}, QPoint(int(L + 0.7 * (W - L)), 100));
        QVERIFY(!s.state.xZoomMode());
        QVERIFY(std::abs(s.state.freqView().span() / data.span() - 0.4) < 0.01);
    }

    void aViewBetweenTwoPointsDrawsTheLineCrossingIt() {
        // Points every 0.1 GHz; the view 1.52 to 1.58 GHz holds none of them.
        std::vector<double> ghz;
        // This makes 21 points, from 1.0 to 3.0 GHz, so 1.52 to 1.58 GHz lies between the points
        // at 1.5 and 1.6.
        for (int i = 0; i <= 20; ++i) ghz.push_back(1.0 + 0.1 * i);
        Screen s(pointsAt("amp.s2p", ghz));
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        for (ChartType type : {ChartType::magnitudeDB, ChartType::phase, ChartType::groupDelay}) {
            s.state._chooseChartType(type);
            s.state.setFreqRangeGhz(1.52, 1.58);
            s.settle();
            // Waits out any animation so that shownData holds the final series.
            QTRY_VERIFY(!s.chart()->isAnimating());
            const LineChartData& d = s.chart()->shownData();
            int traces = 0;
            for (const LineSeries& series : d.series) {
                // A series with fewer than two points draws no line and is not counted.
                if (series.points.size() < 2) continue;
                ++traces;
                // The line is clipped exactly at the view's edges, interpolated between the points
                // at 1.5 and 1.6 GHz.
                QCOMPARE(series.points.front().x, 1.52);
                QCOMPARE(series.points.back().x, 1.58);
                // Drawn inside the Y view the automatic scale chose.
                for (const ChartPoint& p : series.points)
                    QVERIFY(p.y >= d.yRange.start && p.y <= d.yRange.end);
            }
            QCOMPARE(traces, 4);
        }
    }

    void aTraceWhoseDelaysAllLieBeyondTheCutIsScaledTo() {
        Screen s(crystal("xtal.s2p"));
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.state._chooseChartType(ChartType::groupDelay);
        s.settle();
        // S21's delays run from about 5e6 to 1.9e8 ns; S11's lie near zero: the axis takes in both.
        const ViewRange y = s.state.yView();
        QVERIFY2(y.end > 1.5e8 && y.start < 0, qPrintable(QString("%1 .. %2").arg(y.start).arg(y.end)));
        // The wheel widens it no further, and narrows it by its step.
        const QPointF mid(s.xOf(32768e-9), s.chart()->height() / 2.0);
        // One notch out leaves the span unchanged, since the axis already covers all the data.
        wheel(s.chart(), mid, QPoint(0, -120));
        QVERIFY(std::abs(s.state.yView().span() / y.span() - 1) < 1e-9);
        wheel(s.chart(), mid, QPoint(0, 120));
        QVERIFY(std::abs(s.state.yView().span() * 1.1 / y.span() - 1) < 1e-9);
    }

    void tickLabelsNeitherOverlapNorAreCut() {
        // These are the gaps between 1.0 and the next double above it, and between 1e12 and its
        // next double, giving views only one or a few representable steps wide.
        const double ulp1 = std::nextafter(1.0, 2.0) - 1.0, ulp12 = std::nextafter(1e12, 2e12) - 1e12;
        struct Case {
            const char* what;
            RFFilePtr set;
            std::optional<ViewRange> typed;
            int plusPresses = 0;
        };
        // The cases cover spans of one and 88 representable steps, a typed view 1e-16 GHz (1e-7
        // Hz) wide, a span from 0 to 1e12 GHz, and a crystal after repeated Y zoom steps.
        const std::vector<Case> cases{
            {"one rounding step at 1 GHz", pointsAt("a.s2p", {1.0, 1.0 + ulp1}), {}},
            {"88 rounding steps at 1e12 GHz", pointsAt("b.s2p", {1e12, 1e12 + 88 * ulp12}), {}},
            {"typed crystal view", crystal("c.s2p"), ViewRange{0.000032767, 0.0000327670000001}},
            {"0 Hz to 1e12 GHz", pointsAt("d.s2p", {0.0, 1e12}), {}},
            {"crystal, + pressed 150 times", crystal("e.s2p"), ViewRange{32767e-9, 32767.5e-9}, 150},
        };
        for (const Case& c : cases) {
            // A fresh Screen for each case keeps one case's view from affecting the next.
            Screen s(c.set);
            QVERIFY(QTest::qWaitForWindowExposed(&s.view));
            if (c.typed) s.state.setFreqRangeGhz(c.typed->start, c.typed->end);
            for (int i = 0; i < c.plusPresses; ++i) s.state._yZoom(0.7);
            s.settle();
            QTRY_VERIFY(!s.chart()->isAnimating());
            const QRectF plot = s.chart()->plotRect();
            // true selects the bottom axis labels and false the left ones.
            const auto bottom = s.chart()->tickLabels(true), left = s.chart()->tickLabels(false);
            QStringList texts;
            for (const auto& l : bottom) texts << l.text.text;
            QVERIFY2(bottom.size() >= 2, qPrintable(c.what + (": " + texts.join(" | "))));
            // Bottom labels must come in order with a gap, each box starting right of the previous
            // box's end.
            for (std::size_t i = 1; i < bottom.size(); ++i)
                QVERIFY2(bottom[i].box.left() > bottom[i - 1].box.right(),
                         qPrintable(c.what + (": " + texts.join(" | "))));
            // Each bottom label must fit between the plot's left edge and the widget's right edge.
            for (const auto& l : bottom)
                QVERIFY2(l.box.left() >= plot.left() && l.box.right() <= s.chart()->width(),
                         qPrintable(l.text.text));
            texts.clear();
            for (const auto& l : left) texts << l.text.text;
            QVERIFY2(left.size() >= 2, qPrintable(c.what + (": " + texts.join(" | "))));
            // Left labels may run in either direction; either order passes as long as the boxes
            // don't overlap.
            for (std::size_t i = 1; i < left.size(); ++i)
                QVERIFY2(left[i].box.top() >= left[i - 1].box.bottom() ||
                             left[i].box.bottom() <= left[i - 1].box.top(),
                         qPrintable(texts.join(" | ")));
            // Between the title's band and the plot: never cut at the edge, never over the title.
            for (const auto& l : left)
                QVERIFY2(
                    l.box.left() >= s.chart()->shownData().left.titleSize && l.box.right() <= plot.left(),
                    qPrintable(c.what + (": " + l.text.text)));
            // The pointer maths place the plot where it is painted.
            QCOMPARE(chartAxisSizes(s.state).leftWidth(), plot.left());
        }
    }

    void smithChartShowsInTheScreenWithItsHover() {
        Screen s;
        s.state.setChartTypeByName("smithChart");
        s.settle();
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        auto* frame = s.area()->smithFrame();
        QVERIFY(frame->isVisible());
        QVERIFY(!s.chart()->isVisible());
        // There is one trace per S-parameter of the two-port.
        QCOMPARE(frame->chartView()->traces().size(), std::size_t(4));
        QVERIFY(s.state.smithPlotSize() > 0);

        // Hover over S12 (Γ = 0.5).
        auto vp = frame->chartView()->viewport();
        // S12's constant 0.5 + 0j maps to a single pixel on the Smith chart.
        const auto px = vp.toPixel(Complex{0.5, 0});
        QTest::mouseMove(frame->chartView(), QPoint(int(px.x), int(px.y)));
        QTRY_VERIFY(!frame->hoverLayer()->boxRect().isEmpty());

        // The wheel zooms the Smith view about the pointer.
        const ViewRange x0 = s.state.smithXView();
        wheel(frame->chartView(), QPointF(px.x, px.y), QPoint(0, 120));
        // The Smith view uses the same 1.1 factor per notch as the rectangular chart.
        QVERIFY(std::abs(s.state.smithXView().span() - x0.span() / 1.1) < 1e-9);

        // A long press on the S12 trace (its own points) shows it alone.
        vp = frame->chartView()->viewport();
        // The viewport is read again because the zoom changed the mapping from Γ to pixels.
        const auto on12 = vp.toPixel(Complex{0.5, 0});
        QTest::mousePress(frame->chartView(), Qt::LeftButton, {}, QPoint(int(on12.x), int(on12.y)));
        QTRY_VERIFY_WITH_TIMEOUT(!s.area()->longPressPending(), kConditionLimitMs);
        QTest::mouseRelease(frame->chartView(), Qt::LeftButton, {}, QPoint(int(on12.x), int(on12.y)));
        QCOMPARE(s.state.paramVisible(), (std::vector<bool>{false, false, true, false}));

        // A drag pans the Smith view.
        s.settle();
        const ViewRange x1 = s.state.smithXView();
        // A 40 px drag to the right should move the visible real-axis range down with its span
        // kept.
        QTest::mousePress(frame->chartView(), Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(frame->chartView(), QPoint(240, 200));
        QTest::mouseRelease(frame->chartView(), Qt::LeftButton, {}, QPoint(240, 200));
        QVERIFY(s.state.smithXView().start < x1.start);
        QVERIFY(std::abs(s.state.smithXView().span() - x1.span()) < 1e-9);

        // Choosing a format from the selector reaches the state and its observable name.
        QSignalSpy names(&s.state, &RFGraphScreenState::smithFormatNotified);
        // Emitting the frame's signal directly stands in for a choice made in its selector, and
        // the spy attached just before it catches the notification.
        emit frame->formatChosen(SmithDataFormat::magPhase);
        QCOMPARE(s.state.smithFormat(), SmithDataFormat::magPhase);
        QCOMPARE(names.takeLast().at(0).toString(), QString("magPhase"));
    }

    void copiedImageIsThreeTimesTheChart() {
        Screen s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // The clipboard is cleared first, so a stale image cannot satisfy the wait below.
        QGuiApplication::clipboard()->clear();
        // The expected size comes from the chart's grandparent widget, not from the chart or its
        // plot.
        const QSize area = s.chart()->parentWidget()->parentWidget()->size();
        s.state._copyChartToClipboard();
        // The copy finishes asynchronously, so this waits up to 5 s for the image.
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->image().isNull(), 5000);
        QCOMPARE(QGuiApplication::clipboard()->image().size(), area * 3);
        QTRY_VERIFY(!s.state.isCapturingImage());
    }
};

}  // namespace korvex

// QTEST_MAIN supplies main with an application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(korvex::TestChartGestures)
#include "tst_chart_gestures.moc"
