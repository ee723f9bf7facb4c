/*
 * Drives VnaService against a simulated analyser behind a fake VISA library, checking its state
 * sequence (disconnected, connecting, connected, error), the stateChanged signals it emits, how
 * address text is read, and how saves, image grabs and disconnects are ordered against each other.
 * Each test builds a fresh service through makeService, which shares one TestClock and names the
 * VISA library to load. init resets the fake address to 17 and the simulator to the ENA profile
 * before every test, so a test that moves either starts from the same baseline. Most checks read
 * the simulator's recorded VISA calls and commands rather than the service's own members.
 */
#include <QtTest>

#include "../../support/event_order.h"
#include "instrument/vna_service.h"
#include "test_support.h"

using namespace korvex;
using namespace korvex::test;

class TestVnaService : public QObject {
    Q_OBJECT

    std::shared_ptr<TestClock> clock_ = std::make_shared<TestClock>();
    // Holds the files that saves and image grabs write; it lasts for the whole fixture, so each
    // test uses its own file name.
    QTemporaryDir dir_;

    // Defaults to the complete fake VISA library; missingFunctionEndsInError passes the partial
    // one so that looking up a function fails.
    std::unique_ptr<VnaService> makeService(const QString& library = KORVEX_FAKE_VISA) {
        VnaServiceOptions options;
        options.visaLibraries = {library};
        options.bridgeScript = "/nonexistent/vna_bridge.py";
        options.clock = clock_;
        return std::make_unique<VnaService>(options);
    }
    SimAnalyser& sim() { return fakeVisaAnalyser(); }
    // Counts exact matches of a recorded call string, so a test can assert how often a VISA
    // function ran with given arguments.
    int count(const QString& call) { return toList(sim().calls()).count(call); }

    // Shared by tests that need a live session at address 17 before the step they examine.
    void connected(VnaService& service) {
        QVERIFY(settle(service.connect("17")));
        QCOMPARE(service.state().state, VnaState::connected);
    }

  private slots:
    // Runs before each test slot, so a moved fake address or reconfigured simulator does not carry
    // into the next test.
    void init() {
        setFakeVisaAddress(17);
        sim().configure(SimConfig::ena());
    }

    void startsDisconnected() {
        auto service = makeService();
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
    }

