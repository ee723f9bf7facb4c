#include "common/ellipsis_label.h"

#include <QEnterEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace korvex {

namespace {

// Room kept free between the strip and the window's bottom edge.
constexpr int kBottomGap = 8;
// Lines the strip keeps at least, when the label sits low in the window.
constexpr int kLeastLines = 3;
// A strip wider than this reads badly; a narrow label still gets a strip this wide where it fits.
constexpr int kMostWidth = 720;
constexpr int kLeastWidth = 320;
constexpr int kPad = 6;

// The part of `text` shown on one line `width` wide: its first line, cut with an ellipsis where it
// does not fit. Only as many characters as can show are measured: each character is at least a
// pixel wide, so a start of `width` characters that does not fit is cut there.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width, bool& cut) {
    const qsizetype lineEnd = text.indexOf('\n');
    const qsizetype length = lineEnd < 0 ? text.size() : lineEnd;
    const qsizetype measured = std::min<qsizetype>(length, std::max(width, 1) + 2);
    const QString start = text.left(measured);
    const bool more = measured < text.size();
    if (!more) {
        QString shown = metrics.elidedText(start, Qt::ElideRight, width);
        cut = shown != start;
        return shown;
    }
    // A start that fits whole is followed by more: it ends in the ellipsis all the same.
    const QString ellipsis = QString(QChar(0x2026));
    QString shown = metrics.elidedText(start + ellipsis + ellipsis, Qt::ElideRight, width);
    if (shown.endsWith(ellipsis + ellipsis)) shown.chop(1);
    cut = true;
    return shown;
}

// The text with a line break after each "; ": a message that names thousands of causes reads one
// cause a line, and the text area lays out only the lines in view.
QString oneCauseALine(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("; "), QLatin1String(";\n"));
    return out;
}

}  // namespace

EllipsisLabel::EllipsisLabel(QString text) : full_(std::move(text)) {
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(full_);
    elide();
}

EllipsisLabel::~EllipsisLabel() {
    // The strip lives in the window, not in the label: it goes with the label.
    delete strip_.data();
}

void EllipsisLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    elide();
}

void EllipsisLabel::elide() {
    setText(elidedLine(full_, fontMetrics(), width(), elided_));
}

void EllipsisLabel::setWholeTextOnHover(bool on) {
    wholeOnHover_ = on;
    setToolTip(on ? QString() : full_);
    if (!on) delete strip_.data();
}

bool EllipsisLabel::event(QEvent* e) {
    // The whole text has its strip: a tooltip of thousands of lines would be laid out and shown
    // taller than the screen.
    if (e->type() == QEvent::ToolTip && wholeOnHover_) return true;
    return QLabel::event(e);
}

void EllipsisLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    if (wholeOnHover_ && elided_) showWholeText();
}

void EllipsisLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    if (strip_) hideTimer_->start();
}

bool EllipsisLabel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == strip_.data()) {
        if (e->type() == QEvent::Leave) hideTimer_->start();
        if (e->type() == QEvent::Enter) hideTimer_->stop();
    }
    return QLabel::eventFilter(watched, e);
}

void EllipsisLabel::hideWholeTextUnlessPointed() {
    if (!strip_ || underMouse() || strip_->underMouse()) return;
    strip_->hide();
}

void EllipsisLabel::showWholeText() {
    QWidget* host = window();
    if (!host || host == this) return;
    if (!hideTimer_) {
        hideTimer_ = new QTimer(this);
        hideTimer_->setSingleShot(true);
        // Time to move the pointer from the label down into the strip.
        hideTimer_->setInterval(300);
        connect(hideTimer_, &QTimer::timeout, this, &EllipsisLabel::hideWholeTextUnlessPointed);
    }
    hideTimer_->stop();
    QPlainTextEdit* view = nullptr;
    if (!strip_) {
        auto* frame = new QFrame(host);
        frame->setObjectName("wholeTextStrip");
        frame->setFrameShape(QFrame::Box);
        frame->setAutoFillBackground(true);
        frame->setStyleSheet("#wholeTextStrip { background: white; border: 1px solid #BDBDBD; }");
        auto* lay = new QVBoxLayout(frame);
        lay->setContentsMargins(kPad, kPad, kPad, kPad);
        view = new QPlainTextEdit(frame);
        view->setObjectName("wholeText");
        view->setReadOnly(true);
        view->setFrameShape(QFrame::NoFrame);
        view->setFont(font());
        view->setStyleSheet(styleSheet());
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        view->setPlainText(oneCauseALine(full_));
        lay->addWidget(view);
        frame->installEventFilter(this);
        strip_ = frame;
    } else {
        view = strip_->findChild<QPlainTextEdit*>();
    }
    // Under the label, inside the window, as tall as its text up to the room below the label.
    const QPoint at = mapTo(host, QPoint(0, height()));
    const int w =
        std::clamp(width(), std::min(kLeastWidth, host->width()), std::min(kMostWidth, host->width()));
    const int x = std::clamp(at.x(), 0, std::max(0, host->width() - w));
    const int line = view->fontMetrics().lineSpacing();
    const int room = std::max(host->height() - at.y() - kBottomGap, kLeastLines * line + 2 * kPad);
    // A short text is measured; a long one fills the room and scrolls there.
    int textHeight = room;
    if (full_.size() < 4000) {
        const int textWidth = w - 2 * kPad - view->verticalScrollBar()->sizeHint().width();
        textHeight = view->fontMetrics()
                         .boundingRect(QRect(0, 0, std::max(textWidth, 1), 1 << 20),
                                       Qt::TextWordWrap | Qt::TextWrapAnywhere, oneCauseALine(full_))
                         .height() +
                     line;
    }
    const int h = std::min(textHeight + 2 * kPad, room);
    strip_->setGeometry(x, std::min(at.y(), host->height() - h), w, h);
    view->verticalScrollBar()->setValue(0);
    strip_->show();
    strip_->raise();
}

}  // namespace korvex
