/*
 * Resolves the download page and the contact address from the settings store, falls back to the
 * built-in defaults when a stored value fails its check, and hands the result to the replaceable
 * openUrl function. The store is made on the first lookup unless one was set; a store set later
 * replaces it for every later lookup.
 */
#include "shell/external_links.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrlQuery>

#include "platform/settings_store.h"

namespace korvex {

ExternalLinks& ExternalLinks::instance() {
    // A function-local static: built on the first call and shared by every caller until the
    // process ends.
    static ExternalLinks links;
    return links;
}

ExternalLinks::ExternalLinks() : openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

void ExternalLinks::setSettingsStore(std::shared_ptr<SettingsStore> store) {
    settings_ = std::move(store);
}

SettingsStore& ExternalLinks::settings() const {
    // Made on demand; settings_ is mutable so that the const getters can do this.
    if (!settings_) settings_ = std::make_shared<SettingsStore>();
    return *settings_;
}

QUrl ExternalLinks::downloadPageUrl() const {
    if (auto stored = settings().getString(kDownloadUrlKey)) {
        // StrictMode makes malformed input invalid instead of repairing it, and a value with
        // another scheme or without a host falls through to the default.
        const QUrl url(stored->trimmed(), QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty())
            return url;
    }
    return QUrl(kDefaultDownloadUrl);
}

QString ExternalLinks::contactEmail() const {
    // One address, no display name, no query of its own: nothing that a mail link could carry further.
    static const QRegularExpression plainAddress(R"(^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$)");
    if (auto stored = settings().getString(kContactEmailKey)) {
        const QString address = stored->trimmed();
        if (plainAddress.match(address).hasMatch()) return address;
    }
    return kDefaultContactEmail;
}

QUrl ExternalLinks::contactMailUrl() const {
    QUrl url;
    url.setScheme("mailto");
    // The address is the path, so the link carries no authority part.
    url.setPath(contactEmail());
    QUrlQuery query;
    // QUrlQuery encodes the subject, spaces included.
    query.addQueryItem("subject", kMailSubject);
    url.setQuery(query);
    return url;
}

void ExternalLinks::openDownloadPage() const {
    openUrl(downloadPageUrl());
}

void ExternalLinks::openContactMail() const {
    const QUrl url = contactMailUrl();
    // The second call is made only when the first returns false.
    if (!openUrl(url)) openUrl(url);
}

}  // namespace korvex
