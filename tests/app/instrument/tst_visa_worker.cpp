/*
 * Drives visaIsolateCommand, which loads a VISA library from a list of paths and runs one command
 * (connect, disconnect, save_snp, save_snp_pna, get_image or get_image_pna) against the simulated
 * analyser inside the fake VISA library. Each test sets up that analyser, builds a VisaCommand by
 * hand or through save(), and runs it through run(). It then checks the reply against what the
 * analyser logged: the SCPI commands, the bus calls, the waits TestClock recorded instead of
 * sleeping, and the file written locally. The analyser is one shared object inside the loaded
 * library, so init() resets its configuration and GPIB address before every test function.
 */
#include <QtTest>

#include <QImage>

#include "instrument/visa_worker.h"
#include "test_support.h"

using namespace korvex;
using namespace korvex::test;

// Fixture whose members live through every test function: the clock, the abort flag and the
// temporary folder are shared by all runs.
class TestVisaWorker : public QObject {
    Q_OBJECT

    std::shared_ptr<TestClock> clock_ = std::make_shared<TestClock>();
    // Passed by address to every run; a test that sets it must clear it again, or every later
    // chain would stop at once.
    std::atomic<bool> abort_{false};
    // Local target folder for written files; several tests check that nothing appears in it after
    // a failure.
    QTemporaryDir dir_;

    // Clears only the clock's recorded sleeps, so clock_->sleeps() afterwards holds just this
    // command's waits; the analyser's own logs are not touched here.
    VisaReply run(VisaCommand command) {
        clock_->clear();
        return visaIsolateCommand(command, {{KORVEX_FAKE_VISA}, clock_, &abort_});
    }
    // Builds a save or image request on session 0x2002, the instrument session that a connect
    // through the fake library returns (see the reply.vi check), for two ports 1 and 2 unless told
    // otherwise.
    VisaCommand save(const QString& cmd, const QString& path, int n = 2, QList<int> ports = {1, 2}) {
        VisaCommand c;
        c.cmd = cmd;
        c.vi = 0x2002;
        c.numPorts = n;
        c.ports = ports;
        c.path = path;
        return c;
    }
    // The analyser is resolved from the loaded fake library, so this is the same object the worker
    // talks to over the fake bus.
    SimAnalyser& sim() { return fakeVisaAnalyser(); }
    QStringList commands() { return toList(sim().commands()); }

  private slots:
    // Runs before each test function, undoing any address or configuration a previous test
    // changed.
    void init() {
        setFakeVisaAddress(17);
        sim().configure(SimConfig::ena());
    }

    // The worker opens address 17 when the command carries no gpib; the "absent" row puts the
    // simulated instrument at 17 too, so that open succeeds.
    void connectOpensTheAddressedResource_data() {
        QTest::addColumn<int>("gpib");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("resource");
        QTest::newRow("given") << 5 << 5 << "GPIB0::5::INSTR";
        QTest::newRow("absent") << -1 << 17 << "GPIB0::17::INSTR";
    }
    void connectOpensTheAddressedResource() {
        QFETCH(int, gpib);
        QFETCH(int, address);
        QFETCH(QString, resource);
        setFakeVisaAddress(address);
        SimConfig config = SimConfig::ena();
        // The leading blanks are expected to be trimmed from reply.idn.
        config.idn = "  KORVEX-SIM,E5071C,1,A";
        sim().configure(config);
        VisaCommand c;
        c.cmd = "connect";
        if (gpib >= 0) c.gpib = gpib;
        const VisaReply reply = run(c);
        QVERIFY(reply.ok);
        QCOMPARE(reply.idn, QString("KORVEX-SIM,E5071C,1,A"));
        QCOMPARE(reply.rm, 0x1001u);
        QCOMPARE(reply.vi, 0x2002u);
        // Exact bus sequence of a connect: resource manager, open, one attribute set on the
        // instrument session, and one 65536-byte read for the *IDN? reply.
        QCOMPARE(toList(sim().calls()),
                 QStringList({"viOpenDefaultRM", "viOpen " + resource + " 0 0",
                              "viSetAttribute 00002002 3FFF001A 10000", "viRead 65536"}));
        QCOMPARE(commands(), QStringList({"*IDN?"}));
    }

