/*
 * Builds a four-page animated presentation that covers the whole window, stepped through by a back
 * button and a main button in a bottom bar. An AboutSteps value holds the current step: each move
 * asks it whether to close, change page or stay, and apply then copies its answers into every
 * RevealItem, the page dots, the counter and the main button. The constructor builds all pages
 * once; reveal wraps each element that fades in, filing it under its page and element index in
 * reveals_. PageSlider animates a fractional page position across pages placed side by side, and
 * each RevealItem fades and slides its own content through an OffsetLayout.
 */
#include "others/about_korvex_screen.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "others/others_icons.h"

namespace korvex {

namespace {

// kBlue paints the current dot and the unfinished main button, and kLightBlue the other dots;
// kGreen paints the main button on the last step.
const QColor kBlue(0x15, 0x65, 0xC0);
const QColor kLightBlue(0xBB, 0xDE, 0xFB);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kGrey(0x75, 0x75, 0x75);

// The hero's visit button opens this address, and its label shows kWebsiteName.
const QUrl kWebsite("https://korvex.example/");
const QString kWebsiteName = "korvex.example";

// Keeps the colour's red, green and blue and replaces only its alpha (0 to 255), so one section
// colour gives its faint backgrounds and borders.
QColor tint(const QColor& c, int alpha) {
    return QColor(c.red(), c.green(), c.blue(), alpha);
}

// Writes the colour in style-sheet form with alpha as a 0 to 255 integer; QColor::name() would
// drop the alpha, so translucent fills go through here.
QString rgba(const QColor& c) {
    return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Plain-text format keeps strings such as "R&D Labs" or a '<' from being read as rich text. The
// label has no parent until a layout takes it.
QLabel* text(const QString& s, const QString& style, bool wrap = true) {
    auto* l = new QLabel(s);
    l->setStyleSheet(style);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Places its one item shifted down by a share of its own height, for the reveal animation.
class OffsetLayout : public QLayout {
  public:
    // Zero margins make the single item fill the layout's rect exactly before it is shifted.
    explicit OffsetLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its item and deletes it; takeAt hands ownership back to the caller.
    ~OffsetLayout() override { delete item_; }
    // Re-applies the current rect at once, so each animation frame moves the item without waiting
    // for the parent's next layout pass.
    void setShift(double share) {
        shift_ = share;
        setGeometry(geometry());
    }
    // Holds one item only; a second addItem replaces the pointer kept in item_.
    void addItem(QLayoutItem* item) override { item_ = item; }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem* itemAt(int i) const override { return i == 0 ? item_ : nullptr; }
    QLayoutItem* takeAt(int i) override {
        if (i != 0) return nullptr;
        return std::exchange(item_, nullptr);
    }
    // Size and expansion are the item's own, so the shift never changes how much room the parent
    // gives.
    QSize sizeHint() const override { return item_ ? item_->sizeHint() : QSize(); }
    QSize minimumSize() const override { return item_ ? item_->minimumSize() : QSize(); }
    Qt::Orientations expandingDirections() const override {
        return item_ ? item_->expandingDirections() : Qt::Orientations();
    }
    bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return item_ ? item_->heightForWidth(w) : -1; }
    // The layout keeps its own rect and only the item moves down. With shift 0.18 and a 200 px
    // high rect, the item lands 36 px lower; the cast rounds toward zero, and painting outside the
    // rect is clipped by the widget.
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        if (item_) item_->setGeometry(r.translated(0, static_cast<int>(shift_ * r.height())));
    }

  private:
    QLayoutItem* item_ = nullptr;
    double shift_ = 0;
};

}  // namespace

// One element of a page: fully opaque at its place when shown, transparent and 18% of its height
// lower when hidden, moving between the two over 450 ms with an ease-out curve.
class RevealItem : public QWidget {
  public:
    // revealIndex is the element's number within its page, compared later with the step state by
    // AboutKorvexScreen::apply.
    RevealItem(int revealIndex, QWidget* content) : index_(revealIndex) {
        layout_ = new OffsetLayout(this);
        layout_->addWidget(content);
        effect_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect_);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(450);
        anim_->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(anim_, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { setHiddenAmount(v.toDouble()); });
        // Starts fully hidden with no animation, so nothing shows until the first apply.
        setHiddenAmount(1);
    }
    int index() const { return index_; }
    bool shown() const { return shown_; }
    // A call for the state the item already has is ignored, except when it comes without animation
    // while an animation is running: then the running animation is stopped and the item snaps to
    // that state.
    void setShown(bool shown, bool animate) {
        if (shown == shown_ && (animate || anim_->state() != QAbstractAnimation::Running)) return;
        shown_ = shown;
        anim_->stop();
        if (!animate) {
            setHiddenAmount(shown ? 0 : 1);
            return;
        }
        // Starting from the current hidden_ lets a reversal take over mid-way without a jump.
        // Reversing at 0.4 runs from 0.4 to 1.0, still over the full 450 ms.
        anim_->setStartValue(hidden_);
        anim_->setEndValue(shown ? 0.0 : 1.0);
        anim_->start();
    }

