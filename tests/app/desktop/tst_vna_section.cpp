/*
 * Qt Test cases for the analyser section widget, run against the fake VISA library and its
 * simulated analyser. Each test builds a Bench, whose service and section are wired to hooks that
 * record every snack message, count explorer refreshes and save into a private temporary folder.
 * Tests drive the section by clicking buttons found by object name, then wait up to 20 seconds for
 * a message or a service state, because replies arrive after the click returns. init() puts the
 * simulator back at GPIB address 17 with the first preset before every test, so one test's files,
 * queued errors and logs never reach the next.
 */
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QtTest>

#include "desktop/vna_section.h"
#include "rf/touchstone_reader.h"
#include "test_support.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// The section over a service that drives the simulated analyser, saving into a temporary folder.
struct Bench {
    // Removed along with the Bench, so every test saves into an empty folder of its own.
    QTemporaryDir dir;
    // Declared before the section so it is destroyed after it: members are destroyed in reverse
    // order, and the section keeps a reference to this service.
    std::unique_ptr<VnaService> service;
    std::unique_ptr<VnaSection> section;
    // Each snack text in arrival order; the outcome argument is dropped, so tests tell success
    // from failure by the text alone.
    QStringList messages;
    // Each successful save adds one; a refused save leaves it unchanged.
    int refreshes = 0;

    // The options point the service at the fake VISA library and a test clock. The hooks capture
    // this Bench, which owns the section and so outlives it.
    Bench() {
        VnaServiceOptions options;
        options.visaLibraries = {KORVEX_FAKE_VISA};
        options.bridgeScript = "/nonexistent/vna_bridge.py";
        options.clock = std::make_shared<TestClock>();
        service = std::make_unique<VnaService>(options);
        VnaSectionHooks hooks;
        hooks.folder = [this] { return dir.path(); };
        hooks.refreshExplorer = [this] { ++refreshes; };
        hooks.snack = [this](const QString& m, StepOutcome) { messages << m; };
        section = std::make_unique<VnaSection>(*service, hooks);
    }
    template <typename T>
    T* find(const char* name) const {
        return section->findChild<T*>(name);
    }
    // Records the message count, clicks, then waits for a newer message that is not a progress
    // notice starting with "Saving ", which is the step's final outcome. Returns false after 20 s,
    // including when a step posts only its progress notice.
    bool press(const char* button) {
        const int before = messages.size();
        find<QPushButton>(button)->click();
        return QTest::qWaitFor(
            [&] { return messages.size() > before && !messages.last().startsWith("Saving "); }, 20000);
    }
    // True only once the service reports connected; an error state keeps it waiting the full 20 s
    // and then returns false.
    bool connect() {
        find<QPushButton>("connectButton")->click();
        return QTest::qWaitFor([&] { return service->state().state == VnaState::connected; }, 20000);
    }
};

}  // namespace

class TestVnaSection : public QObject {
    Q_OBJECT
    // The spreadsheet step leaves its image in the system's temporary folder: this run's own.
    QTemporaryDir runTemp_;

  private slots:
    void initTestCase() {
        QVERIFY(runTemp_.isValid());
        // QDir::tempPath reads TMPDIR on Unix, so the spreadsheet image lands in runTemp_ and is
        // deleted with it.
        qputenv("TMPDIR", QFile::encodeName(runTemp_.path()));
    }

    void init() {
        // Some tests move the address or switch the preset, so both are reset here; configure also
        // empties the simulator's files, error queue and logs.
        setFakeVisaAddress(17);
        fakeVisaAnalyser().configure(SimConfig::ena());
    }

