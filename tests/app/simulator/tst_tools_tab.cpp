#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include <sys/stat.h>

#include "../../support/event_order.h"
#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "sim/sim_circuit.h"
#include "simulator/circuit_editor.h"
#include "simulator/circuit_painters.h"
#include "simulator/simulator_dialogs.h"
#include "simulator/tools_tab.h"

namespace korvex {

namespace {

RFFilePtr readData(const char* file) {
    const std::string path = std::string(KORVEX_TEST_DATA) + "/" + file;
    return makeRFFile(_parseContent(file, textFromFileBytes(readFileBytes(path))));
}

QString dataPath(const char* file) {
    return QString(KORVEX_TEST_DATA) + "/" + file;
}

// Whether the widget of that name is there and shown.
bool shown(const QWidget& parent, const char* name) {
    const auto* w = parent.findChild<QWidget*>(name);
    return w && w->isVisible();
}

std::vector<BlockType> kinds(const std::vector<CircuitBlock>& chain) {
    std::vector<BlockType> out;
    for (const auto& b : chain) out.push_back(b.type);
    return out;
}

// The darkest pixel's alpha-weighted ink in a small square around (x, y) of an image painted white.
bool inked(const QImage& img, double x, double y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(static_cast<int>(std::floor(x)) + dx, static_cast<int>(std::floor(y)) + dy);
            if (img.rect().contains(p) && qGray(img.pixel(p)) < 128) return true;
        }
    return false;
}

// Paints on a white image whose origin is offset by (ox, oy), so drawings beyond the canvas show.
QImage paintOn(const SchematicPainter& painter, QSizeF canvas, int ox = 10, int oy = 10,
               bool quarterTurn = false) {
    QImage img(static_cast<int>(canvas.width()) + 2 * ox, static_cast<int>(canvas.height()) + 2 * oy,
               QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(ox, oy);
    if (quarterTurn) {
        p.translate(canvas.width(), 0);
        p.rotate(90);
    }
    painter.paint(p, canvas);
    return img;
}

}  // namespace

class TestToolsTab : public QObject {
    Q_OBJECT

    struct Tab {
        // The built-in Z2P_E example, up to the match it runs on its own (which is left out).
        bool loadZ2peExample() {
            bool matched = false;
            state.runIdealMatch = [&matched] { matched = true; };
            state.loadExample2PortMatchingZ2PE();
            const bool ran = QTest::qWaitFor([&matched] { return matched; }, 10000);
            state.runIdealMatch = {};
            return ran;
        }
        ToolsTabState state;
        std::vector<std::pair<RFFilePtr, bool>> sent;
        ToolsTab view{&state, [this](RFFilePtr f, bool all) { sent.emplace_back(f, all); }};
        std::vector<QString> dialogs;
        std::function<void(QDialog&)> answer;
        QSignalSpy said{&state, &ToolsTabState::message};
        int sims = 0;
        Tab() {
            view.resize(1200, 900);
            view.show();
            view.execDialog = [this](QDialog& d) {
                dialogs.push_back(d.objectName());
                if (!answer) return int(QDialog::Rejected);
                answer(d);
                return int(QDialog::Accepted);
            };
            auto previous = state.model().onSimulated;
            state.model().onSimulated = [this, previous](const SimulationOutput& o) {
                ++sims;
                previous(o);
            };
            // The first frame's reset and its delayed sweep.
            QVERIFY(QTest::qWaitFor([this] { return sims > 0; }, kConditionLimitMs));
        }
        SimulatorModel& m() { return state.model(); }
        void click(const char* name) {
            auto* w = view.findChild<QWidget*>(name);
            QVERIFY2(w, name);
            QVERIFY2(w->isEnabled(), name);
            QTest::mouseClick(w, Qt::LeftButton);
        }
        CircuitStrip* strip() { return view.editor()->strip(); }
        int tileOf(const std::string& id) {
            const auto tiles = state.displayBlocks();
            for (std::size_t i = 0; i < tiles.size(); ++i)
                if (tiles[i].id == id) return static_cast<int>(i);
            return -1;
        }
        void tap(const std::string& id, int y = 28) {
            const QRect r = strip()->tileRect(tileOf(id));
            QTest::mouseClick(strip(), Qt::LeftButton, {}, QPoint(r.center().x(), r.top() + y));
        }
        void doubleTap(const std::string& id, int y = 28) {
            const QRect r = strip()->tileRect(tileOf(id));
            QTest::mouseDClick(strip(), Qt::LeftButton, {}, QPoint(r.center().x(), r.top() + y));
        }
    };

