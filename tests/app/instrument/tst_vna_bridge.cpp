#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>

#include <fstream>

#include "instrument/bridge_client.h"
#include "instrument/vna_service.h"
#include "rf/touchstone_reader.h"
#include "test_support.h"

using namespace korvex;
using namespace korvex::test;

namespace {

std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The simulated analyser on a loopback socket, one SCPI message per line, for the bridge script to
// reach through pyvisa's pure-Python backend. It listens on 127.0.0.1 only, takes a few
// connections with bounded input, and closes itself after two minutes.
class SimServer : public QObject {
  public:
    SimAnalyser sim;
    int replyDelayMs = 0;

    bool start() {
        if (!server_.listen(QHostAddress::LocalHost, 0)) return false;
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        QTimer::singleShot(120000, this, [this] { server_.close(); });
        return true;
    }
    quint16 port() const { return server_.serverPort(); }

  private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            if (++connections_ > 16) {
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
                    const QByteArray reply = QByteArray::fromStdString(sim.takeOutput());
                    QPointer<QTcpSocket> target(socket);
                    QTimer::singleShot(replyDelayMs, this, [target, reply] {
                        if (target) target->write(reply);
                    });
                }
            });
        }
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

    std::unique_ptr<VnaService> makeService(const QString& script = KORVEX_SOURCE_DIR
                                            "/assets/scripts/vna_bridge.py") {
        VnaServiceOptions options;
        options.visaLibraries = {"/nonexistent/libkorvex_no_visa.so"};
        options.bridgeScript = script;
        options.clock = clock_;
        return std::make_unique<VnaService>(options);
    }
    template <typename T>
    static bool settle(const QFuture<T>& future, int ms = 20000) {
        return QTest::qWaitFor([&] { return future.isFinished(); }, ms);
    }
    QString writeScript(const QString& name, const QString& body) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(body.toUtf8());
        return path;
    }

  private slots:
    void initTestCase() {
        // The interpreter with pyvisa, reached only as "python3" so that the start falls back from
        // "python" as it does on machines without that name.
        const QString interpreter = "/usr/bin/python3";
        QProcess probe;
        probe.start(interpreter, {"-c", "import pyvisa, pyvisa_py"});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            QSKIP("python3 with pyvisa and pyvisa-py is missing");
        binDir_ = dir_.filePath("bin");
        QVERIFY(QDir().mkpath(binDir_));
        QVERIFY(QFile::link(interpreter, binDir_ + "/python3"));
        originalPath_ = qgetenv("PATH");
        qputenv("PATH", binDir_.toUtf8());
        QVERIFY(server_.start());
        qputenv("KORVEX_VNA_BRIDGE_TEST_PORT", QByteArray::number(server_.port()));
    }
    void cleanupTestCase() { qputenv("PATH", originalPath_); }

    void init() {
        server_.sim.configure(SimConfig::ena());
        server_.replyDelayMs = 0;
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
        const auto file = parseTouchstoneFilePath(snpPath.toStdString());
        QVERIFY(file);
        QCOMPARE(file->s2pData.size(), std::size_t(3));
        QCOMPARE(file->portCount(), 2);
        QVERIFY(std::abs(file->s2pData[1].freq - 1.5) < 1e-9);
        QVERIFY(std::abs(file->s2pData[0].sParams[0].re - 0.1) < 1e-9);
        QVERIFY(std::abs(file->s2pData[2].sParams[3].re - 0.22) < 1e-9);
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

    void lateReplyNeverAnswersTheNextRequest() {
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        server_.replyDelayMs = 1500;
        clock_->timeoutScale = 0.01;  // the 30 s request time-out becomes 300 ms
        const QString snpPath = dir_.filePath("late.s2p");
        auto snp = service->saveSnpFile(snpPath, 2, {1, 2});
        QVERIFY(settle(snp));
        QCOMPARE(
            snp.result().error,
            std::optional<QString>("TimeoutException: Python bridge timeout: {cmd: save_snp_file, path: " +
                                   snpPath + ", num_ports: 2, ports: [1, 2]}"));
        QCOMPARE(service->state().state, VnaState::connected);

        server_.replyDelayMs = 0;
        clock_->timeoutScale = 1.0;
        const QString imagePath = dir_.filePath("after_late.png");
        auto image = service->getImage(imagePath);
        QVERIFY(settle(image));
        // Had the save's late reply answered it, the image would not have been written yet.
        QCOMPARE(image.result().option, std::optional<QString>("python-bridge"));
        QCOMPARE(readFile(imagePath), SimAnalyser::image("PNG", 5000));
        QVERIFY(settle(service->disconnect()));
    }

    void connectFailureKeepsItsMessage() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("KORVEX_VNA_BRIDGE_TEST_PORT", QByteArray::number(port));
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        qputenv("KORVEX_VNA_BRIDGE_TEST_PORT", QByteArray::number(server_.port()));
        QCOMPARE(service->state().state, VnaState::error);
        const QString message = service->state().message;
        QVERIFY2(message.startsWith(QString("Cannot open TCPIP0::127.0.0.1::%1::SOCKET").arg(port)),
                 qPrintable(message));
        QTest::qWait(300);
        QCOMPARE(service->state().message, message);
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
        auto service = makeService();
        QVERIFY(settle(service->connect("17")));
        qputenv("PATH", binDir_.toUtf8());
        QCOMPARE(service->state(),
                 (VnaInfo{VnaState::error,
                          "Python bridge: Cannot start python or python3: python3 not found on the PATH"}));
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
        auto service = makeService(script);
        QVERIFY(settle(service->connect("17")));
        QCOMPARE(service->state(), (VnaInfo{VnaState::connected, "Connected (pyvisa)"}));
        auto snp = service->saveSnpFile(dir_.filePath("x.s2p"), 2, {1, 2});
        QVERIFY(settle(snp));
        QCOMPARE(snp.result().error, std::optional<QString>("unknown error"));
        QVERIFY(settle(service->disconnect()));
        QCOMPARE(service->state(), (VnaInfo{VnaState::disconnected, ""}));
    }

    void clientServesOneRequestAtATime() {
        const QString script = writeScript("echo.py", R"(import sys
for line in sys.stdin:
    print('{"ok": true}', flush=True)
)");
        BridgeClient client(clock_, {"python", "python3"});
        QString startError = "pending";
        client.start(script, [&](const QString& error) { startError = error; });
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
        auto service = makeService(script);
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
