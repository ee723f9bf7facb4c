/*
 * Runs one VISA command to its end on the calling thread. It loads the library, then either opens
 * a resource manager and an instrument session, closes them, or drives a save or image chain over
 * a session opened earlier. VisaTransport adapts the library's write and read to ScpiTransport. It
 * checks the abort flag before each transfer and around each wait, and throws VisaAborted so the
 * command ends at its next step. Session handles leave only as integers in the reply, and
 * VisaWorker::run turns anything thrown into the reply's failure text.
 */
#include "instrument/visa_worker.h"

#include <stdexcept>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QThread>

#include "instrument/local_file.h"
#include "instrument/scpi_session.h"
#include "instrument/visa_library.h"
#include "instrument/vna_chains.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

class VisaAborted : public std::runtime_error {
  public:
    VisaAborted() : std::runtime_error("Cancelled: the instrument service is shutting down") {}
};

// SCPI over one VISA session. Buffers are zero-filled per call and freed when it returns.
class VisaTransport : public ScpiTransport {
  public:
    // Holds references only, so the library and context must outlive the transport; here it lives
    // on the stack of one command run.
    VisaTransport(const VisaLibrary& library, visa::Session vi, const VisaRunContext& context)
        : library_(library), vi_(vi), context_(context) {}

    std::int32_t write(std::string_view bytes) override {
        checkAbort();
        visa::UInt32 written = 0;
        return library_.write(vi_, reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<visa::UInt32>(bytes.size()), &written);
    }

    // The buffer is cut to the count the library reports, clamped to `count`, and returned with
    // the status even when that status is an error.
    ScpiRead read(std::size_t count) override {
        checkAbort();
        ScpiRead result;
        std::vector<std::uint8_t> buffer(count, 0);
        visa::UInt32 got = 0;
        result.status = library_.read(vi_, buffer.data(), static_cast<visa::UInt32>(count), &got);
        buffer.resize(std::min<std::size_t>(got, count));
        result.bytes = std::move(buffer);
        return result;
    }

    // The second check turns the clock's early return on abort into VisaAborted, instead of
    // letting the chain go on as if the full wait had passed.
    void wait(std::chrono::milliseconds duration) override {
        checkAbort();
        context_.clock->sleep(duration, *context_.abort);
        checkAbort();
    }

  private:
    void checkAbort() const {
        if (context_.abort->load()) throw VisaAborted();
    }

    const VisaLibrary& library_;
    visa::Session vi_;
    const VisaRunContext& context_;
};

// An empty string means the data did not load as BMP or could not be written as PNG.
std::string bmpToPng(std::string_view bmp) {
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<int>(bmp.size()), "BMP"))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return {};
    return png.toStdString();
}

VisaReply fail(const QString& error) {
    VisaReply reply;
    reply.error = error;
    return reply;
}

VisaReply fromChain(const ChainReply& chain) {
    VisaReply reply;
    reply.ok = chain.ok;
    reply.error = QString::fromStdString(chain.error);
    if (chain.option) reply.option = QString::fromStdString(*chain.option);
    return reply;
}

// The address defaults to 17, so a command without one opens GPIB0::17::INSTR. A failed open
// closes the resource manager, and a failed *IDN? closes both handles. On success both stay open
// and travel back in the reply for later commands.
VisaReply runConnect(const VisaLibrary& library, const VisaCommand& command, const VisaRunContext& context) {
    const qint64 address = command.gpib.value_or(17);
    visa::Session rm = 0;
    const visa::Status rmStatus = library.openDefaultRM(&rm);
    if (rmStatus < 0) return fail("viOpenDefaultRM failed: " + library.statusText(rmStatus));

    const QString resource = QString("GPIB0::%1::INSTR").arg(address);
    const QByteArray resourceBytes = resource.toUtf8();
    visa::Session vi = 0;
    const visa::Status openStatus = library.open(rm, resourceBytes.constData(), 0, 0, &vi);
    if (openStatus < 0) {
        library.close(rm);
        return fail("viOpen " + resource + " failed: " + library.statusText(openStatus));
    }
    library.setAttribute(vi, visa::kAttrTimeoutValue, 10000);

    VisaTransport transport(library, vi, context);
    ScpiSession session(transport);
    const std::optional<std::string> idn = session.query("*IDN?");
    if (!idn) {
        library.close(vi);
        library.close(rm);
        return fail(QString::fromUtf8("*IDN? failed — please check the device connection"));
    }
    VisaReply reply;
    reply.ok = true;
    const std::string_view trimmed = trim(*idn);
    reply.idn = QString::fromLatin1(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    reply.rm = rm;
    reply.vi = vi;
    return reply;
}

}  // namespace

// The PNA variants share their base command's name, so save_snp_pna gives visa-save-snp; any other
// text is prefixed as it stands.
QString visaWorkerName(const QString& cmd) {
    if (cmd == "connect") return "visa-connect";
    if (cmd == "disconnect") return "visa-disconnect";
    if (cmd.startsWith("save_snp")) return "visa-save-snp";
    if (cmd.startsWith("get_image")) return "visa-get-image";
    return "visa-" + cmd;
}

// A library that does not load gives a reply with dllMissing set, which the service takes as its
// cue to try the bridge; a loaded library lacking a needed function throws instead.
VisaReply visaIsolateCommand(const VisaCommand& command, const VisaRunContext& context) {
    const std::shared_ptr<const VisaLibrary> library = VisaLibrary::load(context.libraryCandidates);
    if (!library) {
        VisaReply reply =
            fail("NI-VISA DLL (visa64.dll) not found.\nPlease install NI-VISA or a GPIB-USB driver.");
        reply.dllMissing = true;
        return reply;
    }
    library->requireFunctions();

    if (command.cmd == "connect") return runConnect(*library, command, context);
    // The instrument session closes before the resource manager; close statuses are not looked at,
    // and the reply is ok regardless.
    if (command.cmd == "disconnect") {
        library->close(command.vi);
        library->close(command.rm);
        VisaReply reply;
        reply.ok = true;
        return reply;
    }

    const bool snp = command.cmd == "save_snp" || command.cmd == "save_snp_pna";
    const bool image = command.cmd == "get_image" || command.cmd == "get_image_pna";
    if (!snp && !image) return fail("Unknown command: " + command.cmd);

    VisaTransport transport(*library, command.vi, context);
    ScpiSession session(transport);
    const std::filesystem::path path = pathFromUtf8(command.path.toStdString());
    if (snp) {
        const std::vector<int> ports(command.ports.begin(), command.ports.end());
        return fromChain(command.cmd == "save_snp" ? saveSnpEna(session, command.numPorts, ports, path)
                                                   : saveSnpPna(session, command.numPorts, ports, path));
    }
    return fromChain(command.cmd == "get_image" ? getImageEna(session, path, bmpToPng)
                                                : getImagePna(session, path, bmpToPng));
}

// finished is emitted with the caller's id on every path, so the service always finds its waiting
// callback. A throw replaces any partial reply with one holding only the failure text, or a fixed
// text when what() is empty.
void VisaWorker::run(quint64 id, const VisaCommand& command) {
    QThread::currentThread()->setObjectName(visaWorkerName(command.cmd));
    VisaReply reply;
    try {
        reply = visaIsolateCommand(command, context_);
    } catch (const std::exception& e) {
        reply = VisaReply{};
        reply.failure = QString::fromStdString(e.what());
        if (reply.failure.isEmpty()) reply.failure = "VISA worker failed";
    }
    emit finished(id, reply);
}

}  // namespace korvex
