/*
 * Drives the analyser through a single queue of operations on the interface thread. Connect, the
 * saves and disconnect each enqueue a closure that gets a Done callback, and calling it starts the
 * next. VISA commands go by queued signal to the VisaWorker on workerThread_ and come back by id
 * through visaWaiting_; the bridge path sends JSON requests through BridgeClient instead. rm_ and
 * vi_ hold the open VISA session and, when both are set, select the VISA path. Connect tries VISA
 * first and falls back to the bridge when no library loads.
 */
#include "instrument/vna_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>

#include "instrument/bridge_client.h"
#include "instrument/bridge_protocol.h"
#include "instrument/scpi_text.h"

namespace korvex {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kBridgeRequestTimeout = 30s;
// The disconnect request gets a shorter limit because its callback stops the bridge whatever the
// outcome.
constexpr std::chrono::milliseconds kBridgeDisconnectTimeout = 3s;

// A missing or null key gives an empty string, which callers replace with a default text.
QString replyText(const nlohmann::json& reply, const char* key) {
    const auto found = reply.find(key);
    if (found == reply.end() || found->is_null()) return {};
    return QString::fromStdString(bridgeValueText(*found));
}

// Only a JSON boolean true counts; a missing key, a string or a number reads as failure.
bool replyOk(const nlohmann::json& reply) {
    const auto found = reply.find("ok");
    return found != reply.end() && found->is_boolean() && found->get<bool>();
}

template <typename T>
std::shared_ptr<QPromise<T>> startedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace

VnaService& VnaService::instance() {
    // Owned by the application object, so that it is torn down while Qt still runs.
    static VnaService* service = new VnaService(Options{}, QCoreApplication::instance());
    return *service;
}

// The types are registered before the queued connections below need them; one clock, given or the
// system one, is shared by the bridge and the worker.
VnaService::VnaService(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    qRegisterMetaType<VisaCommand>();
    qRegisterMetaType<VisaReply>();
    qRegisterMetaType<VnaInfo>();
    if (!options_.clock) options_.clock = std::make_shared<SystemVnaClock>();

    bridge_ = new BridgeClient(options_.clock, this);
    QObject::connect(bridge_, &BridgeClient::exited, this, [this](int exitCode) {
        // An interpreter that quits at once is unusable and gives way to the next one; the
        // connect reports the causes when none works.
        if (tryingInterpreters_) return;
        // Outside the interpreter search, an exit while not disconnected turns the state to error
        // with the exit code.
        if (state_.state != VnaState::disconnected) {
            setState(VnaState::error, QString("Bridge process exited (code %1)").arg(exitCode));
        }
    });

    auto* worker = new VisaWorker(VisaRunContext{options_.visaLibraries, options_.clock, &abort_});
    worker->moveToThread(&workerThread_);
    QObject::connect(&workerThread_, &QThread::finished, worker, &QObject::deleteLater);
    // Both directions are queued: commands run on the worker thread and replies return to this
    // object's thread, so visaWaiting_ and the queue are touched there.
    QObject::connect(this, &VnaService::visaCommandQueued, worker, &VisaWorker::run, Qt::QueuedConnection);
    QObject::connect(worker, &VisaWorker::finished, this, &VnaService::onVisaFinished, Qt::QueuedConnection);
    workerThread_.setObjectName("visa-worker");
    workerThread_.start();
}

VnaService::~VnaService() {
    // A command in flight stops at its next wait or transfer; the one read under way may still
    // take up to the session's time-out.
    abort_ = true;
    // Nothing queued may start now; the promises of unfinished operations end cancelled.
    shuttingDown_ = true;
    // Clearing drops the closures and callbacks that hold the unfinished promises, and a QPromise
    // destroyed unfinished is cancelled.
    queue_.clear();
    visaWaiting_.clear();
    workerThread_.quit();
    // Joined before the bridge stops and the members go, so the worker never reads a destroyed
    // abort flag.
    workerThread_.wait();
    bridge_->stop();
}

bool VnaService::isPna(const QString& idn) {
    return isPnaIdentification(idn.toStdString());
}

QString VnaService::installedBridgeScript() {
    return QCoreApplication::applicationDirPath() + "/assets/scripts/vna_bridge.py";
}

void VnaService::setState(VnaState state, const QString& message) {
    const VnaInfo info{state, message};
    if (info == state_) return;
    state_ = info;
    emit stateChanged(state_);
}

void VnaService::assertConnected() const {
    // A disconnect already queued counts as not connected: nothing may follow it on the session.
    if (state_.state != VnaState::connected || disconnecting_) throw VnaStateError("VNA not connected");
}

void VnaService::enqueue(std::function<void(Done)> operation) {
    queue_.push_back(std::move(operation));
    if (!busy_) runNext();
}

// Each operation must call its Done once: never calling it stalls the queue with busy_ left true.
// Once shutting down, busy_ clears and nothing more starts.
void VnaService::runNext() {
    if (shuttingDown_ || queue_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    std::function<void(Done)> operation = std::move(queue_.front());
    queue_.pop_front();
    operation([this] { runNext(); });
}

void VnaService::runVisa(const VisaCommand& command, std::function<void(const VisaReply&)> done) {
    const quint64 id = nextCommandId_++;
    visaWaiting_.emplace(id, std::move(done));
    emit visaCommandQueued(id, command);
}

// An unknown id, as after the destructor cleared the map, is ignored. The entry is erased before
// the callback runs, since that callback may start the next operation and insert a new entry.
void VnaService::onVisaFinished(quint64 id, const VisaReply& reply) {
    const auto found = visaWaiting_.find(id);
    if (found == visaWaiting_.end()) return;
    auto done = std::move(found->second);
    visaWaiting_.erase(found);
    done(reply);
}

// The state turns to connecting at once, before the operation runs; a disconnect still queued
// ahead of it then leaves that state alone when it finishes.
QFuture<void> VnaService::connect(const QString& gpibText) {
    if (state_.state == VnaState::connecting || state_.state == VnaState::connected) return finishedFuture();
    setState(VnaState::connecting, QString::fromUtf8("Connecting…"));
    const qint64 address = gpibAddressFromText(gpibText.toStdString());
    auto promise = startedPromise<void>();
    enqueue([this, address, promise](Done next) {
        const Done finish = [promise, next] {
            promise->finish();
            next();
        };
        VisaCommand command;
        command.cmd = "connect";
        command.gpib = address;
        runVisa(command, [this, address, finish](const VisaReply& reply) {
            // Failure, success and instrument error all end here; a missing library hands finish
            // to the bridge attempt, which calls it itself, hence the early return.
            if (!reply.failure.isEmpty()) {
                setState(VnaState::error, reply.failure);
            } else if (reply.ok) {
                bridge_->stop();
                rm_ = reply.rm;
                vi_ = reply.vi;
                idn_ = reply.idn;
                setState(VnaState::connected, idn_.isEmpty() ? QString("Connected") : idn_);
            } else if (reply.dllMissing) {
                qDebug() << "VISA library missing; trying the Python bridge";
                connectPython(address, finish);
                return;
            } else {
                setState(VnaState::error, reply.error.isEmpty() ? QString("VISA error") : reply.error);
            }
            finish();
        });
    });
    return promise->future();
}

// The state check throws before anything is queued; the VISA command name and vi are filled in
// only when the operation runs.
QFuture<VnaResult> VnaService::saveSnpFile(const QString& path, int numPorts, const QList<int>& ports) {
    assertConnected();
    VisaCommand command;
    command.numPorts = numPorts;
    command.ports = ports;
    command.path = path;
    return save(command, bridgeSnpRequest(path.toStdString(), numPorts, {ports.begin(), ports.end()}));
}

QFuture<VnaResult> VnaService::getImage(const QString& path) {
    assertConnected();
    VisaCommand command;
    command.path = path;
    return save(command, bridgeImageRequest(path.toStdString()));
}

// VISA or bridge is chosen when the operation reaches the front of the queue, since a connect or
// disconnect ahead of it may change the session. The bridge request's cmd tells an image from a
// save. The stored identification picks the PNA or ENA form: an image request to an instrument
// that isPna accepts becomes get_image_pna.
QFuture<VnaResult> VnaService::save(VisaCommand command, nlohmann::ordered_json bridgeRequest) {
    const bool image = bridgeRequest.at("cmd") == "get_image";
    auto promise = startedPromise<VnaResult>();
    enqueue([this, command, bridgeRequest, image, promise](Done next) mutable {
        const auto finish = [promise, next](VnaResult result) {
            promise->addResult(result);
            promise->finish();
            next();
        };
        if (usingVisa()) {
            const bool pna = isPna(idn_);
            command.cmd = image ? (pna ? "get_image_pna" : "get_image") : (pna ? "save_snp_pna" : "save_snp");
            command.vi = *vi_;
            runVisa(command, [finish](const VisaReply& reply) {
                if (!reply.failure.isEmpty()) return finish({reply.failure, std::nullopt});
                if (reply.ok) return finish({std::nullopt, reply.option});
                finish({reply.error.isEmpty() ? QString("unknown error") : reply.error, std::nullopt});
            });
            return;
        }
        // With neither a VISA session nor a running bridge, as after a disconnect earlier in the
        // queue, the save fails without sending anything.
        if (!bridge_->isRunning()) return finish({QString("VNA not connected"), std::nullopt});
        const QString path = command.path;
        bridge_->send(
            bridgeRequest, kBridgeRequestTimeout, [this, finish, path](const BridgeOutcome& outcome) {
                // A timed-out bridge is treated as gone: the state turns to error and stale
                // temporary files beside the target are removed before the caller hears of it.
                if (outcome.timedOut) {
                    onBridgeTimedOut(path);
                    return finish(
                        {outcome.failure + "; the bridge was stopped, reconnect to the VNA", std::nullopt});
                }
                if (!outcome.reply) return finish({outcome.failure, std::nullopt});
                if (replyOk(*outcome.reply)) return finish({std::nullopt, QString("python-bridge")});
                const QString error = replyText(*outcome.reply, "error");
                finish({error.isEmpty() ? QString("unknown error") : error, std::nullopt});
            });
    });
    return promise->future();
}

// Calls while a disconnect is pending share its future. With nothing running, no VISA session and
// no bridge process, the state turns disconnected at once. Otherwise disconnecting_ makes
// assertConnected refuse new saves until the queued disconnect has run.
QFuture<void> VnaService::disconnect() {
    if (disconnecting_) return disconnectFuture_;
    if (!busy_ && !usingVisa() && !bridge_->hasProcess()) {
        setState(VnaState::disconnected, {});
        return finishedFuture();
    }
    disconnecting_ = true;
    auto promise = startedPromise<void>();
    disconnectFuture_ = promise->future();
    enqueue([this, promise](Done next) {
        const Done finish = [this, promise, next] {
            disconnecting_ = false;
            // A connect given while this disconnect waited already owns the state.
            if (state_.state != VnaState::connecting) setState(VnaState::disconnected, {});
            promise->finish();
            next();
        };
        if (usingVisa()) {
            VisaCommand command;
            command.cmd = "disconnect";
            command.rm = *rm_;
            command.vi = *vi_;
            // The reply is ignored: the handles are forgotten whatever closing returned.
            runVisa(command, [this, finish](const VisaReply&) {
                rm_.reset();
                vi_.reset();
                finish();
            });
            return;
        }
        disconnectPython(finish);
    });
    return disconnectFuture_;
}

// A missing script ends the connect in error before any interpreter is started.
void VnaService::connectPython(qint64 gpib, Done done) {
    const QString script = options_.bridgeScript.isEmpty() ? installedBridgeScript() : options_.bridgeScript;
    bridge_->stop();
    // The script is only ever taken from the installed assets, never from the working folder.
    if (!QFileInfo(script).isFile()) {
        setState(VnaState::error, "Python bridge: bridge script not found: " + script);
        done();
        return;
    }
    // Set while candidates start and quit, so their exits do not turn the state to error; both
    // ends of the search clear it.
    tryingInterpreters_ = true;
    tryInterpreter(script, gpib, 0, {}, {}, std::move(done));
}

// An interpreter that fails to start, exits during the connect request, or answers with unusable
// true is skipped and its cause noted. A missing reply for another reason, or any other error
// reply, ends the connect in error; an ok reply connects. When the list runs out, the causes are
// joined, as in "python: cause; python3: cause".
void VnaService::tryInterpreter(const QString& script, qint64 gpib, int index, QStringList causes,
                                QStringList tried, Done done) {
    const auto fail = [this, done](const QString& message) {
        tryingInterpreters_ = false;
        setState(VnaState::error, message);
        bridge_->stop();
        done();
    };
    if (index >= options_.interpreters.size()) {
        return fail("Python bridge: " +
                    (causes.isEmpty() ? QString("no interpreter to try") : causes.join("; ")));
    }
    const QString name = options_.interpreters[index];
    // A name that leads to an interpreter already found unusable (python3 on the PATH is often the
    // system's own) is not tried again.
    const QString program = QFileInfo(BridgeClient::findInterpreter(name)).canonicalFilePath();
    if (!program.isEmpty() && tried.contains(program))
        return tryInterpreter(script, gpib, index + 1, causes, tried, std::move(done));
    // This interpreter is unusable: note why and go on with the next.
    const auto next = [this, script, gpib, index, causes, tried, program, done, name](const QString& cause) {
        bridge_->stop();
        tryInterpreter(script, gpib, index + 1, causes + QStringList{name + ": " + cause},
                       program.isEmpty() ? tried : tried + QStringList{program}, done);
    };
    bridge_->start(
        name, QStringList{script} + options_.bridgeArguments,
        [this, gpib, done, fail, next](const QString& startError) {
            if (!startError.isEmpty()) return next(startError);
            bridge_->send(bridgeConnectRequest(gpib), kBridgeRequestTimeout,
                          [this, done, fail, next](const BridgeOutcome& outcome) {
                              // The bridge's last error line, when there is one, is added to the
                              // cause.
                              if (outcome.exited) {
                                  const QString why = bridge_->lastErrorLine();
                                  return next(why.isEmpty() ? outcome.failure : outcome.failure + ": " + why);
                              }
                              if (!outcome.reply) return fail("Python bridge: " + outcome.failure);
                              if (!replyOk(*outcome.reply)) {
                                  const QString error = replyText(*outcome.reply, "error");
                                  const auto unusable = outcome.reply->find("unusable");
                                  if (unusable != outcome.reply->end() && *unusable == true)
                                      return next(error);
                                  return fail(error.isEmpty() ? QString("Python bridge error") : error);
                              }
                              // rm_ and vi_ stay empty on this path, which sends later saves and
                              // the disconnect to the bridge.
                              tryingInterpreters_ = false;
                              const QString idn = replyText(*outcome.reply, "idn");
                              setState(VnaState::connected,
                                       (idn.isEmpty() ? QString("Connected") : idn) + " (pyvisa)");
                              done();
                          });
        });
}

void VnaService::onBridgeTimedOut(const QString& savedPath) {
    // The bridge was ended mid-request: the instrument session is gone with it.
    setState(VnaState::error, "Python bridge stopped after a timeout; reconnect to the VNA");
    // A file it was writing when it was ended leaves its temporary part beside the target. Only the
    // bridge names its parts so, and the bridge is gone: none of them is still being written.
    static const QRegularExpression part("^\\.korvex-bridge-[A-Za-z0-9_]{8}\\.part$");
    const QDir folder = QFileInfo(savedPath).absoluteDir();
    // QDir::Hidden is needed since the names begin with a dot; the expression then admits only
    // names with exactly eight characters from [A-Za-z0-9_] between prefix and suffix, so other
    // files matching the glob stay.
    for (const QString& name : folder.entryList({".korvex-bridge-*.part"}, QDir::Files | QDir::Hidden)) {
        if (part.match(name).hasMatch()) QFile::remove(folder.filePath(name));
    }
}

// The bridge is stopped whatever the outcome, time-out included, so a disconnect through the
// bridge always completes.
void VnaService::disconnectPython(Done done) {
    if (!bridge_->isRunning()) {
        bridge_->stop();
        done();
        return;
    }
    bridge_->send(bridgeDisconnectRequest(), kBridgeDisconnectTimeout, [this, done](const BridgeOutcome&) {
        bridge_->stop();
        done();
    });
}

}  // namespace korvex
