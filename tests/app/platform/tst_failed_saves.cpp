// Every way the program saves a file, on a full disk and with the longest names.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <csignal>

#include "../../support/converter_tab_fixture.h"
#include "../../support/size_limited_child.h"
#include "../../support/tools_tab_harness.h"
#include "chart/chart_file_actions.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/chart_column.h"
#include "platform/file_dialogs.h"
#include "platform/settings_store.h"

namespace korvex {

namespace {

// Files may grow to this many bytes in the child: less than any of the files saved below.
constexpr rlim_t kLimit = 32;

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// What a folder holds, hidden entries included.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// One way of saving, driven as the user drives it.
struct SavePath {
    QString name;
    // Saves to the given path (a path the user picks), or to `fixedTarget` when the program names
    // the file itself; returns what the screen showed.
    std::function<QString(const QString& target)> save;
    QString failedPrefix;  // how the screen begins its failure message; empty: it shows none
    QString fixedTarget = {};
};

// The instrument bridge writes the analyser's files itself. Runs its writer on `target` with `size`
// bytes, the files of the run limited to `limit` bytes when given; returns what it reported.
QString bridgeWrite(const QString& python, const QString& target, int size, bool limited) {
    QProcess p;
    if (limited) {
        p.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = kLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(python, {"-I", "-B", "-c",
                     "import importlib.util, sys\n"
                     "spec = importlib.util.spec_from_file_location('vna_bridge', sys.argv[1])\n"
                     "bridge = importlib.util.module_from_spec(spec)\n"
                     "spec.loader.exec_module(bridge)\n"
                     "error = bridge.try_write(sys.argv[2], b'n' * int(sys.argv[3]), False)\n"
                     "print('saved' if error is None else error)\n",
                     QString(KORVEX_TEST_DATA) + "/../../assets/scripts/vna_bridge.py", target,
                     QString::number(size)});
    if (!p.waitForFinished(30000)) return "did not finish";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(p.readAllStandardError());
}

}  // namespace

class TestFailedSaves : public QObject {
    Q_OBJECT

    // Everything that saves, set up with something to save.
    struct Screens {
        QTemporaryDir dir;
        SettingsStore store{dir.filePath("settings.ini")};
        FileDialogs::Answers answers;
        QString dialogPath;  // what the save and folder dialogs answer

        QWidget host;
        MessageBar bar{&host};
        RFGraphScreenState chart;
        RFFilePtr set = twoPort("amp.s2p");
        QStringList snacks;
        std::unique_ptr<ChartColumn> plotColumn;

        ToolsTabHarness sim;
        std::unique_ptr<ChartColumn> simColumn;

        test::ConverterFixture single, many, summary;
        bool shared = false;

        Screens() {
            answers.saveFile = [this](const QString&, const QString&) { return dialogPath; };
            answers.folder = [this](const QString&) { return dialogPath; };
            answers.confirm = [](const QString&) { return true; };
            FileDialogs::setAnswers(&answers);

            chart.setMessageBar(&bar);
            chart.attach();
            chart.addFile(set);
            chart.replaceMarkersGhz({1.5, 2.0, 2.5});
            ChartColumnSetup plot = ChartColumnSetup::plot(&chart);
            plot.settings = &store;
            plot.snack = [this](const QString& t, StepOutcome) { snacks << t; };
            plotColumn = std::make_unique<ChartColumn>(std::move(plot));
            plotColumn->show();  // a row that is not shown reports nothing

            sim.m().inputBlocks = {{.type = BlockType::seriesL, .value = 2.7e-9}};
            ChartColumnSetup simSetup = ChartColumnSetup::simulator(
                sim.state.chartState(),
                [this] {
                    return [make = sim.state.simulatorSnapshotLater()] { return nlohmann::json(make()); };
                },
                [this](SimulatorSnapshot snapshot) { sim.state.applySimulatorSnapshot(std::move(snapshot)); },
                [this](const RFFile& set) { return sim.state.snapshotGivesBack(set); });
            simSetup.settings = &store;
            simSetup.snack = [this](const QString& t, StepOutcome) { snacks << t; };
            simColumn = std::make_unique<ChartColumn>(std::move(simSetup));
            simColumn->show();

            single.add({test::data("bpf_2g4.s2p")});
            single.state.openTool(ToolType::formatConvert);
            single.state._run();
            single.settle();
            many.add({test::data("filter_bank.zip")});
            many.state.openTool(ToolType::snpToCsv);
            many.state._run();
            many.settle();
            summary.state.runDuplexerSummaryExample();
            summary.settle();
            summary.state.shareSheet = [this](const QStringList&, const QString&) {
                shared = true;
                return true;
            };
        }
        ~Screens() { FileDialogs::setAnswers(nullptr); }

