// A file refused at one way in is refused at every other with the reader's own cause, and a refusal
// changes nothing: the Simulator's circuit and its undo history stay as they were.
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "../../support/event_order.h"
#include "../../support/plot_open.h"
#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/explorer_drag_data.h"
#include "common/message_bar.h"
#include "converter/converter_tab.h"
#include "desktop/desktop_side_panel.h"
#include "rf/touchstone_reader.h"
#include "rf/touchstone_writer.h"
#include "rf/ways_in.h"
#include "shell/main_app_scaffold.h"
#include "shell_fakes.h"
#include "simulator/tools_tab.h"
#include "simulator/tools_tab_state.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// A four-port whose every value differs, under a two-port name: two records of 32 values.
std::string fourPortText() {
    std::string text = "# GHz S DB R 50\n";
    for (int record = 0; record < 2; ++record) {
        text += std::to_string(1 + record);
        for (int v = 0; v < 32; ++v) {
            text += " " + std::to_string(-(v + 1) - record * 0.5) + " " + std::to_string(v * 7 + record);
            if (v % 4 == 3) text += "\n";
        }
    }
    return text;
}

// An amplifier whose second record's frequency falls below the first's.
const std::string kFalling =
    "! amplifier\n"
    "# GHz S DB R 50\n"
    "2 -12 10 15 80 -30 -20 -9 -30\n"
    "1 -11 20 14.5 60 -31 -25 -8 -40\n";
const std::string kEmpty = "! no data\n# GHz S MA R 50\n";
const std::string kAmp =
    "# GHz S DB R 50\n"
    "1 -12 10 15 80 -30 -20 -9 -30\n"
    "2 -11 20 14.5 60 -31 -25 -8 -40\n"
    "3 -10 30 14 40 -32 -30 -7 -50\n";

