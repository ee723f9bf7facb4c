#include "instrument/bridge_client.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace korvex {

namespace {

// A killed process is gone within milliseconds; this only bounds a stuck kernel.
constexpr int kKillWaitMs = 2000;

}  // namespace

BridgeClient::BridgeClient(std::shared_ptr<VnaClock> clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {}

BridgeClient::~BridgeClient() {
    stop();
    // Reap the processes killed by stop() whose exit the event loop has not delivered yet.
    for (QProcess* process : findChildren<QProcess*>()) {
        if (process->state() != QProcess::NotRunning) process->waitForFinished(1000);
    }
}

QString BridgeClient::findInterpreter(const QString& name) {
    // Only absolute folders of PATH are searched: an empty or relative entry would make the working
    // folder a place from which an interpreter is run.
    QStringList folders;
    const QString path = qEnvironmentVariable("PATH");
    for (const QString& folder : path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (QFileInfo(folder).isAbsolute()) folders << folder;
    }
    return QStandardPaths::findExecutable(name, folders);
}

void BridgeClient::start(const QString& interpreter, const QStringList& arguments,
                         std::function<void(QString)> done) {
    stop();
    lines_.clear();
    lastErrorLine_.clear();
    const QString program = findInterpreter(interpreter);
    if (program.isEmpty()) {
        done(QFileInfo(interpreter).isAbsolute() ? "not found" : "not found on the PATH");
        return;
    }
    auto* process = new QProcess(this);
    process_ = process;
    auto settled = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::started, this, [this, process, settled, done] {
        if (*settled || process != process_) return;
        *settled = true;
        done({});
    });
    QObject::connect(process, &QProcess::errorOccurred, this,
                     [this, process, settled, done](QProcess::ProcessError error) {
                         if (process != process_) return;
                         if (error == QProcess::FailedToStart && !*settled) {
                             *settled = true;
                             const QString why = process->errorString();
                             process_ = nullptr;
                             process->deleteLater();
                             done(why);
                             return;
                         }
                         if (error == QProcess::ReadError || error == QProcess::WriteError) {
                             // A broken pipe almost always means the bridge has quit: its exit,
                             // with its code and error output, tells more than the pipe does.
                             const QString why = process->errorString();
                             if (process->waitForFinished(500)) return;
                             finishPending({std::nullopt, why});
                         }
                     });
    QObject::connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == process_) onStdout();
    });
    QObject::connect(process, &QProcess::readyReadStandardError, this, [this, process] {
        if (process != process_) return;
        const QString text = QString::fromUtf8(process->readAllStandardError()).trimmed();
        if (text.isEmpty()) return;
        lastErrorLine_ = text.section('\n', -1).trimmed().left(300);
        qDebug().noquote() << "[vna_bridge stderr]" << text;
    });
    QObject::connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus) {
        if (process != process_) return;
        // Error output that came with the exit has not been read yet.
        const QString rest = QString::fromUtf8(process->readAllStandardError()).trimmed();
        if (!rest.isEmpty()) lastErrorLine_ = rest.section('\n', -1).trimmed().left(300);
        // No reply can come any more: the request in flight ends now rather than at its time-out.
        BridgeOutcome outcome{std::nullopt, QString("Bridge process exited (code %1)").arg(exitCode)};
        outcome.exited = true;
        finishPending(std::move(outcome));
        if (process == process_) emit exited(exitCode);
    });
    // An argument list, never a shell line: the script path is passed through untouched.
    process->start(program, QStringList{"-I"} + arguments);
}

void BridgeClient::endProcess(bool waitForExit) {
    QProcess* process = process_;
    process_ = nullptr;
    lines_.clear();
    if (!process) return;
    QObject::disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    process->kill();
    if (waitForExit && process->waitForFinished(kKillWaitMs)) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

void BridgeClient::stop() {
    if (pending_) finishPending({std::nullopt, "Bridge process stopped"});
    endProcess(false);
}

void BridgeClient::send(const nlohmann::ordered_json& request, std::chrono::milliseconds nominalTimeout,
                        std::function<void(BridgeOutcome)> done) {
    if (pending_) {
        done({std::nullopt, "Bad state: Another command is already in progress"});
        return;
    }
    if (!isRunning()) {
        done({std::nullopt, "Bridge process is not running"});
        return;
    }
    const quint64 serial = nextSerial_++;
    pending_ = Pending{serial, describeBridgeRequest(request), std::move(done)};
    const std::string line = encodeBridgeRequest(request);
    if (process_->write(line.data(), static_cast<qint64>(line.size())) < 0) {
        finishPending({std::nullopt, process_->errorString()});
        return;
    }
    QTimer::singleShot(clock_->timeout(nominalTimeout), this, [this, serial] {
        if (!pending_ || pending_->serial != serial) return;
        // The bridge may still be driving the analyser or writing the file: it is ended, and has
        // exited, before the failure is reported, so no file can appear after the report.
        BridgeOutcome outcome{
            std::nullopt,
            QString::fromStdString("TimeoutException: Python bridge timeout: " + pending_->description)};
        outcome.timedOut = true;
        endProcess(true);
        finishPending(std::move(outcome));
    });
}

void BridgeClient::finishPending(BridgeOutcome outcome) {
    if (!pending_) return;
    std::function<void(BridgeOutcome)> done = std::move(pending_->done);
    pending_.reset();
    done(std::move(outcome));
}

void BridgeClient::onStdout() {
    const QByteArray bytes = process_->readAllStandardOutput();
    for (const std::string& line : lines_.append(std::string_view(bytes.constData(), bytes.size()))) {
        onLine(line);
        if (!process_) return;
    }
}

void BridgeClient::onLine(const std::string& line) {
    // Malformed UTF-8 is replaced, not refused.
    const std::string text =
        QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdString();
    BridgeLine decoded = decodeBridgeLine(text);
    if (decoded.kind == BridgeLine::Kind::blank) return;
    if (decoded.kind == BridgeLine::Kind::notJson) {
        qDebug().noquote() << "[vna_bridge] non-JSON line:" << QString::fromStdString(text).left(200);
        return;
    }
    if (decoded.kind == BridgeLine::Kind::tooDeep) {
        qDebug().noquote() << "[vna_bridge] reply nested too deeply, refused";
        return;
    }
    if (!pending_) {
        qDebug().noquote() << "[vna_bridge] reply without a request dropped:" << QString::fromStdString(text);
        return;
    }
    finishPending({std::move(decoded.reply), {}});
}

}  // namespace korvex
