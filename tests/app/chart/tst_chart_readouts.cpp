// What the chart shows after the steps a new user takes: axes, trace names, read-outs and styles
// must describe the data that is loaded now, under the names of the parameters each set has.
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <numbers>

#include "chart/cartesian_chart.h"
#include "chart/chart_file_actions.h"
#include "chart/file_list_panel.h"
#include "chart/hover_readout.h"
#include "chart/line_chart_view.h"
#include "chart/line_style_dialog.h"
#include "chart/line_style_widgets.h"
#include "chart/marker_readout.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_view.h"
#include "chart/trace_visibility_bar.h"
#include "platform/file_dialogs.h"
#include "rf/csv_import.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"

using namespace korvex;

namespace {

QString fixture(const char* name) {
    return QString(KORVEX_TEST_DATA) + "/" + name;
}

// A two-port whose four values differ: |S11| 0.1, |S21| 0.2, |S12| 0.3, |S22| 0.4 from f0 to f1 GHz.
RFFilePtr distinctTwoPort(const std::string& name, double f0 = 1.0, double f1 = 3.0) {
    std::vector<TouchstonePoint> pts;
    for (int k = 0; k <= 20; ++k)
        pts.emplace_back(f0 + (f1 - f0) * k / 20, SParamList{{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}});
    return makeRFFile(name, std::move(pts));
}

// A three-port whose value at row-major position p has magnitude 0.05 * (p + 1).
RFFilePtr threePort(const std::string& name, double f0, double f1) {
    SParamList s;
    for (int p = 0; p < 9; ++p) s.push_back({0.05 * (p + 1), 0.0});
    std::vector<TouchstonePoint> pts;
    for (int k = 0; k <= 10; ++k) pts.emplace_back(f0 + (f1 - f0) * k / 10, s);
    return makeRFFile(name, std::move(pts));
}

// A measured-looking two-port whose S21 delay wanders between about 0.03 and 0.08 ns over 2 to 3 GHz,
// with the small ripple of a real cable; the reflections sit near -20 dB.
RFFilePtr shortDelayTwoPort(const std::string& name) {
    std::vector<TouchstonePoint> pts;
    double phase = 0;
    const int n = 201;
    for (int k = 0; k < n; ++k) {
        const double f = 2.0 + k / double(n - 1);
        const double tauNs = 0.055 + 0.025 * std::sin(6.0 * f) + 0.001 * std::sin(90.0 * f);
        const Complex s21(0.9 * std::cos(phase), 0.9 * std::sin(phase));
        pts.emplace_back(f, SParamList{{0.1, 0.02}, s21, s21, {0.08, -0.03}});
        phase -= 2 * std::numbers::pi * tauNs * (1.0 / (n - 1));
    }
    return makeRFFile(name, std::move(pts));
}

struct Screen {
    RFGraphScreenState state;
    RFGraphScreen view;
    Screen() : view(&state) {
        state.attach();
        view.resize(1200, 800);
        view.show();
    }
    void apply() { view.rebuildNow(); }
    HoverReadoutLayer* hover() const { return view.findChild<HoverReadoutLayer*>("hoverReadout"); }
    LineChartView* chart() const { return view.findChild<LineChartView*>(); }
    // The read-out rows at `ghz`, label -> (value text, dot colour).
    std::map<QString, std::pair<QString, QRgb>> rowsAt(double ghz) {
        state.setHover(QPointF(400, 300), ghz);
        apply();
        std::map<QString, std::pair<QString, QRgb>> out;
        for (const auto& r : hover()->content().rows) out[r.label] = {r.value, r.color.rgba()};
        return out;
    }
};

}  // namespace

class TestChartReadouts : public QObject {
    Q_OBJECT

