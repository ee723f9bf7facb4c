/*
 * Draws the chart's floating legend and marker-readout box and lets the user drag them.
 * FloatingPanel turns a left-button drag into onDrag deltas and a double click into onDoubleClick.
 * MarkerBoxPanel draws a table whose two heading rows stay fixed while the set rows below them
 * scroll, and it makes those rows only when they are asked for. It measures column widths from the
 * rows seen so far and keeps those widths cached. LegendPanel sizes itself to its entries.
 * FloatingMarkerPanels owns one legend and one box for the rectangular chart and one of each for
 * the Smith chart. Its refresh() shows the pair for the current chart type, places them from the
 * state's offsets and rebuilds the box only when the numbers it is made from change.
 */
#include "chart/markers/floating_panels.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chart/chart_font_choice.h"
#include "chart/marker_box.h"
#include "chart/rf_graph_screen_state.h"
#include "chart/smith_chart_frame.h"
#include "common/chart_font_dialog.h"

namespace korvex {

namespace {

const QColor kBlack87 = QColor::fromRgba(0xDD000000);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);
const QColor kCellBorder = QColor::fromRgba(0xFFBDBDBD);
const QColor kHeadingFill = QColor::fromRgba(0xFFECEFF1);  // pale blue-grey
const QColor kFreqFill = QColor::fromRgba(0xFFEEEEEE);
// Padding inside each cell, counted on both sides: a cell is its text width plus 8 and its font
// height plus 4.
constexpr double kCellPadX = 4, kCellPadY = 2;
// Thickness of both scroll bars; the 8px in their style sheets must agree with it.
constexpr int kScrollBarHeight = 8;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

ChartPoint pointOf(QPointF p) {
    return {p.x(), p.y()};
}

// Cells carry a plain int weight (400, 600 or 700 below) and this turns it into a font of that
// weight.
QFont weighted(QFont f, int weight) {
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

}  // namespace

// ---------------------------------------------------------------- FloatingPanel

FloatingPanel::FloatingPanel(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::OpenHandCursor);
    // Without a painted background the area outside the rounded frame shows the chart beneath.
    setAttribute(Qt::WA_TranslucentBackground);
}

void FloatingPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // The global position is used because the panel itself moves during the drag, which would
    // shift local coordinates under the mouse.
    last_ = e->globalPosition();
    setCursor(Qt::ClosedHandCursor);
    e->accept();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* e) {
    // last_ is only set while a left-button drag is under way.
    if (!last_) return QWidget::mouseMoveEvent(e);
    const QPointF now = e->globalPosition();
    // The delta is taken from the previous event: last (100, 50) and now (103, 48) send onDrag(3,
    // -2).
    const QPointF d = now - *last_;
    last_ = now;
    if (onDrag && (d.x() != 0 || d.y() != 0)) onDrag(d.x(), d.y());
    e->accept();
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent* e) {
    last_.reset();
    setCursor(Qt::OpenHandCursor);
    e->accept();
}

void FloatingPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click ends any drag, so a following move does not jump the panel.
    last_.reset();
    e->accept();
    if (onDoubleClick) onDoubleClick();
}

// ---------------------------------------------------------------- MarkerBoxPanel

