// The screens a Touchstone file is opened from, on the same files: the Plot's Open SNP and the
// Simulator's pick of its device show the same values, or refuse naming the port count. An
// amplifier (S21 +15 dB, S12 -30 dB) tells the two transmission values apart.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <string>

#include "../../support/tools_tab_harness.h"
#include "../../support/zip_builder.h"
#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"

namespace korvex {

namespace {

const char* const kAmpRecords = "1 -10 -40 15 120 -30 60 -12 30\n2 -11 -41 14.5 121 -30.5 61 -11 29\n";
const char* const kAmpRecords12_21 = "1 -10 -40 -30 60 15 120 -12 30\n2 -11 -41 -30.5 61 14.5 121 -11 29\n";

std::string version2(const char* order, const char* records) {
    return std::string("[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] ") +
           order + "\n[Number of Frequencies] 2\n[Network Data]\n" + records + "[End]\n";
}

// Three records of a device of `ports` ports, every value its own and most of them negative.
std::string device(int ports) {
    std::string text = "# GHz S RI R 50\n";
    for (int k = 0; k < 3; ++k) {
        text += std::to_string(1 + k);
        for (int v = 0; v < 2 * ports * ports; ++v) text += " -0." + std::to_string(175 + v + 3 * k);
        text += "\n";
    }
    return text;
}

struct Row {
    const char* name;
    std::string text;
    int ports;                 // 0: refused
    const char* plotSays;      // the Plot's message on a refusal
    const char* simSays;       // the Simulator's
    const char* warning = "";  // what both say after the name of a file read with a warning
};

std::vector<Row> rows() {
    std::string v11 = "# GHz S DB R 50\n";
    v11 += kAmpRecords;
    std::vector<Row> out;
    out.push_back({"amp11.s2p", v11, 2, "", ""});
    out.push_back({"amp12_21.s2p", version2("12_21", kAmpRecords12_21), 2, "", ""});
    out.push_back({"amp21_12.s2p", version2("21_12", kAmpRecords), 2, "", ""});
    out.push_back({"quad.s2p", device(4), 0, "quad.s2p holds 4-port data, not 2-port data: not loaded.",
                   "Not loaded: quad.s2p: its data are 4-port, not 2-port"});
    out.push_back({"dut3.s3p", device(3), 3, "", ""});
    out.push_back({"dut4.s4p", device(4), 4, "", ""});
    out.push_back({"cut.s2p", v11 + "3 -12 28 14 119\n", 2, "", "",
                   "the last record is incomplete: 5 value(s) left over"});
    return out;
}

double db(const Complex& c) {
    return 20 * std::log10(c.abs());
}

// The amplifier's gain and isolation where a two-port's values stand.
bool amplifierInPlace(const RFFile& f) {
    const auto& s = f.s2pData.front().sParams;
    return s.size() == 4 && std::abs(db(s[1]) - 15) < 1e-9 && std::abs(db(s[2]) + 30) < 1e-9;
}

// The Plot with its message bar, as a user meets it, and its Open SNP of a path.
struct Plot {
    QWidget window;
    RFGraphScreenState state;
    MessageBar* bar = new MessageBar(&window);

    Plot() {
        state.setMessageBar(bar);
        state.setDialogParent(&window);
        state.attach();
    }
    void openSnp(const QString& path) {
        FileDialogs::Answers answers;
        answers.openFile = [&path](const QString&) { return path; };
        FileDialogs::setAnswers(&answers);
        ChartFileActions(&state)._loadFile();
        FileDialogs::setAnswers(nullptr);
    }
};

}  // namespace

class TestTouchstoneScreens : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

  private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

    void plotOpenAndSimulatorPickAgree() {
        QTemporaryDir dir;
        for (const Row& r : rows()) {
            const QString path = dir.filePath(r.name);
            {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(r.text.data(), static_cast<qint64>(r.text.size()));
            }

            // Plot -> Open SNP.
            Plot p;
            RFGraphScreenState& plot = p.state;
            MessageBar* bar = p.bar;
            p.openSnp(path);
            QTRY_VERIFY(!plot.isLoading());
            if (r.ports == 0) {
                QVERIFY2(plot.files().empty(), r.name);
                QCOMPARE(bar->currentText(), QString(r.plotSays));
            } else {
                QVERIFY2(plot.files().size() == 1, r.name);
                QCOMPARE(plot.files().front()->portCount(), r.ports);
                if (r.ports == 2) QVERIFY2(amplifierInPlace(*plot.files().front()), r.name);
                if (*r.warning)
                    QCOMPARE(bar->currentText(), QString("Loaded %1 (%2).").arg(r.name, r.warning));
                // Plot "->>" hands the set to the Simulator, which names it with the same warning.
                ToolsTabHarness handed;
                handed.state.loadSnpFileFromPlot(plot.files().front());
                QTRY_VERIFY2(!handed.messages().isEmpty(), r.name);
                QCOMPARE(handed.messages().back(),
                         QString("Loaded from Plot: ") + r.name +
                             (*r.warning ? QString(" (%1)").arg(r.warning) : QString()));
            }

            // Simulator -> the device tile -> the same file.
            ToolsTabHarness sim;
            sim.state.pickPathForBlock("DUT_SNP", path);
            QTRY_VERIFY2(!sim.messages().isEmpty(), r.name);
            if (r.ports == 0) {
                QCOMPARE(sim.messages().back(), QString(r.simSays));
                QVERIFY(!sim.m().dutBlock || !sim.m().dutBlock->s2pFile ||
                        sim.m().dutBlock->s2pFile->name != r.name);
                continue;
            }
            QCOMPARE(sim.messages().back(), QString("Loaded: ") + r.name +
                                                (*r.warning ? QString(" (%1)").arg(r.warning) : QString()));
            QVERIFY2(sim.m().dutBlock && sim.m().dutBlock->s2pFile, r.name);
            const RFFile& device = *sim.m().dutBlock->s2pFile;
            QCOMPARE(device.portCount(), r.ports);
            QCOMPARE(device.s2pData.size(), plot.files().front()->s2pData.size());
            if (r.ports == 2) QVERIFY2(amplifierInPlace(device), r.name);
            for (std::size_t i = 0; i < device.s2pData.size(); ++i)
                for (std::size_t k = 0; k < device.s2pData[i].sParams.size(); ++k)
                    QVERIFY(
                        (device.s2pData[i].sParams[k] - plot.files().front()->s2pData[i].sParams[k]).abs() <
                        1e-12);
        }
    }

