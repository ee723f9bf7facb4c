#include "common/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <algorithm>

namespace korvex {

namespace {

// Room kept free between the strip and the window's edges.
constexpr int kBottomGap = 64;
constexpr int kTopGap = 8;
constexpr int kPadX = 16;
constexpr int kPadY = 10;

// `text` with a zero-width space between the characters of every word wider than `width`: the
// line breaker takes it as a place to break and draws nothing for it, so such a word runs on over
// as many lines as it needs instead of being cut at the strip's edge. Shorter words still break
// only between words.
QString breakableText(const QString& text, const QFontMetrics& metrics, int width) {
    QString out;
    out.reserve(text.size());
    // Only words that might not fit are measured: a message may name thousands of entries.
    const qsizetype surelyFits = width / std::max(1, metrics.maxWidth());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace()) ++end;
        const QString word = text.mid(i, end - i);
        if (word.size() <= surelyFits || metrics.horizontalAdvance(word) <= width) {
            out += word;
        } else {
            // Between characters as the reader sees them, never inside a surrogate pair or before a
            // combining mark.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            qsizetype from = 0;
            for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
                if (from > 0) out += QChar(0x200B);
                out += word.mid(from, at - from);
                from = at;
            }
        }
        for (i = end; i < text.size() && text.at(i).isSpace(); ++i) out += text.at(i);
    }
    return out;
}

}  // namespace

MessageBar::MessageBar(QWidget* parent)
    : QWidget(parent), label_(new QLabel), area_(new QScrollArea(this)), timer_(new QTimer(this)) {
    setObjectName("messageBar");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(kPadX, kPadY, 4, kPadY);
    area_->setObjectName("messageTextArea");
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(true);
    area_->viewport()->setAutoFillBackground(false);
    area_->setWidget(label_);
    label_->setAutoFillBackground(false);
    lay->addWidget(area_);
    // Messages are plain: a file name with angle brackets is shown as it is, not as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &MessageBar::hideCurrent);
    if (parent) parent->installEventFilter(this);
    hide();
}

void MessageBar::showMessage(const QString& text, const QColor& background, int durationMs,
                             const QColor& textColor) {
    background_ = background;
    durationMs_ = durationMs;
    held_ = false;
    text_ = text;
    label_->setText(text);
    setStyleSheet(
        QString("#messageBar { background: %1; border-radius: 4px; } QLabel { color: %2; font-size: 13px; "
                "background: transparent; } #messageTextArea, #messageTextArea > #qt_scrollarea_viewport { "
                "background: transparent; }")
            .arg(background.name(QColor::HexArgb), textColor.name(QColor::HexArgb)));
    placeInParent();
    // The outcome is said first: a long message is shown from its top.
    area_->verticalScrollBar()->setValue(0);
    // Timed before it shows: a strip that appears under the pointer is told so as it shows.
    timer_->start(durationMs);
    show();
    raise();
    // A new message in a strip the pointer already rests on is held as well.
    if (!testAttribute(Qt::WA_TransparentForMouseEvents) && underMouse()) {
        held_ = true;
        timer_->stop();
    }
    emit messageShown(text);
}

QColor MessageBar::outcomeColour(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::partial:
            return kOrange;
        case StepOutcome::refused:
            return kRed;
        case StepOutcome::done:
            break;
    }
    return kDefault;
}

int MessageBar::outcomeDurationMs(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::partial:
            return 6000;
        case StepOutcome::refused:
            return 4000;
        case StepOutcome::done:
            break;
    }
    return 2000;
}

void MessageBar::showOutcome(StepOutcome outcome, const QString& text, int durationMs) {
    showMessage(text, outcomeColour(outcome), durationMs > 0 ? durationMs : outcomeDurationMs(outcome));
}

void MessageBar::hideCurrent() {
    timer_->stop();
    held_ = false;
    hide();
}

QString MessageBar::currentText() const {
    return isShowing() ? text_ : QString();
}

bool MessageBar::isShowing() const {
    return timer_->isActive() || held_;
}

void MessageBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!timer_->isActive()) return;
    held_ = true;
    timer_->stop();
}

void MessageBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!held_) return;
    held_ = false;
    timer_->start(durationMs_);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) placeInParent();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::placeInParent() {
    QWidget* p = parentWidget();
    if (!p) return;
    const int w = std::min(p->width() - 32, 720);
    const int scrollBar = area_->verticalScrollBar()->sizeHint().width();
    // The text is wrapped to leave room for the scroll bar, so that it wraps alike with or without one.
    const int textWidth = std::max(w - 2 * kPadX - scrollBar, 50);
    label_->ensurePolished();
    label_->setText(breakableText(text_, label_->fontMetrics(), textWidth));
    label_->setFixedWidth(textWidth);
    const int textHeight = label_->heightForWidth(textWidth);
    // The strip stays inside the window between its top and the gap kept at the bottom; a text
    // taller than that scrolls inside it.
    const int room = std::max(p->height() - kBottomGap - kTopGap, 2 * kPadY + 1);
    const int h = std::min(textHeight + 2 * kPadY, room);
    const bool scrolls = textHeight + 2 * kPadY > room;
    area_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Only a strip that scrolls takes the pointer; any other lets clicks through to what is under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !scrolls);
    setGeometry((p->width() - w) / 2, std::max(p->height() - h - kBottomGap, kTopGap), w, h);
}

QString boundedNames(const QStringList& names, const QString& separator) {
    BoundedNames list(separator.toStdString());
    for (const QString& name : names)
        list.add(list.size() < kNamesShown ? name.toStdString() : std::string());
    return QString::fromStdString(list.text());
}

QString boundedLists(const QStringList& lists, const QString& separator) {
    BoundedNames list(separator.toStdString());
    for (const QString& l : lists) list.addList(list.size() < kNamesShown ? l.toStdString() : std::string());
    return QString::fromStdString(list.text());
}

}  // namespace korvex
