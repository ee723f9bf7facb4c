#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../../support/event_order.h"
#include "chart/chart_file_actions.h"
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
#include "shell/main_app_scaffold.h"
#include "shell/main_window.h"
#include "simulator/tools_tab_state.h"

using namespace korvex;

namespace {

// Sets whose values all differ, large enough that making and writing their texts takes a while.
std::vector<RFFilePtr> someSets(int count, int points) {
    std::vector<RFFilePtr> sets;
    for (int k = 0; k < count; ++k) {
        std::vector<TouchstonePoint> data;
        for (int i = 0; i < points; ++i) {
            const double x = k + i * 1e-4;
            data.push_back({1.0 + i * 1e-5,
                            {{0.1 + x, -x}, {1e-9 * (k + 1), 0.5}, {-0.25, x * 1e-12}, {0.7, 0.01 * k}}});
        }
        sets.push_back(makeRFFile("set" + std::to_string(k) + ".s2p", std::move(data)));
    }
    return sets;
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
        for (std::size_t k = 0; k < sets.size(); ++k) {
            QFile file(folder.filePath(QString::fromStdString(sets[k]->name)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const RFFile back =
                readChartTouchstone(sets[k]->name, std::string_view(bytes.constData(), bytes.size())).file;
            QCOMPARE(back.s2pData.size(), sets[k]->s2pData.size());
            QCOMPARE(back.s2pData.back().sParams, sets[k]->s2pData.back().sParams);
        }
    }

    // A save that could not write its files keeps the window open, with the failure on screen; the
    // next close is not held.
    void aFailedSaveKeepsTheWindowOpenWithItsMessage() {
        QTemporaryDir scratch;
        const QString notAFolder = scratch.filePath("plain_file");
        QFile plain(notAFolder);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        answers_.folder = [&](const QString&) { return notAFolder; };
        ShownWindow shown;
        shown.scaffold.graphState()->addFiles(someSets(2, 100));
        QSignalSpy ended(shown.scaffold.saves(), &SavesUnderWay::allEnded);
        ChartFileActions(shown.scaffold.graphState())._saveAllCheckedToSnP();

        endUserStep();
        QVERIFY(!shown.window.close());
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.front().front().toBool(), true);
        QVERIFY(shown.window.isVisible());
        QVERIFY(shown.scaffold.messageBar()->currentText().startsWith("Nothing saved to " + notAFolder));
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
