#include "others/video_clips_client.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "common/background_work.h"
#include "info/http_text.h"

namespace korvex {

namespace {

// One exchange in flight: its reply, the body read so far and why it was cut short, if it was.
struct Exchange {
    QByteArray body;
    QString abortReason;
};

// Reads the reply as it arrives, refusing more than the limit, and aborts it at the deadline.
std::shared_ptr<Exchange> watch(QNetworkReply* reply, int timeoutMs, bool keepBody) {
    auto ex = std::make_shared<Exchange>();
    auto cut = [reply, ex](const QString& why) {
        if (ex->abortReason.isEmpty()) ex->abortReason = why;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cut] {
        const QVariant len = reply->header(QNetworkRequest::ContentLengthHeader);
        if (len.isValid() && len.toLongLong() > VideoClipsClient::kMaxReplyBytes)
            cut("the reply is larger than 4 MiB");
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, ex, cut, keepBody] {
        const QByteArray chunk = reply->readAll();
        if (!keepBody) return;
        if (ex->body.size() + chunk.size() > VideoClipsClient::kMaxReplyBytes) {
            ex->body.clear();
            cut("the reply is larger than 4 MiB");
            return;
        }
        ex->body += chunk;
    });
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply,
                     [cut, timeoutMs] { cut(QString("no answer within %1 s").arg(timeoutMs / 1000.0)); });
    timer->start(timeoutMs);
    return ex;
}

QString failureOf(QNetworkReply* reply, const Exchange& ex) {
    if (!ex.abortReason.isEmpty()) return ex.abortReason;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return QString("the server answered %1").arg(status.toInt());
    if (reply->error() != QNetworkReply::NoError) return reply->errorString();
    return {};
}

VideoClipsClient::Download decodeDownload(const QByteArray& body, const QByteArray& contentType) {
    VideoClipsClient::Download out;
    try {
        const std::string text =
            decodeHttpBodyText(std::string_view(body.constData(), body.size()),
                               std::string_view(contentType.constData(), contentType.size()));
        out.list = decodeVideoClipList(text, false);
    } catch (const std::exception& e) {
        out.error = QString("the reply is not a link list (%1)").arg(QString::fromUtf8(e.what()));
    }
    return out;
}

bool hasControlCharacters(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

}  // namespace

VideoClipsClient::VideoClipsClient(QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

void VideoClipsClient::setTimeouts(int downloadMs, int uploadMs) {
    downloadTimeoutMs_ = downloadMs;
    uploadTimeoutMs_ = uploadMs;
}

QUrl VideoClipsClient::endpointFor(const QString& base) {
    const auto endpoint = videoClipsEndpoint(base.toStdString());
    if (!endpoint) return {};
    QUrl url(QString::fromStdString(*endpoint), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return {};
    return url;
}

bool VideoClipsClient::mayCarryToken(const QUrl& endpoint) {
    const QString scheme = endpoint.scheme().toLower();
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const QString host = endpoint.host();
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

void VideoClipsClient::fetch(const QString& base, std::function<void(Download)> done) {
    const QUrl url = endpointFor(base);
    if (url.isEmpty()) {
        QTimer::singleShot(0, this, [done] {
            done({std::nullopt, "the server address is not an http(s) URL"});
        });
        return;
    }
    QNetworkRequest req(url);
    // A download carries no credentials, so a redirect may be followed, but never to plain http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = nam_->get(req);
    auto ex = watch(reply, downloadTimeoutMs_, true);
    connect(reply, &QNetworkReply::finished, this, [this, reply, ex, done] {
        reply->deleteLater();
        const QString failure = failureOf(reply, *ex);
        if (!failure.isEmpty()) {
            done({std::nullopt, failure});
            return;
        }
        // Charset and JSON decoding run in a worker that gets plain bytes and gives back values.
        runInBackground(
            this,
            [body = ex->body, type = reply->rawHeader("Content-Type")] { return decodeDownload(body, type); },
            done);
    });
}

void VideoClipsClient::upload(const QString& base, const VideoClipList& list, const QString& token,
                              std::function<void(Upload)> done) {
    auto fail = [this, done](const QString& why) {
        QTimer::singleShot(0, this, [done, why] { done({false, why}); });
    };
    const QUrl url = endpointFor(base);
    if (url.isEmpty()) return fail("the server address is not an http(s) URL");
    if (!mayCarryToken(url)) return fail("the token is only sent over https");
    if (hasControlCharacters(token)) return fail("the token holds control characters");
    QNetworkRequest req(url);
    // The token must never follow a redirect to another address.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nam_->post(req, QByteArray::fromStdString(encodeVideoClipList(list)));
    auto ex = watch(reply, uploadTimeoutMs_, false);
    connect(reply, &QNetworkReply::finished, this, [reply, ex, done] {
        reply->deleteLater();
        const QString failure = failureOf(reply, *ex);
        done({failure.isEmpty(), failure});
    });
}

}  // namespace korvex
