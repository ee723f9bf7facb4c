/*
 * Qt tests of the chart's floating marker panels, the legend and the marker box, on a shown
 * RFGraphScreen. Each test builds a Screen, feeds the state synthetic sweeps and markers, and lets
 * queued work run with settle. It then checks panel positions against the home formulas, the
 * offsets the state stores, the stacking order among the chart's widgets, the scroll bars of a
 * large box, and the box's cell texts against the whole table built by buildMarkerBoxTable. A
 * stored offset changes only on a drag, and only for the chart kind shown.
 */
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <functional>
#include <map>

#include "chart/chart_area.h"
#include "chart/chart_overlays.h"
#include "chart/hover_readout.h"
#include "chart/marker_box.h"
#include "chart/markers/floating_panels.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"

namespace korvex {

namespace {

// 101 points from 1.0 to 3.0 GHz in steps of 0.02, with all four parameters set to the same real
// value mag. A mag of 0.5 reads as about -6.02 dB and 0.25 as -12.04 dB.
RFFilePtr sweep(const std::string& name, double mag) {
    std::vector<TouchstonePoint> pts;
    for (int i = 0; i < 101; ++i)
        pts.emplace_back(1.0 + i / 50.0, SParamList(std::vector<Complex>(4, Complex{mag, 0.0})));
    return makeRFFile(name, std::move(pts));
}

}  // namespace

class TestFloatingPanels : public QObject {
    Q_OBJECT

    struct Screen {
        // state must stay declared before view. Members are built in declaration order, and the
        // view is given the state's address.
        RFGraphScreenState state;
        RFGraphScreen view{&state};
        Screen() {
            view.resize(1000, 800);
            view.show();
            // Geometry and visibility checks only mean something once the window is exposed. A
            // failed wait marks the test failed and ends the constructor early.
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
        FloatingMarkerPanels* panels() const { return view.chartArea()->floatingPanels(); }
        // Lets the deferred rebuilds (and the ones that placing a panel asks for) run.
        void settle() {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        }
    };

  private slots:
    // Each chart kind shows its panels at their homes, worked out from its own area; a home is not
    // the user's choice, so nothing is stored (and nothing is saved) until a drag.
    void shownAtTheirHomesPerChartKindWithoutStoringThem() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        s.addFile(sweep("b.s2p", 0.25));
        sc.settle();
        // The spy starts after the files are added, so it counts only the changes that follow.
        QSignalSpy changes(&s, &RFGraphScreenState::changed);
        s.replaceMarkersGhz({1.5, 2.0});
        sc.settle();
        auto* legend = sc.panels()->legend(false);
        auto* box = sc.panels()->markerBox(false);
        QVERIFY(legend->isVisible());
        QVERIFY(box->isVisible());
        QCOMPARE(changes.count(), 1);  // the markers only: placing a panel asks for no redraw
        const QWidget* stack = sc.view.region("chartStack");
        // w is the chart stack's width less 20. The legend's home is (max(0, w/2 - 60), 8) and the
        // box's home is ((w - 200)/2, 0.62·h). For example, w = 900 puts the legend at x = 390.
        const double w = stack->width() - 20.0, h = stack->height();
        QCOMPARE(legend->pos(), QPoint(static_cast<int>(std::max(0.0, w / 2 - 60)), 8));
        QCOMPARE(box->pos(), QPoint(static_cast<int>((w - 200) / 2), static_cast<int>(0.62 * h)));
        for (int kind : {0, 1}) {
            // Both chart kinds, 0 and 1, still hold their initial stored offsets, because showing
            // a panel at home writes nothing.
            QCOMPARE(s.legendOffset()[kind], QPointF(9999, 8));
            QCOMPARE(s.markerBoxOffset()[kind], QPointF(9999, 9999));
        }

        // Row 0 holds the headings, row 1 the marker frequencies, and each later row one data set;
        // column 0 names the row and column m holds marker Mm. Row 3, column 1 is the second set
        // at M1: 20·log10(0.25) = -12.04 dB.
        QCOMPARE(box->cellText(0, 0), QString("Trace"));
        QCOMPARE(box->cellText(0, 2), QString("M2"));
        QCOMPARE(box->cellText(1, 1), QString("1.500G"));
        QCOMPARE(box->cellText(2, 0), QString("D1"));
        QCOMPARE(box->cellText(3, 1), QString("-12.04dB"));
        QCOMPARE(legend->entries().size(), std::size_t{2});
        QCOMPARE(legend->entries()[1].text, QString("D2-b.s2p"));
        QCOMPARE(legend->entries()[1].color, QColor::fromRgba(RFGraphScreenState::paletteColor(1)));

