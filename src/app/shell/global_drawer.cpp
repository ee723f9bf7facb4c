/*
 * Builds the page-wide overlays. PageOverlay supplies the dimmed backdrop, closes on a tap beside
 * the content or on Escape or Back, and follows the page's size through an event filter.
 * GlobalEndDrawer and AboutDialog each build a Card and place it in placeContent. A Card accepts
 * the taps on it, so only taps on the backdrop reach PageOverlay::mousePressEvent. showOverlay
 * creates, shows, raises and focuses a layer; the drawer's entries dismiss it before they act, and
 * the About entry opens a new AboutDialog over the same page.
 */
#include "shell/global_drawer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ellipsis_label.h"
#include "common/shell_icons.h"
#include "converter/demo_title_slide.h"
#include "shell/external_links.h"

namespace korvex {

namespace {

// Black at alpha 222 of 255.
const QColor kNearBlack(0, 0, 0, 222);

// A row of the menu card that reacts to a tap as a whole.
class MenuRow : public QWidget {
  public:
    explicit MenuRow(std::function<void()> action) : action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Only a left press arms the row; any other button clears it.
        pressed_ = e->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A tap needs an armed press and a release inside the row, so dragging out before release
        // cancels it.
        const bool tap = pressed_ && rect().contains(e->position().toPoint());
        pressed_ = false;
        update();
        if (tap && action_) action_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Amber while held down, a faint grey under the mouse, and nothing otherwise.
        if (pressed_)
            p.fillRect(rect(), QColor(0xFF, 0xC1, 0x07, 115));
        else if (underMouse())
            p.fillRect(rect(), QColor(0, 0, 0, 10));
    }

  private:
    std::function<void()> action_;
    bool pressed_ = false;
};

// A card on an overlay: taps on it stay on it instead of reaching the backdrop.
class Card : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Accepting the press keeps it from propagating to the overlay, whose handler would dismiss
    // it.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

// Text that runs an action when tapped.
class LinkLabel : public QLabel {
  public:
    LinkLabel(const QString& text, std::function<void()> action) : QLabel(text), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    // The press is accepted so that the backdrop does not dismiss the dialog before the release
    // arrives.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts only on a left release inside the label.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && action_) action_();
    }

  private:
    std::function<void()> action_;
};

QLabel* iconLabel(ShellIcon icon, int size, const QColor& color) {
    auto* l = new QLabel;
    l->setPixmap(shellIconPixmap(icon, size, color));
    // The label is fixed to the icon's size, so layouts neither stretch nor crop it.
    l->setFixedSize(size, size);
    return l;
}

void addShadow(QWidget* w, int blur) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(blur);
    // The shadow drops by a quarter of the blur: a blur of 20 gives 5 px.
    shadow->setOffset(0, blur / 4.0);
    shadow->setColor(QColor(0, 0, 0, 90));
    w->setGraphicsEffect(shadow);
}

}  // namespace

PageOverlay::PageOverlay(QWidget* page) : QWidget(page), page_(page) {
    // With this attribute, close() also schedules the widget's deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    // A strong focus policy lets the layer take focus, so Escape and Back reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(page->rect());
    // The filter sees the page's resize events, so the layer can cover the page again.
    page->installEventFilter(this);
}

void PageOverlay::dismiss() {
    // Stops following the page's size before the layer goes away.
    page_->removeEventFilter(this);
    // Hidden at once; the deletion that close() triggers through WA_DeleteOnClose is deferred.
    hide();
    close();
}

