#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtTest>

#include "../../support/event_order.h"
#include "common/message_bar.h"
#include "desktop/desktop_file_explorer.h"
#include "desktop/desktop_side_panel.h"
#include "instrument/vna_service.h"
#include "platform/settings_store.h"

using namespace korvex;

namespace {

const QByteArray kTwoPort = "# GHz S RI R 50\n1 0.1 0 0.9 0 0.9 0 0.1 0\n2 0.2 0 0.8 0 0.8 0 0.2 0\n";

// A shown panel over a temporary folder, with an instrument service that is never connected.
struct Bench {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.ini")};
    VnaService vna{[] {
        VnaServiceOptions o;
        o.visaLibraries = {};
        o.bridgeScript = "/nonexistent/vna_bridge.py";
        return o;
    }()};
    QList<QStringList> opened;
    QStringList messages;
    DesktopSidePanel panel{[this](const QStringList& paths) { opened << paths; }, nullptr, &vna, &settings};

    Bench() {
        QObject::connect(&panel, &DesktopSidePanel::messageShown,
                         [this](const QString& m) { messages << m; });
    }
    // Shows the panel and lists the temporary folder in its explorer.
    bool start() {
        panel.resize(390, 900);
        panel.show();
        auto* state = panel.explorer()->state();
        if (!QTest::qWaitForWindowExposed(&panel) ||
            !QTest::qWaitFor([&] { return !state->currentPath().isEmpty() && !state->loading(); }))
            return false;
        state->loadDirectory(dir.path());
        return QTest::qWaitFor([&] { return !state->loading(); });
    }
    QString file(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return dir.filePath(name);
    }
};

}  // namespace

