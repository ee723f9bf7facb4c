// Data referred to other impedances than 50 ohms: the simulator takes a device renormalised to its
// 50-ohm ports by every way in, de-embedding cascades 50-ohm networks, a saved file states its
// reference, and the message line names each renormalisation. The results are checked against
// scikit-rf's (tests/data/reference/expected.txt).
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "../../support/reference_golden.h"
#include "../../support/tools_tab_harness.h"
#include "chart/chart_deembed_state.h"
#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"
#include "rf/renormalize.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

using testing::GoldenNetwork;
using testing::referenceDataPath;

// As the Plot tab holds it: the chart reader's data set.
RFFilePtr plotSet(const std::string& file) {
    // The chart reader's result is wrapped as a shared record, so the set keeps the reference
    // impedances stored in the file; the first test checks that later.
    return makeRFFile(readChartTouchstoneFile(referenceDataPath(file)).file);
}

// Over the 2 x 2 that scikit-rf's network holds: ports 1 and 2 of a result of more ports (the others
// left at their 50-ohm ports).
double largestDifference(const std::vector<TouchstonePoint>& points, const GoldenNetwork& g) {
    // A point count that differs from the golden's yields 1e9, so every tolerance check then fails
    // instead of comparing points that do not line up.
    if (points.size() != g.hz.size()) return 1e9;
    double worst = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Our frequencies are in GHz and the golden's in Hz, so they are scaled by 1e9 and must
        // agree to a thousandth of a hertz.
        if (std::abs(points[k].freq * 1e9 - g.hz[k]) > 1e-3) return 1e9;
        // The port count comes from the number of stored values, for example 36 values give six
        // ports.
        const std::size_t n = static_cast<std::size_t>(portCountOf(points[k].sParams.size()));
        for (std::size_t i = 0; i < 2; ++i)
            for (std::size_t j = 0; j < 2; ++j) {
                // A two-port is held S11, S21, S12, S22, larger ones row by row.
                const std::size_t held = n == 2 ? i + 2 * j : n * i + j;
                // The measure is the largest modulus of a complex difference over every frequency
                // and all four entries.
                worst = std::max(worst, (points[k].sParams[held] - g.s[k][2 * i + j]).abs());
            }
    }
    return worst;
}

// One case of the tests below: the key prefix of its golden networks, the file read from the
// reference data, and the message note expected.
struct Row {
    const char* name;  // in expected.txt
    const char* file;
    // An empty note means the message must not contain "renormalised" at all.
    const char* note;  // expected in the message, "" for none
};

// The r50 row is the control: its data already refers to 50 ohms, so no renormalisation is
// reported.
const Row kRows[] = {
    {"r75", "ntwk1_r75.s2p", "renormalised from 75 ohms to 50 ohms"},
    {"six15063", "six_port_ref15063.s6p", "renormalised from 15.063 ohms to 50 ohms"},
    {"ref35_75", "ntwk1_ref35_75.s2p", "renormalised from 35, 75 ohms to 50 ohms"},
    {"r50", "ntwk1_r50.s2p", ""},
};

// A series 1.2 nH at port 1, in front of the device.
void putSeriesLAtPort1(SimulatorModel& m) {
    // This replaces any input blocks with this one and runs the simulation, since the callers read
    // simPoints straight afterwards without waiting.
    CircuitBlock l;
    l.type = BlockType::seriesL;
    l.value = 1.2e-9;
    m.inputBlocks = {l};
    m._runSimulation();
}

}  // namespace

class TestReferenceImpedance : public QObject {
    Q_OBJECT

