// Every marker read-out of the chart screen (box, hover, dots, strip, table) and the marker CSV give
// what the chart shows: the de-embedded values while they apply, with the ohms of a reflection at the
// reference those values are referred to.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include "../../../support/reference_golden.h"
#include "chart/chart_area.h"
#include "chart/frequency_text.h"
#include "chart/markers/floating_panels.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/markers/marker_strip.h"
#include "chart/markers/marker_table.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"
#include "chart/smith_chart_view.h"
#include "chart/smith_math.h"
#include "platform/file_dialogs.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

// An amplifier-like two-port, the same at 1, 2 and 3 GHz: S11 0.1, S21 2 (+6.02 dB), S12 0.03,
// S22 0.2. Behind a matched 0.5 pad at its input it is S11 0.4, S21 4 (+12.04 dB), S12 0.06
// (-24.44 dB), S22 0.2.
RFFilePtr amplifier() {
    std::vector<TouchstonePoint> pts;
    for (double f : {1.0, 2.0, 3.0})
        pts.emplace_back(f, SParamList{Complex(0.1), Complex(2.0), Complex(0.03), Complex(0.2)});
    return makeRFFile("amp.s2p", std::move(pts));
}

QStringList cellTexts(const QWidget* w) {
    QStringList out;
    for (auto* c : w->findChildren<QWidget*>()) out << c->property("cellTexts").toStringList();
    return out;
}

}  // namespace

