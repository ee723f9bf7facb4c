#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "info/video_clip_list.h"

namespace korvex {

class SettingsStore;

// The link list's settings: the local copy, whether it holds changes the server has not accepted
// yet, the server's base address and the administrator secret.
class VideoClipsStore {
  public:
    static inline const QString kListKey = "korvex_video_clips";
    // The secret as an administrator typed it into the settings; replaced by its salted hash at
    // the first read, so that it does not stay there in the clear.
    static inline const QString kAdminSecretKey = "korvex_admin_password";
    static inline const QString kAdminHashKey = "korvex_admin_password_hash";
    static inline const QString kServerKey = "korvex_video_clips_server";
    static inline const QString kPendingKey = "korvex_video_clips_pending";

    explicit VideoClipsStore(std::shared_ptr<SettingsStore> settings);

    // The local copy; empty when absent or unreadable.
    VideoClipList loadVideoClipsLocal() const;
    void saveVideoClips(const VideoClipList& list);

    // Set while local changes wait to be uploaded.
    bool hasPendingChanges() const;
    void setPendingChanges(bool pending);

    // The server's base address, trimmed; empty means there is no server.
    QString serverBase() const;

    // Administrator mode is offered only once a secret has been configured.
    bool hasAdminSecret();
    // The stored record of the secret, for a check run elsewhere by verifyAdminSecret: a record may
    // ask for millions of iterations, seconds of work that must not hold the window.
    QString adminSecretRecord();

    // Moves a secret typed into the settings over to its salted hash.
    void migrateAdminSecret();

  private:
    std::shared_ptr<SettingsStore> settings_;
};

// PBKDF2 with HMAC-SHA256 (RFC 8018): `bytes` bytes of key from a password and salt.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int bytes);

// A salted PBKDF2-SHA256 record of a secret: "pbkdf2-sha256$<iterations>$<salt>$<digest>", the last
// two in base64.
QString hashAdminSecret(const QString& secret);
// Whether `entered` is the secret of `record`, compared in constant time: the one check of an
// entered secret. False for a record that can't be read (an empty one among them) and for an empty
// entry, whatever the record.
bool verifyAdminSecret(const QString& record, const QString& entered);

}  // namespace korvex
