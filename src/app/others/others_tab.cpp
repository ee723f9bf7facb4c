/*
 * Runs the Others tab: a hub of four cards. Two cards open full-window screens directly; the other
 * two switch the tab to an inner page through OthersTabState. The state keeps two flags and emits
 * `changed` whenever it alters them. OthersTab::refresh listens for that signal: it deletes the
 * page that is no longer visible, builds the visible one on demand, and points the stacked widget
 * at it or at the hub. The video-clip client and the settings store are handed to each newly built
 * clip screen.
 */
#include "others/others_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/shell_icons.h"
#include "others/about_korvex_screen.h"
#include "others/new_release_screen.h"
#include "others/others_icons.h"
#include "others/screen_parts.h"
#include "others/video_clips_client.h"
#include "others/video_clips_screen.h"
#include "others/video_clips_store.h"
#include "platform/settings_store.h"

namespace korvex {

// Each setter clears the other flag first, so the two pages are never both marked as visible.
void OthersTabState::showVideoClips() {
    examplesVisible = false;
    videoClipsVisible = true;
    emit changed();
}

void OthersTabState::showExamples() {
    videoClipsVisible = false;
    examplesVisible = true;
    emit changed();
}

// Nothing is emitted when the hub is already showing, so `refresh` runs only on a real change.
void OthersTabState::goBack() {
    if (!examplesVisible && !videoClipsVisible) return;
    examplesVisible = videoClipsVisible = false;
    emit changed();
}

// Returns false on the hub so the caller knows the back request wasn't used here and can handle it
// itself.
bool OthersTabState::stepBack() {
    if (!examplesVisible && !videoClipsVisible) return false;
    goBack();
    return true;
}

namespace {

// One card of the hub: a tinted round icon, a bold title, a grey subtitle and a forward arrow.
class HubCard : public QFrame {
  public:
    HubCard(const QString& name, InfoIcon icon, const QColor& color, const QString& title,
            const QString& subtitle, std::function<void()> onTap)
        : onTap_(std::move(onTap)) {
        // The object name doubles as the style-sheet selector, so the border and the hover colour
        // apply to the card itself and not to its labels.
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QString("#%1 { background: white; border: 1px solid #E6E6E6; border-radius: 12px; }"
                              "#%1:hover { background: #F7F9FF; }")
                          .arg(name));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 12, 14);
        row->setSpacing(16);
        auto* badge = new QLabel;
        badge->setFixedSize(48, 48);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(infoIconPixmap(icon, color, 26));
        // The badge is the card colour at alpha 32 out of 255, in `#AARRGGBB` form. For example,
        // colour 0x1E88E5 gives `#201e88e5`.
        badge->setStyleSheet(
            QString("background: %1; border-radius: 24px; border: none;")
                .arg(QColor(color.red(), color.green(), color.blue(), 32).name(QColor::HexArgb)));
        row->addWidget(badge);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* t = new QLabel(title);
        t->setObjectName("cardTitle");
        t->setStyleSheet("font-size: 15px; font-weight: 700; border: none; background: transparent;");
        auto* s = new QLabel(subtitle);
        s->setObjectName("cardSubtitle");
        s->setStyleSheet("font-size: 12px; color: #757575; border: none; background: transparent;");
        text->addWidget(t);
        text->addWidget(s);
        row->addLayout(text, 1);
        auto* arrow = new QLabel;
        arrow->setPixmap(infoIconPixmap(InfoIcon::chevronRight, QColor(0x9E, 0x9E, 0x9E), 20));
        arrow->setStyleSheet("border: none; background: transparent;");
        row->addWidget(arrow);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The tap fires on a left-button release that is still inside the card, so pressing and
        // then dragging off the card cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
    }

  private:
    std::function<void()> onTap_;
};

}  // namespace

// `settings_` begins as a store of its own until `setSettingsStore` replaces it. `client_` is
// parented to the tab and shared by every clip screen the tab builds. Calling `refresh` at the end
// makes the stack match the state's flags from the start.
OthersTab::OthersTab(OthersTabState* state, OthersTabCallbacks cb, QWidget* parent)
    : QWidget(parent),
      callbacks(std::move(cb)),
      state_(state),
      settings_(std::make_shared<SettingsStore>()),
      client_(new VideoClipsClient(this)) {
    setObjectName("othersTab");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    l->addWidget(stack_);
    hub_ = buildHub();
    stack_->addWidget(hub_);
    connect(state_, &TabState::changed, this, &OthersTab::refresh);
    refresh();
}

