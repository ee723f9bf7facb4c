// An archive gives the same data sets and names the same entries not loaded, with the same causes,
// whichever way it comes in: the Plot's open and drops (the explorer's drags go the same way), the
// Simulator's drops and block pick, and the Converter's files and folders.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "../../support/converter_tab_fixture.h"
#include "../../support/plot_open.h"
#include "../../support/touchstone_reads.h"
#include "../../support/zip_builder.h"
#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "shell/drop_router.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

namespace {

// An amplifier, and a second device with other values.
const std::string& kAmp = test::kAmplifierDb;
const std::string kOther =
    "# GHz S DB R 50\n"
    "1 -2 1 -0.5 -10 -0.6 -11 -3 2\n"
    "2 -2.5 3 -0.7 -20 -0.8 -21 -3.5 4\n";
const std::string& kNoData = test::kNoDataText;
// A word among the values: one reader would take it for 0, another refuses it.
const std::string kWord = "# GHz S DB R 50\n1 -1 0 -2 0 n/a 0 -4 0\n2 -1 0 -2 0 -3 0 -4 0\n";

const std::string kNan = "# GHz S DB R 50\n1 -1 0 -2 0 -3 0 -4 0\n2 -1 0 nan 0 -3 0 -4 0\n";
const std::string kInformation =
    "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n[Begin Information]\n"
    "Measured on bench 3\n[End Information]\n[Network Data]\n1 -12 10 15 80 -30 -20 -9 -30\n[End]\n";
const std::string kAfterEnd =
    "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n[Network Data]\n"
    "1 -11 20 14.5 60 -31 -25 -8 -40\n[End]\nMeasured on bench 3\n";
const std::string kCommas = "# GHz, S, DB, R 50\n1 -1 0 -2 0 -3 0 -4 0\n";
// A four-port of one frequency: 33 values.
const std::string kFourPorts = [] {
    std::string t = "# GHz S RI R 50\n1";
    for (int v = 0; v < 32; ++v) t += " -0." + std::to_string(101 + v);
    return t + "\n";
}();
const std::string kNotTouchstone = "it holds no complete S-parameter record";
const std::string kTwoAsThree = "its data are 2-port, not 3-port";
const std::string kEmptyEntry = "it is empty";
const std::string kTooLarge =
    "it is too large to read (2048 MiB): an entry of an archive may hold at most 256 MiB";

struct Case {
    const char* what;
    std::string zip;
    std::vector<std::string> loaded;  // base names, in archive order
    std::vector<SnpEntryFailure> failed;
    // How many entries fail before the first that loads: a way that takes one names these alone.
    std::size_t failedFirst;
};

std::vector<Case> cases() {
    using korvex::test::ZipBuilder;
    const std::string wordCause = korvex::test::refusalOfText("word.s2p", kWord).value_or("read");
    return {
        {"first entry bad",
         ZipBuilder().add("word.s2p", kWord).add("good.s2p", kAmp).bytes(),
         {"good.s2p"},
         {{"word.s2p", wordCause}},
         1},
        {"one bad among good",
         ZipBuilder()
             .add("good.s2p", kAmp)
             .add("empty.s2p", kNoData)
             .add("b.s3p", kAmp)
             .add("z/other.s2p", kOther)
             .bytes(),
         {"good.s2p", "other.s2p"},
         {{"empty.s2p", kNotTouchstone}, {"b.s3p", kTwoAsThree}},
         0},
        {"refused by its declared size",
         ZipBuilder().addDeclaring("big.s2p", "x", 0x80000000u).add("good.s2p", kAmp).bytes(),
         {"good.s2p"},
         {{"big.s2p", kTooLarge}},
         1},
        {"all bad",
         ZipBuilder()
             .add("empty.s2p", kNoData)
             .add("b.s3p", kAmp)
             .addDeclaring("big.s2p", "x", 0x80000000u)
             .bytes(),
         {},
         {{"empty.s2p", kNotTouchstone}, {"b.s3p", kTwoAsThree}, {"big.s2p", kTooLarge}},
         3},
        {"same name in two folders",
         ZipBuilder().add("lot1/dut.s2p", kAmp).add("lot2/dut.s2p", kOther).bytes(),
         {"dut.s2p", "dut.s2p"},
         {},
         0},
        // One path held twice: each entry is read as itself, never the first for both.
        {"one path twice, good then bad",
         ZipBuilder().add("lot/dut.s2p", kAmp).add("lot/dut.s2p", kWord).add("z/other.s2p", kOther).bytes(),
         {"dut.s2p", "other.s2p"},
         {{"lot/dut.s2p", wordCause}},
         0},
        {"one path twice, bad then good",
         ZipBuilder().add("lot/dut.s2p", kNoData).add("lot/dut.s2p", kAmp).bytes(),
         {"dut.s2p"},
         {{"lot/dut.s2p", kNotTouchstone}},
         1},
        {"one path twice, both good",
         ZipBuilder().add("lot/dut.s2p", kAmp).add("lot/dut.s2p", kOther).bytes(),
         {"dut.s2p", "dut.s2p"},
         {},
         0},
        // An entry of no bytes is named, wherever it stands.
        {"zero-byte entries",
         ZipBuilder()
             .add("blank.s2p", "")
             .add("good.s2p", kAmp)
             .add("z/blank.s2p", "")
             .add("z/other.s2p", kOther)
             .bytes(),
         {"good.s2p", "other.s2p"},
         {{"blank.s2p", kEmptyEntry}, {"z/blank.s2p", kEmptyEntry}},
         1},
        {"only a zero-byte entry",
         ZipBuilder().add("blank.s2p", "").bytes(),
         {},
         {{"blank.s2p", kEmptyEntry}},
         1},
        // What the reader takes is taken from an archive too; what it refuses is named with its cause.
        {"the reader's own verdict",
         ZipBuilder()
             .add("nan.s2p", kNan)
             .add("info.s2p", kInformation)
             .add("amp.s4p.s2p", kFourPorts)
             .add("commas.s2p", kCommas)
             .add("after_end.s2p", kAfterEnd)
             .bytes(),
         {"info.s2p", "after_end.s2p"},
         {{"nan.s2p", "line 3: \"nan\" is not a finite number"},
          {"amp.s4p.s2p", "its data are 4-port, not 2-port"},
          {"commas.s2p", "line 1: the option line's word \"GHz,\" cannot be read"}},
         1},
    };
}

// What one way in made of an archive: the names of the sets it took, in order, and what it said.
struct Outcome {
    std::vector<std::string> loaded;
    QString said;
};

std::vector<std::string> namesOf(const std::vector<RFFilePtr>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f->name);
    return out;
}

