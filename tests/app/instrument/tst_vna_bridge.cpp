#include <QtTest>

#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include "../../support/event_order.h"
#include "instrument/bridge_client.h"
#include "instrument/vna_service.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "test_support.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// Every wait and time-out of the bridge runs at this fraction of its length: short enough for a
// silent analyser's waits, long enough that a request's budget holds its attempts on a loaded machine.
constexpr double kTimeScale = 0.1;
// How long the bridge, at full time, waits for an analyser's reply.
constexpr int kBridgeReadMs = 10000;

// The simulated analyser on a loopback socket, one SCPI message per line, for the bridge script to
// reach through pyvisa's pure-Python backend. It listens on 127.0.0.1 only, takes a bounded number
// of connections with bounded input, and closes itself after five minutes. Besides the analyser's
// own faults it can fail as a connection does: a block reply may come late, or the connection may
// close right after a block that declares more bytes than it carries.
class SimServer : public QObject {
  public:
    SimAnalyser sim;
    int blockDelayMs = 0;
    bool closeAfterShortBlock = false;

    bool start() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) return false;
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        QTimer::singleShot(300000, this, [this] { server_.close(); });
        return true;
    }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }

  private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            if (++connections_ > 400) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (buffer->size() > (1 << 20)) return socket->abort();
                for (qsizetype feed; (feed = buffer->indexOf('\n')) >= 0;) {
                    const std::string line = buffer->left(feed).toStdString();
                    buffer->remove(0, feed + 1);
                    sim.write(line);
                    if (!sim.hasOutput()) continue;
                    reply(socket, QByteArray::fromStdString(sim.takeOutput()));
                }
            });
        }
    }
    void reply(QTcpSocket* socket, const QByteArray& bytes) {
        const bool block = bytes.startsWith('#');
        const bool close = block && closeAfterShortBlock;
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(block ? blockDelayMs : 0, this, [target, bytes, close] {
            if (!target) return;
            target->write(bytes);
            if (close) target->disconnectFromHost();
        });
    }

    QTcpServer server_;
    int connections_ = 0;
};

}  // namespace

class TestVnaBridge : public QObject {
    Q_OBJECT

    std::shared_ptr<TestClock> clock_ = std::make_shared<TestClock>();
    SimServer server_;
    QTemporaryDir dir_;
    QString binDir_;
    QByteArray originalPath_;
    QString pythonWithPyvisa_ = "/usr/bin/python3";
    std::unique_ptr<VnaService> faultService_;
    bool faultServicePna_ = false;

