#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include "instrument/vna_clock.h"

namespace korvex {

// One command for the VISA worker, as plain values: the session handles travel as integers.
struct VisaCommand {
    QString cmd;                 // connect, disconnect, save_snp, save_snp_pna, get_image, get_image_pna
    std::optional<qint64> gpib;  // connect; 17 when absent
    quint32 rm = 0;              // disconnect
    quint32 vi = 0;              // every command but connect
    int numPorts = 0;            // save_snp, save_snp_pna
    QList<int> ports;            // save_snp, save_snp_pna
    QString path;                // saves and images
};

struct VisaReply {
    bool ok = false;
    QString error;                  // when not ok
    bool dllMissing = false;        // no VISA library could be loaded: try the bridge
    QString idn;                    // connect
    quint32 rm = 0;                 // connect
    quint32 vi = 0;                 // connect
    std::optional<QString> option;  // get_image_pna: the alternative that produced the image
    QString failure;                // set when the command itself failed (a missing function, shutdown)
};

// What a command run needs beside the command: where the library may come from, the clock of its
// waits and the flag that cuts it short when the service shuts down.
struct VisaRunContext {
    QStringList libraryCandidates;
    std::shared_ptr<VnaClock> clock;
    const std::atomic<bool>* abort = nullptr;
};

// Runs one command from start to end on the calling thread and returns its reply. Instrument
// failures are replies; a missing library function or an abort throws std::runtime_error.
VisaReply visaIsolateCommand(const VisaCommand& command, const VisaRunContext& context);

// The thread name of a command's run: "visa-connect", "visa-save-snp", ...
QString visaWorkerName(const QString& cmd);

// Lives on the service's worker thread; commands arrive by queued signal and run one at a time
// in arrival order, so one session never sees two commands at once.
class VisaWorker : public QObject {
    Q_OBJECT
  public:
    explicit VisaWorker(VisaRunContext context) : context_(std::move(context)) {}

  public slots:
    void run(quint64 id, const korvex::VisaCommand& command);

  signals:
    void finished(quint64 id, const korvex::VisaReply& reply);

  private:
    VisaRunContext context_;
};

}  // namespace korvex

Q_DECLARE_METATYPE(korvex::VisaCommand)
Q_DECLARE_METATYPE(korvex::VisaReply)
