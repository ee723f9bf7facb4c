#include "chart/text_listing_view.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "common/background_work.h"
#include "platform/clipboard_text.h"

namespace korvex {

namespace {

constexpr int kPadding = 12;
// A selection of more lines than this is written on a worker: a whole long listing takes the
// better part of a second to write.
constexpr std::size_t kCopyOnWorkerLines = 20'000;

// The text from `from` to `to` of `listing`, in UTF-8; the columns count UTF-16 units of their lines.
std::string textBetween(const TextListing& listing, std::size_t fromLine, int fromColumn, std::size_t toLine,
                    int toColumn) {
    const auto lineOf = [&](std::size_t i) { return QString::fromStdString(listing.line(i)); };
    if (fromLine == toLine) return lineOf(fromLine).mid(fromColumn, toColumn - fromColumn).toStdString();
    std::string out = lineOf(fromLine).mid(fromColumn).toStdString();
    out += '\n';
    for (std::size_t i = fromLine + 1; i < toLine; ++i) {
        listing.appendLine(out, i);
        out += '\n';
    }
    out += lineOf(toLine).left(toColumn).toStdString();
    return out;
}

}  // namespace

TextListingView::TextListingView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(kPadding, kPadding, kPadding, kPadding);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    font_ = QFont("monospace");
    font_.setStyleHint(QFont::Monospace);
    font_.setPixelSize(11);
    setFont(font_);
    const QFontMetricsF fm(font_);
    charWidth_ = fm.horizontalAdvance(QLatin1Char('0'));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(fm.lineSpacing())));
    ascent_ = static_cast<int>(std::ceil(fm.ascent()));
    dragScroll_ = new QTimer(this);
    dragScroll_->setInterval(50);
    connect(dragScroll_, &QTimer::timeout, this, [this] { dragTowards(lastDragPos_); });
    updateScrollBars();
}

void TextListingView::setListing(std::shared_ptr<const TextListing> listing) {
    listing_ = std::move(listing);
    anchor_ = cursor_ = {};
    selecting_ = false;
    dragScroll_->stop();
    qreal widest = 0;
    if (listing_) {
        // Point lines are plain ASCII in a monospace font: their width follows from their length.
        // So does that of a heading line of plain ASCII; only the others are measured, as
        // measuring every heading of ten thousand sets held the window for tens of milliseconds.
        const QFontMetricsF fm(font_);
        const auto plainAscii = [](const std::string& line) {
            return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        };
        for (const auto& set : listing_->sets()) {
            widest = std::max(widest, static_cast<qreal>(set->widestRow) * charWidth_);
            for (const auto& h : set->heading)
                widest = std::max(widest, plainAscii(h) ? static_cast<qreal>(h.size()) * charWidth_
                                                        : fm.horizontalAdvance(QString::fromStdString(h)));
        }
    }
    contentWidth_ = static_cast<int>(std::ceil(widest)) + 1;
    updateScrollBars();
    viewport()->update();
}

std::size_t TextListingView::firstVisibleLine() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

QString TextListingView::lineText(std::size_t line) const {
    return listing_ ? QString::fromStdString(listing_->line(line)) : QString();
}

void TextListingView::updateScrollBars() {
    const std::size_t lines = listing_ ? listing_->lineCount() : 0;
    const int fullLines = std::max(1, viewport()->height() / lineHeight_);
    const auto maxFirst = lines > static_cast<std::size_t>(fullLines) ? lines - fullLines : 0;
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::size_t>(maxFirst, INT_MAX)));
    verticalScrollBar()->setPageStep(fullLines);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth_ - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(std::ceil(charWidth_)) * 3);
}

void TextListingView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

qreal TextListingView::xOf(const QString& text, int column) const {
    const QFontMetricsF fm(font_);
    return fm.horizontalAdvance(text.left(std::clamp(column, 0, static_cast<int>(text.size()))));
}

std::pair<TextListingView::Place, TextListingView::Place> TextListingView::ordered() const {
    return anchor_ < cursor_ ? std::pair{anchor_, cursor_} : std::pair{cursor_, anchor_};
}

bool TextListingView::hasSelection() const {
    return listing_ && anchor_ != cursor_;
}

void TextListingView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    if (!listing_) return;
    p.setFont(font_);
    const std::size_t first = firstVisibleLine();
    const std::size_t count = static_cast<std::size_t>(viewport()->height() / lineHeight_ + 2);
    const qreal left = -horizontalScrollBar()->value();
    const bool selection = hasSelection();
    const auto [from, to] = ordered();
    const QPalette& pal = palette();
    for (std::size_t i = first; i < first + count && i < listing_->lineCount(); ++i) {
        const QString text = lineText(i);
        const int top = static_cast<int>(i - first) * lineHeight_;
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QPointF(left, top + ascent_), text);
        if (!selection || i < from.line || i > to.line) continue;
        const int startColumn = i == from.line ? from.column : 0;
        const qreal x0 = left + xOf(text, startColumn);
        // A selected line break shows as a character's width past the line's end.
        const qreal x1 =
            i == to.line ? left + xOf(text, to.column) : left + xOf(text, text.size()) + charWidth_;
        if (x1 <= x0) continue;
        const QRectF band(x0, top, x1 - x0, lineHeight_);
        p.fillRect(band, pal.color(QPalette::Active, QPalette::Highlight));
        p.save();
        p.setClipRect(band);
        p.setPen(pal.color(QPalette::Active, QPalette::HighlightedText));
        p.drawText(QPointF(left, top + ascent_), text);
        p.restore();
    }
}

