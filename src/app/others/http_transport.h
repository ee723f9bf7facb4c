#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace korvex {

// What one HTTP exchange of the link-list client gave: the body (when it was kept) and its content
// type, or why the exchange failed.
struct HttpOutcome {
    QByteArray body;
    QByteArray contentType;
    QString failure;  // empty when the server answered 200
};

// The HTTP side of the link-list client. It lives in a module of its own that is loaded on the first
// exchange: the network library and the libraries it pulls in would otherwise be loaded, and paid
// for, at every start of the program.
class HttpTransport : public QObject {
  public:
    using QObject::QObject;
    ~HttpTransport() override = default;

    // Each exchange is cut off at `timeoutMs` and at `maxReplyBytes`, and ends in exactly one call
    // of `done` on the thread the transport lives in.
    // A GET without credentials: redirects are followed, but never to plain http.
    virtual void get(const QUrl& url, int timeoutMs, qint64 maxReplyBytes,
                     std::function<void(HttpOutcome)> done) = 0;
    // A POST of JSON with a bearer token: redirects are never followed; the body is not kept.
    virtual void postJson(const QUrl& url, const QByteArray& json, const QByteArray& bearerToken,
                          int timeoutMs, qint64 maxReplyBytes, std::function<void(HttpOutcome)> done) = 0;
};

// The module's one entry point: a new transport owned by `parent`.
using CreateHttpTransport = HttpTransport* (*)(QObject* parent);
inline constexpr const char* kCreateHttpTransportSymbol = "korvexCreateHttpTransport";

}  // namespace korvex
