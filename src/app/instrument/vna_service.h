#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QFuture>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <nlohmann/json.hpp>

#include "instrument/visa_library.h"
#include "instrument/visa_worker.h"
#include "instrument/vna_clock.h"

namespace korvex {

class BridgeClient;

enum class VnaState { disconnected, connecting, connected, error };

// What the user is shown about the instrument connection.
struct VnaInfo {
    VnaState state = VnaState::disconnected;
    QString message;

    friend bool operator==(const VnaInfo&, const VnaInfo&) = default;
};

// The outcome of a save: on success no error and the tag of the alternative that worked (or
// none); on failure the error's text and no tag.
struct VnaResult {
    std::optional<QString> error;
    std::optional<QString> option;
};

// Thrown by the save operations when the service is not connected; nothing is sent then.
class VnaStateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where the instrument service takes code and time from. The defaults are the production ones;
// tests replace them.
struct VnaServiceOptions {
    QStringList visaLibraries = VisaLibrary::systemCandidates();
    QString bridgeScript;  // empty: the installed "assets/scripts/vna_bridge.py"
    // Tried in order; one that does not start, or starts but lacks what the bridge needs, gives
    // way to the next. Names are looked up on the PATH, where a version manager's shims may stand
    // for both; the system's own interpreter, the one the set-up gives pyvisa, comes last.
#ifdef Q_OS_WIN
    QStringList interpreters{"python", "python3"};
#else
    QStringList interpreters{"python", "python3", "/usr/bin/python3"};
#endif
    // Passed to the bridge script after its path; tests point it at a simulated analyser here.
    QStringList bridgeArguments;
    std::shared_ptr<VnaClock> clock;  // none: the system clock
};

// The one service through which the program drives a network analyser on a GPIB bus: through the
// VISA library on a worker thread, or through the bridge script when no VISA library is present.
// Commands run one at a time in the order they were given; the interface thread never waits.
class VnaService : public QObject {
    Q_OBJECT
  public:
    using Options = VnaServiceOptions;

    // The process-wide service, created on first use.
    static VnaService& instance();

    explicit VnaService(Options options = {}, QObject* parent = nullptr);
    ~VnaService() override;

    VnaInfo state() const { return state_; }

    // Connects to the instrument at the typed GPIB address (17 when the text is not a number).
    // Does nothing while connecting or connected. Completes when the state has settled.
    QFuture<void> connect(const QString& gpibText);

    // The futures of operations still queued when the service is destroyed end cancelled, without
    // a result.

    // Saves the instrument's S-parameters of `ports` (in file order) as an .s<numPorts>p file.
    // Throws VnaStateError "VNA not connected" unless connected.
    QFuture<VnaResult> saveSnpFile(const QString& path, int numPorts, const QList<int>& ports);

    // Saves the instrument's screen image. Throws VnaStateError "VNA not connected" unless connected.
    QFuture<VnaResult> getImage(const QString& path);

    // Closes the session or stops the bridge once the command in flight has ended, then sets
    // (disconnected, ""). Never fails.
    QFuture<void> disconnect();

    static bool isPna(const QString& idn);

    // The bridge script in the installed asset folder beside the executable.
    static QString installedBridgeScript();

  signals:
    void stateChanged(const korvex::VnaInfo& info);
    // Feeds the worker thread; not for other listeners.
    void visaCommandQueued(quint64 id, const korvex::VisaCommand& command);

  private:
    using Done = std::function<void()>;

    void setState(VnaState state, const QString& message);
    void assertConnected() const;
    bool usingVisa() const { return rm_.has_value() && vi_.has_value(); }
    void enqueue(std::function<void(Done)> operation);
    void runNext();
    void runVisa(const VisaCommand& command, std::function<void(const VisaReply&)> done);
    void onVisaFinished(quint64 id, const VisaReply& reply);
    void connectPython(qint64 gpib, Done done);
    // `causes` tells why each interpreter tried was unusable; `tried` holds their files.
    void tryInterpreter(const QString& script, qint64 gpib, int index, QStringList causes, QStringList tried,
                        Done done);
    void onBridgeTimedOut(const QString& savedPath);
    void disconnectPython(Done done);
    QFuture<VnaResult> save(VisaCommand command, nlohmann::ordered_json bridgeRequest);

    Options options_;
    VnaInfo state_;
    std::optional<quint32> rm_;
    std::optional<quint32> vi_;
    QString idn_;

    BridgeClient* bridge_ = nullptr;
    QThread workerThread_;
    std::atomic<bool> abort_{false};
    quint64 nextCommandId_ = 1;
    std::map<quint64, std::function<void(const VisaReply&)>> visaWaiting_;

    std::deque<std::function<void(Done)>> queue_;
    bool busy_ = false;
    bool disconnecting_ = false;
    bool shuttingDown_ = false;
    bool tryingInterpreters_ = false;
    QFuture<void> disconnectFuture_;
};

}  // namespace korvex

Q_DECLARE_METATYPE(korvex::VnaInfo)