// A chart state shown in a window, with a message bar.
struct Chart {
    QWidget window;
    RFGraphScreenState state;
    MessageBar* bar = new MessageBar(&window);
    Chart() {
        state.setMessageBar(bar);
        state.setDialogParent(&window);
        state.attach();
    }
};

Outcome plotOpen(const QString& path) {
    Chart c;
    const bool ended = korvex::test::openPicked(c.state, path);
    return {namesOf(c.state.files()), ended ? c.bar->currentText() : QString("(the read did not end)")};
}

Outcome plotDrop(const QString& path) {
    Chart c;
    std::optional<std::vector<SharedPathLoad>> heard;
    ChartFileActions(&c.state).loadSharedPathsInBackground({path}, [&](const auto& loads) {
        heard = loads;
        return false;
    });
    if (!QTest::qWaitFor([&] { return heard.has_value(); })) return {{}, "no answer"};
    return {namesOf(c.state.files()), heard->front().entriesNotLoaded};
}

Outcome simulatorDrop(const QString& path) {
    const DropRouter::SimulatorRead read = DropRouter::_readForSimulator(path);
    if (!read.file) return {{}, read.error};
    return {{read.file->name}, read.entriesNote};
}

Outcome simulatorBlockPick(const QString& path) {
    ToolsTabState state;
    QSignalSpy said(&state, &ToolsTabState::message);
    state.model().selectedBlockId = "DUT_SNP";
    state.pickPathForBlock("DUT_SNP", path);
    if (!said.wait(5000)) return {{}, "no answer"};
    const CircuitBlock* dut = state.model()._getBlockById("DUT_SNP");
    Outcome out{{}, said.back().at(0).toString()};
    if (dut && dut->s2pFile) out.loaded.push_back(dut->s2pFile->name);
    return out;
}

Outcome runSnpToCsv(test::ConverterFixture& f) {
    f.state.openTool(ToolType::snpToCsv);
    f.find<QPushButton>("runButton")->click();
    f.settle();
    Outcome out{{}, *f.state._status};
    for (const auto& e : f.state._pendingExports) {
        const std::string suffix = "_wide_dbPhase.csv";
        std::string name = e.name;
        if (name.ends_with(suffix)) name = name.substr(0, name.size() - suffix.size()) + ".s2p";
        out.loaded.push_back(name);
    }
    return out;
}

Outcome converter(const QString& path) {
    test::ConverterFixture f;
    f.add({path});
    return runSnpToCsv(f);
}