// What the chart's reader throws for a text, as an open names it.
std::string readerCause(const std::string& name, const std::string& text) {
    try {
        readChartTouchstone(name, text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "read";
}

// The ways a file comes in from outside a tab, each on the tab it is shown.
using Way = std::function<void(MainAppScaffold&, const QString& path)>;

void explorerOpens(MainAppScaffold& s, const QString& path) {
    s.sidePanel()->_onFileSelected(path);
}

void openSnp(MainAppScaffold& s, const QString& path) {
    QVERIFY(openPicked(*s.graphState(), path));
}

// The Simulator's device pick, its dialog answering `path`.
void simulatorPicks(MainAppScaffold& s, const QString& path) {
    FileDialogs::Answers answers;
    answers.openFile = [&](const QString&) { return path; };
    FileDialogs::setAnswers(&answers);
    s.toolsState()->model().selectedBlockId = "DUT_SNP";
    s.findChild<ToolsTab*>()->openTileDialog(TileDialog::pickFile);
    FileDialogs::setAnswers(nullptr);
}

// The Converter's Select Files, its dialog answering `path`.
void converterPicks(MainAppScaffold& s, const QString& path) {
    s.converterState()->openFilesDialog = [path] { return QStringList{path}; };
    s.converterState()->_pickFiles();
}

void explorerDrags(MainAppScaffold& s, const QString& path) {
    std::unique_ptr<QMimeData> mime(ExplorerDragData{{path}, QFileInfo(path).path()}.toMimeData());
    dragAndDrop(s.findChild<QWidget*>("mainArea"), mime.get());
}

void desktopDrops(MainAppScaffold& s, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    dragAndDrop(&s, &mime);
}

int blockCount(const SimulatorModel& m) {
    std::size_t n = m.inputBlocks.size();
    for (const auto& [port, chain] : m.outputBranches) n += chain.size();
    return static_cast<int>(n);
}

}  // namespace

class TestWaysInRefusals : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString file(const QString& name, const std::string& text) {
        const QString path = dir_.filePath(name);
        writeFile(path, QByteArray::fromStdString(text));
        return path;
    }

  private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8()); }

    // The explorer, drags and drops name what the reader found, as the Simulator and the Plot's own
    // open do, never a cause of their own.
    void everyWayNamesTheReadersCause() {
        struct Case {
            const char* name;
            std::string text;
        };
        const Case cases[] = {
            {"quad.s2p", fourPortText()},
            {"falling.s2p", kFalling},
            // One name rule: the extension after the last point.
            {"amp.s4p.s2p", fourPortText()},
            // A value that is not finite, and option lines that cannot be read whole.
            {"nan.s2p", "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 nan 60 -31 -25 -8 -40\n"},
            {"bare_r.s2p", "# S DB R MHz\n1000 -12 10 15 80 -30 -20 -9 -30\n"},
            {"r0.s2p", "# GHz S DB R 0\n1 -12 10 15 80 -30 -20 -9 -30\n"},
            {"commas.s2p", "# GHz, S, DB, R 50\n1 -12 10 15 80 -30 -20 -9 -30\n"},
        };
        const struct {
            const char* what;
            int tab;
            Way run;
        } ways[] = {
            {"explorer open on the Plot", plotTab, explorerOpens},
            {"explorer drag onto the Plot", plotTab, explorerDrags},
            {"desktop drop on the Plot", plotTab, desktopDrops},
            {"explorer open on the Simulator", simulatorTab, explorerOpens},
            {"explorer drag onto the Simulator", simulatorTab, explorerDrags},
            {"desktop drop on the Simulator", simulatorTab, desktopDrops},
        };
        for (const Case& c : cases) {
            const QString path = file(c.name, c.text);
            const QString cause = QString::fromStdString(readerCause(c.name, c.text));
            QVERIFY2(cause != "read", c.name);
            const QString said = "Not loaded: " + QString(c.name) + " (" + cause + ")";
            for (const auto& way : ways) {
                MainAppScaffold s;
                s.completeFirstFrame();
                s.selectTab(way.tab);
                way.run(s, path);
                QTRY_VERIFY2(
                    s.messageBar()->currentText() == said,
                    qPrintable(QString(c.name) + " / " + way.what + ": " + s.messageBar()->currentText()));
                QVERIFY(s.graphState()->files().empty());
            }
            // The Plot's own open names the same cause where its notice words it so.
            if (QString(c.name) == "falling.s2p") {
                MainAppScaffold s;
                s.completeFirstFrame();
                s.selectTab(plotTab);
                QVERIFY(korvex::test::openPicked(*s.graphState(), path));
                QVERIFY2(s.messageBar()->currentText().contains(cause),
                         qPrintable(s.messageBar()->currentText()));
            }
        }
    }

    // What the reader takes, every way takes: words in an information block or after "[End]", and
    // records of five numbers then four with a frequency repeated, give the same points everywhere.
    void everyWayTakesWhatTheReaderTakes() {
        const std::string v2 =
            "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n";
        const std::string data =
            "1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 14.5 60 -31 -25 -8 -40\n"
            "3 -10 30 14 40 -32 -30 -7 -50\n";
        struct Case {
            const char* name;
            std::string text;
            std::size_t points;
        };
        const Case cases[] = {
            {"info.s2p",
             v2 + "[Begin Information]\nMeasured on bench 3\n[End Information]\n[Network Data]\n" + data +
                 "[End]\n",
             3},
            {"after_end.s2p", v2 + "[Network Data]\n" + data + "[End]\nMeasured on bench 3\n", 3},
            {"segments.s2p",
             "# GHz S DB R 50\n1 -12 10 15 80 -30\n-20 -9 -30\n2 -11 20 14.5 60 -31\n-25 -8 -40\n"
             "2 -10.5 25 14.2 50 -31.5\n-28 -7.5 -45\n3 -10 30 14 40 -32\n-30 -7 -50\n",
             4},
        };
        const struct {
            const char* what;
            int tab;
            Way run;
        } ways[] = {
            {"explorer open on the Plot", plotTab, explorerOpens},
            {"explorer drag onto the Plot", plotTab, explorerDrags},
            {"desktop drop on the Plot", plotTab, desktopDrops},
            {"explorer open on the Simulator", simulatorTab, explorerOpens},
            {"desktop drop on the Simulator", simulatorTab, desktopDrops},
        };
        for (const Case& c : cases) {
            const QString path = file(c.name, c.text);
            for (const auto& way : ways) {
                MainAppScaffold s;
                s.completeFirstFrame();
                s.selectTab(way.tab);
                way.run(s, path);
                const QString where = QString(c.name) + " / " + way.what;
                if (way.tab == plotTab) {
                    QTRY_VERIFY2(s.graphState()->files().size() == 1, qPrintable(where));
                    QCOMPARE(s.graphState()->files().front()->s2pData.size(), c.points);
                } else {
                    SimulatorModel& model = s.toolsState()->model();
                    QTRY_VERIFY2(
                        model.dutBlock && model.dutBlock->s2pFile && model.dutBlock->s2pFile->name == c.name,
                        qPrintable(where + ": " + s.messageBar()->currentText()));
                    QCOMPARE(model.dutBlock->s2pFile->s2pData.size(), c.points);
                }
            }
        }
    }

    // Files of more than ten ports, and of seven or more under names that leave the count to the
    // data, come in by every way in that takes their name: scikit-rf's own files, and the name Save
    // SNP gives an eleven-port set.
    void filesOfManyPortsComeInByEveryWayIn() {
        const auto fixture = [](const char* name) {
            QFile f(QString(KORVEX_TEST_DATA) + "/many_ports/" + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
        };
        std::vector<TouchstonePoint> points;
        for (int k = 0; k < 2; ++k) {
            SParamList values;
            for (int v = 0; v < 121; ++v) values.push_back({0.5 - 0.003 * v, -0.2 + 0.001 * (v + k)});
            points.emplace_back(1.0 + k, std::move(values));
        }
        const auto [saved, extension] = _buildSnPContent(RFFile("q11", points), "", LocalDateTime::now());
        const struct {
            QString name;
            std::string text;
            int ports;
            std::size_t points;
        } cases[] = {
            {"dut12.snp", fixture("dut12_ri.s12p"), 12, 3},
            {"dut7.txt", fixture("dut7_ri.s7p"), 7, 3},
            {"q11" + QString::fromStdString(extension), saved, 11, 2},
        };
        const struct {
            const char* what;
            int tab;
            Way run;
            Intake way;
        } ways[] = {
            {"explorer drag onto the Plot", plotTab, explorerDrags, Intake::explorerDrag},
            {"desktop drop on the Plot", plotTab, desktopDrops, Intake::desktopDrop},
            {"explorer drag onto the Simulator", simulatorTab, explorerDrags, Intake::explorerDrag},
            {"desktop drop on the Simulator", simulatorTab, desktopDrops, Intake::desktopDropSimulator},
            {"Open SNP", plotTab, openSnp, Intake::plotOpen},
            {"explorer open on the Plot", plotTab, explorerOpens, Intake::explorerOpen},
            {"explorer open on the Simulator", simulatorTab, explorerOpens, Intake::explorerOpen},
            {"the Simulator's pick", simulatorTab, simulatorPicks, Intake::simulatorPick},
            {"explorer open on the Converter", converterTab, explorerOpens, Intake::explorerOpen},
            {"the Converter's Select Files", converterTab, converterPicks, Intake::converterPick},
        };
        for (const auto& c : cases) {
            QVERIFY2(!c.text.empty(), qPrintable(c.name));
            const QString path = file(c.name, c.text);
            for (const auto& way : ways) {
                // Every way here takes every numbered name a save writes; a name that leaves the
                // count to the data only where the way takes it.
                const bool numbered = numberedPortCount(c.name.toStdString()) > 0;
                QVERIFY2(!numbered || takesName(way.way, c.name.toStdString()),
                         qPrintable(c.name + way.what));
                if (!takesName(way.way, c.name.toStdString())) continue;
                const QString where = c.name + " / " + way.what;
                MainAppScaffold s;
                s.completeFirstFrame();
                s.selectTab(way.tab);
                way.run(s, path);
                const RFFile* got = nullptr;
                if (way.tab == converterTab) {
                    // Select Files lists a file and reads it when a tool converts it; the
                    // explorer hands over the set it read.
                    const auto& inputs = s.converterState()->_inputs;
                    QTRY_VERIFY2(inputs.size() == 1,
                                 qPrintable(where + ": " + s.messageBar()->currentText()));
                    // A set handed over under a name that leaves the count to the data is named
                    // by its count as well ("dut12.snp.s12p").
                    QVERIFY2(QString::fromStdString(inputs.front().name).startsWith(c.name),
                             qPrintable(where));
                    if (!inputs.front().data) continue;
                    got = inputs.front().data.get();
                } else if (way.tab == plotTab) {
                    QTRY_VERIFY2(s.graphState()->files().size() == 1,
                                 qPrintable(where + ": " + s.messageBar()->currentText()));
                    got = s.graphState()->files().front().get();
                } else {
                    SimulatorModel& model = s.toolsState()->model();
                    QTRY_VERIFY2(model.dutBlock && model.dutBlock->s2pFile &&
                                     model.dutBlock->s2pFile->name == c.name.toStdString(),
                                 qPrintable(where + ": " + s.messageBar()->currentText()));
                    got = model.dutBlock->s2pFile.get();
                }
                QCOMPARE(got->portCount(), c.ports);
                QCOMPARE(got->s2pData.size(), c.points);
            }
        }
    }

    // A file with no record, opened in the explorer on the Simulator tab, is refused as a drop is:
    // the device, the circuit and the undo history stay. A load says where the file came from.
    void aRefusedDeviceLeavesTheCircuitAndItsHistory() {
        const QString amp = file("amp.s2p", kAmp), empty = file("empty.s2p", kEmpty);
        MainAppScaffold s;
        s.completeFirstFrame();
        s.selectTab(simulatorTab);
        explorerOpens(s, amp);
        QTRY_COMPARE(s.messageBar()->currentText(), QString("Loaded from the explorer: amp.s2p"));
        SimulatorModel& model = s.toolsState()->model();
        model.selectedBlockId = "DUT_SNP";
        model._addBlock(BlockType::seriesL);
        model._addBlock(BlockType::shuntC);
        const int blocks = blockCount(model);
        QVERIFY(blocks >= 2);
        const std::size_t undo = model.undoStack.size();
        const std::size_t shown = s.toolsState()->chartState()->files().size();

        for (const Way& way : {Way(explorerOpens), Way(explorerDrags), Way(desktopDrops)}) {
            way(s, empty);
            QTRY_COMPARE(s.messageBar()->currentText(),
                         QString("Not loaded: empty.s2p (it holds no complete S-parameter record)"));
            QCOMPARE(blockCount(model), blocks);
            QCOMPARE(model.undoStack.size(), undo);
            QVERIFY(model.dutBlock && model.dutBlock->s2pFile);
            QCOMPARE(model.dutBlock->s2pFile->name, std::string("amp.s2p"));
            QCOMPARE(s.toolsState()->chartState()->files().size(), shown);
            s.messageBar()->showMessage("next", MessageBar::kDefault, 60000);
            endUserStep();
        }

        // A file dropped from the desktop is named alone: it did not come from the Plot.
        desktopDrops(s, amp);
        QTRY_COMPARE(s.messageBar()->currentText(), QString("Loaded: amp.s2p"));
    }

    // A file of a name its way in does not take (a later-layout file named ".ts", one without an
    // extension) is named with what the way in takes, never read and never passed over unsaid: what
    // the Plot reads, a saved configuration gives back.
    void aNameAWayInDoesNotTakeIsNamedNotRead() {
        const std::string v2 = "[Version] 2.0\n# GHz S DB R 50\n[Number of Ports] 2\n[Network Data]\n" +
                               kAmp.substr(kAmp.find('\n') + 1) + "[End]\n";
        for (const QString& name : {QString("amp.ts"), QString("amp")}) {
            const QString path = file(name, v2);
            const struct {
                const char* what;
                int tab;
                Way run;
                QString said;
            } ways[] = {
                {"desktop drop on the Plot", plotTab, desktopDrops,
                 "Not loaded: " + name +
                     " (the Plot tab opens .s1p \u2026 .s99p, .snp, .txt and .zip files only)"},
                {"desktop drop on the Simulator", simulatorTab, desktopDrops,
                 "Not loaded: " + name +
                     " (the Simulator takes .s1p \u2026 .s99p, .snp and .zip files only)"},
                {"Open SNP", plotTab, openSnp,
                 "Not opened: " + name +
                     " (Open SNP opens .s1p \u2026 .s99p, .snp, .txt and .zip files only)"},
                {"explorer open on the Plot", plotTab, explorerOpens,
                 "Not opened: " + name + " (the explorer opens .s1p \u2026 .s99p and .snp files only)"},
                {"the Simulator's pick", simulatorTab, simulatorPicks,
                 "Not loaded: " + name + " (the Simulator takes .s1p \u2026 .s99p and .zip files only)"},
            };
            for (const auto& way : ways) {
                MainAppScaffold s;
                s.completeFirstFrame();
                s.selectTab(way.tab);
                way.run(s, path);
                QTRY_VERIFY2(s.messageBar()->currentText() == way.said,
                             qPrintable(name + " / " + way.what + ": " + s.messageBar()->currentText()));
                QVERIFY(s.graphState()->files().empty());
                QVERIFY(!s.toolsState()->model().dutBlock || !s.toolsState()->model().dutBlock->s2pFile ||
                        s.toolsState()->model().dutBlock->s2pFile->name != name.toStdString());
            }
        }
        // A drag from the explorer of a file it takes and one it does not: the one is read, the
        // other named.
        const QString amp = file("amp.s2p", kAmp);
        const QString notes = file("notes.txt", kAmp);
        MainAppScaffold s;
        s.completeFirstFrame();
        s.selectTab(plotTab);
        std::unique_ptr<QMimeData> mime(ExplorerDragData{{amp, notes}, dir_.path()}.toMimeData());
        dragAndDrop(s.findChild<QWidget*>("mainArea"), mime.get());
        QTRY_COMPARE(s.graphState()->files().size(), std::size_t(1));
        QTRY_COMPARE(
            s.messageBar()->currentText(),
            QString("Not loaded: notes.txt (a tab takes .s1p \u2026 .s99p, .snp and .zip files only)"));
    }

    // A drop on the Simulator of a file that loads and one that does not: the device's message,
    // which comes once it is simulated, says what the reader warned of and names the file left out.
    void aDropThatLeavesAFileOutSaysSoInTheDevicesMessage() {
        const QString cut = file("cut.s2p", kAmp + "4 -9 40 13.5 20\n");
        const QString word = file("word.s2p", "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 abc\n");
        MainAppScaffold s;
        s.completeFirstFrame();
        s.selectTab(simulatorTab);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(cut), QUrl::fromLocalFile(word)});
        dragAndDrop(&s, &mime);
        QTRY_COMPARE(s.messageBar()->currentText(),
                     QString("Loaded: cut.s2p (the last record is incomplete: 5 value(s) left over); not "
                             "loaded: word.s2p (line 3: \"abc\" is not a number)"));
        QCOMPARE(s.toolsState()->model().dutBlock->s2pFile->name, std::string("cut.s2p"));
    }
};

QTEST_MAIN(TestWaysInRefusals)
#include "tst_ways_in_refusals.moc"