  private:
    // One value drives both parts: h = 1 is transparent and 18% of its height low, h = 0 opaque
    // and in place, so fade and slide stay in step.
    void setHiddenAmount(double h) {
        hidden_ = h;
        effect_->setOpacity(1 - h);
        layout_->setShift(0.18 * h);
    }

    int index_;
    bool shown_ = false;
    // Matches the constructor's setHiddenAmount(1), so the first animated show runs from fully
    // hidden.
    double hidden_ = 1;
    OffsetLayout* layout_;
    QGraphicsOpacityEffect* effect_;
    QVariantAnimation* anim_;
};

// The page area: the pages side by side, one window wide each, moved only by the buttons.
class PageSlider : public QWidget {
  public:
    // The animation's value is a page position that may be fractional; each frame re-places every
    // page.
    PageSlider() {
        anim_ = new QVariantAnimation(this);
        anim_->setEasingCurve(QEasingCurve::InOutCubic);
        QObject::connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            pos_ = v.toDouble();
            place();
        });
    }
    // Pages are placed left to right in the order added, so that order must match the page indices
    // used for sliding.
    void addPage(QWidget* page) {
        page->setParent(this);
        pages_.push_back(page);
        place();
    }
    // Starting from the current pos_ lets a new slide take over a running one; ms is the duration
    // of the whole move, however far it goes.
    void slideTo(int index, int ms) {
        anim_->stop();
        anim_->setDuration(ms);
        anim_->setStartValue(pos_);
        anim_->setEndValue(double(index));
        anim_->start();
    }

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }

  private:
    // Page i sits at (i - pos_) window widths. With width 800 and pos_ 0.5, page 0 is at -400 and
    // page 1 at 400, both visible, and page 2 at 1200 is hidden. Each page is exactly as large as
    // the slider.
    void place() {
        for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
            const double x = (i - pos_) * width();
            pages_[i]->setGeometry(static_cast<int>(std::lround(x)), 0, width(), height());
            // The strict bounds hide a page lying a full window away, so only the one or two pages
            // in view get painted.
            pages_[i]->setVisible(x > -width() && x < width());
        }
    }
    std::vector<QWidget*> pages_;
    double pos_ = 0;
    QVariantAnimation* anim_;
};

// One dot per page: the current one a 24 by 8 bar in blue, the others 8 by 8 in light blue.
class PageDots : public QWidget {
  public:
    // widths_ is declared before from_, so from_ copies the widths already filled with 8; the
    // first dot starts as the bar. count must be at least 1, as widths_[0] is written.
    explicit PageDots(int count) : widths_(count, 8.0), from_(widths_) {
        widths_[0] = 24;
        from_ = widths_;
        setFixedHeight(8);
        // One 24 wide bar, count - 1 dots of 8 and count - 1 gaps of 6; for 4 pages 24 + 24 + 18 =
        // 66 px.
        setFixedWidth(24 + (count - 1) * 8 + (count - 1) * 6);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(300);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        QObject::connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // Each width moves linearly from its snapshot toward 24 for the current page or 8 for
            // the others. The widths always add up to 24 + 8 × (count - 1), so the row keeps
            // filling the fixed width.
            const double t = v.toDouble();
            for (std::size_t i = 0; i < widths_.size(); ++i)
                widths_[i] = from_[i] + t * ((int(i) == current_ ? 24.0 : 8.0) - from_[i]);
            update();
        });
    }
    // Snapshotting the widths as they are lets a page change during a running animation continue
    // from the in-between widths.
    void setCurrent(int page) {
        if (page == current_) return;
        current_ = page;
        from_ = widths_;
        anim_->stop();
        anim_->start();
    }

  protected:
    // Colour follows current_ at once while the widths animate; each dot starts 6 px after the
    // previous one ends, with radius 4 on an 8 px height.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        double x = 0;
        for (std::size_t i = 0; i < widths_.size(); ++i) {
            p.setBrush(int(i) == current_ ? kBlue : kLightBlue);
            p.drawRoundedRect(QRectF(x, 0, widths_[i], 8), 4, 4);
            x += widths_[i] + 6;
        }
    }

  private:
    std::vector<double> widths_, from_;
    int current_ = 0;
    QVariantAnimation* anim_;
};

