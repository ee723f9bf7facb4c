#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace korvex {

class SettingsStore;

// The product's download page and contact address, kept in the settings store so that a
// deployment can point them elsewhere, and opened by the platform in the default browser or mail
// program. A stored value that is not a web address or a plain e-mail address is ignored in
// favour of the default: a setting must never make the drawer open a local file or a program.
class ExternalLinks {
  public:
    static constexpr const char* kDownloadUrlKey = "korvex_download_url";
    static constexpr const char* kContactEmailKey = "korvex_contact_email";
    static inline const QString kDefaultDownloadUrl = "https://korvex.example.com/download";
    static inline const QString kDefaultContactEmail = "support@korvex.example.com";
    static inline const QString kMailSubject = "Korvex Inquiry";

    // The process-wide instance the drawer and the About dialog use.
    static ExternalLinks& instance();

    QUrl downloadPageUrl() const;
    QString contactEmail() const;
    // "mailto:" the contact address with the subject as its query.
    QUrl contactMailUrl() const;

    // Opens the download page; a failure is not reported.
    void openDownloadPage() const;
    // Opens a new mail to the contact address; when the platform refuses, tries once more.
    void openContactMail() const;

    // The store the addresses are read from (the user's store unless replaced, for tests).
    void setSettingsStore(std::shared_ptr<SettingsStore> store);
    // How a link is handed to the platform (QDesktopServices unless replaced, for tests).
    std::function<bool(const QUrl&)> openUrl;

  private:
    ExternalLinks();
    SettingsStore& settings() const;

    mutable std::shared_ptr<SettingsStore> settings_;
};

}  // namespace korvex