    // Exactly two emissions: connecting with its progress text, then connected with the
    // identification string as the message.
    void connectGoesThroughConnecting() {
        auto service = makeService();
        QSignalSpy spy(service.get(), &VnaService::stateChanged);
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[0][0].value<VnaInfo>(),
                 (VnaInfo{VnaState::connecting, QString::fromUtf8("Connecting…")}));
        QCOMPARE(spy[1][0].value<VnaInfo>(),
                 (VnaInfo{VnaState::connected, QString::fromStdString(SimConfig::ena().idn)}));
    }

    // Text with no usable number (empty, letters, blanks only) falls back to address 17;
    // surrounding blanks are trimmed and a 0x prefix is read as hexadecimal, so 0x1E opens address
    // 30.
    void addressText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address");
        QTest::newRow("empty") << "" << 17;
        QTest::newRow("letters") << "abc" << 17;
        QTest::newRow("blanks") << "  " << 17;
        QTest::newRow("padded") << " 5 " << 5;
        QTest::newRow("hex") << "0x1E" << 30;
    }
    void addressText() {
        QFETCH(QString, text);
        QFETCH(int, address);
        // The fake answers only at the expected address, so a connect that opened any other
        // address would end in error and the viOpen count would be zero.
        setFakeVisaAddress(address);
        auto service = makeService();
        QVERIFY(settle(service->connect(text)));
        QCOMPARE(service->state().state, VnaState::connected);
        QCOMPARE(count(QString("viOpen GPIB0::%1::INSTR 0 0").arg(address)), 1);
    }

    // While a connect is in flight a second one returns an already finished future and emits
    // nothing; once connected, a further connect also does nothing, as the single viOpenDefaultRM
    // call shows.
    void secondConnectWhileConnectingDoesNothing() {
        auto service = makeService();
        QSignalSpy spy(service.get(), &VnaService::stateChanged);
        auto first = service->connect("17");
        QVERIFY(service->connect("17").isFinished());
        QCOMPARE(spy.count(), 1);
        QVERIFY(settle(first));
        QCOMPARE(count("viOpenDefaultRM"), 1);
        QVERIFY(service->connect("17").isFinished());
        QCOMPARE(count("viOpenDefaultRM"), 1);
    }

    // The fake answers only at address 9, so opening 17 fails and the VISA error text becomes the
    // state message; moving the fake back shows that a new connect from error works.
    void errorThenConnectStartsOver() {
        setFakeVisaAddress(9);
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state(),
                 (VnaInfo{VnaState::error, "viOpen GPIB0::17::INSTR failed: Fake VISA: resource not found"}));
        setFakeVisaAddress(17);
        connected(*service);
    }

    // A library without viWrite leaves the service in error with a message naming the missing
    // function.
    void missingFunctionEndsInError() {
        auto service = makeService(KORVEX_FAKE_VISA_PARTIAL);
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state().state, VnaState::error);
        QVERIFY(service->state().message.startsWith("VISA function viWrite not found in "));
    }

    // With an empty identification the message falls back to Connected and the save takes the ENA
    // path, which sets the RI store format.
    void emptyIdentificationIsEnaClass() {
        SimConfig config = SimConfig::ena();
        config.idn = "";
        sim().configure(config);
        auto service = makeService();
        connected(*service);
        QCOMPARE(service->state().message, QString("Connected"));
        const QString path = dir_.filePath("empty_idn.s2p");
        auto result = service->saveSnpFile(path, 2, {1, 2});
        QVERIFY(settle(result));
        QVERIFY(!result.result().error);
        QVERIFY(!result.result().option);
        QVERIFY(toList(sim().commands()).contains(":MMEM:STOR:SNP:FORM RI"));
    }

    // After the isPna checks on three identification strings, a PNA profile makes the image
    // result's option report the dump query used, and the save goes through the port query.
    void pnaIdentificationSelectsPnaChains() {
        QVERIFY(VnaService::isPna("Keysight,N5247B,1,2"));
        QVERIFY(VnaService::isPna("x,my pna,1"));
        QVERIFY(!VnaService::isPna("Keysight,E5071C,1,2"));
        sim().configure(SimConfig::pna());
        auto service = makeService();
        connected(*service);
        auto image = service->getImage(dir_.filePath("pna.png"));
        QVERIFY(settle(image));
        QCOMPARE(image.result().option, std::optional<QString>("opt1:HCOP:SDUM:DATA?(BMP)"));
        auto snp = service->saveSnpFile(dir_.filePath("pna.s2p"), 2, {1, 2});
        QVERIFY(settle(snp));
        QVERIFY(!snp.result().error);
        QVERIFY(!snp.result().option);
        QVERIFY(toList(sim().commands()).contains(":CALC:DATA:SNP:PORT? \"1,2\""));
    }

    // Removing the simulator's folders makes the store refuse; the failure comes back in the
    // result's error field rather than as an exception, and the session stays connected.
    void saveFailureIsReturnedNotRaised() {
        auto service = makeService();
        connected(*service);
        SimConfig config = SimConfig::ena();
        config.folders.clear();
        sim().configure(config);
        auto result = service->saveSnpFile(dir_.filePath("refused.s2p"), 2, {1, 2});
        QVERIFY(settle(result));
        QCOMPARE(result.result().error, std::optional<QString>("SNP store failed"));
        QVERIFY(!result.result().option);
        QCOMPARE(service->state().state, VnaState::connected);
    }

    // Saving or grabbing an image while disconnected throws VnaStateError at the call; after
    // pending timers run no command has reached the simulator, so nothing was queued behind the
    // throw.
    void savesRaiseWhenNotConnected() {
        auto service = makeService();
        QVERIFY_THROWS_EXCEPTION(VnaStateError, service->saveSnpFile(dir_.filePath("x.s2p"), 2, {1, 2}));
        QVERIFY_THROWS_EXCEPTION(VnaStateError, service->getImage(dir_.filePath("x.png")));
        QVERIFY(passTimersOf());  // whatever the refused calls had queued has run
        QVERIFY(sim().commands().empty());
    }

    // Disconnecting an idle service finishes at once, emits no signal and makes no VISA call.
    void disconnectWithNothingConnected() {
        auto service = makeService();
        QSignalSpy spy(service.get(), &VnaService::stateChanged);
        QVERIFY(service->disconnect().isFinished());
        QCOMPARE(spy.count(), 0);
        QVERIFY(passTimersOf());
        QVERIFY(sim().calls().empty());
    }

    // Disconnect ends with two viClose calls in a fixed order; a second connect opens the default
    // resource manager again, which brings its count to 2.
    void disconnectClosesTheSession() {
        auto service = makeService();
        connected(*service);
        QVERIFY(settle(service->disconnect()));
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
        QCOMPARE(toList(sim().calls()).mid(toList(sim().calls()).size() - 2),
                 QStringList({"viClose 00002002", "viClose 00001001"}));
        // A later connect starts a fresh session.
        connected(*service);
        QCOMPARE(count("viOpenDefaultRM"), 2);
    }

    // A silent analyser must not stall the event loop: connect returns an unfinished future, a 20
    // ms timer still fires, and the state stays connecting until the timeout turns it into the IDN
    // failure message.
    void silentAnalyserNeverBlocksTheInterface() {
        SimConfig config = SimConfig::ena();
        config.silent = true;
        // Long enough that the window's turns below come while the analyser is still silent, however
        // loaded the machine.
        config.silentTimeoutMs = 2000;
        sim().configure(config);
        auto service = makeService();
        auto future = service->connect("17");
        QVERIFY(!future.isFinished());  // it did not wait for the analyser
        bool ticked = false;
        QTimer::singleShot(20, this, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, kConditionLimitMs);
        QCOMPARE(service->state().state, VnaState::connecting);
        QVERIFY(settle(future));
        QCOMPARE(service->state().message,
                 QString::fromUtf8("*IDN? failed — please check the device connection"));
    }

    // With an 80 ms reply delay the save is still reading when disconnect is requested: disconnect
    // waits, new work throws VnaStateError, a repeated disconnect is also unfinished, and the file
    // is written in full.
    void disconnectDuringSaveWaitsForIt() {
        auto service = makeService();
        connected(*service);
        SimConfig config = SimConfig::ena();
        config.replyDelayMs = 80;
        sim().configure(config);
        const QString path = dir_.filePath("during.s2p");
        auto save = service->saveSnpFile(path, 2, {1, 2});
        auto disconnect = service->disconnect();
        QVERIFY(!disconnect.isFinished());
        QVERIFY_THROWS_EXCEPTION(VnaStateError, service->getImage(dir_.filePath("late.png")));
        QVERIFY(!service->disconnect().isFinished());
        QVERIFY(settle(disconnect));
        QVERIFY(save.isFinished());
        QVERIFY(!save.result().error);
        QCOMPARE(readFile(path), SimAnalyser::touchstone(2));
        const QStringList calls = toList(sim().calls());
        // In the call log the save's last viRead comes before the session's viClose.
        QVERIFY(calls.lastIndexOf(QRegularExpression("^viRead")) < calls.indexOf("viClose 00002002"));
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
        QVERIFY(!QFile::exists(dir_.filePath("late.png")));
    }

    // A connect during a pending disconnect is a no-op because the state is still connected; the
    // spy, attached afterwards, sees only the single change to disconnected.
    void connectAfterADisconnectInFlightKeepsConnecting() {
        auto service = makeService();
        connected(*service);
        SimConfig config = SimConfig::ena();
        config.replyDelayMs = 50;
        sim().configure(config);
        auto save = service->saveSnpFile(dir_.filePath("queued.s2p"), 2, {1, 2});
        auto disconnect = service->disconnect();
        QVERIFY(service->connect("17").isFinished());  // still connected: nothing happens
        QSignalSpy spy(service.get(), &VnaService::stateChanged);
        QVERIFY(settle(disconnect));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
        QVERIFY(save.isFinished());
    }

    // Destroying the service mid-save leaves no file at the path and still finishes the save's
    // future.
    void shuttingDownDuringASaveWritesNothing() {
        auto service = makeService();
        connected(*service);
        SimConfig config = SimConfig::ena();
        config.replyDelayMs = 1000;  // the save still reads when the service goes, however loaded the machine
        sim().configure(config);
        const QString path = dir_.filePath("shutdown.s2p");
        const std::size_t sent = sim().commands().size();
        auto save = service->saveSnpFile(path, 2, {1, 2});
        QTRY_VERIFY_WITH_TIMEOUT(sim().commands().size() > sent, kConditionLimitMs);  // the save is under way
        // Destruction happens while the delayed reply is still pending.
        service.reset();
        QVERIFY(!QFile::exists(path));
        QVERIFY(save.isFinished());
    }
};

QTEST_GUILESS_MAIN(TestVnaService)
#include "tst_vna_service.moc"