namespace {

// A full-width blue gradient banner.
class GradientBanner : public QWidget {
  protected:
    // The gradient runs corner to corner over the whole widget, with 18 px rounded corners.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor(0x0D, 0x47, 0xA1));
        g.setColorAt(1, QColor(0x42, 0xA5, 0xF5));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 18, 18);
    }
};

// The section title: icon and title in the section's colour, a 2-pixel line beneath that fades
// from the colour to a faint tint of it.
class SectionHeader : public QWidget {
  public:
    // The 8 px bottom margin keeps the icon and title clear of the 2 px line painted at the bottom
    // edge.
    SectionHeader(InfoIcon icon, const QColor& color, const QString& title) : color_(color) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 8);
        auto* row = new QHBoxLayout;
        auto* i = new QLabel;
        i->setPixmap(infoIconPixmap(icon, color, 30));
        auto* t =
            text(title, QString("font-size: 24px; font-weight: 800; color: %1;").arg(color.name()), false);
        t->setObjectName("sectionTitle");
        row->addWidget(i);
        row->addWidget(t);
        row->addStretch(1);
        col->addLayout(row);
    }

  protected:
    // The line runs across the full width, at the bottom 2 pixel rows, from the full colour to
    // alpha 25.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, color_);
        g.setColorAt(1, tint(color_, 25));
        p.fillRect(QRect(0, height() - 2, width(), 2), g);
    }

  private:
    QColor color_;
};

// The large icon on a white tile 260 by 260 with soft corners and a shadow. The shadow is painted
// here: a graphics effect would not draw inside the reveal's opacity effect.
class IconTile : public QWidget {
  public:
    // kPad on every side leaves room for the painted shadow around the 260 px tile.
    explicit IconTile(const QPixmap& pm) : pm_(pm) { setFixedSize(260 + 2 * kPad, 260 + 2 * kPad); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The tile sits 6 px above centre, so the shadow, drawn 8 px lower, shows mostly below it.
        const QRectF tile(kPad, kPad - 6, 260, 260);
        // Ten rings, i = 20, 18, … 2, each alpha 3 and grown by i on every side; they stack, so
        // the shadow darkens toward the tile, up to alpha 30 where all ten overlap.
        for (int i = kPad; i > 0; i -= 2) {
            p.setBrush(QColor(0, 0, 0, 3));
            p.drawRoundedRect(tile.adjusted(-i, -i + 8, i, i + 8), 36 + i, 36 + i);
        }
        p.setBrush(Qt::white);
        p.drawRoundedRect(tile, 36, 36);
        // Centring by device-independent size keeps a high-DPI pixmap centred at its logical size.
        const QSizeF size = pm_.deviceIndependentSize();
        p.drawPixmap(QPointF(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2),
                     pm_);
    }

  private:
    static constexpr int kPad = 20;
    QPixmap pm_;
};

// A small pill with a white icon and label; fill and border are given with their alpha, so the
// badge lets the banner show through.
QWidget* badge(InfoIcon icon, const QString& label, const QColor& fill, const QColor& border) {
    auto* w = new QFrame;
    w->setObjectName("badge");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    auto* i = new QLabel;
    i->setPixmap(infoIconPixmap(icon, Qt::white, 16));
    i->setStyleSheet("background: transparent; border: none;");
    row->addWidget(i);
    row->addWidget(
        text(label, "color: white; font-size: 12px; font-weight: 600; background: transparent; border: none;",
             false));
    // The #badge selector styles only this frame, not the labels inside it.
    w->setStyleSheet(QString("#badge { background: %1; border: 1px solid %2; border-radius: 14px; }")
                         .arg(rgba(fill), rgba(border)));
    return w;
}

