#include "shell/home_tab.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSysInfo>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "common/shell_icons.h"
#include "common/theme.h"
#include "common/title_bar.h"
#include "shell/page_frame.h"

namespace korvex {

namespace {

using namespace shell_colors;
const QColor kAmberPress(0xFF, 0xC1, 0x07, 115);

QFont themeFont(int px, int weight) {
    QFont f(themeFontFamily());
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// A whole card or tile that reacts to a tap and shows amber while held down.
class TapCard : public QAbstractButton {
  public:
    explicit TapCard(std::function<void()> action) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
    }

  protected:
    void paintPressOverlay(QPainter& p, const QPainterPath& shape) {
        if (isDown())
            p.fillPath(shape, kAmberPress);
        else if (underMouse())
            p.fillPath(shape, QColor(0, 0, 0, 10));
    }
};

// A module card's outline: a rounded rectangle, filled and edged with a one pixel line.
QPainterPath featureCardShape(const QSize& size) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    return shape;
}

// The soft shadow under a module card: black at 30/255, blurred over 6 px and dropped by 1 px, the
// way the toolkit's drop-shadow effect draws it (the card's outline at half size, an exponential
// blur along rows and columns, drawn back at full size). An effect on each card drew the card off
// screen and blurred it again at every paint, the largest single cost of the window's first frame;
// the cards share one size, so the shadow is made once per size and painted under them by their list.
constexpr int kCardShadowBlur = 6;
constexpr QPoint kCardShadowOffset(0, 1);
// Where the shadow image starts, relative to the card's top left corner; it reaches as far past the
// card's other corner (the blur is wider than the offset).
constexpr QPoint kCardShadowOrigin = kCardShadowOffset - QPoint(kCardShadowBlur, kCardShadowBlur);

// One forward and one backward pass of the exponential blur over `count` alpha values `step` apart,
// in the fixed point the toolkit's blur uses.
void blurLine(uchar* first, int count, qsizetype step, int alpha) {
    constexpr int aprec = 12, zprec = 10;
    int z = 0;
    uchar* p = first;
    auto inner = [&z, alpha](uchar* px) {
        z += alpha * ((int(*px) << zprec) - (z >> aprec));
        *px = uchar(z >> (zprec + aprec));
    };
    for (int i = 0; i < count; ++i, p += step) inner(p);
    p -= step;
    for (int i = count - 2; i >= 0; --i) {
        p -= step;
        inner(p);
    }
}

QImage makeCardShadow(const QSize& cardSize) {
    const int blur = kCardShadowBlur;
    const QSize size = cardSize + QSize(2 * blur, 2 * blur);
    // The card's coverage, at its place in the shadow image moved by the offset.
    QImage outline(size, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    {
        QPainter p(&outline);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(kCardShadowOffset - kCardShadowOrigin);
        const QPainterPath shape = featureCardShape(cardSize);
        p.fillPath(shape, Qt::black);
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(shape);
    }
    // Half size: each alpha the mean of a 2 x 2 block, rounded down pairwise.
    const QSize halfSize(size.width() / 2, size.height() / 2);
    QImage half(halfSize, QImage::Format_ARGB32_Premultiplied);
    auto mean = [](int a, int b) { return ((a ^ b) >> 1) + (a & b); };
    for (int y = 0; y < halfSize.height(); ++y) {
        const QRgb* r1 = reinterpret_cast<const QRgb*>(outline.constScanLine(2 * y));
        const QRgb* r2 = reinterpret_cast<const QRgb*>(outline.constScanLine(2 * y + 1));
        QRgb* out = reinterpret_cast<QRgb*>(half.scanLine(y));
        for (int x = 0; x < halfSize.width(); ++x) {
            const int a = mean(mean(qAlpha(r1[2 * x]), qAlpha(r1[2 * x + 1])),
                               mean(qAlpha(r2[2 * x]), qAlpha(r2[2 * x + 1])));
            out[x] = qRgba(0, 0, 0, a);
        }
    }
    // The blur at half size takes half the radius; its step lets a full alpha fade to 2/255 over it.
    const double radius = blur * 0.5;
    const int alpha = qRound((1 << 12) * (1 - std::pow(2.0 / 255, 1 / radius)));
    const qsizetype line = half.bytesPerLine();
    uchar* bits = half.bits() + (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0);  // alpha bytes
    for (int y = 0; y < halfSize.height(); ++y) blurLine(bits + y * line, halfSize.width(), 4, alpha);
    for (int x = 0; x < halfSize.width(); ++x) blurLine(bits + 4 * x, halfSize.height(), line, alpha);

    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter p(&shadow);
    p.save();
    p.scale(2, 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), halfSize), half);
    p.restore();
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shadow.rect(), QColor(0, 0, 0, 30));
    return shadow;
}