        // A wider area moves a panel that was never placed to its new home.
        sc.view.resize(1200, 800);
        sc.settle();
        const double wider = stack->width() - 20.0;
        QVERIFY(wider > w);
        // An unplaced legend follows its formula again, moving half a pixel for each extra pixel
        // of w.
        QCOMPARE(legend->pos().x(), static_cast<int>(wider / 2 - 60));

        s._chooseChartType(ChartType::smithChart);
        sc.settle();
        QVERIFY(!box->isVisible());
        auto* smithBox = sc.panels()->markerBox(true);
        QVERIFY(smithBox->isVisible());
        // On the Smith chart the box's home uses the plot area's width for both axes: x = max(0,
        // (side - 200)/2) and y = 0.62·side.
        const double side = sc.view.chartArea()->smithFrame()->plotArea()->width();
        QCOMPARE(smithBox->pos(),
                 QPoint(static_cast<int>(std::max(0.0, (side - 200) / 2)), static_cast<int>(0.62 * side)));
        // Showing the Smith kind stores nothing for it either.
        QCOMPARE(s.markerBoxOffset()[1], QPointF(9999, 9999));
    }

    // A drag moves a panel from where it is shown, its home the first time, and stores the place
    // for the chart kind shown only.
    void aDragStartsAtTheHomeAndKeepsThePlace() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        s.replaceMarkersGhz({1.5});
        sc.settle();
        auto* legend = sc.panels()->legend(false);
        auto* box = sc.panels()->markerBox(false);
        const QPoint legendHomePos = legend->pos(), boxHomePos = box->pos();
        // onDrag takes a displacement in pixels from where the panel is shown, here its home.
        legend->onDrag(-30, 40);
        box->onDrag(12, -20);
        sc.settle();
        const QWidget* stack = sc.view.region("chartStack");
        const double w = stack->width() - 20.0, h = stack->height();
        // The stored offset is the home plus the drag, and it is stored for kind 0 only. The homes
        // are computed by legendHome and markerBoxHome from the same w and h.
        const ChartPoint legendAt = legendHome(w, h), boxAt = markerBoxHome(w, h);
        QCOMPARE(s.legendOffset()[0], QPointF(legendAt.x - 30, legendAt.y + 40));
        QCOMPARE(s.markerBoxOffset()[0], QPointF(boxAt.x + 12, boxAt.y - 20));
        QCOMPARE(legend->pos(), legendHomePos + QPoint(-30, 40));
        QCOMPARE(box->pos(), boxHomePos + QPoint(12, -20));
        QCOMPARE(s.legendOffset()[1], QPointF(9999, 8));
        QCOMPARE(s.markerBoxOffset()[1], QPointF(9999, 9999));

        // A placed panel stays where the user put it when the area grows.
        sc.view.resize(1200, 800);
        sc.settle();
        // Once dragged, the legend stays where it was dropped and no longer follows its home.
        QCOMPARE(legend->pos(), legendHomePos + QPoint(-30, 40));
    }

