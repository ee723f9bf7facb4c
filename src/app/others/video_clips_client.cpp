/*
 * Talks to the link-list server through an HttpTransport loaded at run time from a separate
 * module: fetch downloads and decodes the list, and upload posts it with a token. Both check the
 * address with endpointFor first and get the transport from transport(), which loads it once and
 * caches it in transport_. Failures found before a request is made are reported through a
 * zero-delay timer, so a completion never runs inside the call that started it. A download's body
 * is decoded on a worker by runInBackground before done sees it.
 */
#include "others/video_clips_client.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <arpa/inet.h>
#include <cstring>

#include "common/background_work.h"
#include "info/http_text.h"

namespace korvex {

namespace {

// Runs on a worker. Any exception from charset or list decoding becomes the error text and leaves
// list empty, so a malformed reply never escapes as an exception.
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

// True for 127.0.0.0/8, ::1 and IPv4 loopback written as an IPv6 address.
bool isLoopbackAddress(const QString& host) {
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (reinterpret_cast<const unsigned char*>(&v4)[0]) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(v6.s6_addr, loopback, 16) == 0) return true;
    return std::memcmp(v6.s6_addr, mappedPrefix, 12) == 0 && v6.s6_addr[12] == 127;
}

bool hasControlCharacters(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

}  // namespace

VideoClipsClient::VideoClipsClient(QObject* parent) : QObject(parent) {}

HttpTransport* VideoClipsClient::transport(QString* why) {
    if (transport_) return transport_;
    // Beside the program, where it is built and installed, else through the dynamic loader's own
    // search (its path variable, the system folders and its cache; never the working folder). Never
    // from where it was built: once that folder is gone, anyone who makes it again runs code here.
    const QString besideProgram = QCoreApplication::applicationDirPath() + "/" KORVEX_HTTP_MODULE_NAME;
    QLibrary module(QFileInfo::exists(besideProgram) ? besideProgram : QStringLiteral(KORVEX_HTTP_MODULE_NAME));
    auto create = reinterpret_cast<CreateHttpTransport>(module.resolve(kCreateHttpTransportSymbol));
    // On failure transport_ stays null, so the next exchange tries the load again.
    if (!create) {
        *why = "the network module cannot be loaded (" + module.errorString() + ")";
        return nullptr;
    }
    transport_ = create(this);
    return transport_;
}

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
    return host.compare("localhost", Qt::CaseInsensitive) == 0 || isLoopbackAddress(host);
}

void VideoClipsClient::fetch(const QString& base, std::function<void(Download)> done) {
    const QUrl url = endpointFor(base);
    if (url.isEmpty()) {
        QTimer::singleShot(0, this, [done] {
            done({std::nullopt, "the server address is not an http(s) URL"});
        });
        return;
    }
    QString why;
    HttpTransport* http = transport(&why);
    if (!http) {
        QTimer::singleShot(0, this, [done, why] { done({std::nullopt, why}); });
        return;
    }
    // A non-empty failure text marks the exchange as failed, and the body is then never decoded.
    http->get(url, downloadTimeoutMs_, kMaxReplyBytes, [this, done](HttpOutcome out) {
        if (!out.failure.isEmpty()) {
            done({std::nullopt, out.failure});
            return;
        }
        // Charset and JSON decoding run in a worker that gets plain bytes and gives back values.
        runInBackground(
            this,
            [body = std::move(out.body), type = std::move(out.contentType)] { return decodeDownload(body, type); },
            done);
    });
}

void VideoClipsClient::upload(const QString& base, const VideoClipList& list, const QString& token,
                              std::function<void(Upload)> done) {
    // Every refusal goes through a zero-delay timer, so done runs only after upload has returned;
    // `return fail(...)` compiles because both return void.
    auto fail = [this, done](const QString& why) {
        QTimer::singleShot(0, this, [done, why] { done({false, why}); });
    };
    // The checks run before the transport is asked for, so a bad address or token never loads the
    // module or starts a request.
    const QUrl url = endpointFor(base);
    if (url.isEmpty()) return fail("the server address is not an http(s) URL");
    if (!mayCarryToken(url)) return fail("the token is only sent over https");
    if (hasControlCharacters(token)) return fail("the token holds control characters");
    QString why;
    HttpTransport* http = transport(&why);
    if (!http) return fail(why);
    // ok is simply the absence of a failure text.
    http->postJson(url, QByteArray::fromStdString(encodeVideoClipList(list)), token.toUtf8(), uploadTimeoutMs_,
                   kMaxReplyBytes, [done](HttpOutcome out) { done({out.failure.isEmpty(), out.failure}); });
}

}  // namespace korvex