MarkerBoxPanel::MarkerBoxPanel(QWidget* parent) : FloatingPanel(parent) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 31));
    setGraphicsEffect(shadow);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName("markerBoxScroll");
    scroll_->setCursor(Qt::ArrowCursor);
    scroll_->setStyleSheet(
        "QScrollBar:horizontal { height: 8px; background: #F5F5F5; border: none; margin: 0; }"
        "QScrollBar::handle:horizontal { background: #9E9E9E; border-radius: 3px; min-width: 16px; margin: "
        "1px 0; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }");
    scroll_->hide();
    // The horizontal bar only shifts the marker columns as they are drawn, so a repaint is all it
    // needs.
    connect(scroll_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    rowScroll_ = new QScrollBar(Qt::Vertical, this);
    rowScroll_->setObjectName("markerBoxRowScroll");
    rowScroll_->setCursor(Qt::ArrowCursor);
    rowScroll_->setStyleSheet(
        "QScrollBar:vertical { width: 8px; background: #F5F5F5; border: none; margin: 0; }"
        "QScrollBar::handle:vertical { background: #9E9E9E; border-radius: 3px; min-height: 16px; margin: "
        "0 1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    rowScroll_->hide();
    // Scrolling brings new set rows into view; they are measured first, which may widen columns
    // before the paint.
    connect(rowScroll_, &QScrollBar::valueChanged, this, [this] {
        measureRowsInView();
        update();
    });
}

void MarkerBoxPanel::setContent(Content content) {
    // Widths and metrics depend on the font, so they are kept only while it stays the same.
    if (content.font != content_.font) {
        widths_.clear();
        metrics_.clear();
    }
    content_ = std::move(content);
    // Made rows and column widths belong to the old content and are dropped, so columns may narrow
    // again.
    made_.clear();
    colWidths_.clear();
    rowHeight_ = 0;
    // The headings and the first set's row give every font the rows use, and so their height.
    measureRows(0, 3);
    // fit() works out shownRows_ from the row height just measured, and measureRowsInView() then
    // needs shownRows_.
    fit();
    measureRowsInView();
}

double MarkerBoxPanel::textWidth(const Cell& cell) {
    // A step of one marker changes one column's texts: the rest are measured once, not at each
    // step, which measured thousands of texts per frame at hundreds of markers.
    constexpr qsizetype kKeptWidths = 100'000;
    // Past 100,000 entries the whole cache is dropped at once, not the oldest entries.
    if (widths_.size() > kKeptWidths) widths_.clear();
    // The same text is cached once per weight, since a bolder weight is wider.
    const auto key = std::make_pair(cell.weight, cell.text);
    const QFontMetricsF& fm =
        metrics_.try_emplace(cell.weight, weighted(content_.font, cell.weight)).first->second;
    // The row height grows to the tallest font met so far: a font height of 15 gives 19.
    rowHeight_ = std::max(rowHeight_, fm.height() + 2 * kCellPadY);
    // QHash::insert returns an iterator to the new width, which is returned as stored.
    if (const auto it = widths_.constFind(key); it != widths_.cend()) return *it;
    return *widths_.insert(key, fm.horizontalAdvance(cell.text));
}

// Rows 0 and 1 are the headings content_ holds; later rows are set rows made through setRow and
// cached by set index.
const MarkerBoxPanel::Row& MarkerBoxPanel::row(std::size_t r) const {
    const std::size_t headings = content_.headings.size();
    if (r < headings) return content_.headings[r];
    // Rows scrolled past are made again when they come back; those of more than a screenful of
    // scrolling are let go, so that scrolling through thousands of sets keeps a few of them.
    constexpr std::size_t kKeptRows = 256;
    const auto made = made_.find(r - headings);
    if (made != made_.end()) return made->second;
    // When 256 rows are held, all of them are dropped before the new one is made.
    if (made_.size() >= kKeptRows) made_.clear();
    // Without a setRow function the set rows are empty and are drawn as blank cells.
    return made_.emplace(r - headings, content_.setRow ? content_.setRow(r - headings) : Row{}).first->second;
}

void MarkerBoxPanel::measureRows(std::size_t from, std::size_t to) {
    bool wider = false;
    // to may run past the end; the loop stops at rowCount().
    for (std::size_t r = from; r < to && r < rowCount(); ++r) {
        const auto& row = this->row(r);
        // Columns only ever grow in number, to the longest row measured.
        if (colWidths_.size() < row.size()) colWidths_.resize(row.size(), 0.0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const double w = textWidth(row[c]) + 2 * kCellPadX;
            if (w > colWidths_[c]) {
                colWidths_[c] = w;
                wider = true;
            }
        }
    }
    // The panel is laid out again only when some column became wider.
    if (wider) fit();
}

void MarkerBoxPanel::measureRowsInView() {
    // The columns are as wide as the widest text of the rows shown so far: a box of thousands of
    // sets measures the rows it shows, not every row at each change, and never narrows while its
    // rows are scrolled.
    const std::size_t first = 2 + static_cast<std::size_t>(rowScroll_->value());
    measureRows(first, first + static_cast<std::size_t>(shownRows_));
}

void MarkerBoxPanel::setRoom(int width, int height) {
    // At least one pixel each way, so later divisions and ranges never see zero or a negative
    // room.
    room_ = std::max(1, width);
    roomHeight_ = std::max(1, height);
    fit();
    measureRowsInView();
}

void MarkerBoxPanel::fit() {
    constexpr int kHeadingRows = 2;
    // Set rows are the rows under the two headings, never fewer than zero.
    const int setRows = std::max(0, static_cast<int>(rowCount()) - kHeadingRows);
    // Height of every row plus one frame pixel above and below: 12 rows of 19 give 230.
    const int fullH = static_cast<int>(std::ceil(rowHeight_ * static_cast<double>(rowCount()))) + 2;
    // The rows scroll only when there is more than one set row and the row height is known.
    const bool tall = fullH > roomHeight_ && setRows > 1 && rowHeight_ > 0;
    double w = 0;
    for (double c : colWidths_) w += c;
    // One pixel of frame around the table.
    const int full = static_cast<int>(std::ceil(w)) + 2 + (tall ? kScrollBarHeight : 0);
    // A single column cannot scroll, as the first column always stays put.
    const bool cut = full > room_ && colWidths_.size() > 1;
    const int barH = cut ? kScrollBarHeight : 0;
    shownRows_ = setRows;
    if (tall) {
        // At least one set's row, under the headings.
        const double room = roomHeight_ - 2 - barH - rowHeight_ * kHeadingRows;
        // Rows that fit under the headings: room 200 with rows of 19 leaves 200 - 2 - 38 = 160, so
        // 8 rows, never below 1 or above setRows.
        shownRows_ = std::clamp(static_cast<int>(room / rowHeight_), 1, setRows);
    }
    const int tableH =
        static_cast<int>(std::ceil(rowHeight_ * static_cast<double>(kHeadingRows + shownRows_))) + 2;
    // A cut box takes the whole room's width; otherwise the table's own.
    const int panelW = cut ? room_ : full;
    if (cut) {
        // The first column stays; the marker columns slide under it.
        const int view =
            room_ - 2 - static_cast<int>(std::ceil(colWidths_[0])) - (tall ? kScrollBarHeight : 0);
        // The range counts the pixels that do not fit: full 500 in a room of 300 scrolls 0 to 200.
        scroll_->setRange(0, std::max(0, full - room_));
        scroll_->setPageStep(std::max(1, view));
        // One wheel or arrow step moves by the last column's width.
        scroll_->setSingleStep(std::max(1, static_cast<int>(colWidths_.back())));
        // The horizontal bar lies along the bottom of the shown rows, inside the frame and left of
        // the vertical bar.
        scroll_->setGeometry(1, tableH - 1, panelW - 2 - (tall ? kScrollBarHeight : 0), kScrollBarHeight);
    } else {
        scroll_->setRange(0, 0);
    }
    // The headings stay; the sets' rows slide under them.
    rowScroll_->setRange(0, tall ? setRows - shownRows_ : 0);
    rowScroll_->setPageStep(std::max(1, shownRows_));
    rowScroll_->setSingleStep(1);
    // The vertical bar runs down the right edge inside the frame, beside the rows.
    rowScroll_->setGeometry(panelW - 1 - kScrollBarHeight, 1, kScrollBarHeight, tableH - 2);
    // The panel's height adds the horizontal bar only when it is shown.
    setFixedSize(panelW, tableH + barH);
    scroll_->setVisible(cut);
    rowScroll_->setVisible(tall);
    update();
}

QRectF MarkerBoxPanel::cellRect(int row, int column) const {
    // x starts inside the one-pixel frame and adds the widths of the columns to the left.
    double x = 1;
    for (int c = 0; c < column && c < static_cast<int>(colWidths_.size()); ++c) x += colWidths_[c];
    // Only the marker columns move with the horizontal bar; column 0 stays where it is.
    if (column > 0) x -= scroll_->value();
    const double w = column < static_cast<int>(colWidths_.size()) ? colWidths_[column] : 0.0;
    // Heading rows keep their place; set rows move up by the scroll value: row 7 at value 5 is
    // drawn in slot 2.
    const int shownRow = row < 2 ? row : row - rowScroll_->value();
    return QRectF(x, 1 + rowHeight_ * shownRow, w, rowHeight_);
}

void MarkerBoxPanel::wheelEvent(QWheelEvent* e) {
    const QPoint d = e->angleDelta();
    if (rowScroll_->isVisible() && d.y() != 0) {
        // One 120-unit notch moves three rows; the scroll bar clamps the value to its range.
        rowScroll_->setValue(rowScroll_->value() - d.y() / 120 * 3);
        return e->accept();
    }
    // Over a box that fits, the wheel belongs to the chart below (its zoom).
    if (!scroll_->isVisible()) return e->ignore();
    // Horizontal wheel motion is used if present, else vertical, and each notch moves one single
    // step.
    const int steps = (d.x() != 0 ? d.x() : d.y()) / 120;
    scroll_->setValue(scroll_->value() - steps * scroll_->singleStep());
    e->accept();
}

QString MarkerBoxPanel::cellText(int row, int column) const {
    // Rows and columns out of range give an empty string rather than failing.
    if (row < 0 || row >= static_cast<int>(rowCount())) return {};
    const auto& r = this->row(static_cast<std::size_t>(row));
    if (column < 0 || column >= static_cast<int>(r.size())) return {};
    return r[static_cast<std::size_t>(column)].text;
}

void MarkerBoxPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel inset so the one-pixel frame falls on whole pixels.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor white(Qt::white);
    white.setAlphaF(0.92f);
    p.setPen(QPen(kGrey, 1));
    p.setBrush(white);
    p.drawRoundedRect(frame, 3, 3);

    const double tableH = rowHeight_ * static_cast<double>(2 + shownRows_);
    // The table area inside the frame, leaving out the vertical bar when it shows.
    const QRectF inside(1, 1, width() - 2.0 - (rowScroll_->isVisible() ? kScrollBarHeight : 0), tableH);
    const double firstW = colWidths_.empty() ? 0.0 : colWidths_[0];
    // The marker columns are clipped beside the first column, which they slide under.
    const QRectF markerSide = inside.adjusted(firstW, 0, 0, 0);
    // The headings, then the sets' rows in view.
    std::vector<std::size_t> shown;
    // With fewer than two rows only those that exist are taken as headings.
    for (std::size_t r = 0; r < std::min<std::size_t>(2, rowCount()); ++r) shown.push_back(r);
    // The set rows in view start after the headings at the vertical scroll value.
    const std::size_t first = 2 + static_cast<std::size_t>(rowScroll_->value());
    for (std::size_t r = first; r < rowCount() && r < first + static_cast<std::size_t>(shownRows_); ++r)
        shown.push_back(r);
    for (std::size_t c = 0; c < colWidths_.size(); ++c) {
        // Column 0 may use the full width; marker columns are clipped to the right of it.
        p.setClipRect(c == 0 ? inside : markerSide);
        for (std::size_t r : shown) {
            const QRectF cell = cellRect(static_cast<int>(r), static_cast<int>(c));
            // Cells scrolled wholly out of their clip area are skipped.
            if (!cell.intersects(c == 0 ? inside : markerSide)) continue;
            const auto& row = this->row(r);
            // Heading rows get their fills; set rows have none and show the panel's white.
            if (r < 2) p.fillRect(cell, r == 0 ? kHeadingFill : kFreqFill);
            p.setPen(QPen(kCellBorder, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
            // A row shorter than the column count still gets bordered cells, left empty.
            if (c < row.size()) {
                p.setFont(weighted(content_.font, row[c].weight));
                p.setPen(row[c].color);
                p.drawText(cell.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row[c].text);
            }
        }
    }
}

// ---------------------------------------------------------------- LegendPanel

LegendPanel::LegendPanel(QWidget* parent) : FloatingPanel(parent) {}

namespace {
constexpr double kLegendPadX = 8, kLegendPadY = 6, kSampleW = 18, kSampleH = 2.5, kSampleGap = 6;
}

std::size_t LegendPanel::linesThatFit(const QFont& font, double height) {
    // Each legend line is the font height plus 2 pixels.
    const double lineH = QFontMetricsF(font).height() + 2;
    // Room below the top frame pixel and the top padding.
    const double room = height - 1 - kLegendPadY;
    // The line cut by the edge counts: part of it shows.
    return room > 0 ? static_cast<std::size_t>(std::ceil(room / lineH)) : 1;
}

void LegendPanel::setContent(std::vector<Entry> entries, QFont font) {
    entries_ = std::move(entries);
    font_ = std::move(font);
    const QFontMetricsF fm(font_);
    double w = 0;
    // The panel is as wide as the widest entry text, plus the sample, gap, padding and two frame
    // pixels.
    for (const auto& e : entries_) w = std::max(w, fm.horizontalAdvance(e.text));
    const double lineH = fm.height() + 2;
    setFixedSize(
        static_cast<int>(std::ceil(2 * kLegendPadX + kSampleW + kSampleGap + w)) + 2,
        static_cast<int>(std::ceil(2 * kLegendPadY + lineH * static_cast<double>(entries_.size()))) + 2);
    update();
}

void LegendPanel::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor white(Qt::white);
    white.setAlphaF(0.88f);
    p.setPen(QPen(kGrey, 1));
    p.setBrush(white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QFontMetricsF fm(font_);
    const double lineH = fm.height() + 2;
    double y = 1 + kLegendPadY;
    p.setFont(font_);
    // A legend of thousands of sets reaches far past the chart: only the lines in view are drawn.
    const QRect shown = event->rect();
    for (const auto& e : entries_) {
        // Lines go down in order, so once one starts below the repainted area none after it can
        // show.
        if (y > shown.bottom()) break;
        // Lines wholly above the repainted area still advance y.
        if (y + lineH < shown.top()) {
            y += lineH;
            continue;
        }
        const double mid = y + lineH / 2;
        // The coloured bar sits centred on the line.
        p.fillRect(QRectF(1 + kLegendPadX, mid - kSampleH / 2, kSampleW, kSampleH), e.color);
        p.setPen(e.color);
        // The text rect reaches the panel's width and is cut at the panel's edge.
        p.drawText(QRectF(1 + kLegendPadX + kSampleW + kSampleGap, y + 1, width(), fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
        y += lineH;
    }
}

// ---------------------------------------------------------------- FloatingMarkerPanels

FloatingMarkerPanels::FloatingMarkerPanels(RFGraphScreenState* state, QWidget* rectArea,
                                           SmithChartFrame* smith)
    : QObject(rectArea), state_(state), rectArea_(rectArea), smith_(smith) {
    // Slot 0 serves the rectangular chart and is a child of rectArea_; slot 1 is handed to the
    // Smith frame as a floating widget.
    for (int k = 0; k < 2; ++k) {
        const bool onSmith = k == 1;
        legend_[k] = new LegendPanel(onSmith ? nullptr : rectArea_);
        legend_[k]->setObjectName(onSmith ? "smithLegend" : "chartLegend");
        box_[k] = new MarkerBoxPanel(onSmith ? nullptr : rectArea_);
        box_[k]->setObjectName(onSmith ? "smithMarkerBox" : "chartMarkerBox");
        if (onSmith) {
            smith_->addFloatingWidget(legend_[k]);
            smith_->addFloatingWidget(box_[k]);
        }
        legend_[k]->hide();
        box_[k]->hide();

        // A drag starts from where legendShownAt puts the legend for the stored offset, adds the
        // delta and clamps it, and the result is stored back as the new offset.
        legend_[k]->onDrag = [this, onSmith](double dx, double dy) {
            if (!state_) return;
            // The area is that of the chart this panel sits on.
            const QSizeF a = areaOf(onSmith);
            const ChartPoint at = legendShownAt(pointOf(state_->legendOffsetState()), a.width(), a.height());
            const ChartPoint p = clampLegend({at.x + dx, at.y + dy}, a.width(), a.height());
            state_->setLegendOffset(p.x, p.y);
        };
        box_[k]->onDrag = [this, onSmith](double dx, double dy) {
            if (!state_) return;
            const QSizeF a = areaOf(onSmith);
            const ChartPoint at =
                markerBoxShownAt(pointOf(state_->markerBoxOffsetState()), a.width(), a.height());
            const ChartPoint p = clampMarkerBox({at.x + dx, at.y + dy}, a.width(), a.height());
            state_->setMarkerBoxOffset(p.x, p.y);
        };
        legend_[k]->onDoubleClick = [this] {
            chooseChartFont(state_.data(), "Legend", &ChartTextStyles::legend);
        };
        box_[k]->onDoubleClick = [this] {
            chooseChartFont(state_.data(), "Marker Box Text", &ChartTextStyles::markerBoxText);
        };
    }
}

QSizeF FloatingMarkerPanels::areaOf(bool smith) const {
    // The Smith chart places its panels within its plot area's size.
    if (smith) return QSizeF(smith_->plotArea()->size());
    // The chart keeps 20 px of padding at its right inside the stack.
    return QSizeF(rectArea_->width() - 20.0, rectArea_->height());
}

QColor FloatingMarkerPanels::setColor(std::size_t index) const {
    const auto& set = *state_->files()[index];
    // A set's own line colour wins; otherwise the palette colour for its index.
    return QColor::fromRgba(set.lineColor ? *set.lineColor : RFGraphScreenState::paletteColor(index));
}

void FloatingMarkerPanels::refresh() {
    if (!state_) return;
    const bool smith = state_->chartType() == ChartType::smithChart;
    for (int k = 0; k < 2; ++k) {
        // Only the panels of the chart type not in use are hidden here; the others are decided
        // below.
        if ((k == 1) == smith) continue;
        legend_[k]->hide();
        box_[k]->hide();
    }
    const QSizeF a = areaOf(smith);
    // Before the first layout there is no area to place a panel in; the resize brings it back here.
    if (a.width() <= 0 || a.height() <= 0) {
        legend_[smith ? 1 : 0]->hide();
        box_[smith ? 1 : 0]->hide();
        return;
    }
    refreshLegend(smith, a.width(), a.height());
    refreshBox(smith, a.width(), a.height());
}

void FloatingMarkerPanels::refreshLegend(bool smith, double width, double height) {
    auto* panel = legend_[smith ? 1 : 0];
    auto* s = state_.data();
    // No legend is drawn when the legend is turned off or there are no entries.
    const auto entries = s->showLegend() ? legendEntries(s->files()) : std::vector<LegendEntry>{};
    if (entries.empty()) {
        panel->hide();
        return;
    }
    const ChartPoint at = legendShownAt(pointOf(s->legendOffsetState()), width, height);
    const QFont font = fontOf(s->textStyles().legend);
    // The legend never lies above its area's top: the lines past the area's bottom edge are never
    // seen, and with thousands of sets laying them out held the window at every change.
    const std::size_t room = LegendPanel::linesThatFit(font, height - std::floor(at.y));
    std::vector<LegendPanel::Entry> shown;
    // Only the first room entries are laid out, as linesThatFit counted them.
    for (std::size_t i = 0; i < entries.size() && i < room; ++i)
        shown.push_back({qs(entries[i].text), setColor(entries[i].setIndex)});
    panel->setContent(std::move(shown), font);

    // The position is cut down to whole pixels.
    panel->move(static_cast<int>(at.x), static_cast<int>(at.y));
    panel->show();
}

void FloatingMarkerPanels::refreshBox(bool smith, double width, double height) {
    auto* panel = box_[smith ? 1 : 0];
    auto* s = state_.data();
    if (!s->showMarkerBox() || s->markers().empty() || s->files().empty()) {
        panel->hide();
        return;
    }
    // Everything the box's text is made from, as numbers: while none of these changed, the box keeps
    // the rows it made and the widths it measured at each change of the screen that leaves them.
    std::vector<double> key{static_cast<double>(s->chartType()), static_cast<double>(s->smithFormat()),
                            static_cast<double>(s->markerBoxUseFileNames()),
                            static_cast<double>(s->loadedFilePortCount())};
    ChartFontStyle style = s->textStyles().markerBoxText;
    // A change of marker box font also counts as a change, through the hash of its key.
    key.push_back(static_cast<double>(qHash(fontOf(style).key())));
    // addMarkerReadoutsKey is given the key and may add more numbers to it; the comparison below
    // uses whatever the key holds after the call.
    s->addMarkerReadoutsKey(key);
    const ChartPoint at = markerBoxShownAt(pointOf(s->markerBoxOffsetState()), width, height);
    // Same key and rows already made: only the room and position are brought up to date.
    if (key == boxKey_[smith ? 1 : 0] && panel->rowCount() > 0) {
        panel->setRoom(static_cast<int>(width - std::floor(at.x)),
                       static_cast<int>(height - std::floor(at.y)));
        panel->move(static_cast<int>(at.x), static_cast<int>(at.y));
        panel->show();
        return;
    }
    // Cleared first, so a return below with the panel hidden makes the next call rebuild.
    boxKey_[smith ? 1 : 0].clear();

    // Shared so the setRow lambda keeps the read-outs alive after this function returns.
    const auto readouts = std::make_shared<const MarkerBoxReadouts>(s->markerReadoutsInput());
    if (readouts->rowCount() == 0) {
        panel->hide();
        return;
    }

    MarkerBoxPanel::Content c;
    // Bold and italic are left out of the base font; each cell's weight sets its own boldness.
    style.bold = false;
    style.italic = false;
    c.font = fontOf(style);
    std::vector<MarkerBoxPanel::Cell> heading{{"Trace", kBlack87, true, 700}};
    std::vector<MarkerBoxPanel::Cell> freqs{{"Freq", kBlack87, true, 700}};
    // One heading cell and one frequency cell per marker, after "Trace" and "Freq".
    for (int m = 0; m < s->markerCount(); ++m) {
        heading.push_back({s->_getMarkerLabel(m), kBlack87, true, 700});
        freqs.push_back({qs(readouts->freqTexts()[static_cast<std::size_t>(m)]), kBlack87, true, 700});
    }
    c.headings = {std::move(heading), std::move(freqs)};
    // The colours now: the chart's list may change before a row is made.
    std::vector<QColor> colors;
    colors.reserve(readouts->rowCount());
    // colors[r] belongs to read-out row r, as setRow looks it up below.
    for (std::size_t r = 0; r < readouts->rowCount(); ++r) colors.push_back(setColor(readouts->setIndex(r)));
    c.setRows = readouts->rowCount();
    // The read-outs ask the state what each set shows.
    c.setRow = [state = state_, readouts, colors = std::move(colors)](std::size_t r) {
        MarkerBoxPanel::Row row;
        // Rows may be made long after this call; without a state the row stays empty.
        if (!state) return row;
        const MarkerBoxRow texts = readouts->row(r);
        const QColor color = colors[r];
        row.reserve(1 + texts.values.size());
        // The set's label is weight 600, its values 400, all in the set's colour.
        row.push_back({qs(texts.label), color, false, 600});
        for (const auto& v : texts.values) row.push_back({qs(v), color, false, 400});
        return row;
    };
    // The room first: a box taller than it measures only the rows it shows.
    panel->setRoom(static_cast<int>(width - std::floor(at.x)), static_cast<int>(height - std::floor(at.y)));
    panel->setContent(std::move(c));
    // The key is stored only after the new content is in place, so a later call with the same key
    // reuses it.
    boxKey_[smith ? 1 : 0] = std::move(key);
    panel->move(static_cast<int>(at.x), static_cast<int>(at.y));
    panel->show();
}

}  // namespace korvex
