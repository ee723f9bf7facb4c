#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "../../support/event_order.h"
#include "../../support/part_library_fixture.h"
#include "../../support/tools_tab_harness.h"
#include "../../support/zip_builder.h"
#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/chart_column.h"
#include "library/library_lookup.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"
#include "rf/touchstone_reader.h"
#include "sim/circuit_file.h"
#include "sim/circuit_values.h"
#include "sim/sim_circuit.h"
#include "simulator/circuit_editor.h"
#include "simulator/match/tuning_range_dialog.h"
#include "simulator/setup_dialogs.h"
#include "simulator/tools_tab.h"

namespace korvex {

namespace {

int countWithPrefix(const RFGraphScreenState& chart, const std::string& prefix) {
    int n = 0;
    for (const auto& f : chart.files()) n += f->name.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

class TestSimulatorFiles : public QObject {
    Q_OBJECT

    struct Tab {
        ToolsTabState state;
        ToolsTab view{&state, [](RFFilePtr, bool) {}};
        std::function<bool(QDialog&)> answer;  // returns whether the dialog was accepted
        QStringList dialogs;
        QStringList messages;
        int sims = 0;
        Tab() {
            view.resize(1200, 900);
            view.show();
            view.execDialog = [this](QDialog& d) {
                dialogs << d.objectName();
                return int(answer && answer(d) ? QDialog::Accepted : QDialog::Rejected);
            };
            QObject::connect(&state, &ToolsTabState::message,
                             [this](const QString& text, const QColor&, int) { messages << text; });
            auto previous = state.model().onSimulated;
            state.model().onSimulated = [this, previous](const SimulationOutput& o) {
                ++sims;
                previous(o);
            };
            // The first frame's reset and its delayed sweep.
            QVERIFY(QTest::qWaitFor([this] { return sims > 0; }, kConditionLimitMs));
        }
        SimulatorModel& m() { return state.model(); }
        RFGraphScreenState& chart() { return *state.chartState(); }
    };

    // The Simulator tab's side-panel column, as the window builds it, saying its messages to `said`.
    static std::unique_ptr<ChartColumn> simulatorColumn(Tab& tab, SettingsStore& store, QStringList& said) {
        ChartColumnSetup setup = ChartColumnSetup::simulator(
            tab.state.chartState(),
            [&tab] { return [make = tab.state.simulatorSnapshotLater()] { return nlohmann::json(make()); }; },
            [&tab](SimulatorSnapshot s) { tab.state.applySimulatorSnapshot(std::move(s)); },
            [&tab](const RFFile& set) { return tab.state.snapshotGivesBack(set); });
        setup.snack = [&said](const QString& text, StepOutcome) { said << text; };
        setup.settings = &store;
        auto column = std::make_unique<ChartColumn>(std::move(setup));
        column->show();
        return column;
    }

  private slots:
    void savedCircuitOpensIdenticallyAndBadFilesChangeNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("c.json");
        Tab t;
        t.state.loadSnpFileFromPlot(twoPort("amp.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);  // the device's delayed sweep
        t.m().inputBlocks = {{.type = BlockType::seriesL, .value = 2.7e-9}};
        t.m().outputBranches[2] = {{.type = BlockType::shuntC, .value = 1.2e-12}};
        t.m().er = 4.2;
        t.m().targetBWs = {30};
        t.m()._recalcMicrostripDimensions();  // opening recomputes the calculator's width and length
        t.chart().restoreMarkersFromCkt({1.5, 2.5}, {{0, 0.05}}, {{0, 2}});
        QVERIFY(saveCircuitText(t.state, path));
        QCOMPARE(t.messages.last(), "Circuit full state saved to: " + path);
        QString error;
        const QByteArray saved = t.state.circuitFileBytes(&error);

        const int swept = t.sims;
        t.state.clearAllBlocks();
        t.chart().clearFiles();
        QTRY_VERIFY_WITH_TIMEOUT(t.sims > swept, kConditionLimitMs);  // the sweep after the clear
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(openCircuitText(t.state, f.readAll()));
        QCOMPARE(t.messages.last(), QString("Circuit full state loaded successfully."));
        QCOMPARE(t.chart().markers(), (std::vector<double>{1.5, 2.5}));
        QCOMPARE(t.chart().markerBWs().at(0), 0.05);
        QVERIFY(!t.m().simPoints.empty());
        QCOMPARE(t.m().er, 4.2);
        // Saving again gives the same document but for its time stamp.
        auto body = [](const QByteArray& b) { return b.mid(b.indexOf("\"setup\"")); };
        const QByteArray again = t.state.circuitFileBytes(&error);
        QCOMPARE(body(again), body(saved));
        // Undo returns to the circuit shown before opening.
        t.state.undo();
        QVERIFY(t.m().inputBlocks.empty());
        t.state.redo();

        // A refused file leaves circuit, set-up and markers as they were.
        const QByteArray before = t.state.circuitFileBytes(&error);
        for (const char* bad :
             {"not json", R"({"setup":{"numPoints":80.5}})",
              R"({"inputBlocks":[{"type":"s2p","s2pData":[{"f":1,"s":[[0,0],[0,0]]}]}]})"}) {
            QVERIFY(!openCircuitText(t.state, bad));
            QVERIFY(t.messages.last().startsWith("Failed to load: "));
            QCOMPARE(body(t.state.circuitFileBytes(&error)), body(before));
        }
        // Values no part can have, and a block of no known kind, are refused by block and field.
        for (const auto& [bad, named] : std::vector<std::pair<const char*, QString>>{
                 {R"({"inputBlocks":[{"id":"blk_7","type":"seriesL","value":1e308}]})",
                  "blk_7): the inductance"},
                 {R"({"outputBranches":{"2":[{"id":"blk_8","type":"shuntR","value":-50}]}})",
                  "blk_8): the resistance"},
                 {R"({"outputBranches":{"2":[{"id":"blk_9","type":"ground"}]}})",
                  "blk_9) is of an unknown kind"},
                 {R"({"setup":{"startFreq":-1,"endFreq":8}})", "the sweep: the start frequency"}}) {
            QVERIFY(!openCircuitText(t.state, bad));
            QVERIFY2(t.messages.last().startsWith("Failed to load: ") && t.messages.last().contains(named),
                     qPrintable(t.messages.last()));
            QCOMPARE(body(t.state.circuitFileBytes(&error)), body(before));
        }

        // A path that cannot be written is reported and leaves no file behind.
        QVERIFY(!saveCircuitText(t.state, dir.filePath("missing/c.json")));
        QVERIFY(t.messages.last().startsWith("Failed to save: "));
    }

    void circuitFilesOpenOnAWorkerAndOversizedOnesAreRefused() {
        QTemporaryDir dir;
        Tab t;
        t.m().inputBlocks = {{.type = BlockType::seriesL, .value = 2.7e-9}};
        QVERIFY(saveCircuitText(t.state, dir.filePath("c.json")));
        const int swept = t.sims;
        t.state.clearAllBlocks();
        QTRY_VERIFY_WITH_TIMEOUT(t.sims > swept, kConditionLimitMs);

        QSignalSpy done(&t.state, &ToolsTabState::circuitFileDone);
        t.state.openCircuitFile(dir.filePath("c.json"));
        // The call returns at once; the circuit arrives through the event loop.
        QVERIFY(t.state.isOpeningCircuit());
        QVERIFY(t.m().inputBlocks.empty());
        // No edit can be made meanwhile: the decoded circuit would replace it.
        auto* editor = t.view.findChild<CircuitEditor*>();
        QVERIFY(editor && !editor->isEnabled());
        QVERIFY(done.wait(5000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
        QVERIFY(!t.state.isOpeningCircuit());
        QVERIFY(editor->isEnabled());
        QCOMPARE(t.m().inputBlocks.size(), std::size_t{1});
        QCOMPARE(t.messages.last(), QString("Circuit full state loaded successfully."));

        // Too many blocks, and a missing file: refused with the file's name and the cause, nothing
        // changed.
        QFile many(dir.filePath("many.json"));
        QVERIFY(many.open(QIODevice::WriteOnly));
        many.write(R"({"inputBlocks":[)");
        for (std::size_t i = 0; i < kMaxCircuitBlocks; ++i) many.write(R"({"type":"seriesR","value":1},)");
        many.write(R"({"type":"seriesR","value":1}]})");
        many.close();
        QString error;
        const QByteArray before = t.state.circuitFileBytes(&error);
        auto body = [](const QByteArray& b) { return b.mid(b.indexOf("\"setup\"")); };
        for (const auto& [file, cause] : {std::pair<QString, QString>{"many.json", "10001 blocks"},
                                          std::pair<QString, QString>{"gone.json", ""}}) {
            t.state.openCircuitFile(dir.filePath(file));
            QVERIFY(done.wait(5000));
            QCOMPARE(done.takeFirst().at(0).toBool(), false);
            QVERIFY2(t.messages.last().startsWith("Failed to load: " + file + ": "),
                     qPrintable(t.messages.last()));
            QVERIFY(t.messages.last().contains(cause));
            QCOMPARE(body(t.state.circuitFileBytes(&error)), body(before));
            QVERIFY(editor->isEnabled());
        }
    }

    // Every field through which a value enters the circuit refuses what the circuit rule refuses,
    // naming the field and changing nothing; what it takes at the rule's edges is saved as a
    // circuit file and as a simulator snapshot and opens again as the same circuit.
    void everyEntryObeysTheCircuitRule() {
        Tab t;
        t.state.loadSnpFileFromPlot(twoPort("amp.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.m().inputBlocks = {
            {.id = "L", .type = BlockType::seriesL, .value = 2e-9},
            {.id = "R", .type = BlockType::shuntR, .value = 50},
            {.id = "I", .type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2},
            {.id = "P", .type = BlockType::shuntStubOpen, .value = 1e-3, .value2 = 5e-3, .isReal = true}};
        t.m().outputBranches[2] = {{.id = "C", .type = BlockType::shuntC, .value = 1e-12}};
        auto state = [&t] {
            const SimulatorModel& m = t.m();
            return encodeCircuitFile(m, {}, "") + " drift " + std::to_string(m.driftTolR) +
                   std::to_string(m.driftTolL) + std::to_string(m.driftTolC) + std::to_string(m.driftTolW) +
                   std::to_string(m.driftTolLen);
        };
        auto lastMessage = [&t] { return t.messages.isEmpty() ? QString() : t.messages.last(); };
        // Each entry returns its refusal, or nothing when it took the value.
        using Entry = std::function<QString()>;
        auto value = [&](const char* id, const char* text) -> Entry {
            return [&, id, text] {
                t.m().selectedBlockId = id;
                t.m().selectedPart = 0;
                return t.state.applyValueEdit(text) ? QString() : lastMessage();
            };
        };
        auto line = [&](const char* id, int field, const char* text) -> Entry {
            return [&, id, field, text] {
                QStringList texts;
                const auto spec = t.m().lineEditSpec(id);
                for (const std::string& s : spec->texts) texts << QString::fromStdString(s);
                texts[field] = text;
                return t.state.applyLineEdit(id, texts, false) ? QString() : lastMessage();
            };
        };
        auto setup = [&](const char* label, const char* text) -> Entry {
            return [&, label, text] {
                SimulationSetupDialog d(t.m());
                d.field(label)->setText(text);
                const auto refusal = d.applyToModel();
                return refusal ? QString::fromStdString(*refusal) : QString();
            };
        };
        auto range = [&](int field, const char* text) -> Entry {
            return [&, field, text] {
                TuningRangeDialog d(t.m());
                d.field(field)->setText(text);
                return d.apply() ? QString() : d.errorText();
            };
        };
        auto drift = [&](int row, const char* text) -> Entry {
            return [&, row, text] {
                DriftSetupDialog d(t.m());
                d.tolerance(row)->setText(text);
                return d.storeValues() ? QString() : d.errorText();
            };
        };
        auto z2pe = [&](double mhz, double r) -> Entry {
            return [&, mhz, r] {
                return t.state.applyZ2pe(mhz, Complex(r, 0), Complex(50, 0), "DUT_SNP") ? QString()
                                                                                        : lastMessage();
            };
        };
        auto calculator = [&](std::vector<CircuitBlock> blocks,
                              std::optional<std::map<std::string, double>> substrate) -> Entry {
            return [&, blocks, substrate] {
                const auto before = t.messages.size();
                t.state.loadCircuitFromUtils(blocks, SimulatorInsertionMode::addToPort1, substrate);
                return t.messages.size() > before ? lastMessage() : QString();
            };
        };
        auto device = [&](double lastGHz) -> Entry {
            return [&, lastGHz] {
                std::vector<TouchstonePoint> pts;
                for (double f : {1.0, lastGHz}) pts.emplace_back(f, SParamList(4, Complex(0.1, 0)));
                const auto before = t.messages.size();
                t.state.loadSnpFileFromPlot(makeRFFile("far.s2p", std::move(pts)));
                return t.messages.size() > before ? lastMessage() : QString();
            };
        };
        auto match = [&](double henry) -> Entry {
            return [&, henry] {
                try {
                    editWithinRule(t.m(), "Match not placed",
                                   [henry](SimulatorModel& x) { x.inputBlocks[0].value = henry; });
                } catch (const Error& e) {
                    return QString::fromStdString(e.what());
                }
                return QString();
            };
        };
        const double inf = std::numeric_limits<double>::infinity();
        struct Refused {
            const char* what;
            Entry entry;
            QStringList names;  // what the message must name
        } refused[] = {
            // An editor's field speaks its own name and unit.
            {"tile L below 0",
             value("L", "-0.5"),
             {"Edit Value (L): Value (nH) must be at least 0 nH, not -0.5"}},
            {"tile L of 2 H",
             value("L", "2e9"),
             {"Value (nH) is 2000000000.0 nH, more than the 1000000000.0 nH a part can have"}},
            {"tile C below 0", value("C", "-1"), {"Value (pF) must be at least 0 pF, not -1.0"}},
            {"tile R not finite", value("R", "Infinity"), {"Value (\u03A9) is not a finite number"}},
            {"tile L not a number", value("L", "abc"), {"Value (nH)", "not a number"}},
            {"line impedance 0",
             line("I", 0, "0"),
             {"Edit Microstrip: Z0 (Ohm) must be above 0 Ohm, not 0.0"}},
            {"line length below 0", line("I", 1, "-5"), {"Elec. Len (Deg) must be at least 0 Deg, not -5.0"}},
            {"line design frequency", line("I", 2, "20000"), {"Design Freq (GHz) is 20000.0 GHz"}},
            {"stub width below 0",
             line("P", 0, "-1"),
             {"Edit Open Stub: Width (mm) must be above 0 mm, not -1.0"}},
            {"stub of 20 m", line("P", 1, "20000"), {"Length (mm) is 20000.0 mm, more than the 10000.0 mm"}},
            {"sweep end",
             setup("End Freq (GHz)", "20000"),
             {"end frequency", "10000.0 GHz a sweep may reach"}},
            {"sweep start", setup("Start Freq (GHz)", "-1"), {"start frequency"}},
            {"tune frequency", setup("Freq (GHz)", "20000"), {"tune frequency"}},
            {"calculator impedance", setup("Z0 (Ohm)", "0"), {"impedance"}},
            {"calculator width",
             setup("Width", "-1"),
             {"the calculator's width must be above 0 mm, not -1.0"}},
            {"substrate Er",
             setup("Er", "Infinity"),
             {"the substrate: Er is not a finite number (Infinity)"}},
            {"tuning range below 0",
             range(0, "-1"),
             {"the tuning range: Series L Min must be at least 0 nH, not -1.0"}},
            {"tuning range of 2 F", range(5, "2e12"), {"Series C Max is 2000000000000.0 pF"}},
            {"drift tolerance", drift(1, "150"), {"Ideal L", "tolerance"}},
            {"drift tolerance NaN",
             drift(1, "NaN"),
             {"Ideal L: the tolerance must be a finite number, not NaN"}},
            {"drift tolerance -Infinity",
             drift(2, "-Infinity"),
             {"the tolerance must be a finite number, not -Infinity"}},
            // Z2P_E's frequency is refused by its own field, not by the sweep made from it.
            {"Z2P_E frequency",
             z2pe(2e7, 50),
             {"Z2P_E: Freq (MHz) is 20000000.0 MHz, more than the 9999500.0 MHz"}},
            {"Z2P_E frequency below 0", z2pe(-5, 50), {"Z2P_E: Freq (MHz) must be at least 0 MHz, not -5.0"}},
            {"Z2P_E impedance", z2pe(1000, inf), {"not finite"}},
            {"calculator's block",
             calculator({{.id = "blk_1797360738742",
                          .type = BlockType::seriesLine,
                          .value = 1e-3,
                          .value2 = -1e-3,
                          .isReal = true}},
                        std::nullopt),
             {"block 1 of the calculated circuit (ML): the length must be at least 0 m, not -0.001"}},
            {"calculator's substrate",
             calculator({}, std::map<std::string, double>{{"freq", 20000}}),
             {"tune frequency"}},
            {"device beyond a sweep", device(20000), {"20000.0 GHz", "a sweep may reach"}},
            {"match hand-over",
             match(-1e-9),
             {"Match not placed: block 1 of the input chain (L): the inductance must be at least 0 H, not "
              "-1e-9"}},
        };
        for (const Refused& c : refused) {
            const std::string before = state();
            const QString message = c.entry();
            QVERIFY2(!message.isEmpty(), c.what);
            for (const QString& name : c.names)
                QVERIFY2(message.contains(name), qPrintable(QString(c.what) + ": " + message));
            QVERIFY2(state() == before, c.what);
        }

        // The rule's edges, each taken. The set-up first: its Apply sets the lines' design frequency
        // and the physical lines' size from the calculator.
        struct Taken {
            const char* what;
            Entry entry;
        } taken[] = {
            {"sweep from 0", setup("Start Freq (GHz)", "0")},
            {"sweep to 10 THz", setup("End Freq (GHz)", "10000")},
            {"tile L of 0", value("L", "0")},
            {"tile C of 1 F", value("C", "1e12")},
            {"tile R of 1 Tohm", value("R", "1e12")},
            {"line impedance 1 Mohm", line("I", 0, "1e6")},
            {"line length 0", line("I", 1, "0")},
            {"line design frequency 10 THz", line("I", 2, "10000")},
            {"stub of 10 m width", line("P", 0, "10000")},
            {"stub of length 0", line("P", 1, "0")},
            {"tuning range of 0", range(0, "0")},
            {"tuning range of 1 H", range(1, "1e9")},
            {"tuning range min above max", range(6, "10")},
            {"drift tolerance 100 %", drift(1, "100")},
            {"calculator's block", calculator({{.type = BlockType::seriesC, .value = 1.0}}, std::nullopt)},
        };
        for (const Taken& c : taken) {
            const QString refusal = c.entry();
            QVERIFY2(refusal.isEmpty(), qPrintable(QString(c.what) + ": " + refusal));
        }
        QCOMPARE(t.m().endFreq, 10000.0);
        QCOMPARE(t.m().inputBlocks[0].value, 1.0);  // the calculator's C went before the chain
        QCOMPARE(t.m().inputBlocks[1].value, 0.0);
        QCOMPARE(t.m().inputBlocks[4].value, 10.0);
        QCOMPARE(t.m().maxSeL, 1e9);
        QCOMPARE(t.m().driftTolL, 100.0);

        // Opening recomputes the calculator's width and length; the saved state is the one it opens.
        t.m()._recalcMicrostripDimensions();
        QString error;
        const QByteArray json = t.state.circuitFileBytes(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        Tab opened;
        QVERIFY2(openCircuitText(opened.state, json), qPrintable(opened.messages.join(" | ")));
        QCOMPARE(encodeCircuitFile(opened.m(), {}, ""), encodeCircuitFile(t.m(), {}, ""));

        const std::string snapshot = t.state.getSimulatorSnapshot().dump();
        Tab loaded;
        loaded.state.applySimulatorSnapshot(readSimulatorSnapshot(nlohmann::json::parse(snapshot)));
        QCOMPARE(loaded.state.getSimulatorSnapshot().dump(), snapshot);
    }

    // A stored tuning marker the markers field refuses (earlier versions wrote some below 0 MHz) is
    // left out and named; the circuit and the other markers load, each with its own bandwidth and
    // output port.
    void aTuningMarkerOutsideTheRuleIsLeftOutAndTheCircuitLoads() {
        Tab t;
        QVERIFY(openCircuitText(t.state,
                                R"({"setup":{"startFreq":1,"endFreq":3,"numPoints":51},)"
            R"("tuningMarkers":{"markers":[1.5,-0.5,1e300,2.5],"markerBWs":{"0":10,"1":20,"2":30,"3":40},)"
            R"("markerOutPorts":{"1":3,"3":2}}})"));
        QCOMPARE(t.chart().markers(), (std::vector<double>{1.5, 2.5}));
        QCOMPARE(t.chart().markerBWs(), (std::map<int, double>{{0, 10.0}, {1, 40.0}}));
        QCOMPARE(t.chart().markerOutPorts(), (std::map<int, int>{{1, 2}}));
        QCOMPARE(t.m().startFreq, 1.0);
        QCOMPARE(
            t.messages.last(),
            QString("Circuit full state loaded successfully. Markers left out: \"tuningMarkers\": a marker "
                    "must be at least 0 MHz, not -500.0; \"tuningMarkers\": a marker is 1e+303 MHz, more "
                    "than the 10000000.0 MHz a sweep may reach"));
    }

    // A simulator configuration saved with a device handed over from the Plot, which no listed file
    // gives back, shows that device again when it is loaded: the snapshot holds its data, and its
    // tuning markers with their own bandwidths and ports, which the matchers read.
    void aSimulatorConfigurationGivesBackTheDevicesTrace() {
        QTemporaryDir dir;
        SettingsStore store{dir.filePath("settings.ini")};
        std::vector<TouchstonePoint> pts;
        for (int i = 0; i < 4; ++i)
            pts.emplace_back(1.0 + 0.25 * i,
                             SParamList{Complex(0.2 + 0.01 * i, -0.1), Complex(5.6, 0.3 * i),
                                        Complex(0.03, -0.01 * i), Complex(-0.25, 0.1 + 0.02 * i)});
        QStringList said;
        const auto columnOf = [&](Tab& tab) { return simulatorColumn(tab, store, said); };
        const QString path = dir.filePath("x.pcfs");
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return path; };
        answers.openFile = [&](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);

        Tab t;
        t.state.loadSnpFileFromPlot(makeRFFile("amp.s2p", pts));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        const std::vector<double> markers{1.6, 1.2};
        const std::map<int, double> bws{{0, 0.559}, {1, 0.03}};
        const std::map<int, int> ports{{0, 1}, {1, 2}};
        t.chart().restoreMarkersFromCkt(markers, bws, ports);
        auto saving = columnOf(t);
        saving->configRow()->saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!saving->configRow()->isSaving(), 20000);
        // The device and the result come back from the circuit: nothing is named as lost.
        QCOMPARE(said.last(), QString("Saved As \u2713  x.pcfs"));

        Tab loaded;
        auto loading = columnOf(loaded);
        loading->configRow()->load();
        FileDialogs::setAnswers(nullptr);
        QTRY_COMPARE(said.last(), QString("Loaded: x.pcfs"));
        QTRY_COMPARE(countWithPrefix(loaded.chart(), "Sim_Result"), 1);
        const auto& sets = loaded.chart().files();
        QCOMPARE(sets.size(), std::size_t(2));
        QCOMPARE(sets[0]->name, std::string("amp.s2p"));
        QCOMPARE(sets[0]->s2pData.size(), pts.size());
        for (std::size_t i = 0; i < pts.size(); ++i) {
            QCOMPARE(sets[0]->s2pData[i].freq, pts[i].freq);
            QVERIFY(sets[0]->s2pData[i].sParams == pts[i].sParams);
        }
        QVERIFY(sets[1]->isSimResult());
        QCOMPARE(loaded.chart().markers(), markers);
        QCOMPARE(loaded.chart().markerBWs(), bws);
        QCOMPARE(loaded.chart().markerOutPorts(), ports);
    }

    // A device picked for the device tile replaces the circuit's device, and the chart keeps the
    // earlier one beside it; the configuration's load shows only the circuit's own sets, so the save
    // names the earlier device instead of passing it off as kept.
    void aSimulatorSaveNamesADeviceTheCircuitNoLongerHolds() {
        QTemporaryDir dir;
        SettingsStore store{dir.filePath("settings.ini")};
        const QString amp = dir.filePath("amp.s2p"), plain = dir.filePath("ampnoopt.s2p");
        for (const auto& [path, gain] : {std::pair{amp, "15"}, std::pair{plain, "11"}}) {
            std::ofstream(path.toStdString())
                << "# GHz S DB R 50\n1 -12 10 " << gain << " 80 -30 -20 -9 -30\n"
                << "2 -11 20 " << gain << " 60 -31 -25 -8 -40\n";
        }
        QStringList said;
        const QString path = dir.filePath("x.pcfs");
        FileDialogs::Answers answers;
        answers.saveFile = [&](const QString&, const QString&) { return path; };
        answers.openFile = [&](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);

        Tab t;
        for (const QString& picked : {amp, plain}) {
            t.state.pickPathForBlock("DUT_SNP", picked);
            QTRY_VERIFY_WITH_TIMEOUT(
                t.m().dutBlock && t.m().dutBlock->s2pFile &&
                    t.m().dutBlock->s2pFile->name == QFileInfo(picked).fileName().toStdString(),
                kConditionLimitMs);
        }
        QTRY_COMPARE(countWithPrefix(t.chart(), "Sim_Result"), 1);
        QCOMPARE(t.chart().files().size(), std::size_t(3));
        auto saving = simulatorColumn(t, store, said);
        saving->configRow()->saveAs();
        QTRY_VERIFY_WITH_TIMEOUT(!saving->configRow()->isSaving(), 20000);
        QCOMPARE(said.last(), QString("x.pcfs saved; not kept: amp.s2p (not in the circuit)"));
        const auto doc = nlohmann::json::parse(std::ifstream(path.toStdString()));
        // Its file is not listed either: the load would read it only to drop it.
        for (const auto& listed : doc["chartState"]["loadedFiles"]) QVERIFY(listed != amp.toStdString());

        Tab loaded;
        auto loading = simulatorColumn(loaded, store, said);
        loading->configRow()->load();
        FileDialogs::setAnswers(nullptr);
        QTRY_COMPARE(said.last(), QString("Loaded: x.pcfs"));
        QTRY_COMPARE(countWithPrefix(loaded.chart(), "Sim_Result"), 1);
        QCOMPARE(loaded.chart().files().size(), std::size_t(2));
        QCOMPARE(loaded.chart().files().front()->name, std::string("ampnoopt.s2p"));
    }

    // A device read from a file comes back from the snapshot, which holds its data referred to 50 ohms:
    // a load says nothing of the device's file, whatever became of it since the save, and never reads
    // it. A file an older save wrote, listing that file, loads the same way, by Cfg. Load and by a drop.
    void aSimulatorConfigurationsLoadSaysOnlyWhatIsTrue() {
        enum class After { removed, kept, spoiled };
        struct Case {
            const char* what;
            const char* file;
            std::string text;
            bool zipped;
            After after;
        };
        std::string at75 = test::kAmplifierDb;
        at75.replace(at75.find("R 50"), 4, "R 75");
        const Case cases[] = {
            {"a copy deleted since", "devcopy.s2p", test::kAmplifierDb, false, After::removed},
            {"referred to 75 ohms", "amp75.s2p", at75, false, After::kept},
            {"inside an archive deleted since", "lot.zip", test::kAmplifierDb, true, After::removed},
            {"no longer a Touchstone file", "devcopy.s2p", test::kAmplifierDb, false, After::spoiled},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            SettingsStore store{dir.filePath("settings.ini")};
            const QString device = dir.filePath(c.file);
            const std::string path = device.toStdString();
            // The set as the Plot or a drop reads it: marked with its file, or with its archive's read.
            RFFilePtr read;
            if (c.zipped) {
                QVERIFY(test::ZipBuilder().add("amp.s2p", c.text).writeTo(path));
                read = makeRFFile(readChartTouchstone("amp.s2p", c.text).file);
                markArchiveSet(*read, std::make_shared<const ArchiveRead>(ArchiveRead{path, 1}), "amp.s2p",
                               0);
            } else {
                std::ofstream(path) << c.text;
                read = makeRFFile(readChartTouchstoneFile(path).file);
                read->path = path;
            }
            QStringList said;
            const QString saved = dir.filePath("sim1.pcfs"), older = dir.filePath("older.pcfs");
            FileDialogs::Answers answers;
            answers.saveFile = [&](const QString&, const QString&) { return saved; };
            answers.openFile = [&](const QString&) { return saved; };
            FileDialogs::setAnswers(&answers);

            Tab t;
            t.state.loadSnpFileFromPlot(read);
            QTRY_VERIFY_WITH_TIMEOUT(countWithPrefix(t.chart(), "Sim_Result") == 1, kConditionLimitMs);
            const std::vector<TouchstonePoint> shown = t.chart().files().front()->s2pData;
            auto saving = simulatorColumn(t, store, said);
            saving->configRow()->saveAs();
            QTRY_VERIFY_WITH_TIMEOUT(!saving->configRow()->isSaving(), 20000);
            QCOMPARE(said.last(), QString("Saved As \u2713  sim1.pcfs"));
            // The snapshot gives the device back: its file is not listed to be read again.
            auto doc = nlohmann::json::parse(std::ifstream(saved.toStdString()));
            QVERIFY2(doc["chartState"]["loadedFiles"].empty(), c.what);
            doc["chartState"]["loadedFiles"] = {path};
            std::ofstream(older.toStdString()) << doc.dump();
            if (c.after == After::removed) QVERIFY(QFile::remove(device));
            if (c.after == After::spoiled) std::ofstream(path, std::ios::trunc) << "not a Touchstone file\n";

            // A drift run swept around the circuit shown before does not outlast the load.
            const auto withDriftRun = [&](Tab& tab) {
                tab.chart().addOrReplaceNamedData("Drift MC #01", std::vector<TouchstonePoint>(shown));
            };
            const auto givesBackTheDevice = [&](Tab& tab) {
                QTRY_VERIFY_WITH_TIMEOUT(countWithPrefix(tab.chart(), "Sim_Result") == 1, kConditionLimitMs);
                const auto& sets = tab.chart().files();
                QVERIFY2(sets.size() == 2, c.what);
                QCOMPARE(sets[0]->name, read->name);
                QVERIFY2(
                    std::equal(sets[0]->s2pData.begin(), sets[0]->s2pData.end(), shown.begin(), shown.end(),
                               [](const TouchstonePoint& a, const TouchstonePoint& b) {
                                   return a.freq == b.freq && a.sParams == b.sParams;
                               }),
                    c.what);
                QVERIFY(sets[1]->isSimResult());
            };
            Tab loaded;
            withDriftRun(loaded);
            auto loading = simulatorColumn(loaded, store, said);
            loading->configRow()->load();
            QTRY_VERIFY_WITH_TIMEOUT(said.last().startsWith("Loaded: "), kConditionLimitMs);
            QVERIFY2(said.last() == "Loaded: sim1.pcfs", qPrintable(c.what + (": " + said.last())));
            givesBackTheDevice(loaded);

            Tab dropped;
            withDriftRun(dropped);
            auto onDrop = simulatorColumn(dropped, store, said);
            bool done = false;
            onDrop->loadConfigFile(older, [&](bool ok) { done = ok; });
            QTRY_VERIFY_WITH_TIMEOUT(done, kConditionLimitMs);
            QVERIFY2(said.last() == "Sim config loaded: older.pcfs",
                     qPrintable(c.what + (": " + said.last())));
            givesBackTheDevice(dropped);
            FileDialogs::setAnswers(nullptr);
        }
    }

    // A circuit whose real part has a file the reader refuses opens with the part ideal, and the
    // message names the file and the reader's cause as a warning; the saved result says it too.
    void aPartFileTheReaderRefusesIsNamedWhenTheCircuitOpens() {
        QTemporaryDir dir;
        parttest::PartLibrary lib(parttest::standardParts());
        QVERIFY(lib.ok());
        std::ofstream(lib.folder() / "inductors/TL03N6_series.s2p", std::ios::trunc)
            << "# GHz S RI R 50 R 75\n1 0.1 0 0.9 0 0.9 0 0.1 0\n";
        const LibraryLookup lookup(lib.library);
        Tab t;
        t.state.setLibrary(&lookup);
        t.state.loadSnpFileFromPlot(twoPort("amp.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.m().inputBlocks = {{.type = BlockType::seriesL, .value = 3.6e-9, .isReal = true}};
        const QString path = dir.filePath("real.json");
        QVERIFY(saveCircuitText(t.state, path));

        Tab opened;
        opened.state.setLibrary(&lookup);
        QSignalSpy said(&opened.state, &ToolsTabState::message);
        QSignalSpy done(&opened.state, &ToolsTabState::circuitFileDone);
        opened.state.openCircuitFile(path);
        QVERIFY(done.wait(kConditionLimitMs));
        QVERIFY(!said.isEmpty());
        const QString text = said.last().at(0).toString();
        QVERIFY2(text.startsWith("Circuit full state loaded successfully. (1 real part without library data); "
                                 "the part file TL03N6_series.s2p was not read (") &&
                     text.contains("(line 1: ") && text.endsWith("), so its part is simulated with its ideal value"),
                 qPrintable(text));
        QCOMPARE(said.last().at(1).value<QColor>(), QColor(0xFFFF9800));
        QVERIFY(!opened.m().inputBlocks.at(0).s2pFile);
        const std::string comments = opened.m()._buildSimResultSaveComments();
        QVERIFY2(comments.find("! the part file TL03N6_series.s2p was not read (") != std::string::npos,
                 comments.c_str());
    }

    // The view a simulator configuration stores comes back over an empty chart, narrower than the
    // device's data or wider than it (over a sweep that reaches past the data).
    void aSimulatorConfigurationGivesBackItsViewOverAnEmptyChart() {
        struct Case {
            double dataStart, dataStop, sweepStart, sweepStop, viewStart, viewStop;
        };
        for (const Case c : {Case{0.5, 6.0, 0.5, 6.0, 2.0, 6.0}, Case{1.6, 2.4, 0.4, 8.0, 0.4, 8.0}}) {
            QTemporaryDir dir;
            SettingsStore store{dir.filePath("settings.ini")};
            std::vector<TouchstonePoint> pts;
            for (int i = 0; i <= 10; ++i)
                pts.emplace_back(c.dataStart + (c.dataStop - c.dataStart) * i / 10.0,
                                 SParamList{Complex(0.2 + 0.01 * i, -0.1), Complex(0.6, 0.03 * i),
                                            Complex(0.03, -0.01 * i), Complex(-0.25, 0.1)});
            QStringList said;
            const auto columnOf = [&](Tab& tab) { return simulatorColumn(tab, store, said); };
            const QString path = dir.filePath("zoom.pcfs");
            FileDialogs::Answers answers;
            answers.saveFile = [&](const QString&, const QString&) { return path; };
            answers.openFile = [&](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);

            Tab t;
            t.state.loadSnpFileFromPlot(makeRFFile("dev.s2p", pts));
            QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
            t.m().startFreq = c.sweepStart;
            t.m().endFreq = c.sweepStop;
            t.state.applySetup();
            t.chart().setFreqRangeGhz(c.viewStart, c.viewStop);
            QCOMPARE(t.chart().freqView(), (ViewRange{c.viewStart, c.viewStop}));
            auto saving = columnOf(t);
            saving->configRow()->saveAs();
            QTRY_VERIFY_WITH_TIMEOUT(!saving->configRow()->isSaving(), 20000);
            QCOMPARE(said.last(), QString("Saved As \u2713  zoom.pcfs"));

            Tab loaded;
            const int before = loaded.sims;
            auto loading = columnOf(loaded);
            loading->configRow()->load();
            FileDialogs::setAnswers(nullptr);
            QTRY_COMPARE(said.last(), QString("Loaded: zoom.pcfs"));
            QTRY_VERIFY_WITH_TIMEOUT(loaded.sims > before && countWithPrefix(loaded.chart(), "Sim_Result") == 1,
                                     kConditionLimitMs);
            QCOMPARE(loaded.chart().files().front()->name, std::string("dev.s2p"));
            QCOMPARE(loaded.chart().freqView(), (ViewRange{c.viewStart, c.viewStop}));
        }
    }

    // Setup takes the first marker as the tune frequency only when the circuit's rule takes it, so a
    // circuit saved after it opens again.
    void setupKeepsATuneFrequencyTheRuleRefuses() {
        QTemporaryDir dir;
        Tab t;
        t.state.loadSnpFileFromPlot(twoPort("amp.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.m().tuneFreq = 2.4;
        t.chart().replaceMarkersGhz({-0.5});
        t.answer = [](QDialog&) { return true; };
        t.view.showSetupDialog();
        QCOMPARE(t.m().tuneFreq, 2.4);
        QVERIFY2(t.messages.last().contains("The first marker: the tune frequency must be at least 0 GHz, "
                                            "not -0.5; the tune frequency stays 2.4 GHz"),
                 qPrintable(t.messages.last()));
        // The circuit saved then opens again: the tune frequency kept is one the file's rule takes
        // (the marker itself is moved first, as the file's markers obey the markers field's rule).
        t.chart().replaceMarkersGhz({3.1});
        QVERIFY(saveCircuitText(t.state, dir.filePath("c.json")));
        QSignalSpy done(&t.state, &ToolsTabState::circuitFileDone);
        t.state.openCircuitFile(dir.filePath("c.json"));
        QVERIFY(done.wait(5000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
        QCOMPARE(t.m().tuneFreq, 2.4);

        t.view.showSetupDialog();
        QCOMPARE(t.m().tuneFreq, 3.1);
    }

    // A refusal shows whole in its dialog, and every row of the dialog stays in view beside it.
    void refusalsShowWholeWithEveryRowInView() {
        SimulatorModel m;
        auto inView = [](QWidget* w) {
            QWidget* dialog = w->window();
            const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
            return !w->isHidden() && dialog->rect().contains(r) &&
                   w->visibleRegion().boundingRect() == w->rect();
        };
        auto wholeText = [](QLabel* l) { return l->height() >= l->heightForWidth(l->width()); };

        DriftSetupDialog drift(m);
        drift.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drift));
        drift.tolerance(0)->setText("1e300");
        QVERIFY(!drift.storeValues());
        auto* driftError = drift.findChild<QLabel*>("valueError");
        QVERIFY(driftError->text().endsWith("that keeps a varied part above 0"));
        QVERIFY(inView(driftError));
        QVERIFY(wholeText(driftError));
        QVERIFY(inView(drift.runs()));

        TuningRangeDialog range(m);
        range.show();
        QVERIFY(QTest::qWaitForWindowExposed(&range));
        range.field(0)->setText("-1");
        QVERIFY(!range.apply());
        auto* rangeError = range.findChild<QLabel*>("rangeError");
        QVERIFY(inView(rangeError));
        QVERIFY(wholeText(rangeError));
        for (int i = 0; i < 12; ++i) QVERIFY2(inView(range.field(i)), qPrintable(QString::number(i)));
    }

    void setupDialogSynthesizesLiveAndApplies() {
        Tab t;
        t.m().inputBlocks = {{.type = BlockType::seriesLine, .value = 50, .value2 = 90, .designFreq = 2.4}};
        SimulationSetupDialog d(t.m());
        QLineEdit* z0 = d.field("Z0 (Ohm)");
        QLineEdit* el = d.field("Elec. Len (deg)");
        QLineEdit* w = d.field("Width");
        QLineEdit* len = d.field("Length");
        d.field("Freq (GHz)")->setText("1");
        z0->setText("50");
        el->setText("90");
        // The width gives 50 ohm and the length a quarter wave at 1 GHz on the default substrate.
        const double wM = w->text().toDouble() * 1e-3;
        const auto a = SimCircuit::_analyzeMicrostrip(wM, 0.5e-3, 0.0254e-3, 3.48, 1.0);
        QVERIFY(std::abs(a.z0 - 50) < 0.2);
        const double quarter = 299792458.0 / (1e9 * std::sqrt(a.eeff)) / 4 * 1e3;
        QVERIFY(std::abs(len->text().toDouble() - quarter) < 0.002);

        z0->setText("75");
        QVERIFY(w->text().toDouble() * 1e-3 < wM);
        const QString width75 = w->text(), length75 = len->text();
        z0->setText("7x");
        QCOMPARE(w->text(), width75);
        d.field("TanD")->setText("0.02");
        QCOMPARE(len->text(), length75);
        z0->setText("75");
        d.unitBox("H (Height)")->setCurrentText("mil");  // 0.5 mil: a far thinner substrate
        QVERIFY(w->text().toDouble() < width75.toDouble() / 20);
        // The left arrow writes impedance and length back, leaving width and length alone.
        d.unitBox("H (Height)")->setCurrentText("mm");
        z0->setText("50");
        const QString wText = w->text();
        d.runCalcElectrical();
        QCOMPARE(w->text(), wText);
        QVERIFY(std::abs(z0->text().toDouble() - 50) < 0.2);

        d.field("Points (Max 1601)")->setText("5000");
        el->setText("");
        d.field("Start Freq (GHz)")->setText("2");
        d.field("End Freq (GHz)")->setText("3");
        d.applyToModel();
        QCOMPARE(t.m().numPoints, 1601);
        QCOMPARE(t.m().calcEL, 90.0);
        QCOMPARE(t.m().inputBlocks[0].designFreq, 1.0);  // ideal lines take the tune frequency
        d.field("Points (Max 1601)")->setText("1");
        d.applyToModel();
        QCOMPARE(t.m().numPoints, 2);
    }

    // Setup with Start 3, End 1: the sweep runs from 1 to 3 GHz and the tab says so; the result, saved
    // as its save icon writes it, opens again with its 11 points in order.
    void aReversedSetupRangeIsSweptUpwardAndSaidSo() {
        Tab t;
        t.state.loadSnpFileFromPlot(twoPort("amp.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.answer = [](QDialog& d) {
            auto* setup = qobject_cast<SimulationSetupDialog*>(&d);
            setup->field("Start Freq (GHz)")->setText("3");
            setup->field("End Freq (GHz)")->setText("1");
            setup->field("Points (Max 1601)")->setText("11");
            return !setup->applyToModel();
        };
        const int before = t.sims;
        t.view.showSetupDialog();
        QTRY_VERIFY_WITH_TIMEOUT(t.sims > before, kConditionLimitMs);
        QCOMPARE(t.m().startFreq, 1.0);
        QCOMPARE(t.m().endFreq, 3.0);
        QVERIFY(t.messages.contains("Start 3.0 GHz is above End 1.0 GHz: the sweep runs from 1.0 to 3.0 GHz."));

        RFFilePtr result;
        for (const RFFilePtr& f : t.chart().files())
            if (f->isSimResult()) result = f;
        QVERIFY(result);
        QCOMPARE(result->s2pData.size(), std::size_t{11});
        const std::string text = ChartFileActions(&t.chart())._buildSnPContent(*result).first;
        const RFFile back = readChartTouchstone("sim_rev.s2p", text).file;
        QCOMPARE(back.s2pData.size(), std::size_t{11});
        for (std::size_t i = 0; i < 11; ++i) QCOMPARE(back.s2pData[i].freq, result->s2pData[i].freq);
        QCOMPARE(back.s2pData.front().freq, 1.0);
        QCOMPARE(back.s2pData.back().freq, 3.0);
        // Opened again, the dialog shows the range as it is swept.
        SimulationSetupDialog again(t.m());
        QCOMPARE(again.field("Start Freq (GHz)")->text(), QString("1.0"));
        QCOMPARE(again.field("End Freq (GHz)")->text(), QString("3.0"));
    }

    void driftRunsLandOnTheChartAndRefusalsStop() {
        Tab t;
        t.state.loadSnpFileFromPlot(twoPort("amp.s2p"));
        QTRY_VERIFY_WITH_TIMEOUT(!t.m().simPoints.empty(), kConditionLimitMs);
        t.m().inputBlocks = {{.type = BlockType::seriesL, .value = 2e-9}};
        t.m().outputBranches[2] = {{.type = BlockType::shuntC, .value = 1e-12}};
        auto runDrift = [&t](const QString& runs) {
            t.answer = [runs](QDialog& d) {
                auto* dd = qobject_cast<DriftSetupDialog*>(&d);
                dd->runs()->setText(runs);
                dd->storeValues();
                return true;
            };
            t.view.showDriftDialog();
        };
        runDrift("30");
        // The runs are swept on a worker: the command returns before they reach the chart.
        QCOMPARE(countWithPrefix(t.chart(), "Drift MC #"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(countWithPrefix(t.chart(), "Drift MC #"), 30, kConditionLimitMs);
        QCOMPARE(t.messages.last(), QString("Monte-Carlo 30 runs completed."));
        // A second, shorter analysis leaves only its own runs; one started while another still
        // runs drops the earlier one's outcome.
        runDrift("5");
        runDrift("7");
        QTRY_COMPARE_WITH_TIMEOUT(countWithPrefix(t.chart(), "Drift MC #"), 7, kConditionLimitMs);
        QVERIFY(workersEnded());  // the dropped analysis has ended too
        QVERIFY(passTimersOf());  // and its hand-over, had it one, has run
        QCOMPARE(countWithPrefix(t.chart(), "Drift MC #"), 7);
        QVERIFY(!t.messages.contains("Monte-Carlo 5 runs completed."));

        // An ideal line refuses the analysis: no dialog opens.
        t.m().inputBlocks.push_back({.type = BlockType::seriesLine, .value = 50, .value2 = 30});
        const int opened = static_cast<int>(t.dialogs.size());
        t.view.showDriftDialog();
        QCOMPARE(static_cast<int>(t.dialogs.size()), opened);
        QVERIFY(t.messages.last().startsWith("Ideal Transmission Lines"));
    }

    void z2peDeviceIsBuiltEditedAndPasted() {
        Tab t;
        t.m().tuneFreq = 1.0;
        Z2peDialog d(&t.state, nullptr);
        QCOMPARE(d.field(0)->text(), QString("1000"));
        d.field(2)->clear();
        QVERIFY(!d.apply());
        QCOMPARE(t.messages.last(), QString("Invalid input numbers."));
        QVERIFY(t.m().outputBranches.at(2).empty());

        // Typing "5+j1" into an R field splits it at the last key.
        d.field(1)->clear();
        QTest::keyClicks(d.field(1), "5+j1");
        QVERIFY(passTimersOf());  // the dialog splits the text on a queued turn
        QCOMPARE(d.field(1)->text(), QString("5"));
        QCOMPARE(d.field(2)->text(), QString("1.0"));
        // Pasted into the X field (Unicode minus): both fields take their parts.
        d.field(2)->selectAll();
        d.field(2)->insert(QString::fromUtf8("12.5 \u2212 j3.2"));
        QVERIFY(passTimersOf());
        QCOMPARE(d.field(2)->text(), QString("-3.2"));
        QCOMPARE(d.field(1)->text(), QString("12.5"));
        // A pasted row fills every field; a row with joined signs stays as typed.
        d.field(0)->selectAll();
        d.field(0)->insert("3500 12.5+j3.2 50-j10");
        QVERIFY(passTimersOf());
        QCOMPARE(d.field(0)->text(), QString("3500 12.5+j3.2 50-j10"));
        d.field(0)->selectAll();
        d.field(0)->insert("3500 12.5 - j3.2 50 + j0");
        QVERIFY(passTimersOf());
        QCOMPARE(d.field(0)->text(), QString("3500"));
        QCOMPARE(d.field(2)->text(), QString("-3.2"));
        QCOMPARE(d.field(4)->text(), QString("0.0"));

        QVERIFY(d.apply());
        // The new block is the circuit's device.
        QVERIFY(t.m().outputBranches.at(2).empty());
        QVERIFY(t.m().dutBlock);
        QCOMPARE(t.m().dutBlock->s2pFile->name, std::string("Z2P_E"));
        QCOMPARE(t.m().startFreq, 3.0);
        QCOMPARE(t.m().endFreq, 4.0);
        QCOMPARE(t.chart().markers(), std::vector<double>{3.5});
        QCOMPARE(t.chart().markerOutPorts().at(0), 2);
        QCOMPARE(countWithPrefix(t.chart(), "Z2P_E"), 1);

        // Editing reads the header back.
        Z2peDialog e(&t.state, &*t.m().dutBlock);
        QCOMPARE(e.field(0)->text(), QString("3500.0"));
        QCOMPARE(e.field(2)->text(), QString("-3.2"));
        QCOMPARE(e.field(3)->text(), QString("50.0"));
        // A frequency typed to the tenth of a hertz comes back as typed, and applied unchanged it
        // gives the same device.
        e.field(0)->setText("3500.0000625");
        QVERIFY(e.apply());
        const double typed = t.m().dutBlock->s2pFile->s2pData.at(0).freq;
        QVERIFY(typed == 3.5000000625);
        Z2peDialog again(&t.state, &*t.m().dutBlock);
        QCOMPARE(again.field(0)->text(), QString("3500.0000625"));
        QVERIFY(again.apply());
        QVERIFY(t.m().dutBlock->s2pFile->s2pData.at(0).freq == typed);

        // Seventeen digits and impedances in exponent form come back as written, and make the same
        // device again.
        const QStringList written{"1350.4275812932428", "1e-7", "-3e+21", "2e-300", "7e+22"};
        Z2peDialog exact(&t.state, &*t.m().dutBlock);
        for (int i = 0; i < 5; ++i) exact.field(i)->setText(written[i]);
        QVERIFY(exact.apply());
        const TouchstonePoint made = t.m().dutBlock->s2pFile->s2pData.at(0);
        Z2peDialog back(&t.state, &*t.m().dutBlock);
        for (int i = 0; i < 5; ++i) QCOMPARE(back.field(i)->text(), written[i]);
        QVERIFY(back.apply());
        const TouchstonePoint remade = t.m().dutBlock->s2pFile->s2pData.at(0);
        QVERIFY(remade.freq == made.freq);
        QVERIFY(remade.sParams[0] == made.sParams[0] && remade.sParams[3] == made.sParams[3]);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestSimulatorFiles)
#include "tst_simulator_files.moc"