  private slots:
    void paletteBuildsAndEditsTheCircuit() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("bpf_2g4.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);  // the device's delayed sweep
        QCOMPARE(t.m().selectedBlockId, std::string("DUT_SNP"));
        // The device is selected: a new block goes first in the shown output chain, then after the selection.
        t.click("palette_SE_L");
        t.click("palette_SH_C");
        t.click("palette_TL");
        t.click("palette_TO");
        QCOMPARE(kinds(t.m().outputBranches.at(2)),
                 (std::vector<BlockType>{BlockType::seriesL, BlockType::shuntC, BlockType::seriesLine,
                                         BlockType::shuntStubOpen}));
        QCOMPARE(t.m().outputBranches.at(2)[0].value, 6e-10);
        QCOMPARE(t.m().outputBranches.at(2)[1].value, 3e-13);

        // FN mode on the series L: SH C makes a parallel LC; the L stays first.
        const std::string lId = t.m().outputBranches.at(2)[0].id;
        t.tap(lId);
        QCOMPARE(t.m().selectedBlockId, lId);
        t.click("paletteFn");
        QVERIFY(!t.view.findChild<QWidget*>("palette_SE_C")->isEnabled());
        QVERIFY(!t.view.findChild<QWidget*>("palette_TL")->isEnabled());
        QVERIFY(t.view.findChild<QWidget*>("palette_Drift"));
        t.click("palette_SH_C");
        const CircuitBlock& pair = t.m().outputBranches.at(2)[0];
        QCOMPARE(pair.type, BlockType::seriesParaLC);
        QCOMPARE(pair.id, lId);
        QCOMPARE(pair.value2, 3e-13);
        QVERIFY(!t.m().fnMode);
        // A composite asked of a composite is refused, in the refusal's colour.
        if (t.m().selectedBlockId != lId) t.tap(lId);
        t.click("paletteFn");
        t.click("palette_SH_C");
        QCOMPARE(t.said.last().at(0).toString(), QString("Already a composite block."));
        QCOMPARE(t.said.last().at(1).value<QColor>(), MessageBar::outcomeColour(StepOutcome::refused));
        QCOMPARE(t.m().outputBranches.at(2)[0].type, BlockType::seriesParaLC);
        QVERIFY(!t.m().fnMode);

        // Delete the stub, undo it, redo it, then clear everything.
        const std::string stubId = t.m().outputBranches.at(2)[3].id;
        t.tap(stubId);
        t.click("paletteDel");
        QCOMPARE(t.m().outputBranches.at(2).size(), 3u);
        t.click("paletteUndo");
        QCOMPARE(t.m().outputBranches.at(2).size(), 4u);
        QCOMPARE(t.m().outputBranches.at(2)[3].id, stubId);
        t.click("paletteRedo");
        QCOMPARE(t.m().outputBranches.at(2).size(), 3u);
        const int swept = t.sims;
        t.click("clearCircuitButton");
        QTRY_VERIFY_WITH_TIMEOUT(t.sims > swept, kConditionLimitMs);  // the sweep after the clear
        QVERIFY(t.m().undoStack.empty());
        QVERIFY(!t.view.findChild<QWidget*>("paletteUndo")->isEnabled());
        QCOMPARE(t.state.displayBlocks().size(), 2u);
        QVERIFY(t.state.chartState()->files().empty());
    }

    // The palette's clicks add the result rows above it: it must not move under the pointer, neither
    // when the first result appears on an empty simulator nor with a device and its result listed.
    void paletteStaysPutAsResultRowsAppear() {
        Tab t;
        auto* palette = t.view.findChild<QWidget*>("circuitPalette");
        QVERIFY(palette);
        const auto at = [&] { return palette->mapTo(&t.view, QPoint(0, 0)); };
        const QPoint start = at();
        t.click("palette_SE_L");
        QTRY_VERIFY(!t.state.chartState()->files().empty());
        QTRY_VERIFY_WITH_TIMEOUT(shown(t.view, "fileRow0"), kConditionLimitMs);
        QCoreApplication::sendPostedEvents();  // the layouts the new row asks for
        QCOMPARE(at(), start);

        Tab d;
        d.state.loadSnpFileFromPlot(readData("bpf_2g4.s2p"));
        d.click("palette_SH_C");
        QTRY_VERIFY(d.state.chartState()->files().size() >= 2);  // the device and its result
        QTRY_VERIFY_WITH_TIMEOUT(shown(d.view, "fileRow1"), kConditionLimitMs);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(d.view.findChild<QWidget*>("circuitPalette")->mapTo(&d.view, QPoint(0, 0)), start);
    }

