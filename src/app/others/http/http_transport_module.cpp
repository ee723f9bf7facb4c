// The network library is linked into this module alone; the program loads it on its first exchange.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "others/http_transport.h"

namespace korvex {

namespace {

// One exchange in flight: the body read so far and why it was cut short, if it was.
struct Exchange {
    // Filled only when the body is kept, and cleared as soon as the size limit is crossed.
    QByteArray body;
    // The first reason to cut the exchange short; empty while it hasn't been cut.
    QString abortReason;
};

// Whole mebibytes are written as MiB, and anything else in bytes. For example, 2097152 gives "2
// MiB" and 1500 gives "1500 bytes".
QString sizeText(qint64 bytes) {
    if (bytes % (1024 * 1024) == 0) return QString("%1 MiB").arg(bytes / (1024 * 1024));
    return QString("%1 bytes").arg(bytes);
}

// Reads the reply as it arrives, refusing more than the limit, and aborts it at the deadline.
std::shared_ptr<Exchange> watch(QNetworkReply* reply, int timeoutMs, qint64 maxReplyBytes, bool keepBody) {
    auto ex = std::make_shared<Exchange>();
    // Records a reason only if none is set yet, so a later timeout can't overwrite an earlier size
    // abort. It then aborts the reply, which leads to `finished`.
    auto cut = [reply, ex](const QString& why) {
        if (ex->abortReason.isEmpty()) ex->abortReason = why;
        reply->abort();
    };
    const QString tooLarge = "the reply is larger than " + sizeText(maxReplyBytes);
    // The declared Content-Length is checked as soon as headers arrive, so a reply that admits to
    // being too large is refused before its body is read. A reply without that header is caught
    // later by the per-chunk check.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cut, maxReplyBytes, tooLarge] {
        const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid() && len.toLongLong() > maxReplyBytes) cut(tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, ex, cut, keepBody, maxReplyBytes, tooLarge] {
        // Data is read even when the body isn't kept, which drains it from the reply; it is then
        // thrown away.
        const QByteArray chunk = reply->readAll();
        if (!keepBody) return;
        // For example, with a 1 MiB limit, 900 KiB held and a 200 KiB chunk arriving, the total
        // exceeds the limit, so the body is emptied and the exchange is cut.
        if (ex->body.size() + chunk.size() > maxReplyBytes) {
            ex->body.clear();
            cut(tooLarge);
            return;
        }
        ex->body += chunk;
    });
    // The timer is a child of the reply and is deleted with it. It is started once and never
    // restarted, so the deadline covers the whole exchange, not idle time between chunks.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply,
                     [cut, timeoutMs] { cut(QString("no answer within %1 s").arg(timeoutMs / 1000.0)); });
    timer->start(timeoutMs);
    return ex;
}

QString failureOf(QNetworkReply* reply, const Exchange& ex) {
    // Precedence runs from the recorded abort reason, to any status other than 200, to a network
    // error. An empty result means success.
    if (!ex.abortReason.isEmpty()) return ex.abortReason;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) return QString("the server answered %1").arg(status.toInt());
    if (reply->error() != QNetworkReply::NoError) return reply->errorString();
    return {};
}

class NetworkHttpTransport final : public HttpTransport {
  public:
    explicit NetworkHttpTransport(QObject* parent) : HttpTransport(parent), nam_(new QNetworkAccessManager(this)) {}

    void get(const QUrl& url, int timeoutMs, qint64 maxReplyBytes, std::function<void(HttpOutcome)> done) override {
        QNetworkRequest req(url);
        // Redirects are followed except those that would lead from https to http.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        finish(nam_->get(req), timeoutMs, maxReplyBytes, true, std::move(done));
    }

    void postJson(const QUrl& url, const QByteArray& json, const QByteArray& bearerToken, int timeoutMs,
                  qint64 maxReplyBytes, std::function<void(HttpOutcome)> done) override {
        QNetworkRequest req(url);
        // The token must never follow a redirect to another address.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setRawHeader("Content-Type", "application/json");
        req.setRawHeader("Authorization", "Bearer " + bearerToken);
        finish(nam_->post(req, json), timeoutMs, maxReplyBytes, false, std::move(done));
    }

  private:
    void finish(QNetworkReply* reply, int timeoutMs, qint64 maxReplyBytes, bool keepBody,
                std::function<void(HttpOutcome)> done) {
        // `watch` connects its handlers before `finished` is connected. The shared Exchange stays
        // alive for as long as any lambda holds it.
        auto ex = watch(reply, timeoutMs, maxReplyBytes, keepBody);
        connect(reply, &QNetworkReply::finished, this, [reply, ex, done = std::move(done)] {
            // The reply, and the timer with it, is deleted after this handler returns, so it can
            // still be read below.
            reply->deleteLater();
            HttpOutcome out;
            out.failure = failureOf(reply, *ex);
            // The body and content type are filled only on success; a failed outcome carries
            // nothing but `failure`.
            if (out.failure.isEmpty()) {
                out.body = std::move(ex->body);
                out.contentType = reply->rawHeader("Content-Type");
            }
            done(std::move(out));
        });
    }

    QNetworkAccessManager* nam_;
};

}  // namespace

}  // namespace korvex

// An unmangled exported symbol whose name matches `kCreateHttpTransportSymbol`, so the loader can
// find it by that string. The new transport belongs to `parent`.
extern "C" Q_DECL_EXPORT korvex::HttpTransport* korvexCreateHttpTransport(QObject* parent) {
    return new korvex::NetworkHttpTransport(parent);
}
