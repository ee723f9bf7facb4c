/*
 * Paints a table of text cells by hand on a scroll area's viewport: a fixed header band, body rows
 * under it and, in one style, a horizontal scroll strip along the bottom. Vertical scrolling
 * always goes through the standard bar. Horizontal scrolling goes through that bar or the painted
 * strip, and both end in hOffset_, which painting and hit-testing subtract from every column's x.
 * Changes to content, widths or size all pass through relayout, which resets the scroll ranges
 * before repainting. A press starts a handle drag or a strip drag, moves carry it on and release
 * ends both.
 */
#include "converter/preview_grid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace korvex {

namespace {
// Pixel sizes: the strip's height, the width of each arrow button at its ends, and how far one
// arrow press moves the horizontal offset.
constexpr int kStripHeight = 14;
constexpr int kArrowWidth = 28;
constexpr int kArrowStep = 60;
}  // namespace

PreviewGrid::PreviewGrid(Style style, QWidget* parent) : QAbstractScrollArea(parent), style_(style) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(style_.ownScrollStrip ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int y) {
        if (onScrolled) onScrolled(y);
    });
    QFont f("monospace");
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(11);
    setFont(f);
}

void PreviewGrid::setContent(std::vector<QString> header, std::vector<std::vector<QString>> rows) {
    header_ = std::move(header);
    rows_ = std::move(rows);
    relayout();
}

void PreviewGrid::setColumnWidths(std::vector<double> widths) {
    widths_ = std::move(widths);
    relayout();
}

void PreviewGrid::setSort(int column, bool ascending) {
    sortColumn_ = column;
    ascending_ = ascending;
    viewport()->update();
}

void PreviewGrid::setVerticalOffset(int y) {
    verticalScrollBar()->setValue(y);
}

// Adds up the columns plus one handle between each pair and none after the last: widths {100, 50}
// with 6-wide handles give 156.
double PreviewGrid::contentWidth() const {
    double w = 0;
    for (std::size_t c = 0; c < widths_.size(); ++c)
        w += widths_[c] + (c + 1 < widths_.size() ? style_.handleWidth : 0);
    return w;
}

// How far the content can scroll right: 156-wide content in a 120-wide viewport gives 36. Content
// narrower than the viewport gives 0.
int PreviewGrid::horizontalExtent() const {
    return std::max(0, static_cast<int>(std::ceil(contentWidth())) - viewport()->width());
}

// In the bar's mode the value reaches hOffset_ through scrollContentsBy. onHScrolled is only
// called in the strip's mode.
void PreviewGrid::setHorizontalOffset(int x) {
    x = std::clamp(x, 0, horizontalExtent());
    if (style_.ownScrollStrip) {
        hOffset_ = x;
        viewport()->update();
        if (onHScrolled) onHScrolled(x);
    } else {
        horizontalScrollBar()->setValue(x);
    }
}

int PreviewGrid::bodyTop() const {
    return style_.headerHeight + 1;
}
int PreviewGrid::bodyHeight() const {
    return std::max(0, viewport()->height() - bodyTop() - (style_.ownScrollStrip ? kStripHeight : 0));
}

// The left edge of column c before scrolling: each earlier column adds its width and one handle,
// and a c past the end stops at the last column.
double PreviewGrid::columnX(int c) const {
    double x = 0;
    for (int i = 0; i < c && i < static_cast<int>(widths_.size()); ++i)
        x += widths_[static_cast<std::size_t>(i)] + style_.handleWidth;
    return x;
}

void PreviewGrid::relayout() {
    // The range is all rows' height minus the visible body: 10 rows of 22 in a 150-high body give
    // 0..70. When every row fits, the range is 0..0.
    const int total = static_cast<int>(rows_.size()) * style_.rowHeight;
    verticalScrollBar()->setRange(0, std::max(0, total - bodyHeight()));
    verticalScrollBar()->setPageStep(std::max(1, bodyHeight()));
    verticalScrollBar()->setSingleStep(style_.rowHeight);
    if (!style_.ownScrollStrip) {
        horizontalScrollBar()->setRange(0, horizontalExtent());
        horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
        // setRange clamps the bar's value, so reading it back keeps hOffset_ inside a shrunken
        // extent.
        hOffset_ = horizontalScrollBar()->value();
    } else {
        hOffset_ = std::clamp(hOffset_, 0, horizontalExtent());
    }
    viewport()->update();
}

void PreviewGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

