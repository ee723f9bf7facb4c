/*
 * Keeps the clip list's settings in a SettingsStore and guards the administrator secret with
 * salted PBKDF2-SHA256 records. hashAdminSecret writes a record with fresh random salt and the
 * current iteration count. verifyAdminSecret reads the scheme, count, salt and digest back out of
 * a record, derives again and compares. Both secret getters run migrateAdminSecret first, so a
 * secret typed in the clear is hashed and removed before it is read.
 */
#include "others/video_clips_store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include "info/admin_unlock.h"
#include "platform/settings_store.h"

namespace korvex {

namespace {
// Only new records use this count; verification takes the count stored in each record, so older
// records still verify after it changes.
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
const QString kScheme = "pbkdf2-sha256";

// Always 32 bytes, which is the digest length that verifyAdminSecret requires of a record.
QByteArray derive(const QString& secret, const QByteArray& salt, int iterations) {
    return pbkdf2Sha256(secret.toUtf8(), salt, iterations, kDigestBytes);
}
}  // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int bytes) {
    QByteArray key;
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, password);
    // Each block gives one 32-byte SHA-256 output, numbered from 1 as four big-endian bytes after
    // the salt: bytes=32 takes one block, while bytes=40 takes two (64 bytes), truncated to 40.
    for (quint32 block = 1; key.size() < bytes; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        // U1 is already in t, so the loop adds iterations-1 more; reset clears the data but keeps
        // the password as the key.
        for (int i = 1; i < iterations; ++i) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype j = 0; j < t.size(); ++j) t[j] = char(t[j] ^ u[j]);
        }
        key += t;
    }
    key.truncate(bytes);
    return key;
}

QString hashAdminSecret(const QString& secret) {
    QByteArray salt(kSaltBytes, '\0');
    // Fills the 16 salt bytes as four 32-bit words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(secret, salt, kIterations).toBase64())}
        .join('$');
}

bool verifyAdminSecret(const QString& record, const QString& entered) {
    // An empty secret is no secret: a record made from an empty entry must not let one in.
    if (entered.isEmpty()) return false;
    const QStringList parts = record.split('$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count comes from stored text, so it is bounded before it decides how much work derive
    // does.
    if (!ok || iterations < 1 || iterations > 10'000'000) return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty salt, or a digest that is not exactly 32 bytes, makes the record unreadable.
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes) return false;
    const QByteArray got = derive(entered, salt.decoded, iterations);
    return constantTimeEquals(std::string_view(got.constData(), got.size()),
                              std::string_view(digest.decoded.constData(), digest.decoded.size()));
}

VideoClipsStore::VideoClipsStore(std::shared_ptr<SettingsStore> settings) : settings_(std::move(settings)) {}

VideoClipList VideoClipsStore::loadVideoClipsLocal() const {
    const auto text = settings_->getString(kListKey);
    // A missing or empty entry gives an empty list, and so does an entry that decodeVideoClipList
    // throws on.
    if (!text || text->isEmpty()) return {};
    try {
        return decodeVideoClipList(text->toStdString(), true);
    } catch (const std::exception&) {
        return {};
    }
}

void VideoClipsStore::saveVideoClips(const VideoClipList& list) {
    settings_->setString(kListKey, QString::fromStdString(encodeVideoClipList(list)));
}

bool VideoClipsStore::hasPendingChanges() const {
    // Only the exact text "1" counts; setPendingChanges(false) removes the key rather than storing
    // another value.
    return settings_->getString(kPendingKey).value_or(QString()) == "1";
}

void VideoClipsStore::setPendingChanges(bool pending) {
    if (pending)
        settings_->setString(kPendingKey, "1");
    else
        settings_->remove(kPendingKey);
}

QString VideoClipsStore::serverBase() const {
    return settings_->getString(kServerKey).value_or(QString()).trimmed();
}

void VideoClipsStore::migrateAdminSecret() {
    const auto clear = settings_->getString(kAdminSecretKey);
    if (!clear) return;
    // An empty secret is no secret: it never enables administrator mode, so it is not carried over.
    if (!clear->isEmpty()) settings_->setString(kAdminHashKey, hashAdminSecret(*clear));
    // The clear entry is removed even when it was empty, and in that case any existing hash is
    // left as it was.
    settings_->remove(kAdminSecretKey);
}

bool VideoClipsStore::hasAdminSecret() {
    migrateAdminSecret();
    return !settings_->getString(kAdminHashKey).value_or(QString()).isEmpty();
}

QString VideoClipsStore::adminSecretRecord() {
    migrateAdminSecret();
    return settings_->getString(kAdminHashKey).value_or(QString());
}

}  // namespace korvex
