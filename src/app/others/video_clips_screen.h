#pragma once

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "info/admin_unlock.h"
#include "info/video_clip_list.h"
#include "rf/step_outcome.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace korvex {

class MessageBar;
class VideoClipsClient;
class VideoClipsStore;

// What the clip list needs from outside: its settings, the server client (which outlives the
// screen, so that an upload under way still settles the pending flag), how links are opened, and
// the clock of the title taps. Tests put their own in.
struct VideoClipsServices {
    std::shared_ptr<VideoClipsStore> store;
    VideoClipsClient* client = nullptr;
    std::function<bool(const QUrl&)> openUrl;                    // the default browser when unset
    std::function<std::chrono::steady_clock::time_point()> now;  // the steady clock when unset
    std::function<void(QWidget*)> onOpenMenu;                    // the title bar's "Menu"
};

// The list of video clips and links, shown inside the Others tab. It shows the local copy at once
// and replaces it with the server's list when the download succeeds, except while local changes
// are still waiting to be uploaded: then the user decides. Administrator mode, opened by five quick
// taps on the title and the configured secret, adds, edits and removes entries.
class VideoClipsScreen : public QWidget {
    Q_OBJECT
  public:
    VideoClipsScreen(std::function<void()> onClose, VideoClipsServices services, QWidget* parent = nullptr);

    const VideoClipList& items() const { return _items; }
    bool isLoading() const { return _loading; }
    bool _isAdminMode() const { return _adminMode; }

    void _onTitleTap();
    void _launchUrl(const QString& url);
    void _showAddDialog();
    void _showEditDialog(int index);
    void _confirmRemove(int index);
    void _close();

  signals:
    // Every transient message, as it is shown.
    void messageShown(const QString& text, const QColor& background);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void _load();
    void _refreshFromServer();
    void _save(const VideoClipList& list);
    void _upload(const VideoClipList& list);
    void _showAdminPasswordDialog(std::function<void(std::optional<QString>)> done);
    void askToReplaceUnsyncedChanges(const VideoClipList& serverList);
    // A step's outcome on the window's message line (MessageBar::showOutcome).
    void showMessage(const QString& text, StepOutcome outcome = StepOutcome::done);
    // The window's message line when the screen is in one, else none: what the server or a worker
    // answers joins the notice of the step that asked (inCurrentStep).
    MessageBar* windowBar() const;
    void rebuild();
    QWidget* makeCard(int index);
    void appendCards();

    std::function<void()> onClose_;
    VideoClipsServices services_;

    VideoClipList _items;
    bool _loading = true;
    bool _adminMode = false;
    std::optional<QString> _adminToken;
    AdminTapCounter taps_;
    // Counts the list's local changes, so that a download that started before a change can't undo it.
    int changeCount_ = 0;

    QLabel* adminBadge_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    static constexpr int kCardBatch = 100;
    int cardCount_ = 0;  // cards made so far, from the top of the list
    QToolButton* addButton_ = nullptr;
    QPointer<MessageBar> messageBar_;
};

}  // namespace korvex