bool PageOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, not consumed, so the page handles its own resize as usual.
    if (watched == page_ && event->type() == QEvent::Resize) {
        setGeometry(page_->rect());
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void PageOverlay::mousePressEvent(QMouseEvent* e) {
    // Taps on the content are the content's; a tap that reaches the layer is beside it.
    if (e->button() == Qt::LeftButton) dismiss();
}

void PageOverlay::keyPressEvent(QKeyEvent* e) {
    // Escape or the platform's Back sequence closes the layer; every other key goes to the base
    // handler.
    if (e->key() == Qt::Key_Escape || e->matches(QKeySequence::Back)) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PageOverlay::paintEvent(QPaintEvent*) {
    // The backdrop is black at alpha 138.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138));
}

GlobalEndDrawer::GlobalEndDrawer(QWidget* page) : PageOverlay(page) {
    setObjectName("globalEndDrawer");
    card_ = new Card(this);
    card_->setObjectName("drawerCard");
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet("#drawerCard { background: white; border-radius: 12px; }");
    // The width is fixed here; the height comes from adjustSize in placeContent.
    card_->setFixedWidth(kCardWidth);
    addShadow(card_, 20);
    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(0, 0, 0, 6);
    col->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName("drawerHeader");
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(
        "#drawerHeader { background: #3F51B5; border-top-left-radius: 12px; border-top-right-radius: 12px; "
        "}");
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(12, 8, 6, 8);
    hr->setSpacing(8);
    hr->addWidget(iconLabel(ShellIcon::radio, 20, Qt::white));
    auto* name = new EllipsisLabel("Korvex");
    name->setObjectName("drawerTitle");
    name->setStyleSheet("color: white; font-size: 13px; font-weight: 700;");
    hr->addWidget(name, 1);
    auto* closeButton = new QToolButton;
    closeButton->setObjectName("drawerClose");
    closeButton->setToolTip("Close");
    closeButton->setFixedSize(26, 26);
    closeButton->setIcon(shellIcon(ShellIcon::close, 18, Qt::white));
    closeButton->setIconSize(QSize(18, 18));
    closeButton->setAutoRaise(true);
    closeButton->setStyleSheet(
        "QToolButton { border: none; border-radius: 13px; }"
        "QToolButton:hover { background: rgba(255,255,255,40); }"
        "QToolButton:pressed { background: rgba(255,193,7,115); }");
    connect(closeButton, &QToolButton::clicked, this, &GlobalEndDrawer::dismiss);
    hr->addWidget(closeButton);
    col->addWidget(header);

    // The pointer turns null if the page is deleted, and the About entry then opens nothing.
    QPointer<QWidget> target = page;
    col->addWidget(_menuItem(
        ShellIcon::share, [] { ExternalLinks::instance().openDownloadPage(); }, "Share App"));
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet("background: #EEEEEE;");
    col->addWidget(line);
    col->addWidget(_menuItem(
        ShellIcon::info,
        [target] {
            if (target) showAboutDialog(target);
        },
        "About App & E-mail"));
    // The first placement; the page sends no resize event until its size changes.
    placeContent();
}

QWidget* GlobalEndDrawer::_menuItem(ShellIcon icon, std::function<void()> action, const QString& text) {
    // The drawer goes first, so that what the entry shows stands over the page.
    auto* row = new MenuRow([this, action = std::move(action)] {
        dismiss();
        action();
    });
    // The name carries the entry's text, for example "menuItem:Share App".
    row->setObjectName("menuItem:" + text);
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(12, 10, 6, 10);
    r->setSpacing(8);
    r->addWidget(iconLabel(icon, 18, kNearBlack));
    auto* label = new EllipsisLabel(text);
    label->setStyleSheet("font-size: 13px; font-weight: 600; color: rgba(0,0,0,222);");
    r->addWidget(label, 1);
    r->addWidget(iconLabel(ShellIcon::chevronRight, 14, QColor(0xBD, 0xBD, 0xBD)));
    return row;
}

void GlobalEndDrawer::placeContent() {
    card_->adjustSize();
    // Top right corner: on a page 800 wide the card sits at x = 800 - 8 - 210 = 582 and y = 8.
    card_->move(width() - kMargin - kCardWidth, kMargin);
}

AboutDialog::AboutDialog(QWidget* page) : PageOverlay(page) {
    setObjectName("aboutDialog");
    card_ = new Card(this);
    card_->setObjectName("aboutCard");
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet("#aboutCard { background: white; border-radius: 20px; }");
    addShadow(card_, 24);
    auto* col = new QVBoxLayout(card_);
    col->setContentsMargins(24, 22, 24, 24);
    col->setSpacing(0);
    auto* title = new QLabel("About Korvex");
    title->setObjectName("aboutTitle");
    title->setStyleSheet("font-size: 22px; color: rgba(0,0,0,222);");
    col->addWidget(title);
    col->addSpacing(16);
    for (const char* line : {"RF S-parameter data and circuit Analysis Tool", "Version 1.0.1"}) {
        auto* l = new QLabel(line);
        l->setStyleSheet("font-size: 14px; color: rgba(0,0,0,180);");
        col->addWidget(l);
    }
    col->addSpacing(8);
    // Shows the address ExternalLinks has checked; plain text format at the next step keeps it
    // from being read as rich text.
    auto* mail = new LinkLabel(ExternalLinks::instance().contactEmail(),
                               [] { ExternalLinks::instance().openContactMail(); });
    mail->setTextFormat(Qt::PlainText);
    mail->setObjectName("aboutMail");
    mail->setStyleSheet("font-size: 14px; color: #1E88E5; text-decoration: underline;");
    col->addWidget(mail, 0, Qt::AlignLeft);
    placeContent();
    // Focus goes to the layer, so Escape reaches it at once.
    setFocus();
}

void AboutDialog::placeContent() {
    card_->adjustSize();
    // Centred: a 300 x 200 card on an 800 x 600 page goes to (250, 200).
    card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

TitleBarActions getGlobalAppBarActions() {
    // The demo topic dialog opens over the page's top-level window; the drawer opens over the page
    // itself.
    return {.onIconTap = [](QWidget* page) { showDemoTopicDialog(page->window()); },
            .onMenu = [](QWidget* page) { buildGlobalEndDrawer(page); }};
}

namespace {

template <class Overlay>
Overlay* showOverlay(QWidget* page) {
    // The overlay is a child of the page; raising it puts it above the page's other children, and
    // focus lets it receive Escape.
    auto* overlay = new Overlay(page);
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    return overlay;
}

}  // namespace

GlobalEndDrawer* buildGlobalEndDrawer(QWidget* page) {
    return showOverlay<GlobalEndDrawer>(page);
}

AboutDialog* showAboutDialog(QWidget* page) {
    return showOverlay<AboutDialog>(page);
}

}  // namespace korvex
