/*
 * Shows the link list as a stack of three pages (busy indicator, empty message, scrolling cards)
 * and lets an administrator add, edit and remove entries. _items is filled first from the local
 * store and then replaced by the server's copy through VideoClipsClient::fetch. Every local edit
 * goes through _save, which stores it, bumps changeCount_ and, when there is a token, uploads it.
 * changeCount_ and the store's pending-changes flag decide whether a download may overwrite local
 * work. Tapping the title opens a password dialog whose accepted text becomes the upload token,
 * and rebuild redraws everything from _items and _adminMode.
 */
#include "others/video_clips_screen.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/background_work.h"
#include "common/message_bar.h"
#include "common/shell_icons.h"
#include "common/title_bar.h"
#include "others/others_icons.h"
#include "others/screen_parts.h"
#include "others/video_clips_client.h"
#include "others/video_clips_store.h"

namespace korvex {

namespace {

// Icon tints: red for video entries, indigo for URL entries, grey for secondary marks and the link
// text.
const QColor kIndigo(0x3F, 0x51, 0xB5);
const QColor kRedIcon(0xE5, 0x39, 0x35);
const QColor kGrey(0x75, 0x75, 0x75);

// A line of text cut with an ellipsis to the width it gets.
class ElidedLabel : public QWidget {
  public:
    explicit ElidedLabel(const QString& text) : text_(text) {
        // Ignored lets the layout give the label less width than its text needs, and paintEvent
        // then cuts the text. The height is fixed at one line, and the tooltip keeps the full
        // text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height());
        setToolTip(text);
    }
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(kGrey);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

  private:
    QString text_;
};

// An entry's card: a tap anywhere but on its buttons opens the link.
class ClipCard : public QFrame {
  public:
    explicit ClipCard(std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setObjectName("clipCard");
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            "#clipCard { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"
            "#clipCard:hover { background: #F5F7FF; }");
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only a left-button release inside the card opens the link, so pressing and dragging off
        // the card cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

QToolButton* iconButton(InfoIcon icon, const QColor& color, const QString& name, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setIcon(infoIcon(icon, color, 20));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* dialogButton(const QString& text, const QString& style = QString()) {
    auto* b = new QPushButton(text);
    // The object name follows the text: "Cancel" gives "cancelButton" and "Remove" gives
    // "removeButton". Auto-default is off, so a focused button does not become the dialog's
    // default.
    b->setObjectName(text.toLower() + "Button");
    b->setAutoDefault(false);
    if (!style.isEmpty()) b->setStyleSheet(style);
    return b;
}

// Starts a dialog of this screen: its name, its title and the bold heading that repeats it.
QVBoxLayout* startDialog(QDialog* dlg, const QString& name, const QString& title) {
    dlg->setObjectName(name);
    dlg->setWindowTitle(title);
    auto* col = new QVBoxLayout(dlg);
    auto* heading = new QLabel(title);
    heading->setStyleSheet("font-size: 16px; font-weight: 700;");
    col->addWidget(heading);
    return col;
}

// "Cancel" and the accepting button, at the right under the dialog's content.
std::pair<QPushButton*, QPushButton*> addDialogButtons(QVBoxLayout* col, const QString& acceptText,
                                                       const QString& acceptStyle = QString()) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = dialogButton("Cancel");
    auto* ok = dialogButton(acceptText, acceptStyle);
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    return {cancel, ok};
}

// The add and edit dialog. Its button does nothing while the title or the URL is blank.
class LinkDialog : public QDialog {
  public:
    LinkDialog(QWidget* parent, const QString& title, const QString& acceptText, const VideoClipItem& start)
        : QDialog(parent) {
        setMinimumWidth(420);
        QVBoxLayout* col = startDialog(this, "linkDialog", title);
        col->addWidget(new QLabel("Type"));
        // The combo's order is the mapping used below: index 0 is a video, index 1 a URL.
        type_ = new QComboBox;
        type_->setObjectName("typeChoice");
        type_->addItem("Video");
        type_->addItem("URL");
        type_->setCurrentIndex(start.type == VideoClipLinkType::url ? 1 : 0);
        col->addWidget(type_);
        col->addWidget(new QLabel("Title"));
        title_ = new QLineEdit(QString::fromStdString(start.title));
        title_->setObjectName("titleField");
        col->addWidget(title_);
        col->addWidget(new QLabel("URL"));
        url_ = new QLineEdit(QString::fromStdString(start.url));
        url_->setObjectName("urlField");
        url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        col->addWidget(url_);
        auto [cancel, ok] = addDialogButtons(col, acceptText);
        ok->setDefault(true);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // A click with a blank field is ignored, so an accepted handler can dereference entry()
        // without a check.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (entry()) accept();
        });
    }