// The deltas are ignored. No pixels are shifted; the offset is reread and the whole viewport
// repainted, so the header follows the body sideways but never vertically.
void PreviewGrid::scrollContentsBy(int, int) {
    if (!style_.ownScrollStrip) hOffset_ = horizontalScrollBar()->value();
    viewport()->update();
}

// The thumb is the visible share of the content times the track, at least 32 (or the track, if
// that is shorter) and at most the track. The start scales the offset over the track's free
// length. Width 400 and extent 200 give track 344 and thumb 400/600*344 ≈ 229.3; offset 100 then
// gives start 100/200*(344-229.3) ≈ 57.3.
PreviewGrid::Strip PreviewGrid::stripGeometry(double width, double extent, double offset) {
    const double track = width - 2 * kArrowWidth;
    const double thumb =
        std::clamp(width / (width + extent) * track, std::min(32.0, track), std::max(track, 0.0));
    const double start = std::clamp(offset / extent * (track - thumb), 0.0, std::max(0.0, track - thumb));
    return {track, thumb, start};
}

void PreviewGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int w = viewport()->width();
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fmb(bold);
    const int cols = static_cast<int>(widths_.size());
    const int top = bodyTop();
    const int bodyH = bodyHeight();
    const int y0 = verticalScrollBar()->value();

    // Body rows, clipped below the header.
    p.save();
    p.setClipRect(0, top, w, bodyH);
    // Begins at the first row the vertical offset reaches into and stops once a row's top passes
    // the body's bottom. Offset 50 with rows of 22 starts at row 2, drawn at top - 6.
    const int first = std::max(0, y0 / style_.rowHeight);
    for (int r = first; r < static_cast<int>(rows_.size()); ++r) {
        const int y = top + r * style_.rowHeight - y0;
        if (y > top + bodyH) break;
        if (style_.alternateRows)
            p.fillRect(0, y, w, style_.rowHeight, r % 2 ? QColor(0xF5, 0xF5, 0xF5) : Qt::white);
        else {
            p.setPen(QColor(0xE0, 0xE0, 0xE0));
            p.drawLine(0, y + style_.rowHeight - 1, w, y + style_.rowHeight - 1);
        }
        p.setPen(Qt::black);
        p.setFont(font());
        for (int c = 0; c < cols; ++c) {
            const double cw = widths_[static_cast<std::size_t>(c)];
            // A 4-pixel inset on the left and 2 on the right. A row with fewer cells than there
            // are widths leaves the rest blank.
            const QRectF cell(columnX(c) - hOffset_ + 4, y, cw - 6, style_.rowHeight);
            const auto& row = rows_[static_cast<std::size_t>(r)];
            const QString text =
                c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : QString();
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(text, Qt::ElideRight, static_cast<int>(cell.width())));
        }
    }
    p.restore();

    // Header band, shifted with the body and never scrolled vertically.
    p.fillRect(0, 0, w, style_.headerHeight, QColor(0xEE, 0xEE, 0xEE));
    p.setFont(bold);
    for (int c = 0; c < cols; ++c) {
        const double x = columnX(c) - hOffset_;
        const double cw = widths_[static_cast<std::size_t>(c)];
        const QString text =
            c < static_cast<int>(header_.size()) ? header_[static_cast<std::size_t>(c)] : QString();
        double textW = cw - 6;
        // Sort arrows take 14 pixels at the right of each header cell. Column sortColumn_ gets a
        // direction glyph in the accent colour, and every other column gets a grey neutral glyph.
        if (style_.sortArrows) {
            textW -= 14;
            const QString arrow =
                c == sortColumn_ ? (ascending_ ? QString::fromUtf8("\u2191") : QString::fromUtf8("\u2193"))
                                 : QString::fromUtf8("\u21C5");
            p.setPen(c == sortColumn_ ? QColor(0x3F, 0x51, 0xB5) : QColor(0x9E, 0x9E, 0x9E));
            p.drawText(QRectF(x + cw - 16, 0, 14, style_.headerHeight), Qt::AlignCenter, arrow);
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(x + 4, 0, textW, style_.headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   fmb.elidedText(text, Qt::ElideRight, static_cast<int>(std::max(0.0, textW))));
        if (c + 1 < cols) {
            p.setPen(QColor(0xBD, 0xBD, 0xBD));
            const int hx = static_cast<int>(x + cw + style_.handleWidth / 2.0);
            p.drawLine(hx, 3, hx, style_.headerHeight - 3);
        }
    }
    p.setPen(QColor(0xBD, 0xBD, 0xBD));
    p.drawLine(0, style_.headerHeight, w, style_.headerHeight);

    if (style_.ownScrollStrip) {
        const int sy = viewport()->height() - kStripHeight;
        const double extent = horizontalExtent();
        // Drawn only when there is something to scroll, though bodyHeight still leaves the strip's
        // room free.
        if (extent > 0) {
            p.fillRect(0, sy, w, kStripHeight, QColor(0xF5, 0xF5, 0xF5));
            p.setPen(QColor(0x61, 0x61, 0x61));
            p.drawText(QRect(0, sy, kArrowWidth, kStripHeight), Qt::AlignCenter, QString::fromUtf8("\u25C0"));
            p.drawText(QRect(w - kArrowWidth, sy, kArrowWidth, kStripHeight), Qt::AlignCenter,
                       QString::fromUtf8("\u25B6"));
            const auto g = stripGeometry(w, extent, hOffset_);
            p.setBrush(QColor(0xBD, 0xBD, 0xBD));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(kArrowWidth + g.start, sy + 3, g.thumb, kStripHeight - 6), 4, 4);
        }
    }
}