        QString status(const test::ConverterFixture& f) const { return f.state._status.value_or(""); }

        std::vector<SavePath> paths() {
            const QString exportFolder = dir.filePath("exports");
            QDir().mkpath(exportFolder);
            // The example's copies lie in the tab's own folder, where sharing writes too.
            const QString privateFolder =
                QFileInfo(QString::fromStdString(summary.state._inputs.front().path)).absolutePath();
            auto viaDialog = [this](std::function<QString()> act) {
                return [this, act](const QString& target) {
                    dialogPath = target;
                    return act();
                };
            };
            return {
                {"circuit file",
                 [this](const QString& target) {
                     // Made and written on a worker: up to its outcome.
                     QSignalSpy saved(&sim.state, &ToolsTabState::circuitSaved);
                     sim.state.saveCircuitTo(target);
                     if (!saved.wait(20000)) return QString("(the save did not end)");
                     return sim.messages().value(sim.messages().size() - 1);
                 },
                 "Failed to save: "},
                {"plot configuration",
                 [this](const QString& target) {
                     plotColumn->configRow()->setExternalPath(target);
                     plotColumn->configRow()->save();
                     if (!QTest::qWaitFor([&] { return !plotColumn->configRow()->isSaving(); }, 20000))
                         return QString("(the save did not end)");
                     return snacks.value(snacks.size() - 1);
                 },
                 "Save failed: "},
                {"simulator configuration, save as", viaDialog([this] {
                     simColumn->configRow()->saveAs();
                     if (!QTest::qWaitFor([&] { return !simColumn->configRow()->isSaving(); }, 20000))
                         return QString("(the save did not end)");
                     return snacks.value(snacks.size() - 1);
                 }),
                 "Save As failed: "},
                {"chart Touchstone", viaDialog([this] {
                     ChartFileActions(&chart)._saveToSnP(set);
                     return bar.currentText();
                 }),
                 "Error saving file: "},
                {"chart Touchstone into a folder",
                 [this, exportFolder](const QString&) {
                     dialogPath = exportFolder;
                     ChartFileActions(&chart)._saveAllCheckedToSnP();
                     // Written on a worker: up to its closing message.
                     if (!QTest::qWaitFor([this] { return !bar.currentText().startsWith("Saving "); }, 20000))
                         return QString("(the save did not end)");
                     return bar.currentText();
                 },
                 "Nothing saved to ", QDir(exportFolder).filePath("amp.s2p")},
                {"markers JSON", viaDialog([this] {
                     _saveMarkersToJson(&chart);
                     return bar.currentText();
                 }),
                 "Error saving markers: "},
                {"markers CSV", viaDialog([this] {
                     _saveMarkersToCsv(&chart);
                     // Written on a worker: up to its closing message.
                     if (!QTest::qWaitFor(
                             [this] { return !bar.currentText().contains("Saving marker values"); }, 20000))
                         return QString("(the save did not end)");
                     return bar.currentText();
                 }),
                 "Error saving CSV: "},
                {"converter export",
                 [this](const QString& target) {
                     single.saveAnswer = target;
                     single.state._exportFiles();
                     single.settle();
                     return status(single);
                 },
                 "Export failed: "},
                {"converter export into a folder",
                 [this, exportFolder](const QString&) {
                     many.state._outputDir.reset();
                     many.folderAnswer = exportFolder;
                     many.state._exportFiles();
                     many.settle();
                     return status(many);
                 },
                 "Export failed: ",
                 QDir(exportFolder).filePath(QString::fromStdString(many.state._pendingExports[0].name))},
                {"summary CSV",
                 [this](const QString& target) {
                     summary.saveAnswer = target;
                     summary.state._exportFiles();
                     summary.settle();
                     return status(summary);
                 },
                 "Export failed: "},
                {"converter share",
                 [this](const QString&) {
                     shared = false;
                     summary.state._shareFiles();
                     summary.settle();
                     return QString(shared ? "shared" : "");
                 },
                 "", QDir(privateFolder).filePath("summary.csv")},
                {"example copies",
                 [this](const QString&) {
                     summary.state.runDuplexerSummaryExample();
                     return status(summary);
                 },
                 "Example load failed: ", QDir(privateFolder).filePath("B71_Dux_P.s3p")},
            };
        }
    };