    // The rows trace the formatter. Error text is kept up to 24 characters. A connected label
    // takes the second comma-separated field, trimmed and cut to 18 characters, and adds a
    // bracketed tag chosen from a short list of model numbers that also checks later fields. A
    // message with no comma is shown whole, and the connecting state ignores its message.
    void statusLabel_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("label");
        const QString dots = QString::fromUtf8("\u2026");
        QTest::newRow("disconnected") << int(VnaState::disconnected) << ""
                                      << "Disconnected";
        QTest::newRow("connecting") << int(VnaState::connecting) << "ignored"
                                    << "Connecting" + dots;
        QTest::newRow("error of 24") << int(VnaState::error) << QString(24, 'e') << QString(24, 'e');
        // 25 characters keep 24 plus one ellipsis character, so the label never runs past 25.
        QTest::newRow("error of 25") << int(VnaState::error) << QString(25, 'e') << QString(24, 'e') + dots;
        QTest::newRow("no comma") << int(VnaState::connected) << "Connected"
                                  << "Connected [ENA]";
        QTest::newRow("ena") << int(VnaState::connected) << "Keysight, E5071C ,MY1,A.1"
                             << "E5071C [ENA]";
        QTest::newRow("pna in serial") << int(VnaState::connected) << "Keysight,X,N5247,1"
                                       << "X [PNA]";
        // The label's own short list: N5264 chooses PNA command chains in the service but not here.
        QTest::newRow("n5264") << int(VnaState::connected) << "K,N5264A,1,2"
                               << "N5264A [ENA]";
        // 19 letters keep the first 18, then the ellipsis and the tag.
        QTest::newRow("long model") << int(VnaState::connected) << "K,ABCDEFGHIJKLMNOPQRS,1"
                                    << "ABCDEFGHIJKLMNOPQR" + dots + " [ENA]";
    }
    void statusLabel() {
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(QString, label);
        // _statusLabel is static, so each row is checked without building a section or a service.
        QCOMPARE(VnaSection::_statusLabel({VnaState(state), message}), label);
    }

    void connectErrorIsShownAndOnlyDisconnectStaysUsable() {
        // The fake now answers only at address 9, so opening any other address fails as not found
        // and the connect ends in the error state.
        setFakeVisaAddress(9);
        Bench b;
        QVERIFY(!b.find<QPushButton>("disconnectButton")->isEnabled());
        b.find<QPushButton>("connectButton")->click();
        QVERIFY(QTest::qWaitFor([&] { return !b.messages.isEmpty(); }, 20000));
        QCOMPARE(b.service->state().state, VnaState::error);
        QCOMPARE(b.messages, QStringList{b.service->state().message});
        // After the error, connect and disconnect are both usable, while every save action and the
        // ports field stay off.
        QVERIFY(b.find<QPushButton>("disconnectButton")->isEnabled());
        QVERIFY(b.find<QPushButton>("connectButton")->isEnabled());
        for (const char* name : {"saveSnpButton", "savePngButton", "excelButton"})
            QVERIFY(!b.find<QPushButton>(name)->isEnabled());
        QVERIFY(!b.find<QLineEdit>("portsField")->isEnabled());
        QCOMPARE(b.find<QLabel>("vnaStatusLabel")->text(), VnaSection::_statusLabel(b.service->state()));
        // The label is cut; the whole cause is on its tooltip.
        QVERIFY(b.service->state().message.size() > 24);
        // The tooltip holds HTML, so it is converted back to plain text before it is compared with
        // the full message.
        QCOMPARE(QTextDocumentFragment::fromHtml(b.find<QLabel>("vnaStatusLabel")->toolTip()).toPlainText(),
                 b.service->state().message);
    }

    // A long message is read whole on the status label's tooltip, wrapped onto lines instead of one
    // line as wide as the message, and shown as it is, markup characters included.
    void statusTooltipWraps() {
        Bench b;
        const QString message =
            "Cannot open GPIB0::17::INSTR: <VI_ERROR_TMO> & no answer to *IDN?; "
            "check the address and the cable";
        // The signal is emitted by hand, so no connect is needed and this exact message reaches
        // the label.
        emit b.service->stateChanged(VnaInfo{VnaState::error, message});
        auto* status = b.find<QLabel>("vnaStatusLabel");
        QCOMPARE(QTextDocumentFragment::fromHtml(status->toolTip()).toPlainText(), message);
        b.section->show();
        QToolTip::showText(status->mapToGlobal(QPoint(2, 2)), status->toolTip(), status);
        QLabel* tip = nullptr;
        // Polls until a visible top-level label named qtooltip_label appears; QTRY_VERIFY keeps
        // re-running the lambda until it returns non-null.
        QTRY_VERIFY((tip = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "qtooltip_label" && w->isVisible()) return qobject_cast<QLabel*>(w);
            return static_cast<QLabel*>(nullptr);
        }()));
        const int oneLine = tip->fontMetrics().horizontalAdvance(message);
        // On one line the message would fit the screen, so only the tooltip's own wrapping breaks it.
        QVERIFY(oneLine < tip->screen()->geometry().width());
        // A tooltip narrower than the single-line width proves the text was broken onto several
        // lines.
        QVERIFY2(tip->width() < oneLine,
                 qPrintable(QString("%1 px against %2").arg(tip->width()).arg(oneLine)));
        // A height of at least two line spacings confirms there is more than one line.
        QVERIFY(tip->height() >= 2 * tip->fontMetrics().lineSpacing());
        QToolTip::hideText();
    }

    // Each row is a port list that fails a check before anything is written: the wrong count for
    // the format, or an entry that is not an integer.
    void portChecksStopTheSave_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("message");
        QTest::newRow("three for two") << "S2P"
                                       << "1,2,3"
                                       << "Port count mismatch: 2 ports required for S2P";
        QTest::newRow("not a number") << "S2P"
                                      << "1,x"
                                      << "Invalid port numbers. Use comma-separated integers (e.g. 1,2).";
        QTest::newRow("one for four") << "S4P"
                                      << "1"
                                      << "Port count mismatch: 4 ports required for S4P";
    }
    void portChecksStopTheSave() {
        QFETCH(QString, format);
        QFETCH(QString, ports);
        QFETCH(QString, message);
        Bench b;
        QVERIFY(b.connect());
        // Called directly to choose the format. It also resets the ports field, so the test text
        // is set afterwards.
        b.section->_onSnpFormatChanged(format);
        b.find<QLineEdit>("portsField")->setText(ports);
        QVERIFY(b.press("saveSnpButton"));
        QCOMPARE(b.messages, QStringList{message});
        // A refused save leaves the folder empty and the explorer unrefreshed.
        QVERIFY(QDir(b.dir.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(b.refreshes, 0);
    }

    void savesTakeFreeNamesAndReadBack() {
        Bench b;
        QVERIFY(b.connect());
        QVERIFY(b.press("saveSnpButton"));
        // The second save finds DATA.s2p taken and uses DATA_1.s2p.
        QVERIFY(b.press("saveSnpButton"));
        QCOMPARE(b.messages, QStringList({QString::fromUtf8("Saving S2P\u2026"), "Saved: DATA.s2p",
                                          QString::fromUtf8("Saving S2P\u2026"), "Saved: DATA_1.s2p"}));
        QCOMPARE(b.refreshes, 2);
        for (const char* name : {"DATA.s2p", "DATA_1.s2p"}) {
            const std::string text = readFile(b.dir.filePath(name));
            const RFFile file = _parseContent(name, text);
            // Both files parse as three frequency points with four S-parameters each, which
            // matches the simulator's two-port data.
            QCOMPARE(file.s2pData.size(), 3u);
            QCOMPARE(file.s2pData[0].sParams.size(), 4u);
        }

        b.messages.clear();
        b.section->_onSnpFormatChanged("S4P");
        QCOMPARE(b.find<QLineEdit>("portsField")->text(), QString("1,2,3,4"));
        // Spaces around the numbers are accepted.
        b.find<QLineEdit>("portsField")->setText("1, 2 ,3,4");
        // Only the last extension is replaced to match the format, so meas.old.s2p is saved as
        // meas.old.s4p.
        b.find<QLineEdit>("fileNameField")->setText("meas.old.s2p");
        QVERIFY(b.press("saveSnpButton"));
        QCOMPARE(b.messages.last(), QString("Saved: meas.old.s4p"));
        QCOMPARE(
            _parseContent("meas.old.s4p", readFile(b.dir.filePath("meas.old.s4p"))).s2pData[0].sParams.size(),
            16u);

        // An empty name falls back to DATA, and images get an upper-case PNG extension.
        b.find<QLineEdit>("fileNameField")->clear();
        QVERIFY(b.press("savePngButton"));
        QCOMPARE(b.messages.last(), QString("PNG saved: DATA.PNG"));
        QVERIFY(QFileInfo(b.dir.filePath("DATA.PNG")).size() > 0);
    }

    void theWorkingChainIsNamedInBrackets() {
        // The preset is switched before the Bench is built, so the connect reads the second
        // preset's identity.
        fakeVisaAnalyser().configure(SimConfig::pna());
        Bench b;
        QVERIFY(b.connect());
        QCOMPARE(b.find<QLabel>("vnaStatusLabel")->text(), QString("N5247B [PNA]"));
        QVERIFY(b.press("savePngButton"));
        // The message names, in brackets, the command chain that produced the image on this
        // preset.
        QCOMPARE(b.messages.last(), QString("PNG saved: DATA.PNG [opt1:HCOP:SDUM:DATA?(BMP)]"));
    }

    void twoSavesStartedTogetherNeverShareAName() {
        Bench b;
        QVERIFY(b.connect());
        // Both clicks come before either save has finished, yet the two files must still get
        // different names.
        b.find<QPushButton>("saveSnpButton")->click();
        b.find<QPushButton>("saveSnpButton")->click();
        QVERIFY(QTest::qWaitFor([&] { return b.messages.filter("Saved: ").size() == 2; }, 20000));
        // filter keeps only the final outcomes and drops the progress notices; the names follow
        // the order of the clicks.
        QCOMPARE(b.messages.filter("Saved: "), QStringList({"Saved: DATA.s2p", "Saved: DATA_1.s2p"}));
    }

    void fileNameWithAFolderIsRefused() {
        Bench b;
        QVERIFY(b.connect());
        // A name that reaches into the parent folder is refused, and no file is written.
        b.find<QLineEdit>("fileNameField")->setText("../escape");
        QVERIFY(b.press("savePngButton"));
        QVERIFY2(b.messages.last().startsWith("Invalid file name: "), qPrintable(b.messages.last()));
        // Checks the parent of the temporary folder, where the escaped name would have landed.
        QVERIFY(!QFileInfo::exists(QFileInfo(b.dir.path()).dir().filePath("escape.PNG")));
    }

    void notConnectedAndTheSpreadsheetStep() {
        Bench b;
        // Called directly while disconnected, each of the three steps refuses with the same
        // message.
        b.section->_saveSnp();
        b.section->_savePng();
        b.section->_insertToExcel();
        QCOMPARE(b.messages, QStringList(3, "VNA not connected"));
        QVERIFY(b.connect());
        b.messages.clear();
        QVERIFY(b.press("excelButton"));
        // The spreadsheet step writes its image into the system temporary folder, which
        // initTestCase redirected to runTemp_.
        const QString image = QDir(QDir::tempPath()).filePath("_vna_temp.png");
        // The message shows the path with native separators, so the expected path is converted the
        // same way.
        QVERIFY2(b.messages.last().endsWith(QDir::toNativeSeparators(image)), qPrintable(b.messages.last()));
        QVERIFY(QFileInfo(image).size() > 0);
    }
};

// QTEST_MAIN creates the application object that the widgets and tooltips need, then runs every
// private slot.
QTEST_MAIN(TestVnaSection)
#include "tst_vna_section.moc"