// Only the header band grabs handles. Handle c is the handleWidth-wide gap after column c and
// resizes column c; the last column has no handle.
int PreviewGrid::handleAt(int x, int y) const {
    if (y > style_.headerHeight) return -1;
    for (int c = 0; c + 1 < static_cast<int>(widths_.size()); ++c) {
        const double hx = columnX(c) - hOffset_ + widths_[static_cast<std::size_t>(c)];
        if (x >= hx && x < hx + style_.handleWidth) return c;
    }
    return -1;
}

void PreviewGrid::mousePressEvent(QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    const int y = static_cast<int>(e->position().y());
    const int w = viewport()->width();
    if (style_.ownScrollStrip && y >= viewport()->height() - kStripHeight) {
        const double extent = horizontalExtent();
        if (extent <= 0) return;
        if (x < kArrowWidth) return setHorizontalOffset(hOffset_ - kArrowStep);
        if (x >= w - kArrowWidth) return setHorizontalOffset(hOffset_ + kArrowStep);
        const auto g = stripGeometry(w, extent, hOffset_);
        const double tx = x - kArrowWidth;
        // A press on the track beside the thumb centres the thumb under the pointer. With the
        // numbers above, tx 172 gives (172 - 114.7) / 114.7 * 200 ≈ 100. A press on the thumb
        // keeps the offset; either way a drag starts.
        if (tx < g.start || tx > g.start + g.thumb) {
            const double span = g.track - g.thumb;
            if (span > 0)
                setHorizontalOffset(static_cast<int>(std::lround((tx - g.thumb / 2) / span * extent)));
        }
        stripDrag_ = true;
        stripLastX_ = x;
        return;
    }
    // Handles are tested before header taps, so a press on the gap between columns resizes and
    // never sorts.
    const int h = handleAt(x, y);
    if (h >= 0) {
        dragHandle_ = h;
        dragLastX_ = x;
        return;
    }
    if (y <= style_.headerHeight && style_.sortArrows && onHeaderTap) {
        for (int c = 0; c < static_cast<int>(widths_.size()); ++c) {
            const double cx = columnX(c) - hOffset_;
            if (x >= cx && x < cx + widths_[static_cast<std::size_t>(c)]) return onHeaderTap(c);
        }
    }
}

void PreviewGrid::mouseMoveEvent(QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    const int y = static_cast<int>(e->position().y());
    if (dragHandle_ >= 0) {
        // The column grows by the pointer's movement since the last event, clamped to
        // minColumn..maxColumn. onWidthsChanged gets the whole list after every step, not only at
        // release.
        auto& cw = widths_[static_cast<std::size_t>(dragHandle_)];
        cw = std::clamp(cw + (x - dragLastX_), style_.minColumn, style_.maxColumn);
        dragLastX_ = x;
        relayout();
        if (onWidthsChanged) onWidthsChanged(widths_);
        return;
    }
    if (stripDrag_) {
        const auto g = stripGeometry(viewport()->width(), horizontalExtent(), hOffset_);
        // Pointer movement is scaled from track pixels to content pixels: with a free track of
        // 114.7 and extent 200, a 10-pixel drag moves the offset by about 17.
        const double span = g.track - g.thumb;
        if (span > 0)
            setHorizontalOffset(hOffset_ +
                                static_cast<int>(std::lround((x - stripLastX_) * horizontalExtent() / span)));
        stripLastX_ = x;
        return;
    }
    viewport()->setCursor(handleAt(x, y) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void PreviewGrid::mouseReleaseEvent(QMouseEvent*) {
    dragHandle_ = -1;
    stripDrag_ = false;
}

}  // namespace korvex
