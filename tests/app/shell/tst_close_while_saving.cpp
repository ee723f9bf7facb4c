#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "../../support/event_order.h"
#include "chart/chart_file_actions.h"
#include "chart/markers/marker_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "common/saves_under_way.h"
#include "config/korvex_config.h"
#include "converter/converter_tab.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/chart_column.h"
#include "desktop/desktop_side_panel.h"
#include "platform/file_dialogs.h"
#include "rf/touchstone_reader.h"
#include "saving_sets.h"
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"
#include "simulator/tools_tab_state.h"

using namespace korvex;

namespace {

// Every set is in its file in the folder, whole.
void verifyWrittenWhole(const QString& folder, const std::vector<RFFilePtr>& sets) {
    for (const RFFilePtr& set : sets) {
        QFile file(QDir(folder).filePath(QString::fromStdString(set->name)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const RFFile back =
            readChartTouchstone(set->name, std::string_view(bytes.constData(), bytes.size())).file;
        QCOMPARE(back.s2pData.size(), set->s2pData.size());
        QCOMPARE(back.s2pData.back().sParams, set->s2pData.back().sParams);
    }
}

struct ShownWindow {
    MainWindow window;
    MainAppScaffold& scaffold = *window.scaffold();
    ShownWindow() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        scaffold.completeFirstFrame();
    }
};

}  // namespace

class TestCloseWhileSaving : public QObject {
    Q_OBJECT
    QTemporaryDir config_;
    FileDialogs::Answers answers_;

  private slots:
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        FileDialogs::setAnswers(&answers_);
    }
    void cleanupTestCase() { FileDialogs::setAnswers(nullptr); }

    // Save SNP of several sets, then the window's close at once, while the texts are still being
    // made: the window stays and says why, every file is written, and then the window closes.
    void theWindowClosesOnceSaveSnpHasWritten() {
        QTemporaryDir folder;
        answers_.folder = [&](const QString&) { return folder.path(); };
        ShownWindow shown;
        const std::vector<RFFilePtr> sets = someSets(9, 20000);
        shown.scaffold.graphState()->addFiles(sets);
        ChartFileActions(shown.scaffold.graphState())._saveAllCheckedToSnP();

        endUserStep();
        QVERIFY(!shown.window.close());
        QVERIFY(shown.window.isVisible());
        QCOMPARE(shown.scaffold.messageBar()->currentText(),
                 QString::fromUtf8("Closing once the save has ended\u2026"));
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.isVisible(), 60000);