    // Whatever is shown or hidden, and in whatever order, the read-out lies over the marker box and
    // the legend on both chart kinds, and the Smith format selector between them.
    void theReadOutStaysAboveThePanels() {
        using Step = std::function<void(RFGraphScreenState&)>;
        // Each step changes one part of the state. The sequences below run the steps in orders
        // that show, hide and rebuild the panels, the read-out and the Smith frame's widgets.
        const std::map<QString, Step> steps{
            {"markers",
             [](RFGraphScreenState& s) {
                 s.replaceMarkersGhz({1.5, 2.0});
             }},
            {"noMarkers", [](RFGraphScreenState& s) { s.replaceMarkersGhz({}); }},
            {"legendOff", [](RFGraphScreenState& s) { s.setShowLegend(false); }},
            {"legendOn", [](RFGraphScreenState& s) { s.setShowLegend(true); }},
            {"boxOff", [](RFGraphScreenState& s) { s.setShowMarkerBox(false); }},
            {"boxOn", [](RFGraphScreenState& s) { s.setShowMarkerBox(true); }},
            {"smith", [](RFGraphScreenState& s) { s._chooseChartType(ChartType::smithChart); }},
            {"rect", [](RFGraphScreenState& s) { s._chooseChartType(ChartType::magnitudeDB); }},
            {"hover", [](RFGraphScreenState& s) { s.setHover(QPointF(300, 300), 1.5); }},
            {"noHover", [](RFGraphScreenState& s) { s.clearHover(); }},
            {"lines",
             [](RFGraphScreenState& s) {
                 // The horizontal line's tap, live value and second tap, then the same for the
                 // vertical line.
                 s._hLineTap();
                 s.setReferenceLineLive(true, -6.0);
                 s._hLineTap();
                 s._vLineTap();
                 s.setReferenceLineLive(false, 2.0);
                 s._vLineTap();
             }},
            {"zoom", [](RFGraphScreenState& s) { s._toggleXZoomMode(); }},
        };
        const std::vector<QStringList> sequences{
            {"markers", "hover", "smith", "legendOff", "legendOn", "boxOff", "boxOn"},
            {"smith", "markers", "rect", "lines", "zoom", "smith", "rect", "noHover", "hover"},
            {"boxOff", "legendOff", "markers", "boxOn", "legendOn", "smith", "noMarkers", "markers", "rect"},
            {"lines", "markers", "boxOff", "boxOn", "zoom", "legendOff", "legendOn"},
        };
        // In Qt, a widget's place in its parent's child list is its stacking order. A later index
        // is drawn above an earlier one, so a larger z means on top.
        auto z = [](const QWidget* w) { return w->parentWidget()->children().indexOf(w); };
        for (const QStringList& sequence : sequences) {
            Screen sc;
            auto& s = sc.state;
            s.addFile(sweep("a.s2p", 0.5));
            sc.settle();
            // done keeps the steps run so far and is printed with any failed check, naming the
            // sequence and the step that broke the order.
            QString done;
            for (const QString& step : sequence) {
                steps.at(step)(s);
                sc.settle();
                done += step + " ";
                const bool smith = s.chartType() == ChartType::smithChart;
                // The box and legend checked are those of the chart kind shown after the step.
                const QWidget* box = sc.panels()->markerBox(smith);
                const QWidget* legend = sc.panels()->legend(smith);
                if (smith) {
                    const SmithChartFrame* frame = sc.view.chartArea()->smithFrame();
                    // The format selector is found as a QComboBox child of the Smith frame.
                    const QWidget* format = frame->findChild<QComboBox*>();
                    QVERIFY2(z(frame->hoverLayer()) > z(format), qPrintable(done));
                    QVERIFY2(z(format) > z(box), qPrintable(done));
                    QVERIFY2(z(box) > z(legend), qPrintable(done));
                    QVERIFY2(z(legend) > z(frame->chartView()), qPrintable(done));
                } else {
                    // On the rectangular chart the read-out is the chart area's hover layer. It
                    // must lie above the box, the box above the legend, and the legend above the
                    // frequency-range label and every range overlay.
                    const QWidget* readout = sc.view.chartArea()->hoverLayer();
                    QVERIFY2(z(readout) > z(box), qPrintable(done));
                    QVERIFY2(z(box) > z(legend), qPrintable(done));
                    QVERIFY2(z(legend) > z(sc.view.region("freqRangeLabel")), qPrintable(done));
                    for (const QWidget* o : sc.view.chartArea()->rangeOverlays())
                        QVERIFY2(z(legend) > z(o), qPrintable(done));
                    // Only the chart stack's direct push buttons are compared, and the read-out
                    // must cover each of them. viewButton0 in turn stays above the read-out.
                    for (const auto* b :
                         sc.view.region("chartStack")
                             ->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
                        QVERIFY2(z(readout) > z(b), qPrintable(done));
                    QVERIFY2(z(sc.view.region("viewButton0")) > z(readout), qPrintable(done));
                }
            }
        }
    }

    void dragStopsBeforeTheEdges() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        s.replaceMarkersGhz({1.5});
        sc.settle();
        const QWidget* stack = sc.view.region("chartStack");
        const double w = stack->width() - 20.0, h = stack->height();
        // Drags far past each edge are clamped. The box stops at x = w - 40 and y = 0, and the
        // legend at x = w - 20 and y = h - 20, so part of each panel stays inside the stack.
        sc.panels()->markerBox(false)->onDrag(5000, -5000);
        sc.panels()->legend(false)->onDrag(5000, 5000);
        sc.settle();
        QCOMPARE(s.markerBoxOffset()[0], QPointF(w - 40, 0));
        QCOMPARE(s.legendOffset()[0], QPointF(w - 20, h - 20));
        // The shown position matches the clamped offset, truncated to an integer.
        QCOMPARE(sc.panels()->markerBox(false)->pos(), QPoint(static_cast<int>(w - 40), 0));
    }