const QImage& cardShadow(const QSize& cardSize) {
    static QHash<quint64, QImage> shadows;
    const quint64 key = (quint64(quint32(cardSize.width())) << 32) | quint32(cardSize.height());
    auto it = shadows.find(key);
    if (it == shadows.end()) {
        // A window resized step by step meets many sizes: keep only the latest few.
        if (shadows.size() > 8) shadows.clear();
        it = shadows.insert(key, makeCardShadow(cardSize));
    }
    return *it;
}

// The Home tab's white list, which paints the module cards' shadows under them.
class CardList : public QWidget {
  public:
    void addShadowed(QWidget* card) { shadowed_.push_back(card); }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), Qt::white);
        for (QWidget* card : shadowed_) {
            if (!card->isVisible()) continue;
            const QImage& shadow = cardShadow(card->size());
            const QRect where(card->pos() + kCardShadowOrigin, shadow.size());
            if (where.intersects(e->rect())) p.drawImage(where.topLeft(), shadow);
        }
    }

  private:
    std::vector<QWidget*> shadowed_;
};

// A module card: the icon in a tinted circle, the title over the subtitle, a chevron at the right.
class FeatureCard : public TapCard {
  public:
    FeatureCard(QColor color, QString title, QString subtitle, ShellIcon icon, std::function<void()> action)
        : TapCard(std::move(action)),
          color_(color),
          title_(std::move(title)),
          subtitle_(std::move(subtitle)),
          icon_(icon) {
        setFixedHeight(58);
        setText(title_);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = featureCardShape(size());
        p.fillPath(shape, QColor(0xF8, 0xF8, 0xF8));
        paintPressOverlay(p, shape);
        p.setPen(QPen(color_, 1));
        p.drawPath(shape);

        paintIconBadge(p, icon_, QPointF(12 + 18, height() / 2.0), 18, 24, color_, 0.1);

        // Title over subtitle, each on one line, scaled as a whole into a height of 36.
        const double left = 12 + 36 + 14, right = width() - 12 - 20 - 8;
        const QFont tf = themeFont(16, 700), sf = themeFont(13, 400);
        const double natural = QFontMetricsF(tf).height() + QFontMetricsF(sf).height();
        const double scale = std::min(1.0, 36.0 / natural);
        const double textWidth = std::max(0.0, (right - left) / scale);
        p.save();
        p.translate(left, (height() - natural * scale) / 2);
        p.scale(scale, scale);
        p.setFont(tf);
        p.setPen(color_);
        const QFontMetricsF tm(tf);
        p.drawText(QPointF(0, tm.ascent()), tm.elidedText(title_, Qt::ElideRight, textWidth));
        p.setFont(sf);
        p.setPen(QColor(0x66, 0x66, 0x66));
        const QFontMetricsF sm(sf);
        p.drawText(QPointF(0, tm.height() + sm.ascent()),
                   sm.elidedText(subtitle_, Qt::ElideRight, textWidth));
        p.restore();
        paintShellIcon(p, ShellIcon::chevronRight, QRectF(width() - 12 - 20, height() / 2.0 - 10, 20, 20),
                       QColor(0x9E, 0x9E, 0x9E));
    }

  private:
    QColor color_;
    QString title_, subtitle_;
    ShellIcon icon_;
};

// A compact tile of the news and example lists: icon, text and a small forward arrow.
class UtilityTile : public TapCard {
  public:
    UtilityTile(QString text, ShellIcon icon, QColor color, std::function<void()> action)
        : TapCard(std::move(action)), color_(color), icon_(icon) {
        setText(std::move(text));
        setFixedHeight(44);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(shape, QColor(0xF5, 0xF5, 0xF5));
        paintPressOverlay(p, shape);
        QColor border = color_;
        border.setAlphaF(0.4);
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
        paintShellIcon(p, icon_, QRectF(14, height() / 2.0 - 10, 20, 20), color_);
        const QFont f = themeFont(13, 600);
        p.setFont(f);
        p.setPen(QColor(0x42, 0x42, 0x42));
        const QFontMetricsF m(f);
        const double left = 14 + 20 + 16, right = width() - 14 - 16 - 8;
        p.drawText(QPointF(left, (height() - m.height()) / 2 + m.ascent()),
                   m.elidedText(text(), Qt::ElideRight, std::max(0.0, right - left)));
        paintShellIcon(p, ShellIcon::arrowForward, QRectF(width() - 14 - 16, height() / 2.0 - 8, 16, 16),
                       QColor(0x75, 0x75, 0x75));
    }

