#include "chart/markers/marker_table.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include "chart/frequency_text.h"
#include "chart/marker_values.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

constexpr int kRowHeight = 26;
constexpr int kSijWidth = 40;

struct GridCell {
    QString text{};
    bool title = false;  // a sortable header title: bold 11 px on grey
    QString sortIcon{};  // a title's sort state, kept in view whatever the title's length
};

// A block of table cells painted by one widget: the table holds hundreds of cells, and a widget
// per cell costs a rebuild far more than a frame.
class TextGrid : public QWidget {
  public:
    // `cut`: texts too wide for their cell end in an ellipsis (file names never are).
    TextGrid(std::vector<int> widths, std::vector<std::vector<GridCell>> rows, bool cut = true)
        : widths_(std::move(widths)), rows_(std::move(rows)), cut_(cut) {
        int w = 0;
        for (int c : widths_) w += c;
        setFixedSize(w, kRowHeight * static_cast<int>(rows_.size()));
        QStringList texts;  // row by row, for whoever inspects the table
        for (const auto& r : rows_)
            for (const auto& c : r) {
                if (c.title) setCursor(Qt::PointingHandCursor);
                texts << (c.sortIcon.isEmpty() ? c.text : c.text + " " + c.sortIcon);
            }
        setProperty("cellTexts", texts);
    }
    // A click released on cell (row, column).
    std::function<void(int row, int column)> onClick;
    int rowCount() const { return static_cast<int>(rows_.size()); }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        QFont normal = font();
        normal.setPixelSize(12);
        QFont title = normal;
        title.setPixelSize(11);
        title.setBold(true);
        // A table of thousands of sets is far taller than its view: only the rows in view are laid.
        const std::size_t first = static_cast<std::size_t>(std::max(0, e->rect().top() / kRowHeight));
        const std::size_t last = static_cast<std::size_t>(std::max(0, e->rect().bottom() / kRowHeight));
        for (std::size_t r = first; r < rows_.size() && r <= last; ++r) {
            int x = 0;
            const int y = static_cast<int>(r) * kRowHeight;
            for (std::size_t c = 0; c < widths_.size(); ++c) {
                const QRect cell(x, y, widths_[c], kRowHeight);
                const GridCell* g = c < rows_[r].size() ? &rows_[r][c] : nullptr;
                p.fillRect(cell, g && g->title ? QColor(0xFFEEEEEE) : QColor(Qt::white));
                p.setPen(QPen(QColor(0xFFE0E0E0), 0.5));
                p.drawRect(QRectF(cell).adjusted(0.25, 0.25, -0.25, -0.25));
                if (g && !g->text.isEmpty()) {
                    const QFont& f = g->title ? title : normal;
                    const QFontMetrics fm(f);
                    // A title gives up its own width first: 2 px and the 12-px sort icon follow it.
                    const int iconRoom = g->sortIcon.isEmpty() ? 0 : 14;
                    // A text a few pixels too wide for the margins (a frequency in a wide system
                    // font, "Sij" beside its icon) uses part of them rather than lose its characters.
                    const int need = fm.horizontalAdvance(g->text) + iconRoom;
                    const int margin = cut_ && need > cell.width() - 12 && need <= cell.width() - 4 ? 2 : 6;
                    const QRect inner = cell.adjusted(margin, 4, -margin, -4);
                    const QString shown =
                        cut_ ? fm.elidedText(g->text, Qt::ElideRight, std::max(0, inner.width() - iconRoom))
                             : g->text;
                    p.setFont(f);
                    p.setPen(QColor(0xDD000000));
                    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
                    if (iconRoom) {
                        QFont icon = normal;
                        icon.setPixelSize(12);
                        p.setFont(icon);
                        const int x0 = inner.left() + fm.horizontalAdvance(shown) + 2;
                        p.drawText(QRect(x0, inner.top(), 12, inner.height()), Qt::AlignCenter, g->sortIcon);
                    }
                }
                x += widths_[c];
            }
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const auto [r, c] = cellAt(e->position().toPoint());
        if (onClick && r >= 0 && c >= 0) onClick(r, c);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* h = static_cast<QHelpEvent*>(e);
            const auto [r, c] = cellAt(h->pos());
            if (r >= 0 && c >= 0 && c < static_cast<int>(rows_[r].size()) && !rows_[r][c].text.isEmpty())
                QToolTip::showText(h->globalPos(), rows_[r][c].text, this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }

  private:
    std::pair<int, int> cellAt(QPoint p) const {
        if (p.y() < 0 || p.x() < 0) return {-1, -1};
        const int r = p.y() / kRowHeight;
        if (r >= static_cast<int>(rows_.size())) return {-1, -1};
        int x = 0;
        for (std::size_t c = 0; c < widths_.size(); ++c) {
            if (p.x() < x + widths_[c]) return {r, static_cast<int>(c)};
            x += widths_[c];
        }
        return {-1, -1};
    }

    std::vector<int> widths_;
    std::vector<std::vector<GridCell>> rows_;
    bool cut_;
};

GridCell sortTitle(const QString& title, int column, const RFGraphScreenState* s) {
    QString arrow = "⇅";
    if (s->tableSortColumn() == column) arrow = s->tableSortAscending() ? "↑" : "↓";
    return {title, true, arrow};
}

// The 8-pixel column handle; each drag step resizes by the distance moved.
class ColumnHandle : public QWidget {
  public:
    explicit ColumnHandle(std::function<void(double)> onDrag) : onDrag_(std::move(onDrag)) {
        setFixedWidth(8);
        setCursor(Qt::SizeHorCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(0xFFBDBDBD));
        p.drawLine(width() / 2, 0, width() / 2, height());
    }
    void mousePressEvent(QMouseEvent* e) override { last_ = e->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const double x = e->globalPosition().x();
        if (onDrag_) onDrag_(x - last_);
        last_ = x;
    }