    // The entry of the trimmed texts, or nothing while one of them is blank.
    std::optional<VideoClipItem> entry() const {
        const QString title = title_->text().trimmed(), url = url_->text().trimmed();
        if (title.isEmpty() || url.isEmpty()) return std::nullopt;
        return VideoClipItem{title.toStdString(), url.toStdString(),
                             type_->currentIndex() == 1 ? VideoClipLinkType::url : VideoClipLinkType::video};
    }

  private:
    QComboBox* type_;
    QLineEdit* title_;
    QLineEdit* url_;
};

}  // namespace

VideoClipsScreen::VideoClipsScreen(std::function<void()> onClose, VideoClipsServices services,
                                   QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)), services_(std::move(services)) {
    setObjectName("videoClipsScreen");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#videoClipsScreen { background: #FAFAFA; }");
    // Services that are not supplied fall back to the desktop's URL opener and the steady clock;
    // callers can supply both instead.
    if (!services_.openUrl) services_.openUrl = [](const QUrl& u) { return QDesktopServices::openUrl(u); };
    if (!services_.now) services_.now = [] { return std::chrono::steady_clock::now(); };

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The icon leaves the screen; the title's taps count towards administrator mode.
    auto* bar = new TitleBar("Video Clips & URL", ShellIcon::house);
    bar->programIcon()->setToolTip(QString());
    bar->setActions({.onIconTap = [this](QWidget*) { _close(); },
                     .onMenu =
                         [this](QWidget*) {
                             if (services_.onOpenMenu) services_.onOpenMenu(this);
                         }});
    connect(bar, &TitleBar::titleClicked, this, [this] { _onTitleTap(); });
    adminBadge_ = new QLabel("Admin");
    adminBadge_->setObjectName("adminBadge");
    adminBadge_->setStyleSheet(
        "background: #FFE0B2; color: #E65100; font-size: 11px; font-weight: 700; padding: 2px 8px;"
        "border-radius: 8px;");
    adminBadge_->setFixedHeight(20);
    adminBadge_->hide();
    bar->addTrailing(adminBadge_);
    col->addWidget(bar);

    auto* sub = new QLabel("Videos and helpful URLs for Korvex (YouTube, docs, etc.).");
    sub->setStyleSheet("font-size: 12px; color: #757575; padding: 4px 16px 8px 16px;");
    col->addWidget(sub);

    // Page order matters: rebuild selects 0 for the busy indicator, 1 for the empty message and 2
    // for the card list.
    area_ = new QStackedWidget;
    auto* busy = new QWidget;
    auto* busyCol = new QVBoxLayout(busy);
    auto* spinner = new QProgressBar;
    spinner->setObjectName("loadingIndicator");
    // A 0..0 range makes the bar an indefinite busy indicator.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    busyCol->addStretch(1);
    busyCol->addWidget(spinner, 0, Qt::AlignCenter);
    busyCol->addStretch(1);
    area_->addWidget(busy);

    auto* empty = new QWidget;
    auto* emptyCol = new QVBoxLayout(empty);
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(infoIconPixmap(InfoIcon::videoCollection, QColor(0xBD, 0xBD, 0xBD), 72));
    emptyText_ = new QLabel;
    emptyText_->setObjectName("emptyText");
    emptyText_->setStyleSheet("font-size: 14px; color: #757575;");
    emptyCol->addStretch(1);
    emptyCol->addWidget(emptyIcon, 0, Qt::AlignCenter);
    emptyCol->addWidget(emptyText_, 0, Qt::AlignCenter);
    emptyCol->addStretch(1);
    area_->addWidget(empty);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHost = new QWidget;
    listHost->setObjectName("clipList");
    cards_ = new QVBoxLayout(listHost);
    // The large bottom margin leaves room under the last card for the floating add button.
    cards_->setContentsMargins(16, 4, 16, 80);
    cards_->setSpacing(8);
    cards_->addStretch(1);
    scroll->setWidget(listHost);
    area_->addWidget(scroll);
    // Cards are made a batch at a time as the list scrolls, so that a long list shows at once.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, scroll](int value) {
        // Fires when the view is within one viewport height of the end. Example: with maximum 1000
        // and a 400-pixel viewport, scrolling to 600 or further adds the next batch.
        if (value >= scroll->verticalScrollBar()->maximum() - scroll->viewport()->height()) appendCards();
    });
    col->addWidget(area_, 1);

    col->addWidget(makeBackBar([this] { _close(); }));

    // The add button is a child of the screen but belongs to no layout, so it floats over the
    // list. resizeEvent keeps it at the lower right, above the back bar.
    addButton_ = new QToolButton(this);
    addButton_->setObjectName("addLinkButton");
    addButton_->setToolTip("Add link");
    addButton_->setIcon(infoIcon(InfoIcon::plus, Qt::white, 26));
    addButton_->setIconSize(QSize(26, 26));
    addButton_->setFixedSize(56, 56);
    addButton_->setCursor(Qt::PointingHandCursor);
    addButton_->setStyleSheet(
        "QToolButton { background: #1565C0; border-radius: 28px; } QToolButton:hover { background: #1976D2; "
        "}");
    connect(addButton_, &QToolButton::clicked, this, [this] { _showAddDialog(); });
    addButton_->hide();

    // _load runs last, once every widget that rebuild touches exists.
    _load();
}

void VideoClipsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Example: a 56×56 button on an 800×600 screen goes to (720, 472).
    addButton_->move(width() - addButton_->width() - 24, height() - addButton_->height() - 72);
    addButton_->raise();
}

void VideoClipsScreen::_load() {
    // migrateAdminSecret runs first, before the list or the secret is read. The local list is
    // shown before the server is asked.
    services_.store->migrateAdminSecret();
    _items = services_.store->loadVideoClipsLocal();
    // An empty local list keeps the indicator while the server is asked.
    _loading = _items.empty();
    rebuild();
    _refreshFromServer();
}

void VideoClipsScreen::_refreshFromServer() {
    const QString base = services_.store->serverBase();
    if (base.isEmpty() || !services_.client) {
        // std::exchange clears the flag and returns its old value, so the page is rebuilt only if
        // the busy indicator was showing.
        if (std::exchange(_loading, false)) rebuild();
        return;
    }
    // Remembered so the reply can tell whether _save ran while the request was in flight. Example:
    // the count is 3 at the start, one add during the download makes it 4, and the server list is
    // dropped.
    const int changesAtStart = changeCount_;
    QPointer<VideoClipsScreen> guard(this);
    services_.client->fetch(
        base, inCurrentStep(windowBar(), [guard, changesAtStart](VideoClipsClient::Download d) {
            // A screen that was left drops the download: nothing is shown or stored.
            if (!guard) return;
            VideoClipsScreen* self = guard;
            self->_loading = false;
            // A failed download replaces the busy page with the local list or the empty message,
            // and shows the reason.
            if (!d.list) {
                self->rebuild();
                self->showMessage("Link list not refreshed: " + d.error, StepOutcome::partial);
                return;
            }
            // A change made during the download is newer than the server's list: it stays.
            if (self->changeCount_ != changesAtStart) {
                self->rebuild();
                return;
            }
            // A pending flag means a local change never reached the server. A server list equal to
            // the local one settles it; a different one is put to the user instead of overwriting.
            if (self->services_.store->hasPendingChanges()) {
                if (*d.list == self->services_.store->loadVideoClipsLocal()) {
                    self->services_.store->setPendingChanges(false);
                } else {
                    self->rebuild();
                    self->askToReplaceUnsyncedChanges(*d.list);
                    return;
                }
            }
            self->services_.store->saveVideoClips(*d.list);
            self->_items = *d.list;
            self->rebuild();
        }));
}