// An audience or feature row: an icon tile, a bold title and a grey description.
QWidget* infoRow(InfoIcon icon, const QColor& color, const QString& title, const QString& description,
                 bool gradientTile) {
    // The #infoRow selector gives the frame its card look without passing background or border to
    // the labels inside.
    auto* w = new QFrame;
    w->setObjectName("infoRow");
    w->setStyleSheet("#infoRow { background: white; border: 1px solid #EEEEEE; border-radius: 12px; }");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto* tile = new QLabel;
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    // The gradient tile runs from a darker to a lighter shade of the colour behind a white icon;
    // the plain tile puts the icon in the colour on a faint tint of it.
    if (gradientTile) {
        tile->setPixmap(infoIconPixmap(icon, Qt::white, 26));
        tile->setStyleSheet(
            QString("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                    "border-radius: 12px; border: none;")
                .arg(color.darker(130).name(), color.lighter(125).name()));
    } else {
        tile->setPixmap(infoIconPixmap(icon, color, 26));
        tile->setStyleSheet(
            QString("background: %1; border-radius: 12px; border: none;").arg(rgba(tint(color, 30))));
    }
    // Aligning the tile to the top keeps it beside the title when a long description wraps over
    // several lines.
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* t = text(title, "font-size: 15px; font-weight: 700; border: none;");
    t->setObjectName("rowTitle");
    col->addWidget(t);
    col->addWidget(text(description, "font-size: 13px; color: #616161; border: none;"));
    // Stretch 1 gives the text all the width left beside the tile.
    row->addLayout(col, 1);
    return w;
}

// Stacks the widgets with no outer margins, so the column lines up with its neighbours in the
// page.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 10) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    for (QWidget* c : widgets) col->addWidget(c);
    return w;
}

// A page body centred at a readable width, scrolling vertically when the window is too low.
QWidget* pageFrame(QVBoxLayout*& content, bool scrolls) {
    // content receives the body's layout through the reference; the returned widget is what goes
    // into the slider.
    auto* inner = new QWidget;
    auto* outer = new QHBoxLayout(inner);
    outer->setContentsMargins(24, 24, 24, 96);  // room for the bottom bar
    auto* body = new QWidget;
    body->setMaximumWidth(820);
    content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    outer->addStretch(1);
    // Stretches of 1, 100 and 1 let the body take nearly all the width until it reaches 820 px,
    // after which the side stretches centre it.
    outer->addWidget(body, 100);
    outer->addStretch(1);
    if (!scrolls) return inner;
    auto* scroll = new QScrollArea;
    // A resizable widget follows the viewport's width, so only vertical scrolling happens and the
    // body keeps its centring.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    return scroll;
}

}  // namespace

// Shows the screen and gives it keyboard focus at once; it returns the new screen to the caller.
AboutKorvexScreen* AboutKorvexScreen::open(QWidget* from) {
    auto* s = new AboutKorvexScreen(from);
    s->show();
    s->setFocus();
    return s;
}

AboutKorvexScreen::AboutKorvexScreen(QWidget* from) : FullWindowScreen(from) {
    setObjectName("aboutKorvexScreen");
    // openUrl is a replaceable member; launch calls through it rather than through the desktop
    // services directly.
    openUrl = [](const QUrl& u) { return QDesktopServices::openUrl(u); };
    // reveal writes into reveals_[page], so the per-page lists must exist before any page is
    // built.
    reveals_.resize(AboutSteps::pageCount);
    slider_ = new PageSlider;
    slider_->setParent(this);
    // Pages are added in the index order that their reveal calls use, 0 to 3, which is also the
    // index steps_.pageIndex() gives for slideTo.
    slider_->addPage(buildPage1());
    slider_->addPage(buildPage2());
    slider_->addPage(buildPage3());
    slider_->addPage(buildPage4());
    // buildBottomBar sets dots_, counter_ and main_, which the apply call at the end reads.
    bar_ = buildBottomBar();
    bar_->setParent(this);
    auto* close = new QToolButton(this);
    close->setObjectName("presentationClose");
    close->setToolTip("Close");
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(infoIcon(InfoIcon::xMark, QColor(0x42, 0x42, 0x42), 18));
    close->setIconSize(QSize(18, 18));
    close->setFixedSize(36, 36);
    // Light over the hero's blue banner as over the white pages.
    close->setStyleSheet(
        "QToolButton { background: rgba(255, 255, 255, 220); border: 1px solid #E0E0E0; border-radius: 18px; "
        "}"
        "QToolButton:hover { background: white; }"
        "QToolButton:pressed { background: rgba(255, 193, 7, 115); }");
    // Closing goes through the same closeScreen that a close move from steps_ uses.
    connect(close, &QToolButton::clicked, this, &AboutKorvexScreen::closeScreen);
    close_ = close;
    placeParts();
    // Without animation, so every element, dot and label starts in the first step's state instead
    // of animating in while the screen opens.
    apply(false);
}

