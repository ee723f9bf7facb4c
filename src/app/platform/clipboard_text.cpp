#include "platform/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#ifdef KORVEX_HAS_XCB
#include <poll.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace korvex {

namespace {

constexpr char kPngType[] = "image/png";

// A picture offered to other programs only as its PNG bytes, while this program's own readers of
// the clipboard still find an image in it (decoded when one asks).
class PngMimeData : public QMimeData {
  public:
    explicit PngMimeData(const QByteArray& png) { setData(kPngType, png); }

    bool hasFormat(const QString& type) const override {
        return type == QLatin1String(kImageType) || QMimeData::hasFormat(type);
    }

#ifdef Q_OS_WIN
    // Windows programs paste a device-independent bitmap, which the toolkit makes from the image
    // without encoding it.
    QStringList formats() const override {
        return QMimeData::formats() << QLatin1String(kImageType);
    }
#endif

  protected:
    QVariant retrieveData(const QString& type, QMetaType wanted) const override {
        if (type == QLatin1String(kImageType)) return QImage::fromData(data(kPngType), "PNG");
        return QMimeData::retrieveData(type, wanted);
    }

  private:
    static constexpr char kImageType[] = "application/x-qt-image";
};

// What the clipboard holds: a text offered under its text names, or a PNG picture.
enum class ClipboardKind { text, png };

QMimeData* textMimeData(const QByteArray& utf8) {
    auto* mime = new QMimeData;
    // Both names share the one buffer; the first is what most programs ask for by name.
    mime->setData("text/plain;charset=utf-8", utf8);
    mime->setData("text/plain", utf8);
    return mime;
}

#ifdef KORVEX_HAS_XCB

// Data up to this size the toolkit sends in one request at no cost worth a thread.
constexpr qsizetype kSentByWorker = 256 * 1024;
// One piece of an incremental transfer: small enough that the server never stalls on it.
constexpr qsizetype kPiece = 256 * 1024;
// A requestor that takes no piece for this long has gone away.
constexpr qint64 kStallMs = 5000;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply ? reply->owner : XCB_NONE;
}

struct Request {
    xcb_window_t owner;
    xcb_window_t requestor;
    xcb_atom_t selection;
    xcb_atom_t target;
    xcb_atom_t property;
    xcb_timestamp_t time;
};

void notifyRequestor(xcb_connection_t* c, const Request& r) {
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = r.time;
    ev.requestor = r.requestor;
    ev.selection = r.selection;
    ev.target = r.target;
    ev.property = r.property;
    std::array<char, 32> event{};  // every event sent is 32 bytes long
    std::memcpy(event.data(), &ev, sizeof ev);
    xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, event.data());
}

// Sends `bytes` to one requestor through a connection of this thread's own, by the incremental
// protocol: the size first, then a piece each time the requestor has taken the previous one.
void sendBytes(const Request& r, QByteArray bytes, bool latin1, const QByteArray& display, xcb_atom_t incr,
               const std::atomic<bool>& stop) {
    // The older text targets are Latin-1; what it cannot hold becomes '?', as the toolkit does it.
    if (latin1) bytes = QString::fromUtf8(bytes).toLatin1();
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c)) return;
    const auto size = static_cast<uint32_t>(bytes.size());
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, r.requestor, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, incr, 32, 1, &size);
    notifyRequestor(c, r);
    xcb_flush(c);
    qsizetype offset = 0;
    bool ended = false;  // the empty piece is written
    QElapsedTimer quiet;
    quiet.start();
    while (!stop.load() && quiet.elapsed() < kStallMs && !xcb_connection_has_error(c)) {
        pollfd wait{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&wait, 1, 100);
        while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
            const Reply<xcb_generic_event_t> event(raw, &std::free);
            const int type = event->response_type & 0x7f;
            if (type == 0) return;  // the requestor's window is gone
            if (type != XCB_PROPERTY_NOTIFY) continue;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->window != r.requestor || change->atom != r.property ||
                change->state != XCB_PROPERTY_DELETE)
                continue;
            // The connection is closed only once the requestor has taken the empty piece too:
            // closed at once, the empty piece was now and then never seen and the paste hung.
            if (ended) return;
            const qsizetype piece = std::min(kPiece, bytes.size() - offset);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, r.target, 8,
                                static_cast<uint32_t>(piece), bytes.constData() + offset);
            xcb_flush(c);
            offset += piece;
            ended = piece == 0;
            quiet.restart();
        }
    }
}

// Takes the requests of other programs for the clipboard's large text or picture out of the
// toolkit's hands and gives each to a worker. Everything else (the list of targets, small data,
// other forms) the toolkit serves as before.
class XcbClipboardSender : public QObject, public QAbstractNativeEventFilter {
  public:
    static XcbClipboardSender* instance() {
        static QPointer<XcbClipboardSender> sender;
        if (!sender && qGuiApp) sender = new XcbClipboardSender(qGuiApp);
        return sender;
    }