void VideoClipsScreen::askToReplaceUnsyncedChanges(const VideoClipList& serverList) {
    auto* box = new QMessageBox(QMessageBox::Question, "Unsynced changes",
                                "This list holds changes that were not uploaded to the server, and the "
                                "server's list differs. Replace your changes with the server's list?",
                                QMessageBox::NoButton, this);
    box->setObjectName("unsyncedChangesQuestion");
    auto* replace = box->addButton("Use server list", QMessageBox::DestructiveRole);
    auto* keep = box->addButton("Keep my changes", QMessageBox::RejectRole);
    // Keep is the default, so pressing Enter does not discard local work.
    box->setDefaultButton(keep);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const int changesAtAsk = changeCount_;
    connect(box, &QMessageBox::finished, this, [this, box, replace, serverList, changesAtAsk] {
        // The server list is applied only if the user chose it and no edit was saved while the
        // question was open; otherwise the local list and its pending flag stay.
        if (box->clickedButton() != replace || changeCount_ != changesAtAsk) return;
        services_.store->saveVideoClips(serverList);
        services_.store->setPendingChanges(false);
        _items = serverList;
        rebuild();
    });
    box->open();
}

void VideoClipsScreen::_save(const VideoClipList& list) {
    // The counter rises before anything else, so any download already under way treats its list as
    // older.
    ++changeCount_;
    services_.store->saveVideoClips(list);
    _items = list;
    rebuild();
    // Without a server address or a token the change is only stored locally.
    if (!services_.store->serverBase().isEmpty() && _adminToken) _upload(list);
}

void VideoClipsScreen::_upload(const VideoClipList& list) {
    // Pending until the server accepts it, so that a failure or a closed program keeps the change
    // marked for the next try.
    services_.store->setPendingChanges(true);
    QPointer<VideoClipsScreen> guard(this);
    // The store is held by its own shared pointer, so the reply can still settle the pending flag
    // after the screen is gone.
    std::shared_ptr<VideoClipsStore> store = services_.store;
    services_.client->upload(store->serverBase(), list, *_adminToken,
                             inCurrentStep(windowBar(), [guard, store, list](VideoClipsClient::Upload u) {
                                 // Only the list that is still the local copy has been synced.
                                 if (u.ok && store->loadVideoClipsLocal() == list)
                                     store->setPendingChanges(false);
                                 if (!guard) return;
                                 if (u.ok)
                                     guard->showMessage("Saved and synced to server.");
                                 else
                                     guard->showMessage("Saved locally. Server sync failed.",
                                                        StepOutcome::partial);
                             }));
}

void VideoClipsScreen::_onTitleTap() {
    // Without a configured secret there is no administrator mode to offer.
    if (!services_.store->hasAdminSecret()) return;
    // Continues only when taps_.tap, given the time from services_.now, returns true. A hidden
    // screen then opens no dialog.
    if (!taps_.tap(services_.now())) return;
    if (!isVisible()) return;
    QPointer<VideoClipsScreen> guard(this);
    _showAdminPasswordDialog([guard](std::optional<QString> password) {
        if (!guard) return;
        // The tap count starts over after every dialog, whatever its outcome.
        guard->taps_.reset();
        if (!password) return;
        guard->_adminMode = true;
        // The accepted password itself becomes the bearer token for uploads.
        guard->_adminToken = *password;
        guard->rebuild();
        // Changes that an earlier visit could not upload go up now that there is a token.
        if (guard->services_.store->hasPendingChanges() && !guard->services_.store->serverBase().isEmpty())
            guard->_upload(guard->services_.store->loadVideoClipsLocal());
    });
}

