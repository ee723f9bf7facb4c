#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include "instrument/bridge_protocol.h"
#include "instrument/vna_clock.h"

namespace korvex {

// The answer to one bridge request: the reply object, or why there is none.
struct BridgeOutcome {
    std::optional<nlohmann::json> reply;
    QString failure;
    bool exited = false;    // the process ended before it answered
    bool timedOut = false;  // no answer in time: the process has been ended
};

// Runs the bridge script in a child Python process and exchanges one JSON line per request with
// it, one request at a time.
class BridgeClient : public QObject {
    Q_OBJECT
  public:
    explicit BridgeClient(std::shared_ptr<VnaClock> clock, QObject* parent = nullptr);
    ~BridgeClient() override;

    // Stops any running bridge and starts `interpreter` (an absolute path, or a name looked up on
    // the absolute folders of PATH) in isolated mode, so that no module beside the script or on a user-set
    // path stands in for a standard one, with `arguments` (the script first). `done` gets an empty text once
    // the process runs, else why it could not start.
    void start(const QString& interpreter, const QStringList& arguments, std::function<void(QString)> done);

    // Sends one request and hands its reply, or the failure, to `done`. The wait is `nominalTimeout`
    // on the service's clock; when it passes, the process is ended before `done` hears of it, so
    // that nothing the bridge still does can follow a reported failure.
    void send(const nlohmann::ordered_json& request, std::chrono::milliseconds nominalTimeout,
              std::function<void(BridgeOutcome)> done);

    // Kills the process; a request still waiting fails at once. Its exit is then not reported.
    void stop();

    // The file that start() runs for `interpreter`; empty when there is none.
    static QString findInterpreter(const QString& interpreter);

    bool hasProcess() const { return process_ != nullptr; }
    bool isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }
    bool isBusy() const { return pending_.has_value(); }
    // The last line the bridge wrote to its error output; tells why an interpreter was unusable.
    QString lastErrorLine() const { return lastErrorLine_; }

  signals:
    // The running bridge exited by itself.
    void exited(int exitCode);

  private:
    struct Pending {
        quint64 serial = 0;
        std::string description;
        std::function<void(BridgeOutcome)> done;
    };

    void onStdout();
    void onLine(const std::string& line);
    void finishPending(BridgeOutcome outcome);

    void endProcess(bool waitForExit);

    std::shared_ptr<VnaClock> clock_;
    QPointer<QProcess> process_;
    BridgeLineBuffer lines_;
    std::optional<Pending> pending_;
    quint64 nextSerial_ = 1;
    QString lastErrorLine_;  // the bridge's last line of error output, for start-up failures
};

}  // namespace korvex