  private slots:
    void clearLeavesNoTableScaleBehind() {
        Screen s;
        const std::string text =
            textFromFileBytes(readFileBytes(fixture("csv/parts_sheet.csv").toStdString()));
        auto sheet = _parseSpreadSheetCsvToRfFile(text, "parts_sheet.csv");
        QVERIFY(sheet && sheet->tableHeaders);
        s.state.addCsvFile(makeRFFile(std::move(*sheet)));
        QCOMPARE(s.state.chartType(), ChartType::table);
        s.state.clearFiles();
        RFFile bpf = readSharedTouchstonePath(fixture("bpf_2g4.s2p").toStdString()).file;
        QVERIFY(!bpf.s2pData.empty());
        s.state.addFile(makeRFFile(std::move(bpf)));
        s.apply();
        QCOMPARE(s.state.chartType(), ChartType::magnitudeDB);
        // A band-pass filter's stop band lies tens of dB down; a ±1 dB axis would hide every trace.
        QVERIFY2(s.state.yView().start < -20, qPrintable(QString::number(s.state.yView().start)));
        s.state._resetView();
        QVERIFY(s.state.yView().start < -20);
    }

    // The pointer over a chart of hundreds of sets: the read-out follows at once without a rebuild
    // of the screen, and reads the rows its box can show, the first sets' in order.
    void aPointerMoveRefreshesOnlyTheReadOut() {
        Screen s;
        std::vector<RFFilePtr> sets;
        for (int d = 0; d < 400; ++d) {
            std::vector<TouchstonePoint> pts;
            for (int k = 0; k <= 10; ++k)
                pts.emplace_back(
                    1.0 + 0.2 * k,
                    SParamList{{0.1 + 0.001 * d, 0}, {5.6, 0.01 * k}, {0.03, 0.001 * d}, {0.25, -0.01 * k}});
            sets.push_back(makeRFFile("amp" + std::to_string(d) + ".s2p", std::move(pts)));
        }
        s.state.addFiles(sets);
        s.apply();
        QSignalSpy changes(&s.state, &RFGraphScreenState::changed);
        s.state.setHover(QPointF(400, 300), 2.0);
        QCOMPARE(changes.count(), 0);
        const auto& rows = s.hover()->content().rows;
        const std::size_t room = HoverReadoutLayer::rowsThatFit(s.hover()->height());
        QVERIFY(room >= 8);
        QCOMPARE(rows.size(), room);
        QCOMPARE(rows.front().label, QString("S11 [D1]"));
        QCOMPARE(rows[4].label, QString("S11 [D2]"));
        // Every row it read reaches into the layer; the box lies inside it from its top.
        const QRectF box = s.hover()->boxRect();
        QCOMPARE(box.top(), 0.0);
        QVERIFY(box.bottom() > s.hover()->height());
        s.state.clearHover();
        QCOMPARE(changes.count(), 0);
        QVERIFY(!s.hover()->content().showBox);
    }

    void mixedPortCountsKeepEachSetsNames() {
        Screen s;
        s.state.addFile(distinctTwoPort("bpf.s2p"));
        s.state.addFile(threePort("amp.csv", 1.0, 2.0));
        s.apply();
        const auto rows = s.rowsAt(1.5);
        // The two-port keeps its own four names and values; it has no S13 or S33.
        const std::pair<const char*, const char*> twoPort[] = {{"S11 [D1]", "-20.00 dB"},
                                                               {"S21 [D1]", "-13.98 dB"},
                                                               {"S12 [D1]", "-10.46 dB"},
                                                               {"S22 [D1]", "-7.96 dB"}};
        for (const auto& [label, value] : twoPort) {
            QVERIFY2(rows.count(label), label);
            QCOMPARE(rows.at(label).first, QString(value));
        }
        for (const char* absent : {"S13 [D1]", "S31 [D1]", "S33 [D1]"}) QVERIFY2(!rows.count(absent), absent);
        QCOMPARE(rows.at("S23 [D2]").first, QString("-10.46 dB"));  // 0.05 * 6
        // Each dot takes its trace's colour: the colour of the chip with the same name.
        const auto* chips = s.view.findChild<TraceVisibilityBar*>();
        QVERIFY(chips);
        QCOMPARE(rows.at("S21 [D1]").second, RFGraphScreenState::paletteColor(3));  // S21 is chip 3 of 3x3
        QCOMPARE(rows.at("S21 [D2]").second, RFGraphScreenState::paletteColor(3));
        QCOMPARE(rows.at("S12 [D1]").second, RFGraphScreenState::paletteColor(1));

        // Hiding the S12 chip hides the two-port's S12, not the value stored at the same position.
        s.state.toggleParamChip(1);
        const auto hidden = s.rowsAt(1.5);
        QVERIFY(!hidden.count("S12 [D1]") && !hidden.count("S12 [D2]"));
        QVERIFY(hidden.count("S21 [D1]"));
        // The three-port was measured up to 2 GHz only: it has nothing to say at 2.5 GHz.
        const auto beyond = s.rowsAt(2.5);
        QVERIFY(!beyond.empty());
        for (const auto& [label, row] : beyond) QVERIFY2(label.endsWith("[D1]"), qPrintable(label));
    }