    // A refused Apply keeps the value and line dialogs open with what was typed and shows why in
    // them; a value the rule takes then closes the dialog and is placed.
    void refusedEditsKeepTheirDialogAndItsText() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("hybrid_2g.s4p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.m().outputBranches[2] = {
            {.id = "c1", .type = BlockType::shuntC, .value = 1e-12},
            {.id = "tl", .type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2}};
        t.state.runSimulation();
        struct Case {
            const char* id;
            std::function<void(QDialog&, const char*)> type;  // types the bad, then the good text
            const char* refusal;
            std::function<bool()> placed;
        };
        auto valueField = [](QDialog& d, const char* text) {
            static_cast<ValueEditDialog&>(d).field()->setText(text);
        };
        auto lineZ0 = [](QDialog& d, const char* text) {
            static_cast<LineEditDialog&>(d).fields()[0]->setText(text);
        };
        const Case cases[] = {
            {"c1", valueField, "Value (pF) must be at least 0 pF, not -1.0",
             [&] { return qFuzzyCompare(t.m().outputBranches.at(2)[0].value, 2.2e-12); }},
            {"tl", lineZ0, "Z0 (Ohm) must be above 0 Ohm, not -1.0",
             [&] { return qFuzzyCompare(t.m().outputBranches.at(2)[1].value, 2.2); }},
        };
        for (const Case& c : cases) {
            bool stayed = false;
            t.answer = [&](QDialog& d) {
                auto& dialog = static_cast<ApplyingDialog&>(d);
                auto* apply = d.findChild<QPushButton*>("applyButton");
                c.type(d, "-1");
                QTest::mouseClick(apply, Qt::LeftButton);
                stayed = d.result() != QDialog::Accepted &&
                         dialog.refusalLine()->text().contains(c.refusal) &&
                         d.findChildren<QLineEdit*>().front()->text() == "-1";
                c.type(d, "2.2");
                QTest::mouseClick(apply, Qt::LeftButton);
            };
            QSignalSpy said(&t.state, &ToolsTabState::message);
            t.doubleTap(c.id);
            QVERIFY2(stayed, c.id);
            QVERIFY2(c.placed(), c.id);
            for (const auto& m : said)  // the refusal was shown in the dialog only
                QVERIFY2(!m.at(0).toString().contains(c.refusal), qPrintable(m.at(0).toString()));
        }
    }

    void tapsDoubleTapsAndTheShownPort() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("hybrid_2g.s4p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        QVERIFY(t.state.portBlinking());
        t.m().outputBranches[3] = {{.id = "on3", .type = BlockType::seriesR, .value = 10}};
        t.m().outputBranches[2] = {{.id = "on2", .type = BlockType::shuntL, .value = 1e-9}};
        t.state.runSimulation();
        // The strip shows the active output's chain and its port tile.
        QCOMPARE(t.tileOf("on2"), 2);
        QCOMPARE(t.tileOf("on3"), -1);
        QCOMPARE(t.state.displayBlocks().back().id, std::string("P2_FIXED"));
        t.tap("P2_FIXED");
        QCOMPARE(t.m().activeOutputPort, 3);
        QCOMPARE(t.tileOf("on3"), 2);

        // A double tap on an unselected tile selects it, then opens its value dialog.
        t.m().clearSelection();
        t.answer = [](QDialog& d) { static_cast<ValueEditDialog&>(d).field()->setText("22"); };
        t.doubleTap("on3");
        QCOMPARE(t.dialogs.back(), QString("valueEditDialog"));
        QCOMPARE(t.m().selectedBlockId, std::string("on3"));
        QCOMPARE(t.m().outputBranches.at(3)[0].value, 22.0);

        // A tap on empty strip clears the selection.
        QTest::mouseClick(t.strip(), Qt::LeftButton, {}, QPoint(t.strip()->width() - 2, 5));
        QCOMPARE(t.m().selectedBlockId, std::string());
    }