// The base class handles its own part of the resize first; then the slider, bar and close button
// follow the new size.
void AboutKorvexScreen::resizeEvent(QResizeEvent* e) {
    FullWindowScreen::resizeEvent(e);
    placeParts();
}

// The bar is 72 px high and the close button sits 16 px from the top right corner; raising both
// keeps them above the pages.
void AboutKorvexScreen::placeParts() {
    // The bar lies over the page area's bottom edge.
    slider_->setGeometry(rect());
    bar_->setGeometry(0, height() - 72, width(), 72);
    bar_->raise();
    close_->move(width() - close_->width() - 16, 16);
    close_->raise();
}

// Reports the target state set by apply, which holds before the fade has finished. The page index
// is bounds-checked by at(); an element index not filed under that page gives false.
bool AboutKorvexScreen::isElementShown(int page, int k) const {
    for (RevealItem* r : reveals_.at(page))
        if (r->index() == k) return r->shown();
    return false;
}

// Both getters read the labels that apply last wrote.
QString AboutKorvexScreen::mainButtonText() const {
    return main_->text();
}

QString AboutKorvexScreen::counterText() const {
    return counter_->text();
}

// A close move ends the screen without touching the elements; a page move slides for 500 ms while
// apply animates the elements; any other move leaves the slider where it is and only animates the
// elements.
void AboutKorvexScreen::_next() {
    const AboutSteps::Move m = steps_.next();
    if (m == AboutSteps::Move::close) return closeScreen();
    if (m == AboutSteps::Move::page) slider_->slideTo(steps_.pageIndex(), 500);
    apply(true);
}

// Mirrors _next with a shorter 400 ms slide.
void AboutKorvexScreen::back() {
    const AboutSteps::Move m = steps_.back();
    if (m == AboutSteps::Move::close) return closeScreen();
    if (m == AboutSteps::Move::page) slider_->slideTo(steps_.pageIndex(), 400);
    apply(true);
}

// Runs after every move and once, without animation, from the constructor; it rewrites counter,
// label, icon and style each time rather than tracking what changed.
void AboutKorvexScreen::apply(bool animate) {
    // All pages read the one step index, the page sliding out as well as the one coming in.
    for (const auto& page : reveals_)
        for (RevealItem* r : page) r->setShown(steps_.isShown(r->index()), animate);
    dots_->setCurrent(steps_.pageIndex());
    counter_->setText(QString::fromStdString(steps_.counterText()));
    main_->setText(QString::fromStdString(steps_.mainButtonLabel()));
    const bool done = steps_.isDone();
    // The last step swaps the arrow for a check and the blue for green.
    main_->setIcon(infoIcon(done ? InfoIcon::check : InfoIcon::arrowForward, Qt::white, 18));
    main_->setStyleSheet(
        QString("QPushButton { background: %1; color: white; font-weight: 700; font-size: 14px;"
                "border: none; border-radius: 10px; padding: 10px 20px; }")
            .arg(done ? kGreen.name() : kBlue.name()));
}

// The RevealItem takes content into its own layout; the caller adds the returned wrapper to the
// page layout. k must be unique within the page for isElementShown to find it.
RevealItem* AboutKorvexScreen::reveal(int page, int k, QWidget* content) {
    auto* r = new RevealItem(k, content);
    reveals_[page].push_back(r);
    return r;
}

// The check covers an openUrl that has been left empty.
void AboutKorvexScreen::launch(const QUrl& url) {
    // A link the platform can't open does nothing.
    if (openUrl) openUrl(url);
}

