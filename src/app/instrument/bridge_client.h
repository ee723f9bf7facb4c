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
};

// Runs the bridge script in a child Python process and exchanges one JSON line per request with
// it, one request at a time.
class BridgeClient : public QObject {
    Q_OBJECT
  public:
    // `interpreters` are tried in order until one starts.
    BridgeClient(std::shared_ptr<VnaClock> clock, QStringList interpreters, QObject* parent = nullptr);
    ~BridgeClient() override;

    // Stops any running bridge and starts the script; `done` gets an empty text once the process
    // runs, else the description of why no interpreter could start.
    void start(const QString& scriptPath, std::function<void(QString)> done);

    // Sends one request and hands its reply, or the failure, to `done`. The wait is `nominalTimeout`
    // on the service's clock. A reply that comes after its request timed out is dropped.
    void send(const nlohmann::ordered_json& request, std::chrono::milliseconds nominalTimeout,
              std::function<void(BridgeOutcome)> done);

    // Kills the process; a request still waiting fails at once. Its exit is then not reported.
    void stop();

    bool hasProcess() const { return process_ != nullptr; }
    bool isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }
    bool isBusy() const { return pending_.has_value(); }
    // Replies still owed to requests that timed out; that many replies are dropped when they come.
    int staleReplies() const { return staleReplies_; }

  signals:
    // The running bridge exited by itself.
    void exited(int exitCode);

  private:
    struct Pending {
        quint64 serial = 0;
        std::string description;
        std::function<void(BridgeOutcome)> done;
    };

    void tryStart(const QString& scriptPath, int index, QString lastError, std::function<void(QString)> done);
    void onStdout();
    void onLine(const std::string& line);
    void finishPending(BridgeOutcome outcome);
    QString findInterpreter(const QString& name) const;

    std::shared_ptr<VnaClock> clock_;
    QStringList interpreters_;
    QPointer<QProcess> process_;
    BridgeLineBuffer lines_;
    std::optional<Pending> pending_;
    quint64 nextSerial_ = 1;
    int staleReplies_ = 0;
};

}  // namespace korvex