    void mixedPortCountsScaleFromTheRightTraces() {
        Screen s;
        s.state.addFile(distinctTwoPort("bpf.s2p"));
        s.state.addFile(threePort("amp.csv", 1.0, 2.0));
        s.state.setParamVisible(std::vector<bool>(9, false));
        s.state.toggleParamChip(
            4);  // S22 alone: -7.96 dB for the two-port, 0.25 (-12.04 dB) for the three-port
        const auto y = s.state.yView();
        QVERIFY2(y.start < -12.04 && y.start > -13 && y.end > -7.96 && y.end < -7,
                 qPrintable(QString("%1 .. %2").arg(y.start).arg(y.end)));
    }

    void singleSetTracesAreColouredPerParameter() {
        Screen s;
        s.state.addFile(distinctTwoPort("bpf.s2p"));
        const auto rows = s.rowsAt(2.0);
        QCOMPARE(rows.size(), std::size_t(4));
        const char* order[] = {"S11 [D1]", "S21 [D1]", "S12 [D1]", "S22 [D1]"};
        for (std::size_t k = 0; k < 4; ++k)
            QCOMPARE(rows.at(order[k]).second, RFGraphScreenState::paletteColor(k));
    }

    void readoutFollowsADragAndStaysInsideTheChart() {
        Screen s;
        for (int d = 0; d < 6; ++d) s.state.addFile(distinctTwoPort("set" + std::to_string(d) + ".s2p"));
        s.apply();
        auto* chart = s.chart();
        QVERIFY(chart);
        const QPointF start(500, 200), end(300, 200);
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, chart->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(chart, &e);
        };
        send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
        const double before = *s.state.hoverFreqGhz();
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int x = 490; x >= 300; x -= 10)
            send(QEvent::MouseMove, QPointF(x, 200), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(s.state.hoverPos()->x(), end.x());
        QVERIFY(std::abs(*s.state.hoverFreqGhz() - before) > 1e-6);

        // Twenty-four rows near the bottom edge: the box is kept inside the chart.
        s.state.setHover(QPointF(400, s.hover()->height() - 30), 2.0);
        s.apply();
        QCOMPARE(s.hover()->content().rows.size(), std::size_t(24));
        const QRectF box = s.hover()->boxRect();
        QVERIFY(!box.isEmpty());
        QVERIFY2(
            box.top() >= 0 && box.bottom() <= s.hover()->height(),
            qPrintable(QString("%1 .. %2 in %3").arg(box.top()).arg(box.bottom()).arg(s.hover()->height())));
    }

    void tickLabelsNeverReadMinusZero_data() {
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        QTest::addColumn<QString>("zero");
        QTest::newRow("whole dB") << -50.0 << 50.0 << "0";
        QTest::newRow("two decimals") << -1.0 << 1.0 << "0.00";
    }
    void tickLabelsNeverReadMinusZero() {
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        QFETCH(QString, zero);
        Screen s;
        s.state.addFile(distinctTwoPort("bpf.s2p"));
        s.state.setYRange(yMin, yMax);
        std::vector<LineSeries> series;
        const LineChartData d = buildCartesianChart(s.state, series);
        QCOMPARE(d.left.tickLabel(-1e-9, d.yRange)->text, zero);
        QCOMPARE(d.left.tickLabel(-0.004, d.yRange)->text, zero);
        QCOMPARE(d.bottom.tickLabel(-0.001, ViewRange{-1, 1})->text, QString("0.00"));
        QCOMPARE(d.bottom.tickLabel(-0.25, ViewRange{-1, 1})->text, QString("-0.25"));
    }

    void neighbouringTickLabelsNeverReadTheSame_data() {
        QTest::addColumn<QString>("chartType");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        QTest::addColumn<int>("decimals");
        QTest::newRow("group delay 0.025..0.085") << "groupDelay" << 0.025 << 0.085 << 3;
        QTest::newRow("group delay 0.03..0.08") << "groupDelay" << 0.03 << 0.08 << 3;
        // Whole-number steps of a tenth of the range stay as they are, uneven or not.
        QTest::newRow("dB -22..0") << "magnitudeDB" << -22.0 << 0.0 << 0;
        QTest::newRow("phase 0.5..1.5") << "phase" << 0.5 << 1.5 << 2;
    }
    void neighbouringTickLabelsNeverReadTheSame() {
        QFETCH(QString, chartType);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        QFETCH(int, decimals);
        Screen s;
        s.state.addFile(shortDelayTwoPort("cable.s2p"));
        s.state.setChartTypeByName(chartType);
        s.state.setYRange(yMin, yMax);
        std::vector<LineSeries> series;
        const LineChartData d = buildCartesianChart(s.state, series);
        QStringList labels;
        for (double v : LineChartView::axisValues(d.yRange, d.left.interval))
            if (const auto t = d.left.tickLabel(v, d.yRange)) labels << t->text;
        QVERIFY2(labels.size() >= 8, qPrintable(labels.join(" ")));
        for (int i = 1; i < labels.size(); ++i)
            QVERIFY2(labels[i] != labels[i - 1], qPrintable(labels.join(" ")));
        // One axis, one count of decimals.
        for (const QString& l : labels)
            QVERIFY2((l.contains('.') ? int(l.size() - l.indexOf('.') - 1) : 0) == decimals,
                     qPrintable(labels.join(" ")));
    }

    void lineStylesShowWhatIsDrawn() {
        Screen s;
        s.state.addFile(distinctTwoPort("a.s2p"));
        s.state.addFile(distinctTwoPort("b.s2p"));
        auto* list = s.view.findChild<FileListPanel*>();
        QVERIFY(list);
        const auto marks = [](LineStyleDialog* dlg) {
            QStringList chosen;
            for (auto* m : dlg->styleMarks())
                if (m->property("chosen").toBool()) chosen << m->objectName();
            dlg->close();
            return chosen;
        };
        QCOMPARE(marks(list->_showLineStyleDialog(0)), QStringList{"styleMark_Solid"});
        QCOMPARE(marks(list->_showLineStyleDialog(1)), QStringList{});  // default dashes

        // "Solid" applied to the second set draws it solid, and its dialog then opens on "Solid".
        auto* dlg = list->_showLineStyleDialog(1);
        dlg->styleMarks()[0]->click();
        dlg->findChild<QPushButton*>("lineStyleApply")->click();
        for (const auto& series : s.state._buildChartSeries(ChartType::magnitudeDB))
            QVERIFY(series.dash.empty());
        QCOMPARE(marks(list->_showLineStyleDialog(1)), QStringList{"styleMark_Solid"});
        s.state.files()[1]->dashPattern = std::vector<int>{8, 4};
        QCOMPARE(marks(list->_showLineStyleDialog(1)), QStringList{"styleMark_Dash"});

        // In mono mode the preview shows the colour the trace is drawn in.
        s.state.setFileLineStyle(s.state.files()[1], 0xFF9C27B0, std::nullopt);
        s.state.toggleMonoColors();
        s.apply();
        list->refreshNow();
        auto* preview = list->findChild<QWidget*>("fileRow1")->findChild<LineSampleWidget*>("linePreview");
        QCOMPARE(preview->color().rgba(), 0xFF9C27B0u);
        bool drawn = false;
        for (const auto& series : s.state._buildChartSeries(ChartType::magnitudeDB))
            drawn = drawn || series.color.rgba() == 0xFF9C27B0u;
        QVERIFY(drawn);
    }

    // A two-port measured at one frequency, opened as the Plot opens it: each value is drawn as a
    // dot where it lies, whole although it sits on the view's first column (the view of a single
    // point runs 0.1 GHz up from it), and a marker reads it there and "N/A" beyond it. A delay needs
    // two points: the group-delay chart draws nothing and its marker reads "N/A".
    void aSetOfOneFrequencyShowsEachValueAsADot_data() {
        QTest::addColumn<QString>("chartType");
        for (const char* type : {"magnitudeDB", "phase", "vswr", "groupDelay", "smithChart"})
            QTest::newRow(type) << type;
    }
    void aSetOfOneFrequencyShowsEachValueAsADot() {
        QFETCH(QString, chartType);
        QTemporaryDir dir;
        const QString path = dir.filePath("one.s2p");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("# GHz S RI R 50\n2.0 0.1 0.2 0.5 -0.4 0.03 0.01 0.05 -0.3\n");
        }
        const SParamList values{{0.1, 0.2}, {0.5, -0.4}, {0.03, 0.01}, {0.05, -0.3}};
        Screen s;
        FileDialogs::Answers answers;
        answers.openFile = [path](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);
        ChartFileActions(&s.state)._loadFile();
        FileDialogs::setAnswers(nullptr);
        QTRY_VERIFY(!s.state.isLoading());
        QCOMPARE(s.state.files().size(), std::size_t(1));
        QCOMPARE(s.state.freqView(), (ViewRange{2.0, 2.1}));
        s.state.setChartTypeByName(chartType);
        const ChartType type = s.state.chartType();
        s.apply();

        // The marker strip's reading of each value at the point and half-way up the view.
        s.state._addMarkerAtGHz(2.0);
        s.state._addMarkerAtGHz(2.05);
        for (std::size_t j = 0; j < values.size(); ++j) {
            const auto read = [&](double ghz) {
                return chipMarkerReading(s.state.shownDataFor(*s.state.files()[0]), j, 2, ghz, type,
                                         s.state.smithFormat());
            };
            QCOMPARE(QString::fromStdString(read(2.05).text), QString("N/A"));
            const MarkerReading at = read(2.0);
            if (type == ChartType::groupDelay) {
                QCOMPARE(QString::fromStdString(at.text), QString("N/A"));
            } else {
                QVERIFY(at.value);
                const double expected =
                    type == ChartType::smithChart ? values[j].abs() : plottedValue(type, values[j]);
                QVERIFY(std::abs(*at.value - expected) < 1e-12);
            }
        }
        s.state.replaceMarkersGhz({});
        s.apply();

        // The colour a pixel to either side of a position: both pixels lie wholly inside the dot,
        // the left one left of the plot's first column.
        const auto dotAt = [](const QImage& image, QPointF c, QColor color) {
            for (double dx : {-1.0, 1.0}) {
                const QColor got = image.pixelColor(int(std::floor(c.x() + dx)), int(std::floor(c.y())));
                if (got.rgba() != color.rgba()) return false;
            }
            return true;
        };
        if (type == ChartType::smithChart) {
            auto* smith = s.view.findChild<SmithChartView*>();
            QVERIFY(smith);
            QTRY_VERIFY(!smith->isAnimating() && smith->traces().size() == values.size());
            const QImage image = smith->grab().toImage();
            const SmithViewport vp = smith->viewport();
            for (std::size_t j = 0; j < values.size(); ++j) {
                const ChartPoint px = vp.toPixel(values[j]);
                QVERIFY2(dotAt(image, {px.x, px.y}, smith->traces()[j].color),
                         qPrintable(QString::number(j)));
            }
            return;
        }
        LineChartView* chart = s.chart();
        QTRY_VERIFY(!chart->isAnimating());
        const auto& series = chart->shownData().series;
        QCOMPARE(series.size(), values.size());
        if (type == ChartType::groupDelay) {
            for (const auto& t : series) QVERIFY(t.points.empty());
            return;
        }
        const QImage image = chart->grab().toImage();
        for (std::size_t j = 0; j < values.size(); ++j) {
            QCOMPARE(series[j].points.size(), std::size_t(1));
            const QPointF c = chart->toPixel({2.0, plottedValue(type, values[j])});
            QCOMPARE(c.x(), chart->plotRect().left());
            QVERIFY2(dotAt(image, c, series[j].color), qPrintable(QString::number(j)));
        }
    }
};

QTEST_MAIN(TestChartReadouts)
#include "tst_chart_readouts.moc"