    QStringList loopbackArguments(quint16 port) const {
        return {"--loopback-port", QString::number(port), "--time-scale", QString::number(kTimeScale)};
    }
    std::unique_ptr<VnaService> makeService(const QString& script = KORVEX_SOURCE_DIR
                                            "/assets/scripts/vna_bridge.py",
                                            std::optional<QStringList> arguments = std::nullopt,
                                            const QStringList& interpreters = {}) {
        VnaServiceOptions options;
        if (!interpreters.isEmpty()) options.interpreters = interpreters;
        options.visaLibraries = {"/nonexistent/libkorvex_no_visa.so"};
        options.bridgeScript = script;
        options.bridgeArguments = arguments.value_or(loopbackArguments(server_.port()));
        options.clock = clock_;
        return std::make_unique<VnaService>(options);
    }
    QString writeScript(const QString& name, const QString& body, bool executable = false) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(body.toUtf8());
        if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // A folder of its own for one test's files, so that leftovers are easy to see.
    QString freshFolder(const QString& name) {
        const QString path = dir_.filePath(name);
        QDir(path).removeRecursively();
        return QDir().mkpath(path) ? path : QString();
    }
    static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }
    // Whether a process this test started runs with each of `words` on its command line.
    static bool childRuns(const QStringList& words) {
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + pid + "/stat"), command("/proc/" + pid + "/cmdline");
            if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state parent ...": the name may hold blanks, so the fields are read after it.
            const QByteArray fields = stat.readAll();
            const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
            if (after.size() < 2 || after[1] != self) continue;
            const QByteArray line = command.readAll();  // a process that has ended has none
            bool all = !line.isEmpty();
            for (const QString& w : words) all = all && line.contains(w.toUtf8());
            if (all) return true;
        }
        return false;
    }
    // The error of one request to an analyser of the family that fails as `fault` says, or what
    // went wrong besides: the request must end, and no file may follow it.
    QString errorOfFailedRequest(bool pna, bool image, const QString& fault) {
        server_.sim.configure(pna ? SimConfig::pna() : SimConfig::ena());
        auto service = makeService();
        if (!settle(service->connect("17"))) return "the connect did not end";
        SimConfig faulty = pna ? SimConfig::pna() : SimConfig::ena();
        faulty.silent = fault == "silent";
        faulty.dataSilent = fault == "data silent";
        faulty.emptyData = fault == "empty";
        faulty.shortBlock = fault == "close";
        server_.sim.configure(faulty);
        server_.closeAfterShortBlock = fault == "close";
        // Later than any read waits for it.
        server_.blockDelayMs = fault == "late" ? 1500 : 0;
        const QString path = dir_.filePath(image ? "failed.png" : "failed.s2p");
        auto failed = image ? service->getImage(path) : service->saveSnpFile(path, 2, {1, 2});
        if (!settle(failed)) return "the request did not end";
        if (QFile::exists(path)) return "a file was written";
        if (!settle(service->disconnect())) return "the disconnect did not end";
        return failed.result().error.value_or("");
    }
    // The mark an option's tag ends in when the option failed.
    inline static const QRegularExpression failureMark{
        R"(\((?:TIMEOUT|CLOSED|TRAN_EMPTY|DATA_EMPTY|EMPTY|EMPTY:\d+ bytes|)"
        R"((?:STOR_ERR|BLOCK_ERR|IO_ERR|NOT_IMAGE|NOT_TOUCHSTONE):[^|]*)\)$)"};

  private slots:
    void initTestCase() {
        // The interpreter with pyvisa, reached only as "python3" so that the start falls back from
        // "python" as it does on machines without that name.
        QProcess probe;
        probe.start(pythonWithPyvisa_, {"-I", "-c", "import pyvisa, pyvisa_py"});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            QSKIP("python3 with pyvisa and pyvisa-py is missing");
        binDir_ = dir_.filePath("bin");
        QVERIFY(QDir().mkpath(binDir_));
        QVERIFY(QFile::link(pythonWithPyvisa_, binDir_ + "/python3"));
        originalPath_ = qgetenv("PATH");
        qputenv("PATH", binDir_.toUtf8());
        QVERIFY(server_.start());
    }
    void cleanupTestCase() {
        faultService_.reset();
        qputenv("PATH", originalPath_);
    }

    void init() {
        if (qstrcmp(QTest::currentTestFunction(), "faultsEndInTimeAndTheNextCommandWorks") != 0)
            faultService_.reset();
        server_.sim.configure(SimConfig::ena());
        server_.blockDelayMs = 0;
        server_.closeAfterShortBlock = false;
        // The service waits its full time, so that whatever ends a request early is the bridge.
        clock_->timeoutScale = 1.0;
    }

    void enaEndToEnd() {
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state(),
                 (VnaInfo{VnaState::connected, QString::fromStdString(SimConfig::ena().idn) + " (pyvisa)"}));

        const QString snpPath = dir_.filePath("bridge.s2p");
        auto snp = service->saveSnpFile(snpPath, 2, {1, 2});
        QVERIFY(settle(snp));
        QVERIFY2(!snp.result().error, qPrintable(snp.result().error.value_or("")));
        QCOMPARE(snp.result().option, std::optional<QString>("python-bridge"));
        const RFFile file = readSharedTouchstonePath(snpPath.toStdString()).file;
        QCOMPARE(file.s2pData.size(), std::size_t(3));
        QCOMPARE(file.portCount(), 2);
        QVERIFY(std::abs(file.s2pData[1].freq - 1.5) < 1e-9);
        QVERIFY(std::abs(file.s2pData[0].sParams[0].re - 0.1) < 1e-9);
        QVERIFY(std::abs(file.s2pData[2].sParams[3].re - 0.22) < 1e-9);
        const std::vector<std::string> commands = server_.sim.commands();
        QCOMPARE(QString::fromStdString(commands.back()), QString(":MMEM:DEL \"D:\\korvex_snp.s2p\""));

        const QString imagePath = dir_.filePath("shots/bridge.PNG");
        auto image = service->getImage(imagePath);
        QVERIFY(settle(image));
        QCOMPARE(image.result().option, std::optional<QString>("python-bridge"));
        QCOMPARE(readFile(imagePath), SimAnalyser::image("PNG", 5000));

        QVERIFY(settle(service->disconnect()));
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
    }

    void pnaThroughTheBridge() {
        server_.sim.configure(SimConfig::pna());
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        const QString path = dir_.filePath("pna.bmp");
        auto image = service->getImage(path);
        QVERIFY(settle(image));
        QCOMPARE(image.result().option, std::optional<QString>("python-bridge"));
        QCOMPARE(readFile(path), SimAnalyser::image("BMP", 5000));
        const QString snpPath = dir_.filePath("pna.s3p");
        auto snp = service->saveSnpFile(snpPath, 3, {1, 2, 4});
        QVERIFY(settle(snp));
        QCOMPARE(snp.result().option, std::optional<QString>("python-bridge"));
        QCOMPARE(readFile(snpPath), SimAnalyser::touchstone(3));
        QCOMPARE(QString::fromStdString(server_.sim.commands().back()),
                 QString(":CALC:DATA:SNP:PORT? \"1,2,4\""));
        QVERIFY(settle(service->disconnect()));
    }

    // Each fault ends its request within the time limit with ok false and no file, the bridge
    // answering by itself; the next command, with the analyser well again, gets its own data.
    void faultsEndInTimeAndTheNextCommandWorks_data() {
        QTest::addColumn<bool>("pna");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("fault");
        // One bridge per family lives through all of its rows, so each fault also follows others.
        QTest::newRow("ENA s2p, closed mid-block") << false << false << "close";
        QTest::newRow("ENA s2p, late block") << false << false << "late";
        QTest::newRow("ENA s2p, error text as data") << false << false << "error";
        QTest::newRow("ENA image, error text as data") << false << true << "error";
        QTest::newRow("ENA s2p, silent") << false << false << "silent";
        QTest::newRow("PNA image, closed mid-block") << true << true << "close";
        QTest::newRow("PNA s2p, late block") << true << false << "late";
        QTest::newRow("PNA s2p, error text as data") << true << false << "error";
        QTest::newRow("PNA image, error text as data") << true << true << "error";
        QTest::newRow("PNA image, silent") << true << true << "silent";
    }
    void faultsEndInTimeAndTheNextCommandWorks() {
        QFETCH(bool, pna);
        QFETCH(bool, image);
        QFETCH(QString, fault);
        const SimConfig healthy = pna ? SimConfig::pna() : SimConfig::ena();
        server_.sim.configure(healthy);
        if (!faultService_ || faultServicePna_ != pna) {
            faultService_.reset();
            faultService_ = makeService();
            faultServicePna_ = pna;
            QVERIFY(settle(faultService_->connect("17")));
        }
        VnaService* service = faultService_.get();
        QVERIFY2(service->state().state == VnaState::connected, qPrintable(service->state().message));

        SimConfig faulty = healthy;
        faulty.shortBlock = fault == "close";
        faulty.errorAsData = fault == "error";
        faulty.silent = fault == "silent";
        server_.sim.configure(faulty);
        server_.closeAfterShortBlock = fault == "close";
        server_.blockDelayMs = fault == "late" ? 1500 : 0;

        const QString folder = freshFolder("fault");
        const QString failedPath = folder + (image ? "/failed.png" : "/failed.s2p");
        auto failed = image ? service->getImage(failedPath) : service->saveSnpFile(failedPath, 2, {1, 2});
        QVERIFY(settle(failed));
        QVERIFY(failed.result().error);
        // The bridge answered by itself, within its own limit: the service's watchdog, which stops a
        // bridge that outlives the request's limit, never fired.
        QVERIFY2(!failed.result().error->contains("Python bridge timeout"),
                 qPrintable(*failed.result().error));
        QCOMPARE(service->state().state, VnaState::connected);

        server_.sim.configure(healthy);
        server_.closeAfterShortBlock = false;
        server_.blockDelayMs = 0;
        // A different port count than the failed request, so that its late data would show.
        const QString nextPath = folder + (image ? "/next.bmp" : "/next.s4p");
        auto next = image ? service->getImage(nextPath) : service->saveSnpFile(nextPath, 4, {1, 2, 3, 4});
        QVERIFY(settle(next));
        QVERIFY2(!next.result().error, qPrintable(next.result().error.value_or("")));
        QCOMPARE(readFile(nextPath),
                 image ? SimAnalyser::image(pna ? "BMP" : "PNG", 5000) : SimAnalyser::touchstone(4));
        // Nothing but the good file, and no part of the failed one.
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder), QStringList{QFileInfo(nextPath).fileName()},
                                  kConditionLimitMs);
    }

    void bmpFromTheAnalyserIsWrittenAsPng_data() {
        QTest::addColumn<bool>("pna");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("topDown");
        QTest::newRow("ENA, 24 bits") << false << 24 << false;
        QTest::newRow("ENA, 8-bit palette") << false << 8 << false;
        QTest::newRow("ENA, 4-bit palette, top-down") << false << 4 << true;
        QTest::newRow("PNA, 1-bit palette") << true << 1 << false;
        QTest::newRow("PNA, 16 bits") << true << 16 << false;
        QTest::newRow("PNA, 32 bits, top-down") << true << 32 << true;
    }
    void bmpFromTheAnalyserIsWrittenAsPng() {
        QFETCH(bool, pna);
        QFETCH(int, bits);
        QFETCH(bool, topDown);
        SimConfig config = pna ? SimConfig::pna() : SimConfig::ena();
        config.pngFiles = false;  // the ENA chain reaches its BMP files
        config.bmpBits = bits;
        config.bmpTopDown = topDown;
        server_.sim.configure(config);
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        const QString path = dir_.filePath(QString("converted_%1_%2.png").arg(pna).arg(bits));
        auto saved = service->getImage(path);
        QVERIFY(settle(saved));
        QVERIFY2(!saved.result().error, qPrintable(saved.result().error.value_or("")));
        QVERIFY(readFile(path).rfind("\x89PNG\r\n\x1a\n", 0) == 0);
        const std::string bmp = SimAnalyser::image("BMP", 5000, bits, topDown);
        const QImage expected =
            QImage::fromData(QByteArray::fromStdString(bmp), "BMP").convertToFormat(QImage::Format_RGB32);
        const QImage written = QImage(path, "PNG").convertToFormat(QImage::Format_RGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(written.size(), expected.size());
        // A five-bit channel may be widened to eight bits by a shift or to full scale: up to 7 apart.
        const int tolerance = bits == 16 ? 7 : 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = written.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                QVERIFY2(
                    std::abs(qRed(a) - qRed(b)) <= tolerance &&
                        std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
                        std::abs(qBlue(a) - qBlue(b)) <= tolerance,
                    qPrintable(
                        QString("pixel %1,%2: %3 against %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16)));
            }
        }
        QVERIFY(settle(service->disconnect()));
    }

    void enaStoreFallsBackThroughItsFolders() {
        SimConfig config = SimConfig::ena();
        config.folders = {"E:"};
        server_.sim.configure(config);
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        const QString path = dir_.filePath("from_e.s2p");
        auto snp = service->saveSnpFile(path, 2, {1, 2});
        QVERIFY(settle(snp));
        QVERIFY2(!snp.result().error, qPrintable(snp.result().error.value_or("")));
        QCOMPARE(readFile(path), SimAnalyser::touchstone(2));
        const QStringList stores = toList(server_.sim.commands()).filter(":MMEM:STOR:SNP \"");
        QCOMPARE(stores, QStringList({":MMEM:STOR:SNP \"D:\\korvex_snp.s2p\"",
                                      ":MMEM:STOR:SNP \"C:\\TEMP\\korvex_snp.s2p\"",
                                      ":MMEM:STOR:SNP \"E:\\korvex_snp.s2p\""}));
        QVERIFY(settle(service->disconnect()));
    }

    // An analyser that answers every data query with error text lets the image chain's own waits
    // use up the request's time. The reply names the options tried and why each failed, and how
    // many were never reached, instead of blaming the command that happened to run last.
    void outOfTimeChainNamesTheOptionsTriedAndWhy() {
        SimConfig config = SimConfig::pna();
        config.errorAsData = true;
        server_.sim.configure(config);
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        auto image = service->getImage(dir_.filePath("never.png"));
        QVERIFY(settle(image));
        const QString error = image.result().error.value_or("");
        QVERIFY2(error.startsWith("PNA image failed: opt1:HCOP:SDUM:DATA?(BMP)(NOT_IMAGE:-256,"),
                 qPrintable(error));
        QVERIFY2(error.contains(" | opt3:STOR_IMAG_D_BMP+TRAN?(NOT_IMAGE:-256,"), qPrintable(error));
        QVERIFY2(error.contains("(OUT_OF_TIME) | the request's"), qPrintable(error));
        QVERIFY2(error.contains(QRegularExpression(R"(; \d+ more options? not tried$)")), qPrintable(error));
        QVERIFY2(!error.contains("last command"), qPrintable(error));
        QVERIFY(!QFile::exists(dir_.filePath("never.png")));
        // The session is cleared before the next command, which gets its own data.
        server_.sim.configure(SimConfig::pna());
        auto next = service->getImage(dir_.filePath("next.bmp"));
        QVERIFY(settle(next));
        QVERIFY2(!next.result().error, qPrintable(next.result().error.value_or("")));
        QVERIFY(settle(service->disconnect()));
    }

    // Whatever the chain, a request that runs out of time is answered with the options tried in
    // order, each with why it failed, the one under way marked, and how many were never reached.
    // The analyser may well have answered the last command; the chain's waits used the time. A
    // reply that never came is told from an empty one, and a connection closed in the middle of a
    // block fails its option at once, naming the closure.
    void outOfTimeReplyOfEveryChain_data() {
        QTest::addColumn<bool>("pna");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("start");  // the chain's prefix and what is known of its first options
        QTest::addColumn<int>("options");
        QTest::newRow("ENA image, silent") << false << true << "silent"
                                           << "Image transfer failed: D:\\korvex_cap.png(STOR_ERR:SYST:ERR? "
                                              "timeout) | C:\\TEMP\\korvex_cap.png"
                                           << 7;
        QTest::newRow("ENA image, late block")
            << false << true << "late"
            << "Image transfer failed: D:\\korvex_cap.png(TIMEOUT) | " << 7;
        QTest::newRow("ENA image, data queries unanswered")
            << false << true << "data silent"
            << "Image transfer failed: D:\\korvex_cap.png(TIMEOUT) | " << 7;
        QTest::newRow("ENA s2p, silent") << false << false << "silent"
                                         << "SNP save failed: D:\\korvex_snp.s2p(" << 4;
        QTest::newRow("ENA s2p, data queries unanswered")
            << false << false << "data silent"
            << "SNP save failed: D:\\korvex_snp.s2p(TIMEOUT) | " << 4;
        QTest::newRow("PNA image, silent") << true << true << "silent"
                                           << "PNA image failed: opt1:HCOP:SDUM:DATA?(BMP)(TIMEOUT) | " << 10;
        QTest::newRow("PNA image, data queries unanswered")
            << true << true << "data silent"
            << "PNA image failed: opt1:HCOP:SDUM:DATA?(BMP)(TIMEOUT) | opt2:HCOP:SDUM:DATA?(PNG)(" << 10;
        QTest::newRow("PNA image, closed mid-block")
            << true << true << "close"
            << "PNA image failed: opt1:HCOP:SDUM:DATA?(BMP)(BLOCK_ERR:connection closed by the VNA "
               "mid-block) | opt2:HCOP:SDUM:DATA?(PNG)(BLOCK_ERR:connection closed by the VNA mid-block) | "
               "opt3:STOR_IMAG_D_BMP+TRAN?(BLOCK_ERR:connection closed by the VNA mid-block) | "
            << 10;
        QTest::newRow("PNA s2p, silent")
            << true << false << "silent"
            << QString::fromUtf8("PNA SNP: options failed → CALC:DATA:SNP:PORT?(\"1,2\")(TIMEOUT) | ") << 6;
        QTest::newRow("PNA s2p, data queries unanswered")
            << true << false << "data silent"
            << QString::fromUtf8("PNA SNP: options failed → CALC:DATA:SNP:PORT?(\"1,2\")(TIMEOUT) | ") << 6;
    }
    void outOfTimeReplyOfEveryChain() {
        QFETCH(bool, pna);
        QFETCH(bool, image);
        QFETCH(QString, fault);
        QFETCH(QString, start);
        QFETCH(int, options);
        const QString error = errorOfFailedRequest(pna, image, fault);
        QVERIFY2(error.startsWith(start), qPrintable(error));
        QVERIFY2(!error.contains("last command"), qPrintable(error));
        // The bridge's 25 s budget for a request, at this test's time scale.
        static const QRegularExpression shape(R"(^.+?: (.+) \| the request's )" +
                                              QRegularExpression::escape(QString::number(25 * kTimeScale)) +
                                              R"( s ran out(?:; (\d+) more options? not tried)?$)");
        const QRegularExpressionMatch match = shape.match(error);
        QVERIFY2(match.hasMatch(), qPrintable(error));
        const QStringList tried = match.captured(1).split(" | ");
        QVERIFY2(tried.last().endsWith("(OUT_OF_TIME)"), qPrintable(error));
        for (const QString& tag : tried.first(tried.size() - 1)) {
            QVERIFY2(failureMark.match(tag).hasMatch(), qPrintable(tag));
        }
        QCOMPARE(tried.size() + match.captured(2).toInt(), options);
    }

    // S-parameter chains that end within the request's time: each option names why it failed, an
    // empty reply apart from one that never came; a connection closed mid-block fails each option
    // at once.
    void everyOptionNamesWhyItFailed_data() {
        QTest::addColumn<bool>("pna");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        const QString closed = "(BLOCK_ERR:connection closed by the VNA mid-block)";
        QTest::newRow("ENA s2p, empty replies")
            << false << "empty"
            << "SNP data transfer failed: no data from C:\\korvex_snp.s2p";
        QTest::newRow("ENA s2p, closed mid-block")
            << false << "close"
            << "SNP data transfer failed: C:\\korvex_snp.s2p: connection closed by the VNA mid-block";
        QTest::newRow("PNA s2p, empty replies")
            << true << "empty"
            << QString::fromUtf8(
                   "PNA SNP: all 6 options failed → CALC:DATA:SNP:PORT?(\"1,2\")(EMPTY) | "
                   "MMEM:STOR:SNP+TRAN?(D:)(TRAN_EMPTY) | MMEM:STOR:SNP+TRAN?(E:)(TRAN_EMPTY) | "
                   "MMEM:STOR:SNP+TRAN?(C:\\TEMP)(TRAN_EMPTY) | "
                   "MMEM:STOR:SNP+DATA?(D:)(DATA_EMPTY) | CALC:DATA:SNP:PORT?(unquoted)(EMPTY)");
        QTest::newRow("PNA s2p, closed mid-block")
            << true << "close"
            << QString::fromUtf8(
                   "PNA SNP: all 6 options failed → CALC:DATA:SNP:PORT?(\"1,2\")%1 | "
                   "MMEM:STOR:SNP+TRAN?(D:)%1 | MMEM:STOR:SNP+TRAN?(E:)%1 | "
                   "MMEM:STOR:SNP+TRAN?(C:\\TEMP)%1 | MMEM:STOR:SNP+DATA?(D:)%1 | "
                   "CALC:DATA:SNP:PORT?(unquoted)%1")
                   .arg(closed);
    }
    void everyOptionNamesWhyItFailed() {
        QFETCH(bool, pna);
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QCOMPARE(errorOfFailedRequest(pna, false, fault), expected);
    }

    void pnaLocalWriteFailureEndsTheChain() {
        server_.sim.configure(SimConfig::pna());
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        server_.sim.clearLogs();
        auto snp = service->saveSnpFile(dir_.filePath("missing/folder/x.s2p"), 2, {1, 2});
        QVERIFY(settle(snp));
        QVERIFY2(snp.result().error && snp.result().error->startsWith("File write error: "),
                 qPrintable(snp.result().error.value_or("")));
        QVERIFY(snp.result().error->contains("No such file"));
        QCOMPARE(toList(server_.sim.commands()), QStringList({":CALC:DATA:SNP:PORT? \"1,2\""}));
        QVERIFY(settle(service->disconnect()));
    }

    void timeoutEndsTheBridgeAndNoFileFollows() {
        const QString script = writeScript("slow.py", R"(import json, os, sys, time
sys.stdin.readline()
print('{"ok": true}', flush=True)
request = json.loads(sys.stdin.readline())
path = request["path"]
open(os.path.join(os.path.dirname(path), ".korvex-bridge-abcd1234.part"), "w").close()
time.sleep(5.0)
open(path, "w").write("late")
print('{"ok": true}', flush=True)
sys.stdin.readline()
)");
        auto service = makeService(script, QStringList{});
        QVERIFY(settle(service->connect("17")));
        clock_->timeoutScale = 0.01;  // the 30 s request limit becomes 300 ms
        const QString folder = freshFolder("timeout");
        const QString path = folder + "/slow.png";
        auto image = service->getImage(path);
        QVERIFY(settle(image));
        QCOMPARE(image.result().error,
                 std::optional<QString>("TimeoutException: Python bridge timeout: {cmd: get_image, path: " +
                                        path + "}; the bridge was stopped, reconnect to the VNA"));
        QCOMPARE(service->state(),
                 (VnaInfo{VnaState::error, "Python bridge stopped after a timeout; reconnect to the VNA"}));
        // The stopped bridge is gone, so it can write nothing any more, and its part file is removed.
        QTRY_VERIFY_WITH_TIMEOUT(!childRuns({script}), kConditionLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder), QStringList(), kConditionLimitMs);
        QVERIFY_THROWS_EXCEPTION(VnaStateError, service->getImage(path));
        QVERIFY(settle(service->disconnect()));
    }

    void bridgeEndsAtOnceWhenTheProgramGoes() {
        // Run as the program runs it, at full time: a silent analyser holds each read for 10 s.
        QProcess bridge;
        bridge.start(pythonWithPyvisa_, {"-I", KORVEX_SOURCE_DIR "/assets/scripts/vna_bridge.py",
                                         "--loopback-port", QString::number(server_.port())});
        QVERIFY(bridge.waitForStarted(5000));
        bridge.write(encodeBridgeRequest(bridgeConnectRequest(17)).c_str());
        QVERIFY(QTest::qWaitFor([&] { return bridge.canReadLine(); }, 10000));
        QVERIFY(bridge.readLine().contains("\"ok\": true"));
        SimConfig silent = SimConfig::pna();
        silent.silent = true;
        server_.sim.configure(silent);
        const std::size_t sent = server_.sim.commands().size();
        bridge.write(
            encodeBridgeRequest(bridgeImageRequest(dir_.filePath("gone.png").toStdString())).c_str());
        // The bridge has asked the analyser and waits for its answer.
        QTRY_VERIFY_WITH_TIMEOUT(server_.sim.commands().size() > sent, kConditionLimitMs);
        bridge.closeWriteChannel();
        // Gone before the analyser's silence could end the read: waited for with a limit that is
        // generous for a process's exit, yet short of the 10 s read it would otherwise sit out.
        QVERIFY(bridge.waitForFinished(kBridgeReadMs / 2));
        QCOMPARE(bridge.exitStatus(), QProcess::NormalExit);
        QVERIFY(!QFile::exists(dir_.filePath("gone.png")));
    }

    void replacedFileKeepsItsPermissions() {
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        const QString path = dir_.filePath("shared.png");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        const QFileDevice::Permissions chosen = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        QVERIFY(QFile::setPermissions(path, chosen));
        auto image = service->getImage(path);
        QVERIFY(settle(image));
        QVERIFY2(!image.result().error, qPrintable(image.result().error.value_or("")));
        QCOMPARE(readFile(path), SimAnalyser::image("PNG", 5000));
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), chosen);
        QVERIFY(settle(service->disconnect()));
    }

    void interpreterChoice_data() {
        QTest::addColumn<QString>("python");
        QTest::addColumn<QString>("python3");
        QTest::addColumn<QStringList>("interpreters");
        QTest::addColumn<QString>("message");
        const QString lacking =
            "#!/bin/sh\necho \"$@\" >> \"$0.args\"\nexec " + pythonWithPyvisa_ + " -S \"$@\"\n";
        const QString quits =
            "#!/bin/sh\necho \"$@\" >> \"$0.args\"\necho 'Unknown option: -I' >&2\nexit 2\n";
        // No interpreters given: the service's own list.
        QTest::newRow("python lacks pyvisa") << lacking << QString() << QStringList() << QString();
        QTest::newRow("python quits at once") << quits << QString() << QStringList() << QString();
        // A version manager's shims stand in for both names; the system's interpreter has pyvisa.
        QTest::newRow("python and python3 lack pyvisa") << lacking << lacking << QStringList() << QString();
        const QString none =
            "^Python bridge: python: pyvisa is not installed for [^;]+; "
            "python3: pyvisa is not installed for [^;]+$";
        QTest::newRow("none has pyvisa") << lacking << lacking << QStringList{"python", "python3"} << none;
        // The same interpreter under another name is not started again.
        QTest::newRow("one interpreter by two names")
            << lacking << lacking << QStringList{"python", "python3", dir_.filePath("choice_bin") + "/python"}
            << none;
    }
    void interpreterChoice() {
        QFETCH(QString, python);
        QFETCH(QString, python3);
        QFETCH(QStringList, interpreters);
        QFETCH(QString, message);
        const QString bin = freshFolder("choice_bin");
        QVERIFY(QFile::copy(writeScript("python.sh", python), bin + "/python"));
        QFile(bin + "/python").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (python3.isEmpty()) {
            QVERIFY(QFile::link(pythonWithPyvisa_, bin + "/python3"));
        } else {
            QVERIFY(QFile::copy(writeScript("python3.sh", python3), bin + "/python3"));
            QFile(bin + "/python3").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", bin.toUtf8());
        auto service =
            makeService(KORVEX_SOURCE_DIR "/assets/scripts/vna_bridge.py", std::nullopt, interpreters);
        QSignalSpy spy(service.get(), &VnaService::stateChanged);
        const bool settled = settle(service->connect("17"));
        qputenv("PATH", binDir_.toUtf8());
        QVERIFY(settled);
        // The interpreter runs isolated, with the script and the test's own flags.
        const QString arguments = QString::fromStdString(readFile(bin + "/python.args")).trimmed();
        QCOMPARE(arguments, "-I " KORVEX_SOURCE_DIR "/assets/scripts/vna_bridge.py " +
                                loopbackArguments(server_.port()).join(' '));
        if (message.isEmpty()) {
            QCOMPARE(service->state(), (VnaInfo{VnaState::connected,
                                                QString::fromStdString(SimConfig::ena().idn) + " (pyvisa)"}));
            // The unusable interpreter was never announced as an error on the way.
            QCOMPARE(spy.count(), 2);
        } else {
            QCOMPARE(service->state().state, VnaState::error);
            const QString shown = service->state().message;
            QVERIFY2(QRegularExpression(message).match(shown).hasMatch(), qPrintable(shown));
        }
        QVERIFY(settle(service->disconnect()));
    }

    void connectFailureKeepsItsMessage() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        auto service =
            makeService(KORVEX_SOURCE_DIR "/assets/scripts/vna_bridge.py", loopbackArguments(port));
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state().state, VnaState::error);
        const QString message = service->state().message;
        QVERIFY2(message.startsWith(QString("Cannot open TCPIP0::127.0.0.1::%1::SOCKET").arg(port)),
                 qPrintable(message));
        // The bridge is gone and what its end queued has run.
        QTRY_VERIFY_WITH_TIMEOUT(!childRuns({"--loopback-port", QString::number(port)}), kConditionLimitMs);
        QVERIFY(passTimersOf());
        QCOMPARE(service->state().message, message);
    }

    void testSeamIsNeverTakenFromTheEnvironment() {
        // A variable the bridge once read must not send a user's bridge to a loopback port.
        qputenv("KORVEX_VNA_BRIDGE_TEST_PORT", QByteArray::number(server_.port()));
        auto service = makeService(KORVEX_SOURCE_DIR "/assets/scripts/vna_bridge.py", QStringList{});
        const bool settled = settle(service->connect("17"));
        qunsetenv("KORVEX_VNA_BRIDGE_TEST_PORT");
        QVERIFY(settled);
        QCOMPARE(service->state().state, VnaState::error);
        QVERIFY2(service->state().message.contains("GPIB0::17::INSTR"), qPrintable(service->state().message));
    }

    void scriptOnlyFromItsInstalledPlace() {
        auto service = makeService("/nonexistent/vna_bridge.py");
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(
            service->state(),
            (VnaInfo{VnaState::error, "Python bridge: bridge script not found: /nonexistent/vna_bridge.py"}));
        QVERIFY(VnaService::installedBridgeScript().startsWith(QCoreApplication::applicationDirPath()));
    }

    void noInterpreter() {
        const QString empty = dir_.filePath("empty_bin");
        QVERIFY(QDir().mkpath(empty));
        qputenv("PATH", empty.toUtf8() + ":relative/bin:");
        auto service = makeService(KORVEX_SOURCE_DIR "/assets/scripts/vna_bridge.py", std::nullopt,
                                   {"python", "python3", "/nonexistent/python3"});
        QVERIFY(settle(service->connect("17")));
        qputenv("PATH", binDir_.toUtf8());
        QCOMPARE(service->state(), (VnaInfo{VnaState::error,
                                            "Python bridge: python: not found on the PATH; "
                                            "python3: not found on the PATH; "
                                            "/nonexistent/python3: not found"}));
    }

    void repliesInPiecesAndNoise() {
        const QString script = writeScript("pieces.py", R"(import sys, time
sys.stdin.readline()
sys.stdout.write('[1, 2]\n\n{"ok": tr')
sys.stdout.flush()
time.sleep(0.2)
sys.stdout.write('ue}\r\n')
sys.stdout.flush()
line = sys.stdin.readline()
sys.stdout.write('{"ok": false}\n{"ok": true}\n')
sys.stdout.flush()
sys.stdin.readline()
)");
        auto service = makeService(script, QStringList{});
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state(), (VnaInfo{VnaState::connected, "Connected (pyvisa)"}));
        auto snp = service->saveSnpFile(dir_.filePath("x.s2p"), 2, {1, 2});
        QVERIFY(settle(snp));
        QCOMPARE(snp.result().error, std::optional<QString>("unknown error"));
        QVERIFY(settle(service->disconnect()));
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
    }

    void deepReplyIsRefusedAndTheRequestWaits() {
        const QString script = writeScript("deep.py", R"(import sys
sys.stdin.readline()
print('{"ok": true}', flush=True)
sys.stdin.readline()
print('{"ok": false, "error": ' + '[' * 100000 + ']' * 100000 + '}', flush=True)
print('{"ok": false, "error": "flat"}', flush=True)
sys.stdin.readline()
)");
        auto service = makeService(script, QStringList{});
        QVERIFY(settle(service->connect("17")));
        auto image = service->getImage(dir_.filePath("deep.png"));
        QVERIFY(settle(image));
        QCOMPARE(image.result().error, std::optional<QString>("flat"));
        QVERIFY(settle(service->disconnect()));
    }

    void clientServesOneRequestAtATime() {
        const QString script = writeScript("echo.py", R"(import sys
for line in sys.stdin:
    print('{"ok": true}', flush=True)
)");
        BridgeClient client(clock_);
        QString startError = "pending";
        client.start("python3", {script}, [&](const QString& error) { startError = error; });
        QTRY_COMPARE(startError, QString());
        std::optional<BridgeOutcome> first;
        std::optional<BridgeOutcome> second;
        client.send(bridgeDisconnectRequest(), std::chrono::seconds(30), [&](BridgeOutcome o) { first = o; });
        client.send(bridgeDisconnectRequest(), std::chrono::seconds(30),
                    [&](BridgeOutcome o) { second = o; });
        QVERIFY(second);
        QCOMPARE(second->failure, QString("Bad state: Another command is already in progress"));
        QTRY_VERIFY(first);
        QVERIFY(first->reply);
        QCOMPARE(first->reply->at("ok"), true);
        client.stop();
        QVERIFY(!client.hasProcess());
    }

    void bridgeExitIsAnError() {
        const QString script = writeScript("exits.py", R"(import sys
sys.stdin.readline()
print('{"ok": true, "idn": "X,Y,1,2"}', flush=True)
sys.stdin.readline()
sys.exit(3)
)");
        auto service = makeService(script, QStringList{});
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state().message, QString("X,Y,1,2 (pyvisa)"));
        auto image = service->getImage(dir_.filePath("exit.png"));
        QVERIFY(settle(image));
        QCOMPARE(image.result().error, std::optional<QString>("Bridge process exited (code 3)"));
        QCOMPARE(service->state(), (VnaInfo{VnaState::error, "Bridge process exited (code 3)"}));
        QVERIFY_THROWS_EXCEPTION(VnaStateError, service->getImage(dir_.filePath("exit2.png")));
        QVERIFY(settle(service->disconnect()));
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
    }
};

QTEST_GUILESS_MAIN(TestVnaBridge)
#include "tst_vna_bridge.moc"