  private slots:
    // Each row gets a fresh harness, so no message or device is left over from the previous file;
    // the golden for a row is keyed "<name> sim".
    void aDeviceFromThePlotIsSimulatedAtFiftyOhms() {
        const auto golden = testing::referenceGolden();
        for (const Row& r : kRows) {
            ToolsTabHarness t;
            const RFFilePtr set = plotSet(r.file);
            t.state.loadSnpFileFromPlot(set);
            // The device is taken from the Plot set through the event loop, so the test waits
            // until the DUT block exists before adding the inductor.
            QTRY_VERIFY(t.m().dutBlock.has_value());
            putSeriesLAtPort1(t.m());
            const double d = largestDifference(t.m().simPoints, golden.at(std::string(r.name) + " sim"));
            QVERIFY2(d < 1e-9, qPrintable(QString("%1: |dS| %2").arg(r.file).arg(d)));
            // Exactly one "Loaded from Plot" message is required, so a load reported twice fails
            // here.
            QTRY_VERIFY(t.messages().filter("Loaded from Plot").size() == 1);
            const QString said = t.messages().filter("Loaded from Plot").front();
            QVERIFY2(QString(r.note).isEmpty() ? !said.contains("renormalised") : said.contains(r.note),
                     qPrintable(said));
            // The Plot tab's set keeps its values and references as stored.
            QCOMPARE(set->referenceImpedances,
                     readChartTouchstoneFile(referenceDataPath(r.file)).file.referenceImpedances);
        }
    }

    // The device is first loaded from a 50-ohm Plot set, so that a file picked afterwards shows up
    // as a change of the DUT's record pointer.
    void aFilePickedForTheDeviceIsSimulatedAtFiftyOhms() {
        const auto golden = testing::referenceGolden();
        for (const Row& r : kRows) {
            ToolsTabHarness t;
            t.state.loadSnpFileFromPlot(plotSet("ntwk1_r50.s2p"));
            QTRY_VERIFY(t.m().dutBlock.has_value());
            const RFFile* before = t.m().dutBlock->s2pFile.get();
            t.state.pickPathForBlock("DUT_SNP", QString::fromStdString(referenceDataPath(r.file)));
            // The picked file is read on a worker: the device is replaced once it is read.
            QTRY_VERIFY(t.m().dutBlock->s2pFile.get() != before);
            // The new record keeps the picked file's name.
            QCOMPARE(t.m().dutBlock->s2pFile->name, std::string(r.file));
            putSeriesLAtPort1(t.m());
            const double d = largestDifference(t.m().simPoints, golden.at(std::string(r.name) + " sim"));
            QVERIFY2(d < 1e-8, qPrintable(QString("%1: |dS| %2").arg(r.file).arg(d)));
            // The last "Loaded: " message is taken, which is the one for the file just picked.
            const QString said = t.messages().filter("Loaded: ").back();
            QVERIFY2(QString(r.note).isEmpty() ? !said.contains("renormalised") : said.contains(r.note),
                     qPrintable(said));
        }
    }

    // A 75-ohm set is added to the simulator's own chart, and the loaded-file hook is run by hand;
    // the DUT must then follow the chart's first set.
    void aFileOpenedIntoTheSimulatorChartIsTheFiftyOhmDevice() {
        const auto golden = testing::referenceGolden();
        ToolsTabHarness t;
        t.state.loadSnpFileFromPlot(plotSet("ntwk1_r50.s2p"));
        QTRY_VERIFY(t.m().dutBlock.has_value());
        RFGraphScreenState* chart = t.state.chartState();
        chart->addFile(plotSet("ntwk1_r75.s2p"));
        chart->config().onFileLoaded();
        QTRY_COMPARE(t.m().dutBlock->s2pFile->name, std::string("ntwk1_r75.s2p"));
        // allReferredTo must hold for the device's reference impedances, while the same file on
        // the Plot tab keeps its 75 ohms.
        QVERIFY(allReferredTo(t.m().dutBlock->s2pFile->referenceImpedances));
        // What the chart shows as the device is what is simulated.
        QCOMPARE(chart->files().front().get(), t.m().dutBlock->s2pFile.get());
        putSeriesLAtPort1(t.m());
        QVERIFY(largestDifference(t.m().simPoints, golden.at("r75 sim")) < 1e-9);
        QTRY_VERIFY(!t.messages().filter("renormalised from 75 ohms to 50 ohms").isEmpty());
    }

