/*
 * Paints a table of fixed-width columns and `kRowHeight`-tall rows in a single widget, asking the
 * `RowSource` for a row only when painting, a tooltip, a click or `cellTexts` needs it. `setRows`
 * sizes the widget to the sum of the widths by the row count times the row height, so a
 * surrounding scroll area can scroll it. `paintEvent` then draws only the rows and cells that meet
 * the exposed rectangle. `cellAt` maps a point to (row, column) for clicks and tooltips, giving
 * (-1, -1) outside the grid.
 */
#include "chart/markers/table_text_grid.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace korvex {

TextGrid::TextGrid(bool cut) : cut_(cut) {}

void TextGrid::setRows(std::vector<int> widths, std::vector<Row> rows) {
    bool titles = false;
    for (const auto& r : rows)
        for (const auto& c : r) titles = titles || c.title;
    setCursor(titles ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The rows move into a `shared_ptr` held by the source lambda, so they live exactly as long as
    // `source_` does, until the next `setRows`.
    auto kept = std::make_shared<const std::vector<Row>>(std::move(rows));
    const std::size_t count = kept->size();
    setRows(std::move(widths), count, [kept](std::size_t r) -> const Row& { return (*kept)[r]; });
}

void TextGrid::setRows(std::vector<int> widths, std::size_t count, RowSource source) {
    widths_ = std::move(widths);
    count_ = count;
    source_ = std::move(source);
    int w = 0;
    for (int c : widths_) w += c;
    // For example, widths {80, 120} with 10 rows give a 200 x 260 widget.
    setFixedSize(w, kRowHeight * static_cast<int>(count_));
    update();
}

QStringList TextGrid::cellTexts() const {
    QStringList texts;
    for (std::size_t r = 0; r < count_; ++r)
        for (const auto& c : source_(r)) texts << (c.sortIcon.isEmpty() ? c.text : c.text + " " + c.sortIcon);
    return texts;
}

void TextGrid::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    QFont normal = font();
    normal.setPixelSize(12);
    QFont title = normal;
    title.setPixelSize(11);
    title.setBold(true);
    // A table of thousands of sets is far taller than its view, and one of hundreds of markers far
    // wider: only the cells in view are laid.
    const QRect shown = e->rect();
    // Rows come from integer division: an exposed span from 60 to 130 covers rows 2 (60 / 26)
    // through 5 (130 / 26).
    const std::size_t first = static_cast<std::size_t>(std::max(0, shown.top() / kRowHeight));
    const std::size_t last = static_cast<std::size_t>(std::max(0, shown.bottom() / kRowHeight));
    for (std::size_t r = first; r < count_ && r <= last; ++r) {
        const Row& row = source_(r);
        int x = 0;
        const int y = static_cast<int>(r) * kRowHeight;
        for (std::size_t c = 0; c < widths_.size(); x += widths_[c], ++c) {
            const QRect cell(x, y, widths_[c], kRowHeight);
            if (!cell.intersects(shown)) continue;
            // A row shorter than `widths_` leaves its remaining cells blank and white.
            const GridCell* g = c < row.size() ? &row[c] : nullptr;
            p.fillRect(cell, g && g->title ? QColor(0xFFEEEEEE) : QColor(Qt::white));
            p.setPen(QPen(QColor(0xFFE0E0E0), 0.5));
            p.drawRect(QRectF(cell).adjusted(0.25, 0.25, -0.25, -0.25));
            if (!g || g->text.isEmpty()) continue;
            const QFont& f = g->title ? title : normal;
            const QFontMetrics fm(f);
            // A title gives up its own width first: 2 px and the 12-px sort icon follow it.
            const int iconRoom = g->sortIcon.isEmpty() ? 0 : 14;
            // A text a few pixels too wide for the margins (a frequency in a wide system font,
            // "Sij" beside its icon) uses part of them rather than lose its characters.
            const int need = fm.horizontalAdvance(g->text) + iconRoom;
            // The margin is normally 6 px. It drops to 2 px only when the text overflows the 6-px
            // margins but fits the 2-px ones: in a 100-px cell, a need of 92 is over 88 and at
            // most 96, so the margin is 2.
            const int margin = cut_ && need > cell.width() - 12 && need <= cell.width() - 4 ? 2 : 6;
            const QRect inner = cell.adjusted(margin, 4, -margin, -4);
            const QString text =
                cut_ ? fm.elidedText(g->text, Qt::ElideRight, std::max(0, inner.width() - iconRoom))
                     : g->text;
            p.setFont(f);
            p.setPen(QColor(0xDD000000));
            p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            if (iconRoom) {
                QFont icon = normal;
                icon.setPixelSize(12);
                p.setFont(icon);
                // The icon follows the text as drawn, possibly elided, after a 2-px gap.
                const int x0 = inner.left() + fm.horizontalAdvance(text) + 2;
                p.drawText(QRect(x0, inner.top(), 12, inner.height()), Qt::AlignCenter, g->sortIcon);
            }
        }
    }
}

void TextGrid::mouseReleaseEvent(QMouseEvent* e) {
    const auto [r, c] = cellAt(e->position().toPoint());
    // `onClick` may be unset, and clicks outside any cell are dropped.
    if (onClick && r >= 0 && c >= 0) onClick(r, c);
}

bool TextGrid::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const auto [r, c] = cellAt(h->pos());
        // By the `RowSource` rule, this reference is valid only until the next row is asked for,
        // so it is used before any further call.
        const Row* row = r >= 0 ? &source_(static_cast<std::size_t>(r)) : nullptr;
        if (row && c >= 0 && c < static_cast<int>(row->size()) && !(*row)[c].text.isEmpty())
            QToolTip::showText(h->globalPos(), (*row)[c].text, this);
        else
            QToolTip::hideText();
        // Returning true ends handling of the tooltip event; an empty or missing cell hides any
        // tooltip shown.
        return true;
    }
    return QWidget::event(e);
}

std::pair<int, int> TextGrid::cellAt(QPoint p) const {
    // Negative coordinates are rejected first, since integer division rounds toward zero: -5 / 26
    // would otherwise give row 0.
    if (p.y() < 0 || p.x() < 0) return {-1, -1};
    const int r = p.y() / kRowHeight;
    if (r >= static_cast<int>(count_)) return {-1, -1};
    int x = 0;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
        if (p.x() < x + widths_[c]) return {r, static_cast<int>(c)};
        x += widths_[c];
    }
    // The point lies right of the last column's edge.
    return {-1, -1};
}

}  // namespace korvex