  private slots:
    // On a full disk each save names the cause, never reads as a success, and leaves the file it
    // was to replace byte for byte, with nothing else beside it.
    void aFullDiskKeepsTheOldFileEverywhere() {
        Screens screens;
        QByteArray old;
        for (int i = 0; i < 200; ++i) old += "! an older file that the save must not cut\n";
        for (const SavePath& p : screens.paths()) {
            const QString target =
                p.fixedTarget.isEmpty()
                    ? screens.dir.filePath("old_" + QString::number(qHash(p.name)) + ".txt")
                    : p.fixedTarget;
            put(target, old);
            const QString folder = QFileInfo(target).absolutePath();
            const QStringList before = entriesOf(folder);
            // The child has none of this process's threads: the pool that runs the saves' workers
            // must start its threads anew there, not hand the work to threads it only remembers.
            QVERIFY(workersEnded());
            const auto shown =
                test::runWithFileSizeLimit(kLimit, [&] { return p.save(target).toStdString(); });
            QVERIFY2(shown, qPrintable(p.name + ": the save did not come back"));
            const QString text = QString::fromStdString(*shown);
            if (p.failedPrefix.isEmpty()) {
                QVERIFY2(text.isEmpty(), qPrintable(p.name + ": " + text));
            } else {
                QVERIFY2(text.startsWith(p.failedPrefix) && text.contains("File too large"),
                         qPrintable(p.name + ": " + text));
            }
            QVERIFY2(contentOf(target) == old, qPrintable(p.name + ": the old file changed"));
            QCOMPARE(entriesOf(folder), before);
        }
    }

    // A name as long as the file system allows (here 250 bytes) is saved by every path where the
    // user names the file.
    void longestNamesAreSaved() {
        Screens screens;
        for (const SavePath& p : screens.paths()) {
            if (!p.fixedTarget.isEmpty()) continue;
            const QString target = screens.dir.filePath(QString(246, 'a') + ".txt");
            QFile::remove(target);
            const QString shown = p.save(target);
            QVERIFY2(!shown.startsWith(p.failedPrefix), qPrintable(p.name + ": " + shown));
            QVERIFY2(!contentOf(target).isEmpty(), qPrintable(p.name + ": nothing written"));
        }
    }

    // The settings file: a change on a full disk keeps the file whole, and the change stays for the
    // session; stores of one file see each other's changes; an earlier version's INI file is read.
    void settingsSurviveAFullDisk() {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.ini");
        {
            QSettings old(path, QSettings::IniFormat);
            old.setValue("korvex_cfg_last_path", "/data/PLOT.pcf");
            old.setValue("bookmarks", QStringList{"/a", "/b, c"});
        }
        SettingsStore store(path);
        QCOMPARE(store.getString("korvex_cfg_last_path").value_or(""), QString("/data/PLOT.pcf"));
        QCOMPARE(store.getStringList("bookmarks"), (QStringList{"/a", "/b, c"}));
        store.setString("note", QString(2000, 'x'));
        const QByteArray before = contentOf(path);

        // Room for a small lock file beside the settings, not for the new settings.
        const auto shown = test::runWithFileSizeLimit(1024, [&] {
            // A store of its own, gone before the child ends: whatever it keeps back is written then.
            auto inChild = std::make_unique<SettingsStore>(path);
            inChild->setString("korvex_cfg_last_path", QString(4000, 'n'));
            const std::string kept = inChild->getString("korvex_cfg_last_path").value_or("").toStdString();
            inChild.reset();
            return kept;
        });
        QVERIFY(shown);
        QCOMPARE(shown->size(), std::size_t(4000));  // kept for the session
        QCOMPARE(contentOf(path), before);
        QCOMPARE(entriesOf(dir.path()), QStringList{"settings.ini"});

        SettingsStore other(path);
        QCOMPARE(other.getString("korvex_cfg_last_path").value_or(""), QString("/data/PLOT.pcf"));
        other.setStringList("bookmarks", {"/z"});
        QCOMPARE(store.getStringList("bookmarks"), QStringList{"/z"});
        store.remove("note");
        QVERIFY(!other.getString("note"));
        QCOMPARE(other.getString("korvex_cfg_last_path").value_or(""), QString("/data/PLOT.pcf"));
    }

    // The bridge's own writer: a full disk keeps the old file and says why; the longest names save.
    void theInstrumentBridgeWritesTheSameWay() {
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty()) QSKIP("python3 is missing");
        QTemporaryDir dir;
        const QString target = dir.filePath("trace.s2p");
        const QByteArray old(4096, 'o');
        put(target, old);
        const QString shown = bridgeWrite(python, target, 1 << 16, true);
        QVERIFY2(shown.contains("File too large"), qPrintable(shown));
        QCOMPARE(contentOf(target), old);
        QCOMPARE(entriesOf(dir.path()), QStringList{"trace.s2p"});

        const QString longName = QString(246, 'a') + ".s2p";
        QCOMPARE(bridgeWrite(python, dir.filePath(longName), 100, false), QString("saved"));
        QCOMPARE(contentOf(dir.filePath(longName)), QByteArray(100, 'n'));
        QCOMPARE(entriesOf(dir.path()), (QStringList{longName, "trace.s2p"}));
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestFailedSaves)
#include "tst_failed_saves.moc"