    // Measurement and both fixtures share one reference variant, so every network named in the
    // message carries the same reference text.
    void deembeddingRenormalisesMeasurementAndFixturesAndSaysSo() {
        const auto golden = testing::referenceGolden();
        for (const char* variant : {"_r75.s2p", "_ref35_75.s2p", "_r50.s2p"}) {
            // The variant name is cut out of the suffix, for example "_r75.s2p" (8 characters)
            // gives substr(1, 3) = "r75", and "_ref35_75.s2p" gives "ref35_75".
            const std::string name = std::string(variant).substr(1, std::string(variant).size() - 5);
            ChartDeembedState s;
            std::vector<RFFilePtr> files{plotSet(std::string("ntwk1") + variant)};
            QStringList messages;
            s.setHost({[&]() -> const std::vector<RFFilePtr>& { return files; }, [] { return true; },
                       [&](const QString& t, std::uint32_t, int) { messages << t; }, [] {}});
            s.setDeembedEnabled(true);
            bool done = false;
            // ntwk2 and ntwk3 of the same variant are the two fixtures, and the last argument
            // marks the run as done.
            s._applyDeembed(QString::fromStdString(referenceDataPath(std::string("ntwk2") + variant)),
                            QString::fromStdString(referenceDataPath(std::string("ntwk3") + variant)), false,
                            false, [&] { done = true; });
            // The de-embedding completes asynchronously, so the test waits up to five seconds for
            // the completion callback.
            QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
            // A null result means the measured set got no de-embedded points.
            const auto* result = s.shownPointsFor(*files.front());
            QVERIFY2(result, variant);
            const double d = largestDifference(*result, golden.at(name + " deembed"));
            QVERIFY2(d < 1e-9, qPrintable(QString("%1: |dS| %2").arg(variant).arg(d)));
            // One de-embedding reports one message, and any renormalisations are named within it.
            QCOMPARE(messages.size(), 1);
            if (name == "r50") {
                QCOMPARE(messages.front(), QString("De-embedding applied (1 file(s) processed)."));
            } else {
                const QString refs = name == "r75" ? "75 ohms" : "35, 75 ohms";
                QCOMPARE(messages.front(),
                         QString("De-embedding applied (1 file(s) processed); renormalised to 50 "
                                 "ohms first: ntwk1%1 (%2), ntwk2%1 (%2), ntwk3%1 (%2).")
                             .arg(variant, refs));
            }
        }
    }

    void saveSnpNamesAValuesRenormalisation() {
        QTemporaryDir dir;
        QWidget host;
        MessageBar bar{&host};
        RFGraphScreenState chart;
        chart.setMessageBar(&bar);
        chart.attach();
        FileDialogs::Answers answers;
        QString path;
        answers.saveFile = [&](const QString&, const QString& name) { return path = dir.filePath(name); };
        FileDialogs::setAnswers(&answers);
        for (const char* file : {"ntwk1_r75.s2p", "ntwk1_ref35_75.s2p"}) {
            const RFFilePtr set = plotSet(file);
            ChartFileActions(&chart)._saveToSnP(set);
            const bool differ = std::string(file) == "ntwk1_ref35_75.s2p";
            QVERIFY2(bar.currentText().startsWith("Saved to "), qPrintable(bar.currentText()));
            QCOMPARE(bar.currentText().contains("renormalised from 35, 75 ohms to 50 ohms"), differ);
            QFile saved(path);
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
            QVERIFY(saved.readAll().contains(differ ? "# Hz S RI R 50\n" : "# Hz S RI R 75\n"));
        }
        FileDialogs::setAnswers(nullptr);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestReferenceImpedance)
#include "tst_reference_impedance.moc"