TextListingView::Place TextListingView::placeAt(QPoint pos) const {
    if (!listing_) return {};
    const long long row = static_cast<long long>(std::floor(static_cast<double>(pos.y()) / lineHeight_));
    // One place past the last line: after the listing's final line break.
    const long long line = std::clamp<long long>(static_cast<long long>(firstVisibleLine()) + row, 0,
                                                 static_cast<long long>(listing_->lineCount()));
    const QString text = lineText(static_cast<std::size_t>(line));
    const qreal x = pos.x() + horizontalScrollBar()->value();
    const QFontMetricsF fm(font_);
    qreal edge = 0;
    int column = 0;
    for (; column < text.size(); ++column) {
        const qreal w = fm.horizontalAdvance(text.at(column));
        if (x < edge + w / 2) break;
        edge += w;
    }
    return {static_cast<std::size_t>(line), column};
}

void TextListingView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const Place at = placeAt(e->position().toPoint());
    if (!(e->modifiers() & Qt::ShiftModifier)) anchor_ = at;
    cursor_ = at;
    selecting_ = true;
    viewport()->update();
}

void TextListingView::dragTowards(QPoint pos) {
    // Held above or below the text, the selection goes on and the text scrolls towards the pointer.
    QScrollBar* bar = verticalScrollBar();
    if (pos.y() < 0) bar->setValue(bar->value() - 1 - (-pos.y()) / lineHeight_);
    if (pos.y() >= viewport()->height())
        bar->setValue(bar->value() + 1 + (pos.y() - viewport()->height()) / lineHeight_);
    cursor_ = placeAt(QPoint(pos.x(), std::clamp(pos.y(), 0, std::max(0, viewport()->height() - 1))));
    viewport()->update();
}

void TextListingView::mouseMoveEvent(QMouseEvent* e) {
    if (!selecting_) return QAbstractScrollArea::mouseMoveEvent(e);
    lastDragPos_ = e->position().toPoint();
    const bool outside = lastDragPos_.y() < 0 || lastDragPos_.y() >= viewport()->height();
    if (outside && !dragScroll_->isActive()) dragScroll_->start();
    if (!outside) dragScroll_->stop();
    dragTowards(lastDragPos_);
}

void TextListingView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
    selecting_ = false;
    dragScroll_->stop();
}

void TextListingView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !listing_) return QAbstractScrollArea::mouseDoubleClickEvent(e);
    // The word under the pointer: the run of non-blank characters around it.
    const Place at = placeAt(e->position().toPoint());
    const QString text = lineText(at.line);
    int start = std::min(at.column, static_cast<int>(text.size()));
    int end = start;
    while (start > 0 && !text.at(start - 1).isSpace()) --start;
    while (end < text.size() && !text.at(end).isSpace()) ++end;
    anchor_ = {at.line, start};
    cursor_ = {at.line, end};
    selecting_ = false;
    viewport()->update();
}

void TextListingView::selectAll() {
    if (!listing_ || listing_->lineCount() == 0) return;
    anchor_ = {};
    cursor_ = {listing_->lineCount(), 0};
    viewport()->update();
}

QString TextListingView::selectedText() const {
    if (!hasSelection()) return {};
    const auto [from, to] = ordered();
    return QString::fromStdString(textBetween(*listing_, from.line, from.column, to.line, to.column));
}

void TextListingView::copy() {
    if (!hasSelection()) return;
    const auto [from, to] = ordered();
    // The clipboard is given the text as UTF-8, the form pasting programs ask for, converted once.
    if (to.line - from.line < kCopyOnWorkerLines) {
        putTextOnClipboard(QByteArray::fromStdString(textBetween(*listing_, from.line, from.column, to.line, to.column)));
        emit copied();
        return;
    }
    runInBackground(
        this,
        [listing = listing_, from, to] {
            return QByteArray::fromStdString(textBetween(*listing, from.line, from.column, to.line, to.column));
        },
        [this](QByteArray text) {
            putTextOnClipboard(std::move(text));
            emit copied();
        });
}

void TextListingView::keyPressEvent(QKeyEvent* e) {
    if (e == QKeySequence::Copy) return copy();
    if (e == QKeySequence::SelectAll) return selectAll();
    if (e == QKeySequence::MoveToStartOfDocument) return verticalScrollBar()->setValue(0);
    if (e == QKeySequence::MoveToEndOfDocument)
        return verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    QAbstractScrollArea::keyPressEvent(e);
}

void TextListingView::contextMenuEvent(QContextMenuEvent* e) {
    // The standard menu of read-only text: copy and select all.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy") + '\t' +
                                         QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, &TextListingView::copy);
    menu.addSeparator();
    QAction* all = menu.addAction(tr("Select All") + '\t' +
                                  QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
    all->setEnabled(listing_ && listing_->lineCount() > 0);
    connect(all, &QAction::triggered, this, &TextListingView::selectAll);
    menu.exec(e->globalPos());
}

}  // namespace korvex