Outcome converterFolder(const QString& path) {
    QTemporaryDir dir;
    if (!QFile::copy(path, dir.filePath("found.zip"))) return {{}, "not copied"};
    test::ConverterFixture f;
    f.state.scanFolder(dir.path());
    f.settle();
    return runSnpToCsv(f);
}

}  // namespace

class TestZipWaysIn : public QObject {
    Q_OBJECT
  private slots:
    void everyWayInLoadsTheSameEntriesAndNamesTheSameFailures() {
        QTemporaryDir dir;
        struct Way {
            const char* name;
            std::function<Outcome(const QString&)> run;
            bool takesOne;
        };
        const Way ways[] = {
            {"Plot open", plotOpen, false},          {"Plot drop", plotDrop, false},
            {"Simulator drop", simulatorDrop, true}, {"Simulator block pick", simulatorBlockPick, true},
            {"Converter", converter, false},         {"Converter folder", converterFolder, false}};
        int n = 0;
        for (const Case& c : cases()) {
            const QString path = dir.filePath(QString("archive%1.zip").arg(++n));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(c.zip.data(), static_cast<qint64>(c.zip.size()));
            file.close();
            // A way that takes one entry stops at the first that loads: it names the failures before
            // it, and the entries after it as not taken.
            const std::vector<SnpEntry> listed = listSnpEntries(c.zip).entries;
            const std::size_t firstLoaded = c.failedFirst;
            const std::vector<SnpEntryFailure> failedBefore(
                c.failed.begin(), c.failed.begin() + static_cast<long>(c.failedFirst));
            for (const Way& way : ways) {
                const QByteArray where = QByteArray(c.what) + " / " + way.name;
                const Outcome o = way.run(path);
                std::vector<std::string> want = c.loaded;
                if (way.takesOne && want.size() > 1) want.resize(1);
                QVERIFY2(o.loaded == want, where + ": " + o.said.toUtf8());
                // Every entry not loaded is named with its cause, in archive order.
                const QString failed =
                    QString::fromStdString(failuresText(way.takesOne ? failedBefore : c.failed));
                QVERIFY2(failed.isEmpty() ? !o.said.contains("not read") && !o.said.contains("failed (")
                                          : o.said.contains(failed),
                         where + ": " + o.said.toUtf8());
                if (way.takesOne && firstLoaded + 1 < listed.size())
                    QVERIFY2(
                        o.said.contains("not taken: " + QString::fromStdString(listed[firstLoaded + 1].path)),
                        where + ": " + o.said.toUtf8());
            }
        }
    }

    // Two entries of one name, in different folders or at one path: the Converter lists each by its
    // path and reads each as itself.
    void theConverterReadsEachSameNamedEntryAsItself() {
        const RFFile amp = _parseContent("dut.s2p", kAmp), other = _parseContent("dut.s2p", kOther);
        const struct {
            const char* what;
            const char* first;
            const char* second;
        } cases[] = {{"two folders", "lot1/dut.s2p", "lot2/dut.s2p"},
                     {"one path twice", "lot/dut.s2p", "lot/dut.s2p"}};
        QTemporaryDir dir;
        for (const auto& c : cases) {
            const QString path = dir.filePath(QString(c.what) + ".zip");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const std::string zip = test::ZipBuilder().add(c.first, kAmp).add(c.second, kOther).bytes();
            file.write(zip.data(), static_cast<qint64>(zip.size()));
            file.close();
            test::ConverterFixture f;
            f.add({path});
            QCOMPARE(f.state._inputs.size(), std::size_t{2});
            QCOMPARE(inputLabel(f.state._inputs[0]), std::string(c.first));
            QCOMPARE(inputLabel(f.state._inputs[1]), std::string(c.second));
            QVERIFY(f.state._inputs[0].path != f.state._inputs[1].path);
            for (std::size_t i = 0; i < 2; ++i) {
                const auto loaded = loadInputItem(f.state._inputs[i]);
                QVERIFY2(loaded, c.what);
                const RFFile& want = i == 0 ? amp : other;
                QCOMPARE(loaded->file.s2pData.size(), want.s2pData.size());
                for (std::size_t k = 0; k < want.s2pData.size(); ++k)
                    for (std::size_t p = 0; p < 4; ++p) {
                        QCOMPARE(loaded->file.s2pData[k].sParams[p].re, want.s2pData[k].sParams[p].re);
                        QCOMPARE(loaded->file.s2pData[k].sParams[p].im, want.s2pData[k].sParams[p].im);
                    }
            }
        }
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestZipWaysIn)
#include "tst_zip_ways_in.moc"