class TestDesktopSidePanel : public QObject {
    Q_OBJECT
  private slots:
    // The Plot tab gets the path of every name a save writes; another name is said, in red, with
    // the names the explorer opens.
    void plotTabGetsThePathUnchanged_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("routed");
        QTest::addColumn<QString>("said");
        const QString takes = " (the explorer opens .s1p \u2026 .s99p and .snp files only)";
        QTest::newRow("s2p") << 1 << "a.s2p" << true << "";
        QTest::newRow("upper case") << 1 << "A.S2P" << true << "";
        QTest::newRow("snp") << 1 << "a.snp" << true << "";
        QTest::newRow("s6p") << 1 << "a.s6p" << true << "";
        QTest::newRow("s7p") << 1 << "a.s7p" << true << "";
        QTest::newRow("s99p") << 1 << "a.S99P" << true << "";
        QTest::newRow("s100p") << 1 << "a.s100p" << false << "Not opened: a.s100p" + takes;
        QTest::newRow("txt") << 1 << "notes.txt" << false << "Not opened: notes.txt" + takes;
        QTest::newRow("zip") << 1 << "a.zip" << false << "Not opened: a.zip" + takes;
        QTest::newRow("home") << 0 << "a.s2p" << false << "";
        QTest::newRow("utils") << 4 << "a.s2p" << false << "";
        QTest::newRow("others") << 5 << "a.txt" << false << "";
    }
    void plotTabGetsThePathUnchanged() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(bool, routed);
        QFETCH(QString, said);
        Bench b;
        QVERIFY(b.start());
        b.panel.setCurrentTab(tab);
        const QString path = b.dir.filePath("missing/" + name);  // the panel never reads it itself
        b.panel._onFileSelected(path);
        QVERIFY(workersEnded());  // a read the panel started, and
        QVERIFY(passTimersOf());  // its hand-over, have had their turn
        QCOMPARE(b.opened, routed ? QList<QStringList>{{path}} : QList<QStringList>{});
        QCOMPARE(b.messages, said.isEmpty() ? QStringList{} : QStringList{said});
    }

    void converterAndSimulatorReceiveParsedRecords() {
        Bench b;
        QVERIFY(b.start());
        std::vector<RFFilePtr> toConverter;
        QStringList toSimulator;
        bool tabsExist = false;
        b.panel.toConverter = [&](RFFilePtr f) { return tabsExist && (toConverter.push_back(f), true); };
        b.panel.toSimulator = [&](const QString& p) { return tabsExist && (toSimulator.push_back(p), true); };
        const QString path = b.file("filter.s2p", kTwoPort);

        // Until the tabs exist nothing is handed over, and the user is told so.
        b.panel.setCurrentTab(3);
        b.panel._onFileSelected(path);
        QVERIFY(QTest::qWaitFor([&] { return !b.messages.isEmpty(); }));
        QCOMPARE(b.messages.last(), QString("Cannot load to Simulator: the Simulator tab is not ready"));

        // The Simulator takes the path and reads it as a dragged file; the panel says nothing itself.
        tabsExist = true;
        b.panel._onFileSelected(path);
        QCOMPARE(toSimulator, QStringList{path});
        QCOMPARE(b.messages.size(), 1);

        b.panel.setCurrentTab(2);
        b.panel._onFileSelected(path);
        QVERIFY(QTest::qWaitFor([&] { return toConverter.size() == 1; }));
        QCOMPARE(b.messages.size(), 1);  // no message on success

        // A refusal names the file it refuses.
        const QString broken = b.file("broken.s2p", "# GHz S RI R 50\n1 0.1 zero 0.9 0 0.9 0 0.1 0\n");
        b.panel._onFileSelected(broken);
        QVERIFY(QTest::qWaitFor([&] { return b.messages.size() == 2; }));
        QCOMPARE(b.messages.last(),
                 QString("Cannot load file: broken.s2p (line 2: \"zero\" is not a number)"));
        QCOMPARE(toConverter.size(), 1u);

        // A file read with a warning is handed over, and the warning said where it was opened.
        const QString cut = b.file("cut.s2p", kTwoPort + "3 0.3 0 0.7 0 0.6\n");
        b.panel._onFileSelected(cut);
        QVERIFY(QTest::qWaitFor([&] { return toConverter.size() == 2; }));
        QCOMPARE(toConverter.back()->name, std::string("cut.s2p"));
        QVERIFY(QTest::qWaitFor([&] { return b.messages.size() == 3; }));
        QCOMPARE(b.messages.last(),
                 QString("Loaded cut.s2p (the last record is incomplete: 6 value(s) left over)."));
    }

    void columnsAreHiddenNotRebuilt() {
        Bench b;
        QVERIFY(b.start());
        auto* plot = new QLineEdit;
        auto* sim = new QLineEdit;
        b.panel.setCurrentTab(1);
        b.panel.setColumn(1, plot);
        b.panel.setColumn(3, sim);
        QVERIFY(plot->isVisible());
        QVERIFY(!sim->isVisible());
        plot->setText("kept");
        for (int tab : {3, 0, 1}) b.panel.setCurrentTab(tab);
        QCOMPARE(b.panel.column(1), plot);
        QCOMPARE(plot->text(), QString("kept"));
        QVERIFY(plot->isVisible());
        b.panel.setCurrentTab(3);
        QVERIFY(sim->isVisible());
        QVERIFY(!plot->isVisible());
        // The explorer takes the whole height where no column is shown.
        b.panel.setCurrentTab(4);
        QVERIFY(!plot->isVisible() && !sim->isVisible());
    }

    void theExplorerTakesTheHeightTheColumnLeaves() {
        Bench b;
        auto* column = new QWidget;  // grows when given room, as the chart columns do
        auto* layout = new QVBoxLayout(column);
        layout->addWidget(new QLabel("Graph List"));
        b.panel.setColumn(1, column);
        b.panel.setCurrentTab(1);
        QVERIFY(b.start());
        QTRY_COMPARE(column->height(), column->sizeHint().height());
        QVERIFY(b.panel.explorer()->height() > 600);
    }

    void configLoadersForwardOrAnswerFalse() {
        Bench b;
        QVERIFY(b.start());
        std::optional<bool> answer;
        b.panel.loadConfigFile("/x/a.pcf", [&](bool ok) { answer = ok; });
        QCOMPARE(answer, std::optional(false));
        QString seen;
        b.panel.simConfigLoader = [&](const QString& path, std::function<void(bool)> done) {
            seen = path;
            done(true);
        };
        b.panel.loadSimConfigFile("/x/a.pcfs", [&](bool ok) { answer = ok; });
        QCOMPARE(seen, QString("/x/a.pcfs"));
        QCOMPARE(answer, std::optional(true));
        QCOMPARE(b.panel.currentFolder(), b.dir.path());
    }

    // A step that ends while the panel is hidden still says what it did, in its outcome's colour.
    void messagesWhetherOrNotThePanelIsShown() {
        Bench b;
        QWidget window;
        MessageBar bar(&window);
        b.panel.setMessageBar(&bar);
        QVERIFY(b.start());
        b.panel.snack("shown", StepOutcome::done);
        endUserStep();
        b.panel.hide();
        b.panel.snack("hidden", StepOutcome::partial);
        QCOMPARE(b.messages, (QStringList{"shown", "hidden"}));
        QCOMPARE(bar.currentText(), QString("hidden"));
        QCOMPARE(bar.currentBackground(), MessageBar::kOrange);
    }
};

QTEST_MAIN(TestDesktopSidePanel)
#include "tst_desktop_side_panel.moc"