OthersTab::~OthersTab() = default;

void OthersTab::setTitleBarActions(TitleBarActions actions) {
    titleBarActions_ = std::move(actions);
    // `hubBar_` already exists because the constructor builds the hub. The stored actions are also
    // used later to forward menu requests from the clip screen.
    hubBar_->setActions(titleBarActions_);
}

void OthersTab::setSettingsStore(std::shared_ptr<SettingsStore> store) {
    // Only clip screens built after this call see the new store; a clip screen already shown keeps
    // the store it was given.
    settings_ = std::move(store);
}

QWidget* OthersTab::buildHub() {
    auto* hub = new QWidget;
    hub->setObjectName("othersHub");
    hub->setAttribute(Qt::WA_StyledBackground);
    hub->setStyleSheet("#othersHub { background: #FAFAFA; }");
    auto* col = new QVBoxLayout(hub);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    hubBar_ = new TitleBar("Others", ShellIcon::house);
    col->addWidget(hubBar_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(16, 12, 16, 16);
    cards->setSpacing(12);
    cards->addWidget(new HubCard("aboutCard", InfoIcon::info, QColor(0x1E, 0x88, 0xE5), "About Korvex",
                                 "App info, features & links", [this] { AboutKorvexScreen::open(this); }));
    cards->addWidget(new HubCard("newReleaseCard", InfoIcon::newRelease, QColor(0xFB, 0x8C, 0x00),
                                 "New Release", QString::fromUtf8("What\u2019s new & feature overview"),
                                 [this] { NewReleaseScreen::open(this); }));
    cards->addWidget(new HubCard("examplesCard", InfoIcon::code, QColor(0x3F, 0x51, 0xB5), "Examples",
                                 "Sample code & usage examples", [this] { state_->showExamples(); }));
    cards->addWidget(new HubCard("videoClipsCard", InfoIcon::videoCollection, QColor(0xE5, 0x39, 0x35),
                                 "Video Clips & URL", "Videos and helpful links for Korvex.",
                                 [this] { state_->showVideoClips(); }));
    cards->addStretch(1);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    return hub;
}

QWidget* OthersTab::buildExamplesPlaceholder() {
    auto* page = new QWidget;
    page->setObjectName("examplesScreen");
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Used when `examplesScreenFactory` is unset: a page with just a title bar and a back bar.
    col->addWidget(makeTitleBar(nullptr, makeScreenTitle("Examples"), {}));
    col->addStretch(1);
    col->addWidget(makeBackBar([this] { state_->goBack(); }));
    return page;
}

void OthersTab::refresh() {
    // The clip list lives only while it is shown: leaving it ends administrator mode, and the next
    // visit reads the list again.
    auto drop = [this](auto& screen) {
        // The page is taken out of the stack and deleted later, not at once. `refresh` can run
        // from inside that page's own back callback, which emits `changed` synchronously. Clearing
        // the pointer makes the next visit build a fresh page.
        stack_->removeWidget(screen);
        screen->deleteLater();
        screen = nullptr;
    };
    // Hidden pages are deleted before the visible one is built, so at most one inner page exists
    // at a time.
    if (!state_->videoClipsVisible && clips_) drop(clips_);
    if (!state_->examplesVisible && examples_) drop(examples_);

    if (state_->videoClipsVisible) {
        if (!clips_) {
            VideoClipsServices services;
            // Each visit wraps the tab's current settings in a new store.
            services.store = std::make_shared<VideoClipsStore>(settings_);
            services.client = client_;
            // The clip screen's menu requests go to the title-bar actions, and only when an
            // `onMenu` handler has been set.
            services.onOpenMenu = [this](QWidget* w) {
                if (titleBarActions_.onMenu) titleBarActions_.onMenu(w);
            };
            clips_ = new VideoClipsScreen([this] { state_->goBack(); }, std::move(services));
            stack_->addWidget(clips_);
        }
        stack_->setCurrentWidget(clips_);
    } else if (state_->examplesVisible) {
        if (!examples_) {
            // The factory receives the tab's callbacks and a back action that returns the tab to
            // the hub.
            examples_ = examplesScreenFactory ? examplesScreenFactory(callbacks, [this] { state_->goBack(); })
                                              : buildExamplesPlaceholder();
            stack_->addWidget(examples_);
        }
        stack_->setCurrentWidget(examples_);
    } else {
        // With neither flag set, the hub is shown.
        stack_->setCurrentWidget(hub_);
    }
}

}  // namespace korvex
