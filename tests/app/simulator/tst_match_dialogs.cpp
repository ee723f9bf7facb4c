#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QtTest>

#include "simulator/match/match_diagrams.h"
#include "simulator/match/match_setup_dialog.h"

namespace korvex {

namespace {

QImage draw(const std::function<void(QPainter&)>& paint, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paint(p);
    return img;
}

bool coloured(const QImage& img, int x, int y, const QColor& c) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint pt(x + dx, y + dy);
            if (!img.rect().contains(pt)) continue;
            // Any ink tinted like the colour counts; anti-aliased edges are lighter.
            const QColor got = img.pixelColor(pt);
            if (got.red() < 235 && (got.blue() - got.red()) * (c.blue() - c.red()) >= 0) return true;
        }
    return false;
}

}  // namespace

class TestMatchDialogs : public QObject {
    Q_OBJECT
  private slots:
    void topologyGeometry() {
        const QColor blue = diagramColor(true);
        // Input l_sh_port: leg at 32.5 (node dot on the line), series box at 60.5.
        QImage in = draw(
            [&](QPainter& p) {
                paintTopology(p, {100, 50}, MatchTopology::l_sh_port, CircuitConfig::seriesL, false, blue);
            },
            100, 50);
        QVERIFY(coloured(in, 32, 23, blue));   // the leg below the node
        QVERIFY(!coloured(in, 60, 23, blue));  // no leg under the series box
        QVERIFY(coloured(in, 52, 15, blue));   // the series box's left edge at 60.5 - 8
        QVERIFY(coloured(in, 32, 45, blue));   // ground's lowest line
        QImage out = draw(
            [&](QPainter& p) {
                paintTopology(p, {100, 50}, MatchTopology::l_sh_port, CircuitConfig::seriesL, true, blue);
            },
            100, 50);
        QVERIFY(coloured(out, 60, 23, blue));
        QVERIFY(!coloured(out, 32, 23, blue));
        // Line family: the leg ends at 39 with no ground.
        QImage line = draw(
            [&](QPainter& p) {
                paintTopology(p, {100, 50}, MatchTopology::double_stub, CircuitConfig::transmissionLine,
                              false, blue);
            },
            100, 50);
        QVERIFY(coloured(line, 29, 37, blue));
        QVERIFY(!coloured(line, 29, 45, blue));
    }

    // A box label is drawn inside the box's stroke: 16 x 10 for the topologies, 20 x 12 for the families.
    void boxLabelsFitTheirBoxes() {
        const QFontMetricsF fm(diagramLabelFont(true));
        const double stroke = 1.5;
        struct Box {
            const char* label;
            double w, h;
        } boxes[] = {{"SE", 16, 10}, {"SH", 16, 10}, {"TL", 16, 10},
                     {"L", 20, 12},  {"C", 20, 12},  {"TL", 20, 12}};
        for (const Box& b : boxes) {
            const QRectF ink = fm.tightBoundingRect(b.label);
            QVERIFY2(ink.width() <= b.w - 2 * stroke, b.label);
            QVERIFY2(ink.height() <= b.h - 2 * stroke, b.label);
        }
    }

    void familyIconGround() {
        const QColor grey = diagramColor(false);
        // The ground's lower lines (y 41 and 44) lie below the 40-unit area, which is not clipped.
        QImage lc = draw(
            [&](QPainter& p) {
                paintCircuitConfig(p, {80, 40}, CircuitConfig::seriesL, grey);
            },
            80, 50);
        QVERIFY(coloured(lc, 40, 41, grey));
        QVERIFY(coloured(lc, 40, 44, grey));
        // The card's widget shows the whole ground, for both L/C families.
        for (CircuitConfig c : {CircuitConfig::seriesL, CircuitConfig::seriesC}) {
            CircuitConfigDiagram icon(c, false);
            const QImage shown = icon.grab().toImage();
            QVERIFY(coloured(shown, 40, 41, grey));
            QVERIFY(coloured(shown, 40, 44, grey));
        }
    }

    void setupDialogAppliesOrDropsTheCopy() {
        SimulatorModel m;
        std::vector<TouchstonePoint> pts{TouchstonePoint(1.0, SParamList(4, Complex(0.1)))};
        m.dutBlock =
            CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = makeRFFile("d.s2p", pts)};
        {
            MatchSetupDialog d(m, *MatchSetupWorking::open(m, 0, {{0, 2}}, {{0, 0.1}}));
            QCOMPARE(d.tabs()->count(), 4);
            d.working().tuneMode = TuneMode::targetZ;
            d.reject();
        }
        QCOMPARE(m.tuneMode, TuneMode::minimizeLoss);
        MatchSetupDialog d(m, *MatchSetupWorking::open(m, 0, {{0, 2}}, {{0, 0.1}}));
        d.findChild<QLineEdit*>("inRL")->setText("oops");
        emit d.findChild<QLineEdit*>("inRL")->textEdited("oops");
        QVERIFY(!d.applyAll());
        QCOMPARE(d.errorText(), QString("R.L Target is not a number."));
        auto* error = d.findChild<QLabel*>("setupError");
        // A shown refusal follows the edits: another fault replaces it, a good value clears it.
        emit d.findChild<QLineEdit*>("inRL")->textEdited("5");
        QCOMPARE(d.errorText(), QString("R.L Target must be 0 dB or below."));
        QVERIFY(!error->isHidden());
        emit d.findChild<QLineEdit*>("inRL")->textEdited("-15");
        QVERIFY(error->isHidden());
        QVERIFY(d.errorText().isEmpty());
        d.working().tuneMode = TuneMode::targetZ;
        QVERIFY(d.applyAll());
        QCOMPARE(m.inputTargetRL, -15.0);
        QCOMPARE(m.tuneMode, TuneMode::targetZ);
        QCOMPARE(m.selectedMatchOutputPorts, std::vector<int>{1});
        QCOMPARE(m.targetBWs, std::vector<double>{100.0});
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestMatchDialogs)
#include "tst_match_dialogs.moc"