class TestMarkerShownValues : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    struct Screen {
        RFGraphScreenState state;
        RFGraphScreen view{&state};
        Screen() {
            state.attach();
            view.resize(1000, 800);
            view.show();
        }
        void settle() {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        }
        MarkerBoxPanel* box(bool smith) const { return view.chartArea()->floatingPanels()->markerBox(smith); }
        bool deembed(const QString& input, const QString& output) {
            bool done = false;
            state.setDeembedEnabled(true);
            state._applyDeembed(input, output.isEmpty() ? std::nullopt : std::optional<QString>(output),
                                false, false, [&] { done = true; });
            if (!QTest::qWaitFor([&] { return done; }, 5000)) return false;
            settle();
            return state.deembedApplied();
        }
        // The Smith hover read-out's lines for a pointer on Γ.
        QStringList hoverAt(const Complex& g) {
            SmithChartFrame* frame = view.chartArea()->smithFrame();
            const double side = state.smithPlotSize();
            const ViewRange x = state.smithXView(), y = state.smithYView();
            const QPointF at((g.re - x.start) / x.span() * side, (y.end - g.im) / y.span() * side);
            emit frame->hovered(at, side, side);
            settle();
            return frame->hoverLayer()->boxLines();
        }
    };

    QString pad(double a) {
        const QString path = dir_.filePath("pad.s2p");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray t = "# GHz S RI R 50\n";
        for (int g = 1; g <= 3; ++g)
            t += QByteArray::number(g) + " 0 0 " + QByteArray::number(a) + " 0 " + QByteArray::number(a) +
                 " 0 0 0\n";
        f.write(t);
        return path;
    }

  private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() { FileDialogs::setAnswers(nullptr); }

    void everyReadOutAndTheCsvGiveTheDeembeddedValues() {
        Screen sc;
        auto& s = sc.state;
        s.addFile(amplifier());
        s.replaceMarkersGhz({1.5});
        s.setParamVisible({false, true, true, false});  // S21 and S12
        QVERIFY(sc.deembed(pad(0.5), ""));

        // The box reads the first chip on, S21.
        QCOMPARE(sc.box(false)->cellText(2, 1), QString("12.04dB"));

        MarkerTable table(&s);
        table.show();
        QCOMPARE(table.findChild<QWidget*>("markerTableValues")->property("cellTexts").toStringList(),
                 (QStringList{"12.04", "-24.44"}));

        MarkerStrip strip(&s);
        strip.resize(600, 72);
        strip.show();
        const QStringList stripTexts = cellTexts(&strip);
        QVERIFY2(stripTexts.contains("12.04dB") && stripTexts.contains("-24.44dB"),
                 qPrintable(stripTexts.join('|')));
        QVERIFY(!stripTexts.contains("6.02dB"));

        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString& name) { return dir_.filePath(name); };
        FileDialogs::setAnswers(&answers);
        QFile::remove(dir_.filePath("Markers_Data.csv"));
        _saveMarkersToCsv(&s);
        QFile csv(dir_.filePath("Markers_Data.csv"));
        QTRY_VERIFY(csv.exists());  // written on a worker
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(csv.readAll()),
                 QString("Dn,File name,Sij,M1\n,,,1500.00\nD1,amp.s2p,S21,12.04\nD1,amp.s2p,S12,-24.44\n"));

        // On the Smith chart: the box, the dots' values and the hover read S11 = 0.4, 116.67 ohms.
        s._chooseChartType(ChartType::smithChart);
        s.setParamVisible({true, false, false, false});
        SmithControls controls;
        controls.showSmithMarkerValues = true;
        s.setSmithControls(controls);
        sc.settle();
        QCOMPARE(sc.box(true)->cellText(2, 1), QString("116.67+0.00j"));
        const auto& dots = *sc.view.chartArea()->smithFrame()->chartView()->data().markerDots;
        QCOMPARE(dots.size(), std::size_t{1});
        QCOMPARE(dots[0].label, std::string("M1 (116.67+0.00j)"));
        const QStringList hover = sc.hoverAt(Complex(0.4));
        QVERIFY2(hover.contains(QString("S11 [D1]: 116.67+j0.000")), qPrintable(hover.join('|')));

        // With the switch off every read-out is back on the measured values.
        s.setDeembedEnabled(false);
        sc.settle();
        QCOMPARE(sc.box(true)->cellText(2, 1), QString("61.11+0.00j"));
    }

    // At a view narrower than the data's 10 MHz spacing the arrows step 0.1 MHz: every read-out of the
    // marker (strip, box, table, Mkr2CSV, hover) names each step's frequency, not one for four steps.
    void eachArrowStepReadsAsAFrequencyOfItsOwn() {
        Screen sc;
        auto& s = sc.state;
        std::vector<TouchstonePoint> pts;
        for (int i = 0; i <= 20; ++i)
            pts.emplace_back(2.0 + 0.01 * i,
                             SParamList{Complex(0.1 + 0.01 * i), Complex(2.0), Complex(0.03), Complex(0.2)});
        s.addFile(makeRFFile("amp.s2p", std::move(pts)));
        s.setFreqRangeGhz(2.07, 2.09);
        s.replaceMarkersGhz({2.078});
        MarkerStrip strip(&s);
        strip.resize(600, 72);
        strip.show();
        MarkerTable table(&s);
        table.show();
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString& name) { return dir_.filePath(name); };
        FileDialogs::setAnswers(&answers);
        const auto stripLink = [&] {
            for (auto* l : strip.findChildren<QLabel*>())
                if (l->text().contains("GHz"))
                    return QTextDocumentFragment::fromHtml(l->text()).toPlainText();
            return QString();
        };
        QStringList seen;
        for (int press = 0; press <= 4; ++press) {
            if (press > 0) QVERIFY(s._stepMarkerFrequency(0, true));
            sc.settle();
            strip.refreshNow();
            table.refreshNow();
            const QString mhz = QString::number(2078.0 + 0.1 * press, 'f', 2);
            const QString ghz = QString::number(2.078 + 0.0001 * press, 'f', 4);
            QCOMPARE(stripLink(), ghz + " GHz");
            QCOMPARE(sc.box(false)->cellText(1, 1), ghz + "G");
            QCOMPARE(table.findChild<QWidget*>("markerTableMarkerHeader")
                         ->property("cellTexts")
                         .toStringList()
                         .last(),
                     mhz);
            QFile::remove(dir_.filePath("Markers_Data.csv"));
            _saveMarkersToCsv(&s);
            QFile csv(dir_.filePath("Markers_Data.csv"));
            QTRY_VERIFY(csv.exists());  // written on a worker
            QVERIFY(csv.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(csv.readAll()).split('\n').value(1), ",,," + mhz);
            seen << stripLink();
        }
        QCOMPARE(seen.removeDuplicates(), 0);
        QCOMPARE(QString::fromStdString(frequencyText(2.0781, kHoverFrequency, s.readoutFreqStepGhz())),
                 QString("2.0781 GHz"));
    }

    // A set stated at 75 ohms is de-embedded as a 50-ohm network: its shown values are referred to
    // 50 ohms, and so are their ohms; its own values keep its 75 ohms. scikit-rf's de-embedded
    // network (tests/data/reference) gives the reflection.
    void deembeddedValuesAreReadAtFiftyOhms() {
        const auto golden = testing::referenceGolden().at("r75 deembed");
        Screen sc;
        auto& s = sc.state;
        s.addFile(makeRFFile(readChartTouchstoneFile(testing::referenceDataPath("ntwk1_r75.s2p")).file));
        s._chooseChartType(ChartType::smithChart);
        s.setSmithFormat(SmithDataFormat::resistReact50);
        s.setParamVisible({true, false, false, false});
        std::size_t k = 0;
        while (std::abs(golden.hz[k] - 2e9) > 1) ++k;
        s.replaceMarkersGhz({2.0});
        sc.settle();
        QCOMPARE(sc.box(true)->cellText(2, 1), QString("58.28-35.82j"));  // 75 (1 + Γ)/(1 − Γ)

        QVERIFY(sc.deembed(testing::referenceDataPath("ntwk2_r75.s2p").c_str(),
                           testing::referenceDataPath("ntwk3_r75.s2p").c_str()));
        const Complex g = golden.s[k][0];
        const Complex z = Complex(50.0) * (Complex(1.0) + g) / (Complex(1.0) - g);
        const QString expected =
            QString::number(z.re, 'f', 2) + (z.im >= 0 ? "+" : "") + QString::number(z.im, 'f', 2) + "j";
        QCOMPARE(sc.box(true)->cellText(2, 1), expected);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestMarkerShownValues)
#include "tst_marker_shown_values.moc"