    void portsAreClampedWhenAFourPortIsReplaced() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("hybrid_2g.s4p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.state.changePort(3);
        t.m().activeOutputPort = 4;
        t.m().selectedBlockId = "DUT_SNP";
        t.state.pickPathForBlock("DUT_SNP", dataPath("bpf_2g4.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(t.m().dutBlock->s2pFile && t.m().dutBlock->s2pFile->name == "bpf_2g4.s2p",
                                 kConditionLimitMs);
        QCOMPARE(t.m().inputPortIndex, 1);
        QCOMPARE(t.m().activeOutputPort, 2);
        QVERIFY(!t.state.portBlinking());
        QCOMPARE(t.m().simPoints.front().sParams.size(), 4u);
        // The picked file sits before the simulation result in the chart.
        const auto& files = t.state.chartState()->files();
        QVERIFY(files.size() >= 2);
        QCOMPARE(files.back()->name, std::string("Sim_Result"));
        QCOMPARE(files[files.size() - 2]->name, std::string("bpf_2g4.s2p"));
        QVERIFY(t.m()._undo());
        QCOMPARE(t.m().devicePortCount(), 4);
    }

    // A picked file is read on a worker through the files' gate: files that would hold the window or
    // never end are refused at once with their cause, and the block keeps its data.
    void pickedFilesAreReadAwayFromTheWindowAndRefusalsNamed() {
        Tab t;
        QSignalSpy said(&t.state, &ToolsTabState::message);
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe.s2p"), big = dir.filePath("big.s2p");
        const QString zeros = dir.filePath("zeros.s2p"), empty = dir.filePath("empty.zip");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64{2} << 30));
            QFile z(zeros);
            QVERIFY(z.open(QIODevice::WriteOnly) && z.resize(qint64{300} << 20));
            QFile e(empty);
            QVERIFY(e.open(QIODevice::WriteOnly));
            e.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        }
        const std::pair<QString, QString> cases[] = {
            {pipe, "Not loaded: pipe.s2p is a named pipe, not a file: it is not read"},
            {big,
             "Not loaded: big.s2p (2048 MiB) is too large to read: a file may hold "
             "at most 512 MiB"},
            {zeros,
             "Not loaded: zeros.s2p holds binary data, not text (a NUL byte at "
             "byte 1)"},
            {empty, "Not loaded: empty.zip: no Touchstone file in the archive"},
        };
        QString picked;
        FileDialogs::Answers answers;
        answers.openFile = [&](const QString&) { return picked; };
        FileDialogs::setAnswers(&answers);
        struct Reset {
            ~Reset() { FileDialogs::setAnswers(nullptr); }
        } reset;
        t.m().selectedBlockId = "DUT_SNP";
        for (const auto& [path, message] : cases) {
            said.clear();
            picked = path;
            t.view.openTileDialog(TileDialog::pickFile);
            QVERIFY(said.isEmpty());  // nothing is read on the interface thread
            QTRY_COMPARE(said.size(), 1);
            QCOMPARE(said.front().at(0).toString(), message);
            const CircuitBlock* dut = t.m()._getBlockById("DUT_SNP");
            QVERIFY(!dut || !dut->s2pFile);
        }
        said.clear();
        picked = QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p";
        t.view.openTileDialog(TileDialog::pickFile);
        QTRY_VERIFY(!said.isEmpty());
        QCOMPARE(said.back().at(0).toString(), QString("Loaded: bpf_2g4.s2p"));
        QCOMPARE(t.m()._getBlockById("DUT_SNP")->s2pFile->name, std::string("bpf_2g4.s2p"));

        // An archive gives its first Touchstone entry; the message names the others, not taken.
        said.clear();
        picked = QString(KORVEX_TEST_DATA) + "/filter_bank.zip";
        t.view.openTileDialog(TileDialog::pickFile);
        QTRY_VERIFY(!said.isEmpty());
        QCOMPARE(
            said.back().at(0).toString(),
            QString("Loaded: bpf_2g2.s2p (the first of 3 entries that reads; not taken: filters/bpf_2g5.s2p, "
                    "filters/bpf_2g8.s2p)"));
        QCOMPARE(t.m()._getBlockById("DUT_SNP")->s2pFile->name, std::string("bpf_2g2.s2p"));
    }

    void heldStepLeavesOneSnapshotAndDragIsCoalesced() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("bpf_2g4.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.state.addBlock(BlockType::seriesR);
        const std::size_t before = t.m().undoStack.size();
        t.state._tryStartContinuousTuneStep(true);
        QTRY_VERIFY_WITH_TIMEOUT(t.m().outputBranches.at(2)[0].value > 50.5, kConditionLimitMs);
        t.state._stopContinuousStep();
        QVERIFY(!t.state.isStepping());
        QCOMPARE(t.m().undoStack.size(), before + 1);
        t.state.undo();
        QCOMPARE(t.m().outputBranches.at(2)[0].value, 50.0);

        // A step the circuit's rule refuses says why, in the tile's unit, and leaves no undo step;
        // a held step stops there.
        QStringList said;
        QObject::connect(&t.state, &ToolsTabState::message,
                         [&said](const QString& text, const QColor&, int) { said << text; });
        t.m().outputBranches.at(2)[0].value = 1e12;
        t.m().selectedBlockId = t.m().outputBranches.at(2)[0].id;  // undo cleared the selection
        const std::size_t undoBefore = t.m().undoStack.size();
        t.state._tryTuneStep(true);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.last(),
                 QString::fromUtf8("Tune step: the stepped value is 1000000000000.5 \u03A9, more than "
                                   "the 1000000000000.0 \u03A9 a part can have"));
        QCOMPARE(t.m().outputBranches.at(2)[0].value, 1e12);
        QCOMPARE(t.m().undoStack.size(), undoBefore);
        t.state._tryStartContinuousTuneStep(true);
        QVERIFY(!t.state.isStepping());
        QCOMPARE(said.size(), 2);
        t.m().outputBranches.at(2)[0].value = 50.0;

        // Many marker moves within one frame give one sweep at the last frequency.
        const int sims = t.sims;
        for (int i = 1; i <= 50; ++i) t.state.chartState()->config().onMarkersChanged({2.0 + i * 0.001});
        QTRY_COMPARE_WITH_TIMEOUT(t.sims, sims + 1, kConditionLimitMs);
        QVERIFY(passTimersOf(16));  // a frame: the sweep timer has had its turn
        QCOMPARE(t.sims, sims + 1);
        QCOMPARE(t.m().tuneFreq, 2.05);
    }

    void painterGeometry() {
        // Inductor on the palette canvas: three loops from x 2.8 to 11.2 reaching down to y 11.2.
        const QImage ind = paintOn(SchematicInductorPainter(Qt::black), {14, 14});
        QVERIFY(inked(ind, 10 + 4.2, 10 + 11.0));
        QVERIFY(!inked(ind, 10 + 4.2, 10 + 13.5));
        QVERIFY(!inked(ind, 10 + 4.2, 10 + 3.0));
        // A quarter turn clockwise: the loops point to the left.
        const QImage turned = paintOn(SchematicInductorPainter(Qt::black), {14, 14}, 10, 10, true);
        QVERIFY(inked(turned, 10 + 3.0, 10 + 4.2));
        QVERIFY(!inked(turned, 10 + 11.0, 10 + 4.2));

        // The stub in strip form ends at 19.2 below the top; its T-junction square reaches above the canvas.
        const QImage stub = paintOn(SchematicStubPainter(Qt::black, true, false), {36, 60});
        QVERIFY(inked(stub, 10 + 18, 10 + 18));
        QVERIFY(!inked(stub, 10 + 18, 10 + 22));
        QVERIFY(inked(stub, 10 + 15.5, 10 - 0.5));
        QVERIFY(!inked(stub, 10 + 23, 10 + 2));

        // Shunt composite: the ground's lowest bar at y 52, below its 44 by 50 canvas, is drawn.
        const QImage shunt = paintOn(SchematicCompositePainter(BlockType::shuntSerLC, 1), {44, 50});
        QVERIFY(inked(shunt, 10 + 22, 10 + 52));
        QVERIFY(!inked(shunt, 10 + 22 + 4, 10 + 52));
        // The second box (next to ground) is outlined in red.
        const QRgb edge = shunt.pixel(10 + 22, 10 + 34 + 8);
        QVERIFY(qRed(edge) > 200 && qGreen(edge) < 80);
        const QRgb firstEdge = shunt.pixel(10 + 22, 10 + 14 + 8);
        QVERIFY(qRed(firstEdge) < 160);

        // Series composite: rails at 3 and 27; leads reach 3 beyond both sides.
        const QImage series = paintOn(SchematicCompositePainter(BlockType::seriesParaLC, -1), {44, 30});
        QVERIFY(inked(series, 10 + 8, 10 + 3));
        QVERIFY(inked(series, 10 + 8, 10 + 27));
        QVERIFY(inked(series, 10 - 2.5, 10 + 15));
        QVERIFY(inked(series, 10 + 46.5, 10 + 15));
    }

    void sentFromPlotSimulatedAndSentBack() {
        // The Plot tab's chart, attached as the main window keeps it.
        QWidget plotHost;
        RFGraphScreenState plot;
        plot.attach();
        const RFFilePtr device = readData("bpf_2g4.s2p");
        plot.addFile(device);

        Tab t;
        t.state.onSendSimToPlot = [&](RFFilePtr f, bool replaceAll) {
            plot.loadSimulationData(f->s2pData, replaceAll, f->s2pHeader, f->name);
        };
        t.state.loadSnpFileFromPlot(device);
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        QCOMPARE(t.state.chartState()->files().front().get(), device.get());

        // SE L of 3.3 nH through its value dialog, then SH C of 1.2 pF.
        t.click("palette_SE_L");
        const std::string lId = t.m().selectedBlockId;
        t.answer = [](QDialog& d) { static_cast<ValueEditDialog&>(d).field()->setText("3.3"); };
        t.doubleTap(lId);
        t.answer = [](QDialog& d) { static_cast<ValueEditDialog&>(d).field()->setText("1.2"); };
        t.click("palette_SH_C");
        t.doubleTap(t.m().selectedBlockId);
        QCOMPARE(t.dialogs.size(), 2u);
        QCOMPARE(t.m().outputBranches.at(2)[0].value, 3.3e-9);
        QCOMPARE(t.m().outputBranches.at(2)[1].value, 1.2e-12);

        SimCircuit engine;
        engine.startFreq = device->s2pData.front().freq;
        engine.endFreq = device->s2pData.back().freq;
        engine.numPoints = static_cast<int>(device->s2pData.size());
        const auto expected = engine._simulateCircuitOnce(
            CircuitBlock{.id = "DUT_SNP", .type = BlockType::s2p, .s2pFile = device}, {},
            {{2,
              {{.type = BlockType::seriesL, .value = 3.3e-9},
               {.type = BlockType::shuntC, .value = 1.2e-12}}}});
        const auto& files = t.state.chartState()->files();
        QCOMPARE(files.back()->name, std::string("Sim_Result"));
        const auto& got = files.back()->s2pData;
        QCOMPARE(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); i += 37)
            for (std::size_t k = 0; k < 4; ++k) {
                QVERIFY(std::abs(got[i].sParams[k].re - expected[i].sParams[k].re) < 1e-12);
                QVERIFY(std::abs(got[i].sParams[k].im - expected[i].sParams[k].im) < 1e-12);
            }

        // "Send to Plot" with the default name adds "Sim_Result.s2p" beside the Plot tab's file.
        QSignalSpy said(&t.state, &ToolsTabState::message);
        t.answer = [](QDialog&) {};
        t.click("sendToPlotButton");
        QCOMPARE(t.dialogs.back(), QString("sendToPlotDialog"));
        QCOMPARE(plot.files().size(), 2u);
        QCOMPARE(plot.files().back()->name, std::string("Sim_Result.s2p"));
        QVERIFY(plot.files().back()->s2pHeader.find("seriesL: 3.30n") != std::string::npos);
        QCOMPARE(said.last().at(0).toString(), QString("'Sim_Result.s2p' sent to Plot Tab"));
    }

    void aSavedResultDescribesItsCircuitOnceAndCompletely() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("bpf_2g4.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.m().outputBranches[2] = {
            {.type = BlockType::seriesL, .value = 3.3e-9},
            {.type = BlockType::shuntC, .value = 1.2e-12},
            {.type = BlockType::seriesLine, .value = 35, .value2 = 60, .designFreq = 3}};
        t.state.runSimulation();
        RFGraphScreenState* chart = t.state.chartState();
        QTRY_COMPARE(chart->files().back()->name, std::string("Sim_Result"));

        QTemporaryDir dir;
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString& name) { return dir.filePath(name); };
        FileDialogs::setAnswers(&answers);
        ChartFileActions(chart)._saveToSnP(chart->files().back());
        FileDialogs::setAnswers(nullptr);
        QFile saved(dir.filePath("Sim_result.s2p"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        const QString description = QString::fromUtf8(
            "![1] [Port1]\n"
            "![2] [DUT]\n"
            "![3] seriesL: 3.30n\n"
            "![4] shuntC: 1.20p\n"
            "![5] seriesLine: Z:35.0\u03a9 / E:60.0\u00b0 @ 3.0 GHz\n"
            "![6] [Port2]\n");
        QVERIFY2(text.contains(description), qPrintable(text.left(900)));
        QCOMPARE(text.count("[DUT]"), 1);
    }

    void aFileOpenedIntoTheChartBecomesTheDevice() {
        Tab t;
        t.state.loadSnpFileFromPlot(readData("hybrid_2g.s4p"));
        QTRY_VERIFY(t.m().dutBlock.has_value());
        t.state.addBlock(BlockType::seriesL);
        RFGraphScreenState* chart = t.state.chartState();
        // The chart's own open dialog appends a file and reports it.
        const RFFilePtr opened = readData("bpf_2g4.s2p");
        chart->addFile(opened);
        chart->config().onFileLoaded();
        // The hand-over and the simulation that follows it come on later turns of the event loop.
        QTRY_COMPARE(t.m().dutBlock->s2pFile.get(), opened.get());
        QTRY_COMPARE(chart->files().size(), 2u);
        QTRY_COMPARE(chart->files().back()->name, std::string("Sim_Result"));
        QVERIFY(t.m().outputBranches.at(2).empty());
        QCOMPARE(t.m().selectedBlockId, std::string("DUT_SNP"));
        QVERIFY(!t.state.portBlinking());
        QCOMPARE(chart->files().front().get(), opened.get());
        QCOMPARE(chart->files().back()->name, std::string("Sim_Result"));
        QCOMPARE(chart->files().size(), 2u);
        // With the simulation result newest, a report changes nothing.
        chart->config().onFileLoaded();
        QVERIFY(passTimersOf());  // a hand-over would have been queued
        QCOMPARE(t.m().dutBlock->s2pFile.get(), opened.get());
    }

    void examplesReportADeviceWithoutData() {
        Tab t;
        QSignalSpy said(&t.state, &ToolsTabState::message);
        t.state.loadExample2PortMatching(makeRFFile("1610_2690.S2P", std::vector<TouchstonePoint>{}));
        QCOMPARE(said.size(), 1);
        QVERIFY(said.first().at(0).toString().contains("1610_2690.S2P"));
        QVERIFY(!t.m().dutBlock);

        bool matched = false;
        t.state.runIdealMatch = [&] { matched = true; };
        QFile f(QString(KORVEX_TEST_DATA) + "/bpf_2g4.s2p");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        t.state.loadExample2PortMatching(
            makeRFFile(_parseContent("bpf_2g4.s2p", std::string(bytes.constData(), bytes.size()))));
        // The example's match waits for the chart to settle, a few hundred milliseconds.
        QTRY_VERIFY_WITH_TIMEOUT(matched, kConditionLimitMs);
        QCOMPARE(t.state.chartState()->markers(), std::vector<double>{2.15});
        QCOMPARE(t.m().targetBWs, std::vector<double>{1000});
    }

    // The built-in Z2P_E example shows its device on the Smith chart in R+jX with the marker points
    // and the matching trace before its match runs.
    void z2peExampleShowsItsSmithPreset() {
        Tab t;
        QVERIFY(t.loadZ2peExample());
        const RFGraphScreenState* chart = t.state.chartState();
        QCOMPARE(chart->chartType(), ChartType::smithChart);
        QCOMPARE(chart->smithFormat(), SmithDataFormat::resistReact50);
        QVERIFY(chart->showSmithMarkers());
        QVERIFY(chart->showSmithTrace());
        QCOMPARE(chart->markers(), std::vector<double>{4.0});
    }

    // Removing the example's device empties the chart and resets the sweep; Undo gives all of it
    // back, Redo takes it again.
    void undoGivesBackAllThatRemovingTheDeviceTook() {
        Tab t;
        QVERIFY(t.loadZ2peExample());
        RFGraphScreenState& chart = *t.state.chartState();
        auto names = [&chart] {
            QStringList out;
            for (const RFFilePtr& f : chart.files())
                if (!f->isSimResult()) out << QString::fromStdString(f->name);
            return out;
        };
        const QStringList sets = names();
        const auto markers = chart.markers();
        const auto bws = chart.markerBWs();
        const double start = t.m().startFreq, end = t.m().endFreq;
        const int points = t.m().numPoints;
        QVERIFY(!sets.isEmpty());
        QCOMPARE(markers.size(), std::size_t(1));
        QVERIFY(t.m().dutBlock);

        t.m().selectedBlockId = t.m().dutBlock->id;
        t.state.removeSelectedBlock();
        QVERIFY(!t.m().dutBlock);
        QVERIFY(names().isEmpty());
        QVERIFY(chart.markers().empty());
        QCOMPARE(t.m().startFreq, 0.4);

        for (int round = 0; round < 2; ++round) {
            t.state.undo();
            QVERIFY(t.m().dutBlock);
            QCOMPARE(names(), sets);
            QCOMPARE(chart.markers(), markers);
            QCOMPARE(chart.markerBWs(), bws);
            QCOMPARE(t.m().startFreq, start);
            QCOMPARE(t.m().endFreq, end);
            QCOMPARE(t.m().numPoints, points);
            QCOMPARE(chart.freqView().start, start);
            if (round == 1) break;
            t.state.redo();
            QVERIFY(!t.m().dutBlock);
            QVERIFY(names().isEmpty());
            QVERIFY(chart.markers().empty());
            QCOMPARE(t.m().endFreq, 8.0);
        }
    }

    // Clear, P1, SE L, SNP, SH C, then a one-port picked for the SNP block: the strip cannot keep
    // the C after a one-port, so the pick is refused with the reason and nothing moves.
    void aPickThatCannotKeepTheStripIsRefused() {
        Tab t;
        QStringList messages;
        QObject::connect(&t.state, &ToolsTabState::message,
                         [&](const QString& text, const QColor&, int) { messages << text; });
        const int swept = t.sims;
        t.click("clearCircuitButton");
        QTRY_VERIFY_WITH_TIMEOUT(t.sims > swept, kConditionLimitMs);
        t.tap("INPUT_PORT_FIXED");
        t.click("palette_SE_L");
        t.click("palette_SNP");
        const std::string snp = t.m().selectedBlockId;
        t.click("palette_SH_C");
        const auto before = t.state.displayBlocks();
        const std::size_t files = t.state.chartState()->files().size();
        const qsizetype said = messages.size();
        t.state.pickPathForBlock(snp, dataPath("antenna_900m.s1p"));
        QTRY_VERIFY_WITH_TIMEOUT(messages.size() > said, kConditionLimitMs);
        QVERIFY2(messages.last().contains("C after it"), qPrintable(messages.last()));
        QCOMPARE(t.state.displayBlocks().size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) QCOMPARE(t.state.displayBlocks()[i].id, before[i].id);
        QCOMPARE(t.state.chartState()->files().size(), files);
        QVERIFY(!t.m().dutBlock);

        // With a two-port there, it becomes the device in place; no second S-parameter block may follow.
        t.state.pickPathForBlock(snp, dataPath("bpf_2g4.s2p"));
        QTRY_COMPARE_WITH_TIMEOUT(t.state.displayBlocks()[2].id, std::string("DUT_SNP"), kConditionLimitMs);
        QCOMPARE(t.state.displayBlocks()[3].type, BlockType::shuntC);
        QVERIFY(!t.view.findChild<QWidget*>("palette_SNP")->isEnabled());
    }

    void theIdealRealSwitchFollowsTheSelectedTile() {
        Tab t;
        t.click("palette_SE_L");
        QVERIFY(!t.m().isRealMode);
        t.click("paletteReal");
        QVERIFY(t.m().outputBranches.at(2).front().isReal);
        QVERIFY(t.m().isRealMode);
        t.click("paletteIdeal");
        QVERIFY(!t.m().isRealMode);
    }

    // The chart of a window 1100 wide: the control bar's buttons stay beside the collapsed
    // "Auto Match" tab, and closing the open menu brings the marker buttons back at once.
    void theMatchMenuLeavesTheControlBarItsButtons() {
        Tab t;
        t.view.resize(715, 860);
        t.state.loadSnpFileFromPlot(readData("bpf_2g4.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        QCoreApplication::sendPostedEvents();
        auto button = [&](const QString& label) -> QPushButton* {
            for (auto* b : t.view.findChildren<QPushButton*>())
                if (b->text() == label && b->isVisible()) return b;
            return nullptr;
        };
        auto* tab = t.view.findChild<QWidget*>("autoMatchTab");
        QVERIFY(tab && tab->isVisible());
        auto* hover = button("Hover");
        QVERIFY(hover);
        auto* viewport = hover->parentWidget()->parentWidget();  // the bar's scroll area viewport
        const int hoverRight = hover->mapTo(&t.view, QPoint(hover->width(), 0)).x();
        QVERIFY2(hoverRight <= viewport->mapTo(&t.view, QPoint(viewport->width(), 0)).x(), "Hover is cut");
        QVERIFY2(hoverRight <= tab->mapTo(&t.view, QPoint(0, 0)).x(), "Hover lies under Auto Match");

        QTest::mouseClick(tab, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!button("Mkr FN"), kConditionLimitMs);
        auto* collapse = t.view.findChild<QWidget*>("collapseMatchMenu");
        QTRY_VERIFY(collapse->isVisible());
        QTest::mouseClick(collapse, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button("Mkr FN") && button("Table") && button("Hover"), kConditionLimitMs);
        QVERIFY(t.view.findChild<QWidget*>("markerDisplayButton")->isVisible());
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestToolsTab)
#include "tst_tools_tab.moc"