        const QStringList written = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(written.size(), 9);
        verifyWrittenWhole(folder.path(), sets);
    }

    void aSignalToEndWaitsForTheSave_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGHUP") << SIGHUP << false;
        // No one is left to read what a failed save says: it does not keep the program running.
        QTest::newRow("SIGTERM, the save fails") << SIGTERM << true;
    }

    // Asked by the system to end while a save replaces older files, the program ends as a close
    // does: once the save has ended, every file whole and no temporary file left beside them.
    void aSignalToEndWaitsForTheSave() {
        QFETCH(int, signal);
        QFETCH(bool, saveFails);
        QTemporaryDir folder;
        QTemporaryDir config;
        const std::vector<RFFilePtr> sets = someSets(4, 100000);  // what the child saves
        const QByteArray older = "! an older file\n";
        for (const RFFilePtr& set : sets) {
            QFile old(folder.filePath(QString::fromStdString(set->name)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(older);
        }
        // A plain file where the save's folder should be.
        const QString target =
            saveFails ? folder.filePath(QString::fromStdString(sets.front()->name)) : folder.path();
        const auto temporaries = [&] {
            return QDir(folder.path()).entryList({".korvex-*.tmp"}, QDir::Files | QDir::Hidden);
        };
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.start(KORVEX_SAVING_CHILD, {target});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(60000));
        // Sent while the files are being written when that is seen in time, else while their texts
        // are made: a signal at either moment used to end the program at once.
        QElapsedTimer patience;
        patience.start();
        while (!saveFails && temporaries().isEmpty() && child.state() == QProcess::Running &&
               !patience.hasExpired(kConditionLimitMs))
            QThread::usleep(200);
        QCOMPARE(child.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signal), 0);

        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(temporaries(), QStringList());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        if (!saveFails) return verifyWrittenWhole(folder.path(), sets);
        for (const RFFilePtr& set : sets) {
            QFile old(folder.filePath(QString::fromStdString(set->name)));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), older);
        }
    }

    void aSignalToEndAnswersTheQuestionNo_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("whileAsked");
        QTest::newRow("SIGTERM while asked") << SIGTERM << true;
        QTest::newRow("SIGINT while asked") << SIGINT << true;
        QTest::newRow("SIGHUP while asked") << SIGHUP << true;
        // Sent while the texts are made: the question shown afterwards is answered too.
        QTest::newRow("SIGTERM before the question") << SIGTERM << false;
    }

    // Asked by the system to end while "Replace files?" waits for an answer no one will give, the
    // program answers it "no" and ends as a close does: the older files kept, the new ones written
    // whole, no temporary file left.
    void aSignalToEndAnswersTheQuestionNo() {
        QFETCH(int, signal);
        QFETCH(bool, whileAsked);
        QTemporaryDir folder;
        QTemporaryDir config;
        const std::vector<RFFilePtr> sets = someSets(4, 100000);  // what the child saves
        const QByteArray older = "! an older file\n";
        const std::vector<RFFilePtr> existing(sets.begin(), sets.begin() + 2);
        const std::vector<RFFilePtr> fresh(sets.begin() + 2, sets.end());
        for (const RFFilePtr& set : existing) {
            QFile old(folder.filePath(QString::fromStdString(set->name)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(older);
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.start(KORVEX_SAVING_CHILD, {folder.path(), "ask"});
        QVERIFY(child.waitForStarted());
        const QByteArray awaited = whileAsked ? "asking" : "saving";
        QByteArray said;
        while (!said.contains(awaited) && child.waitForReadyRead(60000))
            said += child.readAllStandardOutput();
        QVERIFY2(said.contains(awaited), said.constData());
        QCOMPARE(child.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), signal), 0);

        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(child.readAllStandardOutput().contains("asking") || said.contains("asking"));
        QCOMPARE(QDir(folder.path()).entryList({".korvex-*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
        for (const RFFilePtr& set : existing) {
            QFile old(folder.filePath(QString::fromStdString(set->name)));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), older);
        }
        verifyWrittenWhole(folder.path(), fresh);
    }

    void aFailedSaveKeepsTheWindowOpenWithItsMessage_data() {
        QTest::addColumn<bool>("markers");
        QTest::newRow("Save SNP into a plain file") << false;
        QTest::newRow("Mkr2CSV into a missing folder") << true;
    }

    // A save that could not write its files keeps the window open, with the failure on screen and the
    // close's note that it was waiting ended; the next close is not held.
    void aFailedSaveKeepsTheWindowOpenWithItsMessage() {
        QFETCH(bool, markers);
        QTemporaryDir scratch;
        const QString notAFolder = scratch.filePath("plain_file");
        QFile plain(notAFolder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        answers_.folder = [&](const QString&) { return notAFolder; };
        answers_.saveFile = [&](const QString&, const QString&) { return scratch.filePath("gone/m.csv"); };
        ShownWindow shown;
        RFGraphScreenState& chart = *shown.scaffold.graphState();
        chart.addFiles(someSets(2, 100));
        chart._addMarkerAtGHz(1.0005);
        QSignalSpy ended(shown.scaffold.saves(), &SavesUnderWay::allEnded);
        if (markers)
            _saveMarkersToCsv(&chart);
        else
            ChartFileActions(&chart)._saveAllCheckedToSnP();

        endUserStep();
        QVERIFY(!shown.window.close());
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.front().front().toBool(), true);
        QVERIFY(shown.window.isVisible());
        const QString failure = markers ? "Error saving CSV: " : "Nothing saved to " + notAFolder;
        const QString kept = "Not closed: a save did not write all it was asked to.";
        QTRY_VERIFY(shown.scaffold.messageBar()->shownNotices().join('\n').contains(kept));
        const QString shownText = shown.scaffold.messageBar()->shownNotices().join('\n');
        QVERIFY2(shownText.contains(failure), qPrintable(shownText));
        QVERIFY2(!shownText.contains("Closing once"), qPrintable(shownText));
        QVERIFY(shown.window.close());
    }

    // The Converter's export runs on a worker too: the window waits for it in the same way.
    void theWindowWaitsForTheConvertersExport() {
        QTemporaryDir folder;
        ShownWindow shown;
        ConverterTabState& converter = *shown.scaffold.converterState();
        converter.folderDialog = [&](const QString&) { return folder.path(); };
        converter.addFiles({QString(KORVEX_TEST_DATA) + "/filter_bank.zip"});
        QTRY_COMPARE(converter._inputs.size(), std::size_t{3});
        converter.openTool(ToolType::snpToCsv);
        converter._run();
        QTRY_VERIFY(!converter._busy);
        QCOMPARE(converter._pendingExports.size(), std::size_t{3});
        converter._exportFiles();

        QVERIFY(!shown.window.close());
        QVERIFY(shown.window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.isVisible(), 60000);
        QCOMPARE(converter._statusBadge, std::optional<QString>("Saved"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    }

    // A Simulator configuration holds its device, megabytes of text made and written on a worker:
    // the window waits for it too, and the file holds the whole device.
    void theWindowWaitsForASimulatorConfiguration() {
        QTemporaryDir folder;
        const QString path = folder.filePath("long.pcfs");
        answers_.saveFile = [&](const QString&, const QString&) { return path; };
        ShownWindow shown;
        ToolsTabState& tools = *shown.scaffold.toolsState();
        tools.loadSnpFileFromPlot(someSets(1, 100000).front());
        QTRY_VERIFY_WITH_TIMEOUT(!tools.model().simPoints.empty(), 60000);
        auto* column = qobject_cast<ChartColumn*>(shown.scaffold.sidePanel()->column(3));
        QVERIFY(column);
        column->configRow()->saveAs();
        QVERIFY(column->configRow()->isSaving());

        QVERIFY(!shown.window.close());
        QVERIFY(shown.window.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!shown.window.isVisible(), 60000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const nlohmann::json doc = decodeConfigText(file.readAll().toStdString());
        QCOMPARE(doc["simState"]["dutBlock"]["s2pData"].size(), std::size_t{100000});
    }
};

QTEST_MAIN(TestCloseWhileSaving)
#include "tst_close_while_saving.moc"