void VideoClipsScreen::_showAdminPasswordDialog(std::function<void(std::optional<QString>)> done) {
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setMinimumWidth(360);
    QVBoxLayout* col = startDialog(dlg, "adminPasswordDialog", "Admin mode");
    col->addWidget(new QLabel("Enter password to manage video link list."));
    col->addWidget(new QLabel("Password"));
    auto* field = new QLineEdit;
    field->setObjectName("passwordField");
    field->setEchoMode(QLineEdit::Password);
    col->addWidget(field);
    auto [cancel, ok] = addDialogButtons(col, "OK");

    // These are shared by the submit handler, the worker's reply and the finished handler.
    // submitted stays empty until the check answers, then holds true or false; checked holds the
    // text sent for checking.
    auto submitted = std::make_shared<std::optional<bool>>();
    auto checked = std::make_shared<std::optional<QString>>();
    auto submit = [this, dlg, field, ok, submitted, checked] {
        if (*submitted || *checked) return;
        // A record may ask for millions of iterations: the check runs on a worker, with the record
        // and what was typed (a trailing blank is part of it) handed over as values. Until it ends
        // the dialog says so and takes no second secret; a dialog closed meanwhile hears nothing.
        *checked = field->text();
        field->setEnabled(false);
        ok->setEnabled(false);
        ok->setText("Checking...");
        runInBackground(
            dlg,
            [record = services_.store->adminSecretRecord(), entered = **checked] {
                return verifyAdminSecret(record, entered);
            },
            // The dialog's outcome ends the step of the click that submitted the secret.
            inCurrentStep(windowBar(), [dlg, submitted](bool right) {
                // A dialog already closed by Cancel is left alone, so its still-empty submitted
                // value reports a cancel.
                if (!dlg->isVisible()) return;
                *submitted = right;
                right ? dlg->accept() : dlg->reject();
            }));
    };
    connect(ok, &QPushButton::clicked, dlg, submit);
    connect(field, &QLineEdit::returnPressed, dlg, submit);
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    // Runs once for every way the dialog ends. A right password gives done the text, a wrong one
    // gives nothing and a refusal message, and Cancel or closing gives nothing without a message.
    connect(dlg, &QDialog::finished, this, [this, checked, submitted, done] {
        std::optional<QString> result;
        if (submitted->has_value()) {
            if (**submitted) {
                result = *checked;
                showMessage("Admin mode enabled. You can add, edit, and remove links.");
            } else {
                showMessage("Wrong password", StepOutcome::refused);
            }
        }
        done(result);
    });
    dlg->open();
    field->setFocus();
}

void VideoClipsScreen::_showAddDialog() {
    // Add, edit and remove all do nothing outside administrator mode, and each opens a
    // non-blocking dialog that deletes itself on close.
    if (!_adminMode) return;
    auto* dlg = new LinkDialog(this, "Add link", "Add", VideoClipItem{});
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    connect(dlg, &QDialog::accepted, this, [this, dlg] {
        VideoClipList next = _items;
        next.push_back(*dlg->entry());
        _save(next);
    });
    dlg->open();
}

void VideoClipsScreen::_showEditDialog(int index) {
    if (!_adminMode || index < 0 || index >= static_cast<int>(_items.size())) return;
    auto* dlg = new LinkDialog(this, "Edit link", "Save", _items[index]);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    const VideoClipItem original = _items[index];
    connect(dlg, &QDialog::accepted, this, [this, dlg, index, original] {
        // The list may have changed under the dialog (a download); edit the entry only if it is
        // still the one the dialog was opened on.
        if (index >= static_cast<int>(_items.size()) || !(_items[index] == original)) return;
        VideoClipList next = _items;
        next[index] = *dlg->entry();
        _save(next);
    });
    dlg->open();
}

void VideoClipsScreen::_confirmRemove(int index) {
    if (!_adminMode || index < 0 || index >= static_cast<int>(_items.size())) return;
    const VideoClipItem original = _items[index];
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = startDialog(dlg, "removeDialog", "Remove link");
    auto* text = new QLabel("Remove \"" + QString::fromStdString(original.title) + "\"?");
    text->setObjectName("removeText");
    // Plain text, so a title holding markup is shown as typed.
    text->setTextFormat(Qt::PlainText);
    col->addWidget(text);
    auto [cancel, remove] =
        addDialogButtons(col, "Remove", "QPushButton { color: #D32F2F; font-weight: 700; }");
    connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    connect(remove, &QPushButton::clicked, dlg, &QDialog::accept);
    connect(dlg, &QDialog::accepted, this, [this, index, original] {
        // Same guard as for editing: a removal whose entry has moved or changed since the question
        // was asked does nothing.
        if (index >= static_cast<int>(_items.size()) || !(_items[index] == original)) return;
        VideoClipList next = _items;
        next.erase(next.begin() + index);
        _save(next);
    });
    dlg->open();
}