    // The closes column lists the sessions released: after a failed open only the resource
    // manager, after a silent *IDN? both sessions in reverse order, and after a failed
    // viOpenDefaultRM none, since nothing was opened.
    void connectFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("closes");
        QTest::newRow("no instrument") << "address"
                                       << "viOpen GPIB0::17::INSTR failed: Fake VISA: resource not found"
                                       << QStringList{"viClose 00001001"};
        QTest::newRow("silent") << "silent"
                                << QString::fromUtf8("*IDN? failed — please check the device connection")
                                << QStringList{"viClose 00002002", "viClose 00001001"};
        QTest::newRow("bus error") << "error"
                                   << "viOpenDefaultRM failed: Fake VISA: I/O error" << QStringList{};
    }
    void connectFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(QStringList, closes);
        SimConfig config = SimConfig::ena();
        config.silent = fault == "silent";
        config.errorStatus = fault == "error";
        sim().configure(config);
        // Moves the instrument to address 9 while the worker still opens 17, so viOpen finds no
        // resource.
        if (fault == "address") setFakeVisaAddress(9);
        VisaCommand c;
        c.cmd = "connect";
        const VisaReply reply = run(c);
        QVERIFY(!reply.ok);
        QVERIFY(!reply.dllMissing);
        QCOMPARE(reply.error, error);
        // Only the viClose calls are kept, in the order they were made.
        QStringList seen;
        for (const QString& call : toList(sim().calls())) {
            if (call.startsWith("viClose")) seen << call;
        }
        QCOMPARE(seen, closes);
    }

    // An empty identification still counts as a connection; reply.idn is then a null QString.
    void emptyIdentificationIsAConnection() {
        SimConfig config = SimConfig::ena();
        config.idn = "";
        sim().configure(config);
        VisaCommand c;
        c.cmd = "connect";
        const VisaReply reply = run(c);
        QVERIFY(reply.ok);
        QCOMPARE(reply.idn, QString());
    }

    // The instrument session is closed before the resource manager.
    void disconnectClosesBothSessions() {
        VisaCommand c;
        c.cmd = "disconnect";
        c.rm = 0x1001;
        c.vi = 0x2002;
        QVERIFY(run(c).ok);
        QCOMPARE(toList(sim().calls()), QStringList({"viClose 00002002", "viClose 00001001"}));
    }

    void unknownCommand() {
        VisaCommand c;
        c.cmd = "reboot";
        const VisaReply reply = run(c);
        QVERIFY(!reply.ok);
        QCOMPARE(reply.error, QString("Unknown command: reboot"));
    }

    // A missing library gives a dllMissing reply, not an exception, whichever command is asked
    // for.
    void noLibraryRepliesDllMissingForEveryCommand() {
        for (const char* cmd : {"connect", "disconnect", "get_image"}) {
            VisaCommand c;
            c.cmd = cmd;
            const VisaReply reply = visaIsolateCommand(c, {{"/nonexistent/libvisa.so"}, clock_, &abort_});
            QVERIFY(reply.dllMissing);
            QCOMPARE(
                reply.error,
                QString("NI-VISA DLL (visa64.dll) not found.\nPlease install NI-VISA or a GPIB-USB driver."));
        }
    }

    // Both relative forms would find the fake library in the working folder, yet the worker must
    // refuse them and report it missing; the folder is restored before the check so a failure does
    // not leave it changed.
    void libraryIsNeverTakenFromTheWorkingFolder() {
        const QFileInfo fake(KORVEX_FAKE_VISA);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(fake.absolutePath()));
        VisaCommand c;
        c.cmd = "connect";
        const VisaReply reply =
            visaIsolateCommand(c, {{"./" + fake.fileName(), "sub/../" + fake.fileName()}, clock_, &abort_});
        QDir::setCurrent(previous);
        QVERIFY(reply.dllMissing);
    }

    // A library lacking viWrite makes the run throw instead of replying.
    void missingFunctionFailsTheRun() {
        VisaCommand c;
        c.cmd = "connect";
        try {
            visaIsolateCommand(c, {{KORVEX_FAKE_VISA_PARTIAL}, clock_, &abort_});
            QFAIL("no failure");
        } catch (const std::exception& e) {
            QVERIFY(QString(e.what()).startsWith("VISA function viWrite not found in "));
        }
    }

    // Order of the ENA chain: format, port selection and its read-back, status clear, store on D:,
    // *OPC? and SYST:ERR? checks, transfer and delete. One 1000 ms wait is recorded, the transfer
    // reads up to 2097152 bytes, and no file is left on the analyser.
    void enaSnpSequence() {
        const QString path = dir_.filePath("ena.s2p");
        const VisaReply reply = run(save("save_snp", path));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QVERIFY(!reply.option);
        QCOMPARE(
            commands(),
            QStringList({":MMEM:STOR:SNP:FORM RI", ":MMEM:STOR:SNP:TYPE:S2P 1,2", ":MMEM:STOR:SNP:TYPE:S2P?",
                         "*CLS", ":MMEM:STOR:SNP \"D:\\korvex_snp.s2p\"", "*OPC?", "SYST:ERR?",
                         ":MMEM:TRAN? \"D:\\korvex_snp.s2p\"", ":MMEM:DEL \"D:\\korvex_snp.s2p\""}));
        QCOMPARE(clock_->sleeps(), std::vector<int>{1000});
        QVERIFY(toList(sim().calls()).contains("viRead 2097152"));
        QCOMPARE(readFile(path), SimAnalyser::touchstone(2));
        QVERIFY(sim().files().empty());
    }

    // Whether the analyser refuses the store on the bus or only through its error queue, the next
    // folder gets the same set-up again and the file comes from there.
    void enaSnpWithoutDriveDGoesOnToTheNextFolder_data() {
        QTest::addColumn<bool>("queuedOnly");
        QTest::newRow("refused on the bus") << false;
        QTest::newRow("refused through the error queue") << true;
    }
    // Refused on the bus, the D: store is followed at once by the next set-up, giving 4 + 1 + 4 +
    // 1 = 10 commands; when refused only through the queue, *OPC? and SYST:ERR? come between,
    // giving 12.
    void enaSnpWithoutDriveDGoesOnToTheNextFolder() {
        QFETCH(bool, queuedOnly);
        SimConfig config = SimConfig::ena();
        config.folders.erase("D:");
        config.refusalsQueuedOnly = queuedOnly;
        sim().configure(config);
        const QString path = dir_.filePath("c.s4p");
        QVERIFY(run(save("save_snp", path, 4, {1, 2, 3, 4})).ok);
        QCOMPARE(readFile(path), SimAnalyser::touchstone(4));
        const QStringList setUp = {":MMEM:STOR:SNP:FORM RI", ":MMEM:STOR:SNP:TYPE:S4P 1,2,3,4",
                                   ":MMEM:STOR:SNP:TYPE:S4P?", "*CLS"};
        const QStringList check = queuedOnly ? QStringList{"*OPC?", "SYST:ERR?"} : QStringList{};
        QCOMPARE(commands().mid(0, queuedOnly ? 12 : 10),
                 setUp + QStringList{":MMEM:STOR:SNP \"D:\\korvex_snp.s4p\""} + check + setUp +
                     QStringList{":MMEM:STOR:SNP \"C:\\TEMP\\korvex_snp.s4p\""});
    }

    // Each message names the last folder tried, C:\, except where no store was accepted or the
    // local write failed.
    void enaSnpFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("no folder") << "folders"
                                   << "SNP store failed";
        QTest::newRow("silent") << "silent"
                                << "SNP store failed (C:\\korvex_snp.s2p: SYST:ERR? timeout)";
        QTest::newRow("short block") << "short"
                                     << "SNP data transfer failed: block shorter than its header declares";
        QTest::newRow("error text as data") << "error"
                                            << "SNP data transfer failed: not Touchstone data from "
                                               "C:\\korvex_snp.s2p: -256,\"File name not found\"";
        QTest::newRow("local folder missing") << "local"
                                              << "File write error: Cannot write file";
    }
    void enaSnpFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        SimConfig config = SimConfig::ena();
        if (fault == "folders") config.folders.clear();
        config.silent = fault == "silent";
        config.shortBlock = fault == "short";
        config.errorAsData = fault == "error";
        sim().configure(config);
        // For the "local" row the target lies in a folder that does not exist, so the data arrives
        // but cannot be written.
        const QString path = fault == "local" ? dir_.filePath("missing/x.s2p") : dir_.filePath("fail.s2p");
        const VisaReply reply = run(save("save_snp", path));
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.startsWith(error), qPrintable(reply.error));
        QVERIFY(!QFile::exists(path));
        // Four deletes show four folders were tried, each transferred file removed from the
        // analyser.
        if (fault == "short" || fault == "error") {
            // Each folder was tried in turn, and each file deleted after its transfer.
            QCOMPARE(commands().filter(":MMEM:DEL").size(), 4);
            QVERIFY(sim().files().empty());
        }
    }

    // The PNA answers the quoted port query directly: one command, one read of up to 8388608
    // bytes, no store.
    void pnaSnpFromPortData() {
        sim().configure(SimConfig::pna());
        const QString path = dir_.filePath("pna.s2p");
        const VisaReply reply = run(save("save_snp_pna", path));
        QVERIFY(reply.ok);
        QVERIFY(!reply.option);
        QCOMPARE(commands(), QStringList({":CALC:DATA:SNP:PORT? \"1,2\""}));
        QCOMPARE(toList(sim().calls()), QStringList({"viRead 8388608"}));
        QCOMPARE(readFile(path), SimAnalyser::touchstone(2));
    }

    // With the quoted query unanswered and D: refused, the store on E: is accepted, waited for
    // with *OPC? and one 3000 ms sleep, transferred with a 4194304-byte read and deleted.
    void pnaSnpFallsBackToStoreAndTransfer() {
        SimConfig config = SimConfig::pna();
        config.portDataQuoted = false;
        config.folders.erase("D:");
        sim().configure(config);
        const QString path = dir_.filePath("pna_e.s2p");
        QVERIFY(run(save("save_snp_pna", path)).ok);
        QCOMPARE(commands(),
                 QStringList({":CALC:DATA:SNP:PORT? \"1,2\"", ":MMEM:STOR:SNP \"D:\\korvex_snp.s2p\"",
                              ":MMEM:STOR:SNP \"E:\\korvex_snp.s2p\"", "*OPC?",
                              ":MMEM:TRAN? \"E:\\korvex_snp.s2p\"", ":MMEM:DEL \"E:\\korvex_snp.s2p\""}));
        QCOMPARE(clock_->sleeps(), std::vector<int>{3000});
        QVERIFY(toList(sim().calls()).contains("viRead 4194304"));
        QCOMPARE(readFile(path), SimAnalyser::touchstone(2));
    }

    // Every bus call fails, so all six options appear in order, with the three ports given quoted
    // in the first.
    void pnaSnpAllOptionsFail() {
        SimConfig config = SimConfig::pna();
        config.errorStatus = true;
        sim().configure(config);
        const VisaReply reply = run(save("save_snp_pna", dir_.filePath("none.s2p"), 3, {1, 2, 4}));
        QCOMPARE(reply.error,
                 QString::fromUtf8("PNA SNP: all 6 options failed → CALC:DATA:SNP:PORT?(\"1,2,4\") | "
                                   "MMEM:STOR:SNP+TRAN?(D:) | MMEM:STOR:SNP+TRAN?(E:) | "
                                   "MMEM:STOR:SNP+TRAN?(C:\\TEMP) | MMEM:STOR:SNP+DATA?(D:) | "
                                   "CALC:DATA:SNP:PORT?(unquoted)"));
        QVERIFY(!QFile::exists(dir_.filePath("none.s2p")));
    }

    // Bytes that are not what the file claims are never written, in any chain.
    void errorTextInPlaceOfDataIsNeverWritten_data() {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("error");
        QTest::newRow("PNA s2p")
            << "save_snp_pna"
            << "PNA SNP: all 6 options failed → "
               "CALC:DATA:SNP:PORT?(\"1,2\")(NOT_TOUCHSTONE:-256,\"File name not found\") | "
               "MMEM:STOR:SNP+TRAN?(D:)(NOT_TOUCHSTONE:-256,";
        QTest::newRow("PNA image") << "get_image_pna"
                                   << "PNA image failed: opt1:HCOP:SDUM:DATA?(BMP)(NOT_IMAGE:-256,";
    }
    // Error text returned as data is tagged NOT_TOUCHSTONE or NOT_IMAGE and never reaches a file.
    void errorTextInPlaceOfDataIsNeverWritten() {
        QFETCH(QString, cmd);
        QFETCH(QString, error);
        SimConfig config = SimConfig::pna();
        config.errorAsData = true;
        sim().configure(config);
        // The name's extension matches the chain: a Touchstone name for SNP, a PNG name for
        // images.
        const QString path = dir_.filePath(cmd.startsWith("save") ? "error.s2p" : "error.png");
        const VisaReply reply = run(save(cmd, path));
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.startsWith(error), qPrintable(reply.error));
        QVERIFY(!QFile::exists(path));
    }

    // A local write failure after the first option ends the chain: no store command follows the
    // port query.
    void pnaSnpLocalWriteFailureEndsTheChain() {
        sim().configure(SimConfig::pna());
        const VisaReply reply = run(save("save_snp_pna", dir_.filePath("missing/folder/x.s2p")));
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.startsWith("File write error: Cannot write file"), qPrintable(reply.error));
        QVERIFY(reply.error.contains("No such file"));
        QCOMPARE(commands(), QStringList({":CALC:DATA:SNP:PORT? \"1,2\""}));
    }

    // The target folders do not exist and the extension is upper case; the analyser file is still
    // named with ".png", waited for once for 2000 ms and read with one 4194304-byte read.
    void enaImageFirstFile() {
        const QString path = dir_.filePath("new/folder/cap.PNG");
        const VisaReply reply = run(save("get_image", path));
        QVERIFY(reply.ok);
        QVERIFY(!reply.option);
        QCOMPARE(commands(),
                 QStringList({":MMEM:STOR:IMAG 'D:\\korvex_cap.png'", ":MMEM:TRAN? 'D:\\korvex_cap.png'"}));
        QCOMPARE(clock_->sleeps(), std::vector<int>{2000});
        QCOMPARE(toList(sim().calls()), QStringList({"viRead 4194304"}));
        QCOMPARE(readFile(path), SimAnalyser::image("PNG", 5000));
    }

    // Messages name C:\korvex_cap.bmp, the last file tried; -1073807339 is kSimTimeout as a signed
    // 32-bit value, 0xBFFF0015 minus 2^32.
    void enaImageFailures_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("tiny images") << "tiny"
                                     << "Image transfer failed: Empty image from C:\\korvex_cap.bmp";
        QTest::newRow("silent") << "silent"
                                << "Image transfer failed: Read failed (status -1073807339)";
        QTest::newRow("refused") << "folders"
                                 << "Image transfer failed: STOR:IMAG failed for C:\\korvex_cap.bmp";
    }
    void enaImageFailures() {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        SimConfig config = SimConfig::ena();
        if (fault == "tiny") config.imageBytes = 100;
        if (fault == "folders") config.folders.clear();
        config.silent = fault == "silent";
        sim().configure(config);
        const VisaReply reply = run(save("get_image", dir_.filePath("fail.png")));
        QCOMPARE(reply.error, error);
        // Seven waits are recorded when stores are accepted, one per file tried; with every store
        // refused there is none.
        QCOMPARE(clock_->sleeps().size(), fault == "folders" ? 0u : 7u);
    }

    // The screen dump chain updates the display, picks BMP and queries it, waiting 500 then 300
    // ms; the BMP is converted to PNG because the name asks for it, and both images are compared
    // after conversion to RGB32.
    void pnaImageScreenDump() {
        sim().configure(SimConfig::pna());
        const QString path = dir_.filePath("pna.png");
        const VisaReply reply = run(save("get_image_pna", path));
        QVERIFY(reply.ok);
        QCOMPARE(reply.option, std::optional<QString>("opt1:HCOP:SDUM:DATA?(BMP)"));
        QCOMPARE(commands(), QStringList({":DISP:UPD", ":HCOP:SDUM:DATA:FORM BMP", ":HCOP:SDUM:DATA?"}));
        QCOMPARE(clock_->sleeps(), (std::vector<int>{500, 300}));
        // The BMP it delivered is written as the PNG the name asks for, pixel for pixel.
        QVERIFY(readFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0);
        const QImage bmp =
            QImage::fromData(QByteArray::fromStdString(SimAnalyser::image("BMP", 5000)), "BMP");
        QVERIFY(!bmp.isNull());
        QCOMPARE(QImage(path, "PNG").convertToFormat(QImage::Format_RGB32),
                 bmp.convertToFormat(QImage::Format_RGB32));
        // Under a ".bmp" name the BMP stays as it came.
        const QString bmpPath = dir_.filePath("pna.bmp");
        QVERIFY(run(save("get_image_pna", bmpPath)).ok);
        QCOMPARE(readFile(bmpPath), SimAnalyser::image("BMP", 5000));
    }

    // With no dump formats the first two options fail, and with only E: accepted the D: BMP and
    // PNG stores fail their SYST:ERR? checks; mid(5) skips the screen dump commands before them.
    void pnaImageThroughDriveE() {
        SimConfig config = SimConfig::pna();
        config.screenDumpFormats.clear();
        config.folders = {"E:"};
        sim().configure(config);
        const VisaReply reply = run(save("get_image_pna", dir_.filePath("e.bmp")));
        QVERIFY(reply.ok);
        QCOMPARE(reply.option, std::optional<QString>("opt5:STOR_IMAG_E_BMP+TRAN?"));
        const QStringList tail = commands().mid(5);
        QCOMPARE(tail, QStringList({":MMEM:STOR:IMAG \"D:\\korvex_pna.bmp\"", "SYST:ERR?",
                                    ":MMEM:STOR:IMAG \"D:\\korvex_pna.png\"", "SYST:ERR?",
                                    ":MMEM:STOR:IMAG \"E:\\korvex_pna.bmp\"", "SYST:ERR?",
                                    ":MMEM:TRAN? \"E:\\korvex_pna.bmp\""}));
        QCOMPARE(clock_->sleeps(), (std::vector<int>{500, 300, 300, 4000}));
    }

    // The queued store error is appended to the option's tag, and the chain goes on to opt4.
    void pnaImageStoreErrorIsMarked() {
        SimConfig config = SimConfig::pna();
        config.screenDumpFormats.clear();
        config.storeError = "-256,\"File name not found\"";
        sim().configure(config);
        const VisaReply reply = run(save("get_image_pna", dir_.filePath("x.bmp")));
        QVERIFY(!reply.ok);
        QVERIFY(
            reply.error.contains("opt3:STOR_IMAG_D_BMP+TRAN?(STOR_ERR:-256,\"File name not found\") | opt4"));
    }

    // A silent analyser fails all ten options; the two screen dump options carry no reason, each
    // store option times out on SYST:ERR?, and the last one ends with a read of up to 8388608
    // bytes.
    void pnaImageSilentListsAllTags() {
        SimConfig config = SimConfig::pna();
        config.silent = true;
        sim().configure(config);
        const VisaReply reply = run(save("get_image_pna", dir_.filePath("silent.bmp")));
        const QString stor = "(STOR_ERR:SYST:ERR? timeout)";
        QCOMPARE(reply.error,
                 "PNA image failed: opt1:HCOP:SDUM:DATA?(BMP) | opt2:HCOP:SDUM:DATA?(PNG) | "
                 "opt3:STOR_IMAG_D_BMP+TRAN?" +
                     stor + " | opt4:STOR_IMAG_D_PNG+TRAN?" + stor + " | opt5:STOR_IMAG_E_BMP+TRAN?" + stor +
                     " | opt6:STOR_IMAG_C_BMP+TRAN?" + stor + " | opt7:STOR_IMAG+DATA?" + stor +
                     " | opt8:HCOP_FILE+IMME+TRAN_D" + stor + " | opt9:HCOP_FILE+IMME+TRAN_E" + stor +
                     " | opt10:HCOP_SDUM_BMP_5s(EMPTY)");
        QCOMPARE(clock_->sleeps(), (std::vector<int>{500, 300, 300, 500, 5000}));
        QVERIFY(toList(sim().calls()).endsWith("viRead 8388608"));
    }

    // A block declaring more bytes than it carries leaves neither the file nor any file whose name
    // contains "short".
    void pnaImageShortBlockIsNeverWritten() {
        SimConfig config = SimConfig::pna();
        config.shortBlock = true;
        sim().configure(config);
        const QString path = dir_.filePath("short.bmp");
        const VisaReply reply = run(save("get_image_pna", path));
        QVERIFY(!reply.ok);
        QVERIFY(
            reply.error.startsWith("PNA image failed: opt1:HCOP:SDUM:DATA?(BMP)(BLOCK_ERR:block shorter"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir(dir_.path()).entryList(QDir::Files).filter("short").isEmpty());
    }

    // The two chains report a failed write with different prefixes.
    void imageWriteFailures_data() {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ENA") << "get_image"
                             << "File write error: Cannot ";
        QTest::newRow("PNA") << "get_image_pna"
                             << "write: Cannot ";
    }
    void imageWriteFailures() {
        QFETCH(QString, cmd);
        QFETCH(QString, prefix);
        sim().configure(cmd == "get_image" ? SimConfig::ena() : SimConfig::pna());
        // The target is a folder: the bytes came but cannot be written there.
        const QString path = dir_.filePath("a_folder.png");
        QVERIFY(QDir().mkpath(path));
        const VisaReply reply = run(save(cmd, path));
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.startsWith(prefix), qPrintable(reply.error));
        QVERIFY(!reply.option);
    }

    // With the flag already set, the chain throws "Cancelled" before writing; the flag is cleared
    // before the file check.
    void abortStopsAChainAtItsNextStep() {
        abort_ = true;
        try {
            run(save("save_snp", dir_.filePath("aborted.s2p")));
            QFAIL("not aborted");
        } catch (const std::exception& e) {
            QVERIFY(QString(e.what()).startsWith("Cancelled"));
        }
        abort_ = false;
        QVERIFY(!QFile::exists(dir_.filePath("aborted.s2p")));
    }
};

// Test entry point built on QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestVisaWorker)
#include "tst_visa_worker.moc"