  private:
    std::function<void(double)> onDrag_;
    double last_ = 0;
};

QScrollArea* sideways(QWidget* content, int width) {
    auto* a = new QScrollArea;
    a->setFrameShape(QFrame::NoFrame);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setWidget(content);
    a->setWidgetResizable(false);
    if (width > 0) a->setFixedWidth(width);
    a->setFixedHeight(content->height());
    return a;
}

// The two scroll areas of a column group follow each other sideways.
void link(QScrollArea* a, QScrollArea* b) {
    QObject::connect(a->horizontalScrollBar(), &QScrollBar::valueChanged, b->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(b->horizontalScrollBar(), &QScrollBar::valueChanged, a->horizontalScrollBar(),
                     &QScrollBar::setValue);
}

}  // namespace

MarkerTable::MarkerTable(RFGraphScreenState* state, QWidget* parent) : StateView(state, parent) {
    setObjectName("markerTable");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void MarkerTable::refresh() {
    // The table is hidden while there are no markers, and a table of many sets costs milliseconds
    // to build: a hidden table is built when it shows.
    if (content_ && !isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    auto* fresh = _buildMarkerTableView();
    if (content_) {
        layout()->replaceWidget(content_, fresh);
        discardWidget(content_);
    } else {
        layout()->addWidget(fresh);
    }
    content_ = fresh;
}

void MarkerTable::showEvent(QShowEvent* e) {
    StateView::showEvent(e);
    if (stale_) refreshNow();
}

QWidget* MarkerTable::_buildMarkerTableView() {
    auto* s = state();
    const auto selected = selectedParamIndices(s->paramVisible(), s->loadedFilePortCount());
    std::vector<MarkerValueRow> rows;
    const bool usable = !selected.empty() && !s->files().empty();
    if (usable)
        rows = buildMarkerValueRows(s->files(), selected, s->loadedFilePortCount(), s->markers(),
                                    s->shownDataSource(), s->chartType());
    if (!usable) {
        auto* box = new QLabel("No S-parameter traces selected.");
        box->setObjectName("markerTableEmpty");
        box->setAlignment(Qt::AlignCenter);
        box->setFixedHeight(72);
        box->setStyleSheet(
            "#markerTableEmpty { background: #F5F5F5; border: 1px solid #BDBDBD; padding: 8px; "
            "font-size: 11px; }");
        return box;
    }
    sortMarkerValueRows(rows, s->tableSortColumn(), s->tableSortAscending());
    const auto deltas = markerDeltaRows(rows, s->deltaMode(), selected.size());
    const auto& widths = s->tableColumnWidths();
    const int dnW = static_cast<int>(widths[0]), fileW = static_cast<int>(widths[1]),
              mkW = static_cast<int>(widths[3]);
    QPointer<RFGraphScreenState> guard(s);
    auto handle = [&](int which) {
        return new ColumnHandle([guard, which](double dx) {
            if (guard) guard->resizeTableColumn(which, dx);
        });
    };
    // A header block: the sortable title over one empty cell; a click on the title sorts by `ids`.
    auto sortable = [&](std::vector<int> widths, std::vector<GridCell> titles, std::vector<GridCell> second,
                        std::vector<int> ids) {
        auto* g = new TextGrid(std::move(widths), {std::move(titles), std::move(second)});
        g->onClick = [guard, ids](int row, int col) {
            if (guard && row == 0 && col < static_cast<int>(ids.size())) guard->tapTableHeader(ids[col]);
        };
        return g;
    };

    // The file-name column is as wide as its longest text.
    QFont f;
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    QFont fb = f;
    fb.setBold(true);
    int fileInner = std::max(fileW, QFontMetrics(fb).horizontalAdvance("File name") + 12);
    for (const auto& r : rows)
        fileInner = std::max(fileInner, fm.horizontalAdvance(QString::fromStdString(r.setName)) + 12);

    // Header part.
    const int markers = s->markerCount();
    std::vector<GridCell> mTitles, mFreqs;
    std::vector<int> mIds;
    for (int k = 0; k < markers; ++k) {
        mTitles.push_back(sortTitle(s->_getMarkerLabel(k), 3 + k, s));
        mFreqs.push_back({QString::fromStdString(
            frequencyText(s->markers()[k] * 1000.0, s->readoutFreqStepGhz() * 1000.0, 2))});
        mIds.push_back(3 + k);
    }
    const std::vector<int> mkWidths(static_cast<std::size_t>(markers), mkW);
    auto* hMarkerGrid = sortable(mkWidths, std::move(mTitles), std::move(mFreqs), mIds);
    hMarkerGrid->setObjectName("markerTableMarkerHeader");
    auto* hFile = sideways(sortable({fileInner}, {sortTitle("File name", 1, s)}, {{}}, {1}), fileW);
    auto* hMk = sideways(hMarkerGrid, 0);
    auto* headerRow = new QWidget;
    auto* hl = new QHBoxLayout(headerRow);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    hl->addWidget(sortable({dnW}, {sortTitle("Dn", 0, s)}, {{}}, {0}));
    hl->addWidget(handle(0));
    hl->addWidget(hFile);
    hl->addWidget(handle(1));
    hl->addWidget(sortable({kSijWidth}, {sortTitle("Sij", 2, s)}, {{}}, {2}));
    hl->addWidget(handle(3));
    hl->addWidget(hMk, 1);

    // Body part: ordinary rows, then delta rows.
    std::vector<std::vector<GridCell>> dn, names, sij, values;
    auto valueRow = [&](const std::vector<std::optional<double>>& vs) {
        std::vector<GridCell> row;
        for (const auto& v : vs) row.push_back({v ? QString::fromStdString(toFixed(*v, 2)) : "N/A"});
        return row;
    };
    for (const auto& r : rows) {
        dn.push_back({{QString("D%1").arg(r.setNumber)}});
        names.push_back({{QString::fromStdString(r.setName)}});
        sij.push_back({{QString::fromStdString(r.label)}});
        values.push_back(valueRow(r.values));
    }
    for (const auto& d : deltas) {
        dn.push_back({{QString("D1-D%1").arg(d.setNumber)}});
        names.push_back({{}});
        sij.push_back({{QString::fromStdString(d.label)}});
        values.push_back(valueRow(d.values));
    }
    auto* bFile = sideways(new TextGrid({fileInner}, std::move(names), false), fileW);
    auto* valueGrid = new TextGrid(mkWidths, std::move(values));
    valueGrid->setObjectName("markerTableValues");
    auto* bMk = sideways(valueGrid, 0);
    link(hFile, bFile);
    link(hMk, bMk);
    bMk->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bMk->setFixedHeight(valueGrid->height() + 12);
    auto* body = new QWidget;
    auto* bl = new QHBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(8);
    auto* dnGrid = new TextGrid({dnW}, std::move(dn));
    dnGrid->setObjectName("markerTableDn");
    bl->addWidget(dnGrid, 0, Qt::AlignTop);
    bl->addWidget(bFile, 0, Qt::AlignTop);
    bl->addWidget(new TextGrid({kSijWidth}, std::move(sij)), 0, Qt::AlignTop);
    bl->addWidget(bMk, 1, Qt::AlignTop);
    auto* bodyScroll = new QScrollArea;
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScroll->setWidget(body);

    auto* box = new QFrame;
    box->setObjectName("markerTableBox");
    box->setFixedHeight(156);
    box->setStyleSheet(
        "#markerTableBox { background: white; border: 1px solid #BDBDBD; border-radius: 4px; }");
    auto* vl = new QVBoxLayout(box);
    vl->setContentsMargins(4, 2, 4, 2);
    vl->setSpacing(0);
    vl->addWidget(headerRow);
    vl->addWidget(bodyScroll, 1);
    return box;
}

}  // namespace korvex