    // A box of many markers ends at the chart's right edge and scrolls its marker columns there, the
    // first column staying in view; a box that fits has no bar.
    void aWideBoxScrollsInsideTheChart() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        std::vector<double> ghz;
        // Twelve markers from 1.1 to 2.75 GHz make twelve marker columns, more than fit beside the
        // trace column at this width.
        for (int i = 0; i < 12; ++i) ghz.push_back(1.1 + 0.15 * i);
        s.replaceMarkersGhz(ghz);
        sc.settle();
        auto* box = sc.panels()->markerBox(false);
        QVERIFY(box->isVisible());
        const double w = sc.view.region("chartStack")->width() - 20.0;
        // The box ends left of the chart's right edge even though its columns do not fit.
        QVERIFY(box->geometry().right() < w);
        auto* bar = box->scrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(box->cellText(0, 12), QString("M12"));
        bar->setValue(bar->maximum());
        // At the bar's maximum, the last column ends within the box's inner width (with a 0.5 px
        // tolerance). M1 lies under the fixed first column, and the first column keeps its 1 px
        // left inset.
        const QRectF last = box->cellRect(0, 12), first = box->cellRect(0, 0);
        QVERIFY(last.right() <= box->width() - 1 + 0.5);
        QVERIFY(box->cellRect(0, 1).right() <= first.right());  // M1 has slid under the first column
        QCOMPARE(first.left(), 1.0);