// The first page does not scroll; the banner is element 0 and the description element 1.
QWidget* AboutKorvexScreen::buildPage1() {
    QVBoxLayout* content = nullptr;
    QWidget* page = pageFrame(content, false);

    auto* hero = new GradientBanner;
    hero->setObjectName("heroSection");
    auto* hc = new QVBoxLayout(hero);
    hc->setContentsMargins(28, 28, 28, 24);
    hc->setSpacing(12);
    auto* top = new QHBoxLayout;
    auto* tile = new QLabel;
    tile->setFixedSize(88, 88);
    tile->setAlignment(Qt::AlignCenter);
    // The tile shows whatever pixmap appIconOr gives at 64 px on a rounded white background.
    tile->setPixmap(appIconOr("korvex_ico.png", 64, InfoIcon::radio, kBlue));
    tile->setStyleSheet("background: white; border-radius: 20px;");
    top->addWidget(tile);
    top->addSpacing(16);
    auto* names = new QVBoxLayout;
    names->addStretch(1);
    names->addWidget(text("Korvex", "color: white; font-size: 40px; font-weight: 800;", false));
    names->addWidget(text("Professional RF Engineering Tool", "color: #E3F2FD; font-size: 16px;", false));
    names->addStretch(1);
    top->addLayout(names, 1);
    hc->addLayout(top);
    hc->addSpacing(6);
    hc->addWidget(text("Your All-in-One RF Workspace", "color: white; font-size: 20px; font-weight: 700;"));
    // The two feature lines are UTF-8 because of the middle dots between items, and are centred
    // under the heading.
    for (const char* line : {"S-parameter plotting  \u00B7  Smith Chart  \u00B7  Circuit simulation",
                             "Impedance matching  \u00B7  SNP batch processing  \u00B7  VNA control"}) {
        auto* l = text(QString::fromUtf8(line), "color: #E3F2FD; font-size: 14px;");
        l->setAlignment(Qt::AlignCenter);
        hc->addWidget(l);
    }
    auto* badges = new QHBoxLayout;
    badges->addStretch(1);
    badges->addWidget(
        badge(InfoIcon::computer, "Windows 10 / 11", QColor(255, 255, 255, 40), QColor(255, 255, 255, 120)));
    badges->addWidget(
        badge(InfoIcon::phone, "Android 8.0+", QColor(255, 255, 255, 40), QColor(255, 255, 255, 120)));
    badges->addStretch(1);
    hc->addLayout(badges);
    auto* visit = new QPushButton(infoIcon(InfoIcon::globe, Qt::white, 16), "Visit " + kWebsiteName);
    visit->setObjectName("visitButton");
    visit->setCursor(Qt::PointingHandCursor);
    visit->setStyleSheet(
        "QPushButton { color: white; background: transparent; border: 1.5px solid white; border-radius: 18px;"
        "padding: 7px 18px; font-weight: 600; } QPushButton:hover { background: rgba(255,255,255,40); }");
    // The lambda captures this only; kWebsite is a file-level constant read at the time of the
    // click.
    connect(visit, &QPushButton::clicked, this, [this] { launch(kWebsite); });
    hc->addWidget(visit, 0, Qt::AlignCenter);
    // The whole banner fades and slides as one element.
    content->addWidget(reveal(0, 0, hero));

    auto* about = column(
        {new SectionHeader(InfoIcon::info, kBlue, "What is Korvex?"),
         text("Korvex is a professional RF engineering tool for Windows and Android. It brings the everyday "
              "workflows of RF engineers, antenna designers and hardware developers together in one "
              "application.",
              "font-size: 14px; color: #424242;"),
         text(QString::fromUtf8(
                  "Load Touchstone files, show S-parameters on Cartesian or Smith charts, run "
                  "circuit simulations, design matching networks and batch-process SNP data \u2014 "
                  "without switching tools."),
              "font-size: 14px; color: #424242;")});
    about->setObjectName("aboutSection");
    content->addWidget(reveal(0, 1, about));
    content->addStretch(1);
    return page;
}

// Page index 1: the header is element 0 and the six audiences elements 1 to 6, on plain tinted
// tiles.
QWidget* AboutKorvexScreen::buildPage2() {
    return buildRowsPage(1, new SectionHeader(InfoIcon::people, kOrange, "Who is it for?"), false,
                         {
                             {InfoIcon::chip, QColor(0x1E, 0x88, 0xE5), "RF & Microwave Engineers",
                              "Inspect filters, amplifiers and matching networks in one place"},
                             {InfoIcon::circuit, QColor(0x43, 0xA0, 0x47), "Hardware & PCB Designers",
                              "Check traces, connectors and matching before the next board spin"},
                             {InfoIcon::antenna, QColor(0x8E, 0x24, 0xAA), "Antenna Engineers",
                              "Visualize resonance, bandwidth, return loss and VSWR"},
                             {InfoIcon::lab, QColor(0x00, 0x89, 0x7B), "R&D Labs",
                              "Turn analyser measurements into reports and summary tables"},
                             {InfoIcon::school, QColor(0xF4, 0x51, 0x1E), "Students & Researchers",
                              "Learn S-parameters, Smith charts and matching hands-on"},
                             {InfoIcon::instrument, QColor(0x39, 0x49, 0xAB), "VNA Users",
                              "Save traces and screenshots straight from the instrument"},
                         });
}