    // Serves `bytes` (UTF-8 text or a PNG picture) while `mime` is the clipboard's content.
    void serve(QMimeData* mime, const QByteArray& bytes, ClipboardKind kind) {
        if (!sameServer()) return;
        served_ = mime;
        bytes_ = bytes;
        kind_ = kind;
        connect(mime, &QObject::destroyed, this, [this, mime] {
            if (served_ == mime || !served_) bytes_.clear();
        });
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (!served_ || type != "xcb_generic_event_t" || stop_.load()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) return false;
        const auto* req = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (req->selection != atoms_.clipboard) return false;
        bool latin1 = false;
        if (kind_ == ClipboardKind::png) {
            if (req->target != atoms_.png) return false;
        } else {
            const bool utf8 = req->target == atoms_.utf8String || req->target == atoms_.textPlain ||
                              req->target == atoms_.textPlainUtf8;
            latin1 = req->target == XCB_ATOM_STRING || req->target == atoms_.text;
            if (!utf8 && !latin1) return false;
        }
        // An old client names no property: the target's name serves as one.
        const Request r{req->owner,
                        req->requestor,
                        req->selection,
                        req->target,
                        req->property != XCB_ATOM_NONE ? req->property : req->target,
                        req->time};
        pool_.start([r, bytes = bytes_, latin1, display = display_, incr = atoms_.incr, stop = &stop_] {
            sendBytes(r, bytes, latin1, display, incr, *stop);
        });
        return true;
    }

  private:
    explicit XcbClipboardSender(QObject* parent) : QObject(parent) {
        pool_.setMaxThreadCount(4);
        qGuiApp->installNativeEventFilter(this);
        connect(qGuiApp, &QCoreApplication::aboutToQuit, this, &XcbClipboardSender::finish);
    }
    ~XcbClipboardSender() override { finish(); }

    void finish() {
        stop_ = true;
        pool_.waitForDone();
    }

    // The workers reach the server through $DISPLAY; they serve only when that is the server the
    // window is on, which owns the clipboard there as here.
    bool sameServer() {
        if (checked_) return same_;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* window = x11 ? x11->connection() : nullptr;
        if (!window) return false;
        checked_ = true;
        atoms_ = {internAtom(window, "CLIPBOARD"),  internAtom(window, "UTF8_STRING"),
                  internAtom(window, "text/plain"), internAtom(window, "text/plain;charset=utf-8"),
                  internAtom(window, "TEXT"),       internAtom(window, "INCR"),
                  internAtom(window, kPngType)};
        display_ = qgetenv("DISPLAY");
        xcb_connection_t* own = xcb_connect(display_.isEmpty() ? nullptr : display_.constData(), nullptr);
        const auto disconnect = qScopeGuard([own] { xcb_disconnect(own); });
        const xcb_window_t owner = selectionOwner(window, atoms_.clipboard);
        same_ = !xcb_connection_has_error(own) && owner != XCB_NONE &&
                selectionOwner(own, atoms_.clipboard) == owner;
        return same_;
    }

    struct Atoms {
        xcb_atom_t clipboard = XCB_ATOM_NONE;
        xcb_atom_t utf8String = XCB_ATOM_NONE;
        xcb_atom_t textPlain = XCB_ATOM_NONE;
        xcb_atom_t textPlainUtf8 = XCB_ATOM_NONE;
        xcb_atom_t text = XCB_ATOM_NONE;
        xcb_atom_t incr = XCB_ATOM_NONE;
        xcb_atom_t png = XCB_ATOM_NONE;
    } atoms_;
    QByteArray display_;
    bool checked_ = false;
    bool same_ = false;
    QPointer<QMimeData> served_;
    QByteArray bytes_;
    ClipboardKind kind_ = ClipboardKind::text;
    QThreadPool pool_;
    std::atomic<bool> stop_{false};
};

#endif

// Leaves `bytes` (the content of `mime`) to a worker on X11 when they are too large for the
// toolkit to send without stalling the window; elsewhere the toolkit sends them.
void sendLargeByWorker(QMimeData* mime, const QByteArray& bytes, ClipboardKind kind) {
#ifdef KORVEX_HAS_XCB
    if (bytes.size() > kSentByWorker && QGuiApplication::platformName() == QLatin1String("xcb"))
        if (XcbClipboardSender* sender = XcbClipboardSender::instance()) sender->serve(mime, bytes, kind);
#else
    Q_UNUSED(mime);
    Q_UNUSED(bytes);
    Q_UNUSED(kind);
#endif
}

}  // namespace

void putTextOnClipboard(QByteArray utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    QMimeData* mime = textMimeData(utf8);
    clipboard->setMimeData(mime);
    sendLargeByWorker(mime, utf8, ClipboardKind::text);
}

bool putPngOnClipboard(QByteArray png) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || png.isEmpty()) return false;
    auto* mime = new PngMimeData(png);
    clipboard->setMimeData(mime);
    // The platform may refuse the data without saying so; read it back to know.
    const QMimeData* held = clipboard->mimeData();
    if (!held || !held->hasFormat(kPngType)) return false;
    sendLargeByWorker(mime, png, ClipboardKind::png);
    return true;
}

}  // namespace korvex