  private:
    QColor color_;
    ShellIcon icon_;
};

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-size: 16px; font-weight: 700; color: rgba(0,0,0,222); padding-top: 10px;");
    return l;
}

}  // namespace

HomeTab::HomeTab(HomeTabActions a, QWidget* parent) : QWidget(parent), actions(std::move(a)) {
    setObjectName("homeTab");
    titleBar_ = new TitleBar("Home", ShellIcon::radio, this);
    QVBoxLayout* col = buildPageWithAppBar(this, titleBar_);

    auto* body = new CardList;
    body->setObjectName("homeBody");
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 4, 16, 16);
    list->setSpacing(8);
    auto addCard = [list, body](QWidget* card) {
        list->addWidget(card);
        body->addShadowed(card);
    };
    list->addWidget(heading("Main Modules"));
    addCard(_buildFeatureCard(QColor(0x45, 0x9D, 0xDA), "View SNP files, Smith chart & dB plots",
                              ShellIcon::risingChart, 1, "S-Parameter Plot"));
    addCard(_buildFeatureCard(QColor(0x9B, 0x59, 0xB6), "SNP file conversion and batch processing",
                              ShellIcon::twoArrows, 2, "SNP Converter & Batch"));
    addCard(_buildFeatureCard(QColor(0x8E, 0x44, 0xAD), "Build & simulate RF circuits", ShellIcon::equaliser,
                              3, "Circuit Simulator"));
    addCard(_buildFeatureCard(QColor(0xE6, 0x7E, 0x22), "Filter synthesis, Microstrip calc, S11 convert",
                              ShellIcon::calculator, 4, "RF Utilities"));
    list->addWidget(heading("News"));
    list->addWidget(_buildUtilityTile("Release Note  (Android 1.0.2 / Desktop 1.0.1)", ShellIcon::newReleases,
                                      kOrange, [this] { _openNewRelease(); }));
    list->addWidget(_buildUtilityTile("Video Clips & URL", ShellIcon::playCircle, kRed, [this] {
        if (actions.onShowVideoClips) actions.onShowVideoClips();
    }));
    list->addWidget(heading("Examples"));
    // The runners are not awaited: the tile only starts them.
    auto run = [this](std::function<void()> HomeTabActions::*runner) {
        return [this, runner] {
            if (actions.*runner) (actions.*runner)();
        };
    };
    list->addWidget(_buildUtilityTile(" B71 duplexer S3P plot and markers", ShellIcon::risingChart, kBlue,
                                      run(&HomeTabActions::onB71DuplexerPlot)));
    list->addWidget(_buildUtilityTile(" Duplexer data table creation", ShellIcon::twoArrows, kDeepPurple,
                                      run(&HomeTabActions::onDuplexerSummary)));
    list->addWidget(_buildUtilityTile(" LB Antenna matching (S1P)", ShellIcon::equaliser, kPurple,
                                      run(&HomeTabActions::onAntennaMatching)));
    list->addWidget(_buildUtilityTile(" 50 ohm matching for RF line (S2P)", ShellIcon::equaliser, kPurple,
                                      run(&HomeTabActions::on2PortMatching)));
    list->addWidget(_buildUtilityTile(" GaN HEMT matching (Z2P_E)", ShellIcon::equaliser, kPurple,
                                      run(&HomeTabActions::onZ2peMatching)));
    list->addWidget(_buildUtilityTile("2.4GHz WiFi BPF matching (S2P)", ShellIcon::equaliser, kPurple,
                                      run(&HomeTabActions::onBandPassMatching)));
    list->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("homeScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
}

QWidget* HomeTab::_buildFeatureCard(const QColor& color, const QString& subtitle, ShellIcon icon, int tab,
                                    const QString& title) {
    auto* card = new FeatureCard(color, title, subtitle, icon, [this, tab] {
        if (actions.onSelectTab) actions.onSelectTab(tab);
    });
    card->setObjectName("featureCard" + QString::number(tab));
    return card;
}

QWidget* HomeTab::_buildUtilityTile(const QString& text, ShellIcon icon, const QColor& color,
                                    std::function<void()> action) {
    auto* tile = new UtilityTile(text, icon, color, std::move(action));
    tile->setObjectName("utilityTile");
    return tile;
}

void HomeTab::_openNewRelease() {
    if (actions.onOpenNewRelease) actions.onOpenNewRelease(this);
}

}  // namespace korvex