    // A device whose values have no 50-ohm form is refused naming the file, whichever way it came in.
    void aDeviceThatCannotBeRenormalisedIsNamed() {
        QTemporaryDir dir;
        // At 75 ohms, S11 = -5 leaves I - S (50 - 75) / (50 + 75) singular.
        const std::string text = "# GHz S RI R 75\n1 -5 0\n2 0.2 -0.1\n";
        const QString path = dir.filePath("bad75.s1p");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.data(), static_cast<qint64>(text.size()));
        }
        const QString refusal = "Not loaded: bad75.s1p: the values at 1.0 GHz cannot be renormalised";
        ToolsTabHarness handed;
        handed.state.loadSnpFileFromPlot(makeRFFile(readChartTouchstone("bad75.s1p", text).file));
        QTRY_VERIFY(!handed.messages().isEmpty());
        QCOMPARE(handed.messages().back(), refusal);
        ToolsTabHarness picked;
        picked.state.pickPathForBlock("DUT_SNP", path);
        QTRY_VERIFY(!picked.messages().isEmpty());
        QCOMPARE(picked.messages().back(), refusal);
    }

    // An archive's entry read with a warning is named with it by the Plot's open and by the
    // Simulator's pick, which takes it as the device.
    void anArchivesEntryReadWithAWarningIsNamed() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bench.zip");
        const std::string cut = std::string("# GHz S DB R 50\n") + kAmpRecords + "3 -12 28 14 119\n";
        const std::string zip =
            test::ZipBuilder().add("cut.s2p", cut).add("amp.s2p", version2("21_12", kAmpRecords)).bytes();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(zip.data(), static_cast<qint64>(zip.size()));
        }
        const QString note = "cut.s2p (the last record is incomplete: 5 value(s) left over)";

        Plot p;
        RFGraphScreenState& plot = p.state;
        MessageBar* bar = p.bar;
        p.openSnp(path);
        QTRY_VERIFY(!plot.isLoading());
        QCOMPARE(plot.files().size(), std::size_t(2));
        QCOMPARE(bar->currentText(), "Loaded 2 file(s) from zip; read with warnings: " + note + ".");

        ToolsTabHarness sim;
        sim.state.pickPathForBlock("DUT_SNP", path);
        QTRY_VERIFY(!sim.messages().isEmpty());
        QCOMPARE(sim.messages().back(),
                 "Loaded: " + note + " (the first of 2 entries that reads; not taken: amp.s2p)");
    }

    // Values kept referred to another impedance than 50 ohms are said so for a set among several, as
    // for a file opened alone: an archive's entry, and a file of a load that names what it did not load
    // (a drop, a configuration's files).
    void aReferenceOtherThan50OhmsIsSaidForASetAmongSeveral() {
        QTemporaryDir dir;
        const std::string at35 = std::string("# GHz S DB R 35\n") + kAmpRecords;
        const QString zipPath = dir.filePath("bench.zip");
        const std::string zip =
            test::ZipBuilder().add("amp.s2p", version2("21_12", kAmpRecords)).add("p35.s2p", at35).bytes();
        const QString filePath = dir.filePath("p35.s2p");
        for (const auto& [path, bytes] : {std::pair{zipPath, zip}, std::pair{filePath, at35}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        const QString note =
            "p35.s2p (its values are referred to 35 ohms as the file stores them, not to 50 ohms)";

        Plot p;
        RFGraphScreenState& plot = p.state;
        MessageBar* bar = p.bar;
        p.openSnp(zipPath);
        QTRY_VERIFY(!plot.isLoading());
        QCOMPARE(plot.files().size(), std::size_t(2));
        QCOMPARE(bar->currentText(), "Loaded 2 file(s) from zip; read with warnings: " + note + ".");

        std::vector<SharedPathLoad> loads;
        bool done = false;
        ChartFileActions(&plot).loadSharedPathsInBackground({filePath, zipPath},
                                                            [&](const std::vector<SharedPathLoad>& l) {
                                                                loads = l;
                                                                done = true;
                                                                return false;
                                                            });
        QTRY_VERIFY(done);
        QCOMPARE(loads.size(), std::size_t(2));
        for (const SharedPathLoad& l : loads)
            QCOMPARE(l.warned, std::vector<std::string>{note.toStdString()});
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestTouchstoneScreens)
#include "tst_touchstone_screens.moc"