// Page index 2: the same layout with gradient tiles; each description holds a line break, and the
// text labels wrap the rest.
QWidget* AboutKorvexScreen::buildPage3() {
    return buildRowsPage(2, new SectionHeader(InfoIcon::star, kBlue, "Key Features"), true,
                         {
                             {InfoIcon::chart, QColor(0x1E, 0x88, 0xE5), "S-Parameter Plot",
                              "dB, phase, VSWR, group delay, Smith chart, text and table views,\n"
                              "markers, band-channel presets, zoom and fixture de-embedding."},
                             {InfoIcon::circuit, QColor(0x43, 0xA0, 0x47), "Circuit Simulator",
                              "Series and shunt R, L, C, lines, stubs and LC pairs around a device,\n"
                              "ideal or real library parts, undo and redo, circuit files."},
                             {InfoIcon::tune, QColor(0x8E, 0x24, 0xAA), "Impedance Matching",
                              "L, Pi, T and stub networks searched over a band,\n"
                              "with ideal values or real parts, ranked by return loss."},
                             {InfoIcon::convert, QColor(0xFB, 0x8C, 0x00), "SNP Converter & Batch",
                              "Touchstone variants, port slices, port mapping and resampling,\n"
                              "CSV layouts and insertion-loss summary tables per band."},
                             {InfoIcon::calculator, QColor(0x00, 0x89, 0x7B), "RF Utilities",
                              "Filter synthesis, microstrip calculator, S11 \u2194 Z converter,\n"
                              "band-frequency table, Q / Loss helpers."},
                             {InfoIcon::instrument, QColor(0xE5, 0x39, 0x35), "VNA Direct Control",
                              "Connect to the network analyser and save its S-parameters\n"
                              "and screenshots straight into your working folder."},
                         });
}

// Element indices follow row order: the header takes 0 and the rows 1, 2 and so on, matching what
// steps_.isShown is asked for by index. The page scrolls when the window is too low for all rows.
QWidget* AboutKorvexScreen::buildRowsPage(int pageIndex, QWidget* header, bool gradientTiles,
                                          std::initializer_list<InfoRowText> rows) {
    QVBoxLayout* content = nullptr;
    QWidget* page = pageFrame(content, true);
    content->addWidget(reveal(pageIndex, 0, header));
    int k = 1;
    for (const InfoRowText& r : rows)
        content->addWidget(
            reveal(pageIndex, k++,
                   infoRow(r.icon, r.color, r.title, QString::fromUtf8(r.description), gradientTiles)));
    content->addStretch(1);
    return page;
}

