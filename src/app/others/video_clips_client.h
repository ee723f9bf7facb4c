#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "info/video_clip_list.h"
#include "others/http_transport.h"


namespace korvex {

// The link-list server: GET of "<base>/video-clips" without credentials, POST of the whole list with
// a bearer token. Each exchange has a bounded time and a bounded reply, and ends in exactly one
// call of its completion, on the interface thread.
class VideoClipsClient : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDownloadTimeoutMs = 5000;
    static constexpr int kUploadTimeoutMs = 10000;
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    struct Download {
        std::optional<VideoClipList> list;  // nothing on any failure
        QString error;                      // why, when there is no list
    };
    struct Upload {
        bool ok = false;  // the server answered 200
        QString error;
    };

    explicit VideoClipsClient(QObject* parent = nullptr);

    // Shorter limits for tests; the program keeps the defaults.
    void setTimeouts(int downloadMs, int uploadMs);

    void fetch(const QString& base, std::function<void(Download)> done);
    void upload(const QString& base, const VideoClipList& list, const QString& token,
                std::function<void(Upload)> done);

    // The server's address for a base, or an empty URL when the base is blank or not http(s).
    static QUrl endpointFor(const QString& base);
    // The bearer token travels only over https, or to this machine (for a local test server).
    static bool mayCarryToken(const QUrl& endpoint);

  private:
    // The transport, loaded on the first exchange; nothing, with `why` set, when it cannot be.
    HttpTransport* transport(QString* why);

    HttpTransport* transport_ = nullptr;
    int downloadTimeoutMs_ = kDownloadTimeoutMs;
    int uploadTimeoutMs_ = kUploadTimeoutMs;
};

}  // namespace korvex
