/*
 * Parses each request out of a per-connection buffer once its headers and Content-Length body have
 * arrived, records it, asks the handler for a CannedReply and writes that reply after its delay
 * before closing the connection. Shared state is one QTcpServer on a system-chosen port, a
 * connection counter and the request list, which grows in arrival order and is read by tests
 * through requests().
 */
#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the link-list tests. It records every request, answers
// each with the reply its handler gives, and accepts at most `maxConnections` connections; it
// listens only while the test holds it.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>

struct RecordedRequest {
    QByteArray method, path, body;
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased

    // Compares against the lower-cased query, so lookup ignores case; gives the first match, or an
    // empty array when the header is absent.
    QByteArray header(const QByteArray& name) const {
        for (const auto& h : headers)
            if (h.first == name.toLower()) return h.second;
        return {};
    }
};

// With sendContentLength false the client can find the body's end only when the connection closes;
// delayMs postpones the write through a single-shot timer.
struct CannedReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    bool sendContentLength = true;
    bool neverAnswer = false;  // hold the connection open without a reply
    int delayMs = 0;
};

class LocalHttpServer {
  public:
    using Handler = std::function<CannedReply(const RecordedRequest&)>;

    // Port 0 lets the system pick a free port, which base() reports; if listen fails, listening()
    // is false.
    explicit LocalHttpServer(Handler handler, int maxConnections = 16)
        : handler_(std::move(handler)), maxConnections_(maxConnections) {
        server_ = std::make_unique<QTcpServer>();
        server_->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
    }
    ~LocalHttpServer() { server_->close(); }

    bool listening() const { return server_->isListening(); }
    QString base() const { return QString("http://127.0.0.1:%1").arg(server_->serverPort()); }
    const QList<RecordedRequest>& requests() const { return requests_; }
    int connections() const { return connections_; }

  private:
    void accept() {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            // connections_ counts every socket, rejected ones included, so with maxConnections 2
            // the third is aborted and connections() reports 3.
            if (++connections_ > maxConnections_) {
                s->abort();
                s->deleteLater();
                continue;
            }
            // Shared so the readyRead lambda keeps a partial request between reads on one
            // connection.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                // Aborts a client whose buffered data passes 8 MiB without the check below
                // completing a request.
                if (buffer->size() > 8 * 1024 * 1024) return s->abort();
                // Waits for the blank line that ends the headers; end is the index of its first
                // \r.
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                RecordedRequest req;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                // Lines split on \n keep their trailing \r, which trimmed removes; the request
                // line gives method then path.
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                req.method = first.value(0);
                req.path = first.value(1);
                qsizetype length = 0;
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    if (colon < 0) continue;
                    const QByteArray name = lines[i].left(colon).trimmed().toLower();
                    const QByteArray value = lines[i].mid(colon + 1).trimmed();
                    req.headers.append({name, value});
                    if (name == "content-length") length = value.toLongLong();
                }
                // Waits for the full body: it starts at end + 4, so a Content-Length of 5 needs
                // end + 9 bytes buffered.
                if (buffer->size() < end + 4 + length) return;
                req.body = buffer->mid(end + 4, length);
                // Cleared so a later readyRead on this socket starts a new request.
                buffer->clear();
                requests_.append(req);
                const CannedReply reply = handler_(req);
                if (reply.neverAnswer) return;
                // The socket can be deleted on disconnect before the delay runs out; the QPointer
                // turns that into a skipped reply.
                QPointer<QTcpSocket> guard(s);
                QTimer::singleShot(reply.delayMs, s, [guard, reply] {
                    if (guard) respond(guard, reply);
                });
            });
        }
    }

    static void respond(QTcpSocket* s, const CannedReply& r) {
        // Connection: close plus disconnectFromHost after writing give each connection a single
        // exchange.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " Test\r\nConnection: close\r\n";
        if (!r.contentType.isEmpty()) out += "Content-Type: " + r.contentType + "\r\n";
        if (r.sendContentLength) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        for (const auto& h : r.extraHeaders) out += h.first + ": " + h.second + "\r\n";
        out += "\r\n" + r.body;
        s->write(out);
        s->disconnectFromHost();
    }

    Handler handler_;
    int maxConnections_;
    int connections_ = 0;
    std::unique_ptr<QTcpServer> server_;
    QList<RecordedRequest> requests_;
};