void VideoClipsScreen::_launchUrl(const QString& url) {
    // Surrounding blanks are dropped, and tolerant parsing accepts loosely written addresses
    // before the scheme and host are checked.
    const QUrl u(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    // Only web pages are opened: a stored entry must never start a program or open a local file.
    if (!u.isValid() || (scheme != "http" && scheme != "https") || u.host().isEmpty()) {
        showMessage("Invalid URL", StepOutcome::refused);
        return;
    }
    // A false result from openUrl, whether from the desktop or from a supplied opener, becomes a
    // refusal message.
    if (!services_.openUrl(u)) showMessage("Cannot open URL", StepOutcome::refused);
}

void VideoClipsScreen::_close() {
    if (onClose_) onClose_();
}

MessageBar* VideoClipsScreen::windowBar() const {
    // Finds the window's message bar without creating one; showMessage creates one when none is
    // found.
    return messageBar_ ? messageBar_.data() : window()->findChild<MessageBar*>();
}

void VideoClipsScreen::showMessage(const QString& text, StepOutcome outcome) {
    if (!messageBar_) {
        messageBar_ = window()->findChild<MessageBar*>();
        // A window without a MessageBar gets one owned by this screen.
        if (!messageBar_) messageBar_ = new MessageBar(this);
    }
    messageBar_->showOutcome(outcome, text);
    // The text and the outcome's colour are also emitted for listeners outside the bar.
    emit messageShown(text, MessageBar::outcomeColour(outcome));
}

void VideoClipsScreen::rebuild() {
    // The badge, the add button and every card are derived again from _adminMode and _items, so a
    // rebuild after any change brings all of them in line.
    adminBadge_->setVisible(_adminMode);
    addButton_->setVisible(_adminMode);
    addButton_->raise();
    // Everything but the trailing stretch goes.
    while (cards_->count() > 1) {
        QLayoutItem* item = cards_->takeAt(0);
        // Cards are destroyed later, from the event loop; the layout item itself is deleted at
        // once.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Cards are rebuilt from the first entry: appendCards adds the first batch here, and scrolling
    // adds the rest.
    cardCount_ = 0;
    if (_loading) {
        area_->setCurrentIndex(0);
        return;
    }
    if (_items.empty()) {
        emptyText_->setText(_adminMode ? "Add links with the + button" : "No links yet.");
        area_->setCurrentIndex(1);
        return;
    }
    appendCards();
    area_->setCurrentIndex(2);
}

void VideoClipsScreen::appendCards() {
    // Each call adds at most kCardBatch cards and stops at the list's end; inserting at cardCount_
    // keeps them ahead of the trailing stretch. With every entry already shown, end equals
    // cardCount_ and the call adds nothing.
    const int end = std::min(cardCount_ + kCardBatch, static_cast<int>(_items.size()));
    for (; cardCount_ < end; ++cardCount_) cards_->insertWidget(cardCount_, makeCard(cardCount_));
}

QWidget* VideoClipsScreen::makeCard(int index) {
    const VideoClipItem& item = _items[index];
    const QString url = QString::fromStdString(item.url);
    // The card captures the URL by value and the buttons capture the index. Every save ends in
    // rebuild, which remakes all cards, so the indexes match _items again.
    auto* card = new ClipCard([this, url] { _launchUrl(url); });
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);

    const bool video = item.type == VideoClipLinkType::video;
    const QColor tint = video ? kRedIcon : kIndigo;
    auto* badge = new QLabel;
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(infoIconPixmap(video ? InfoIcon::play : InfoIcon::globe, tint, 20));
    badge->setStyleSheet(QString("background: %1; border-radius: 18px; border: none;")
                             .arg(QColor(tint.red(), tint.green(), tint.blue(), 30).name(QColor::HexArgb)));
    row->addWidget(badge);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new QLabel(QString::fromStdString(item.title));
    title->setObjectName("clipTitle");
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet("font-size: 14px; font-weight: 700; border: none; background: transparent;");
    auto* link = new ElidedLabel(url);
    link->setObjectName("clipUrl");
    QFont small = link->font();
    small.setPixelSize(12);
    link->setFont(small);
    text->addWidget(title);
    text->addWidget(link);
    row->addLayout(text, 1);

    // Administrators get edit and remove buttons in place of the open-in-new mark.
    if (_adminMode) {
        auto* edit = iconButton(InfoIcon::edit, kGrey, "editButton", "Edit");
        auto* remove = iconButton(InfoIcon::trash, QColor(0xD3, 0x2F, 0x2F), "removeButton", "Remove");
        connect(edit, &QToolButton::clicked, this, [this, index] { _showEditDialog(index); });
        connect(remove, &QToolButton::clicked, this, [this, index] { _confirmRemove(index); });
        row->addWidget(edit);
        row->addWidget(remove);
    } else {
        auto* open = new QLabel;
        open->setPixmap(infoIconPixmap(InfoIcon::openInNew, kGrey, 20));
        open->setStyleSheet("border: none; background: transparent;");
        row->addWidget(open);
    }
    return card;
}

}  // namespace korvex