// The whole last page is a single element 0, so icon, links and footer appear together.
QWidget* AboutKorvexScreen::buildPage4() {
    QVBoxLayout* content = nullptr;
    QWidget* page = pageFrame(content, true);
    auto* all = new QWidget;
    auto* col = new QVBoxLayout(all);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(20);

    // Falls back from the large icon to the normal one, and from there to a drawn icon at 160 px;
    // a found file is scaled to fit 220 px, keeping its aspect ratio, inside the 260 px tile.
    QPixmap pm = appIconPixmap("korvex_ico_512.png");
    if (pm.isNull()) pm = appIconPixmap("korvex_ico.png");
    auto* big =
        new IconTile(pm.isNull() ? infoIconPixmap(InfoIcon::radio, kBlue, 160)
                                 : pm.scaled(220, 220, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    big->setObjectName("largeAppIcon");
    col->addWidget(big, 0, Qt::AlignHCenter);

    auto* links = new QWidget;
    links->setObjectName("linksSection");
    auto* lc = new QVBoxLayout(links);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(new SectionHeader(InfoIcon::globe, kBlue, "Platform & Links"));
    auto* tiles = new QWidget;
    auto* flow = new FlowLayout(10, tiles);
    struct Link {
        InfoIcon icon;
        QColor color;
        const char* label;
        const char* url;
    } items[] = {
        {InfoIcon::globe, QColor(0x15, 0x65, 0xC0), "Website", "https://korvex.example/"},
        {InfoIcon::shop, QColor(0x2E, 0x7D, 0x32), "Google Play",
         "https://play.google.com/store/search?q=Korvex"},
        {InfoIcon::play, QColor(0xD3, 0x2F, 0x2F), "YouTube",
         "https://www.youtube.com/results?search_query=Korvex"},
        {InfoIcon::camera, QColor(0xC2, 0x18, 0x5B), "Instagram",
         "https://www.instagram.com/explore/search/keyword/?q=korvex"},
        {InfoIcon::xMark, QColor(0x21, 0x21, 0x21), "X (Twitter)", "https://x.com/search?q=Korvex"},
        {InfoIcon::mail, QColor(0x6D, 0x4C, 0x41), "Contact", "https://korvex.example/contact"},
    };
    // Each tile shows its label in its colour over a tint with alpha 20 and a border with alpha
    // 70.
    for (const Link& l : items) {
        auto* b = new QPushButton(infoIcon(l.icon, l.color, 18), l.label);
        b->setObjectName("linkTile");
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QString("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
                    "padding: 10px 16px; font-weight: 600; }")
                .arg(l.color.name(), rgba(tint(l.color, 20)), rgba(tint(l.color, 70))));
        // The URL is copied into the lambda, so each button keeps its own address once the loop
        // has moved on.
        const QUrl url(l.url);
        connect(b, &QPushButton::clicked, this, [this, url] { launch(url); });
        flow->addWidget(b);
    }
    lc->addWidget(tiles);
    col->addWidget(links);

    auto* footer = new QWidget;
    footer->setObjectName("footer");
    auto* fc = new QVBoxLayout(footer);
    auto* frow = new QHBoxLayout;
    frow->addStretch(1);
    // The small icon and the name sit between two stretches, centred as one group above the
    // centred notice.
    auto* small = new QLabel;
    small->setPixmap(appIconOr("korvex_ico.png", 28, InfoIcon::radio, kBlue));
    frow->addWidget(small);
    frow->addWidget(
        text("Korvex", QString("font-size: 18px; font-weight: 800; color: %1;").arg(kBlue.name()), false));
    frow->addStretch(1);
    fc->addLayout(frow);
    auto* legal = text(QString::fromUtf8("\u00A9 2026 Korvex. All rights reserved."),
                       "font-size: 12px; color: #9E9E9E;");
    legal->setAlignment(Qt::AlignCenter);
    fc->addWidget(legal);
    col->addWidget(footer);

    content->addWidget(reveal(3, 0, all));
    content->addStretch(1);
    return page;
}

// The bar is parented to the screen by the constructor, which also places it along the bottom.
QWidget* AboutKorvexScreen::buildBottomBar() {
    auto* bar = new QWidget;
    bar->setObjectName("presentationBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet("#presentationBar { background: white; border-top: 1px solid #E0E0E0; }");
    auto* shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setBlurRadius(16);
    // The negative offset casts the shadow upward onto the page above the bar.
    shadow->setOffset(0, -2);
    shadow->setColor(QColor(0, 0, 0, 30));
    bar->setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 20, 12);
    row->setSpacing(16);
    auto* backButton = new QToolButton;
    backButton->setObjectName("presentationBack");
    backButton->setToolTip("Back");
    backButton->setAutoRaise(true);
    backButton->setIcon(infoIcon(InfoIcon::arrowBack, QColor(0x42, 0x42, 0x42), 24));
    backButton->setIconSize(QSize(24, 24));
    // The back button steps back rather than closing, unless steps_ reports a close move.
    connect(backButton, &QToolButton::clicked, this, [this] { back(); });
    row->addWidget(backButton);
    // One dot per page, and it is created here so that apply can find it.
    dots_ = new PageDots(AboutSteps::pageCount);
    row->addWidget(dots_);
    row->addStretch(1);
    // Empty until the constructor's apply writes the first step's text.
    counter_ = text(QString(), "font-size: 13px; color: #757575;", false);
    counter_->setObjectName("stepCounter");
    row->addWidget(counter_);
    main_ = new QPushButton;
    main_->setObjectName("presentationNext");
    main_->setCursor(Qt::PointingHandCursor);
    // Right-to-left order puts the label first and the icon after it.
    main_->setLayoutDirection(Qt::RightToLeft);  // the icon after the label
    // Every click goes through _next, which may close the screen once the steps are done.
    connect(main_, &QPushButton::clicked, this, [this] { _next(); });
    row->addWidget(main_);
    return bar;
}

}  // namespace korvex