        // With one marker everything fits, so the bar hides and column 1 begins right where the
        // first column ends.
        s.replaceMarkersGhz({1.5});
        sc.settle();
        QVERIFY(!bar->isVisible());
        QCOMPARE(box->cellRect(0, 1).left(), first.right());
    }

    // A box and a legend of hundreds of sets stay inside the chart: the box keeps its headings and
    // scrolls the sets' rows up to the last one; the legend lays only the lines that can show.
    void aTallBoxAndLegendStayInsideTheChart() {
        Screen sc;
        auto& s = sc.state;
        std::vector<RFFilePtr> sets;
        // 300 sets of 11 points, each with values of its own, so the box needs 2 + 300 rows.
        for (int k = 0; k < 300; ++k) {
            std::vector<TouchstonePoint> pts;
            for (int i = 0; i < 11; ++i)
                pts.emplace_back(1.0 + 0.2 * i,
                                 SParamList{Complex{0.3 + 0.001 * k, -0.1 * i}, Complex{5.6, 0.2 * k},
                                            Complex{0.03, 0.001 * i}, Complex{0.25, 0.002 * k}});
            sets.push_back(makeRFFile("amp" + std::to_string(k) + ".s2p", std::move(pts)));
        }
        s.addFiles(sets);
        s.replaceMarkersGhz({1.5});
        sc.settle();
        const double h = sc.view.region("chartStack")->height();
        auto* box = sc.panels()->markerBox(false);
        QVERIFY(box->isVisible());
        QVERIFY2(box->geometry().bottom() < h, qPrintable(QString::number(box->geometry().bottom())));
        auto* rows = box->rowScrollBar();
        QVERIFY(rows->isVisible());
        const int last = static_cast<int>(box->rowCount()) - 1;
        // Two heading rows plus 300 data rows put the last row at index 2 + 299.
        QCOMPARE(last, 2 + 299);
        QVERIFY(box->cellRect(last, 0).top() > box->height());  // out of view until scrolled
        rows->setValue(rows->maximum());
        const QRectF heading = box->cellRect(0, 0), lastRow = box->cellRect(last, 1);
        // Scrolled to the end, the heading row stays at the top inset, and the last data row lies
        // between the frequency row and the box's bottom.
        QCOMPARE(heading.top(), 1.0);
        QVERIFY(lastRow.top() >= box->cellRect(1, 1).bottom() && lastRow.bottom() <= box->height());
        QVERIFY(!box->cellText(last, 1).isEmpty());
        // The wheel over the box scrolls its rows, not the chart.
        const ViewRange before = s.freqView();
        rows->setValue(0);
        // One wheel notch down (an angle delta of -120) over the box moves its row bar by 3 and
        // leaves the state's frequency view unchanged.
        QWheelEvent wheel(QPointF(10, 40), box->mapToGlobal(QPointF(10, 40)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
        QCOMPARE(rows->value(), 3);
        QCOMPARE(s.freqView(), before);

        auto* legend = sc.panels()->legend(false);
        QVERIFY(legend->isVisible());
        // The legend holds fewer entries than there are sets. It starts above the stack's bottom
        // and reaches to within 20 px of it.
        QVERIFY(legend->entries().size() < sets.size());
        QVERIFY(legend->geometry().top() < h && legend->geometry().bottom() >= h - 20);
    }

    // The rows a box of hundreds of sets makes as they come into view read as the whole table
    // would, before and after a marker is dragged.
    void rowsMadeInViewReadAsTheWholeTable() {
        Screen sc;
        auto& s = sc.state;
        std::vector<RFFilePtr> sets;
        for (int k = 0; k < 300; ++k)
            sets.push_back(sweep("s" + std::to_string(k) + ".s2p", 0.9 - 0.002 * k));
        sets[298]->isVisible = false;
        s.addFiles(sets);
        s.replaceMarkersGhz({1.5, 2.0});
        sc.settle();
        auto* box = sc.panels()->markerBox(false);
        QVERIFY(box->rowScrollBar()->isVisible());
        // Builds the complete table from the inputs the state holds. It then compares the row
        // count, the frequency row, and up to five rows from the top of the view at the first and
        // last scroll positions.
        const auto agrees = [&] {
            MarkerBoxInput in;
            in.files = &s.files();
            in.paramVisible = &s.paramVisible();
            in.loadedPortCount = s.loadedFilePortCount();
            in.markersGhz = s.markers();
            in.freqStepGhz = s.readoutFreqStepGhz();
            const MarkerBoxTable whole = buildMarkerBoxTable(in);
            QCOMPARE(box->rowCount(), 2 + whole.rows.size());
            for (int m = 0; m < 2; ++m)
                QCOMPARE(box->cellText(1, m + 1), QString::fromStdString(whole.freqTexts[m]));
            for (int value : {0, box->rowScrollBar()->maximum()}) {
                box->rowScrollBar()->setValue(value);
                // At scroll value v the rows shown start at 2 + v. The loop stops at the table's
                // end or five rows in.
                for (int r = 2 + value; r < static_cast<int>(box->rowCount()) && r < 2 + value + 5; ++r) {
                    const auto& row = whole.rows[static_cast<std::size_t>(r - 2)];
                    QCOMPARE(box->cellText(r, 0), QString::fromStdString(row.label));
                    for (int m = 0; m < 2; ++m)
                        QCOMPARE(box->cellText(r, m + 1), QString::fromStdString(row.values[m]));
                }
            }
        };
        agrees();
        // The last row is labelled D300 even though set 298 is hidden, so labels follow the set's
        // place in the list.
        QCOMPARE(box->cellText(static_cast<int>(box->rowCount()) - 1, 0), QString("D300"));
        // selectMarker counts from 0, so index 1 is M2, whose frequency sits in column 2 of row 1.
        s.selectMarker(1);
        s.dragSelectedMarkerTo(2.37);
        sc.settle();
        QCOMPARE(box->cellText(1, 2), QString("2.370G"));
        // The table is checked again after the drag, because the rows in view must follow the
        // moved marker.
        agrees();
    }

    void absentWithoutDataMarkersOrSwitch() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(sweep("a.s2p", 0.5));
        sc.settle();
        // A visible set without markers shows the legend but no box.
        QVERIFY(sc.panels()->legend(false)->isVisible());
        QVERIFY(!sc.panels()->markerBox(false)->isVisible());  // no marker
        s.replaceMarkersGhz({1.5});
        s.setShowLegend(false);
        sc.settle();
        QVERIFY(!sc.panels()->legend(false)->isVisible());
        QVERIFY(sc.panels()->markerBox(false)->isVisible());
        // With every set hidden the box has no rows and hides too, even though a marker is set.
        s.setFilesVisible(s.files(), false);
        sc.settle();
        QVERIFY(!sc.panels()->markerBox(false)->isVisible());  // no visible set: no rows
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestFloatingPanels)
#include "tst_floating_panels.moc"
