/*
 * Builds the marker table from the state and rebuilds it only when a numeric key of all its inputs
 * changes, which keeps the scroll position between rebuilds. With no selected S-parameters or no
 * files it shows a reused empty label. Otherwise it makes the header and body grids once and
 * refills them on each rebuild. The file and value columns sit in sideways scroll areas that are
 * linked to their headers. The four body grids share one lazily filled BodyRows cache, and column
 * handles and header clicks report back to the state through a guarded pointer. While the table is
 * hidden, rebuilds wait until it shows.
 */
#include "chart/markers/marker_table.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <unordered_map>

#include "chart/frequency_text.h"
#include "chart/marker_box.h"
#include "chart/marker_values.h"
#include "chart/markers/table_text_grid.h"
#include "rf/number_text.h"
#include "rf/sparam_names.h"

namespace korvex {

namespace {

// This is the minimum width. Names that need more space widen the column.
constexpr int kSijWidth = 40;

// The Sij column: 40 pixels, or as wide as the longest name of a device of `ports` ports in the
// grid's `font`, so that no name is cut short ("S_10_10" and "S_1_10" would both show as "S_...").
int sijWidth(int ports, QFont font) {
    // The font is a copy, so the grid's own font is not changed. Pixel size 12 matches the size
    // widestName measures in.
    font.setPixelSize(12);
    // Port indices (ports, ports) have the most digits, so that name is taken as the widest.
    const QString widest = QString::fromStdString(sParamName(ports, ports, ports));
    // The cell's margins and a pixel or two the eliding rounds to.
    return std::max(kSijWidth, QFontMetrics(font).horizontalAdvance(widest) + 14);
}

// Column ids are 0 Dn, 1 File name, 2 Sij and 3+k for marker k. Only the sorted column shows a
// direction arrow; every other column shows ⇅.
GridCell sortTitle(const QString& title, int column, const RFGraphScreenState* s) {
    QString arrow = "⇅";
    if (s->tableSortColumn() == column) arrow = s->tableSortAscending() ? "↑" : "↓";
    return {title, true, arrow};
}

// The 8-pixel column handle; each drag step resizes by the distance moved.
class ColumnHandle : public QWidget {
  public:
    // onDrag receives the horizontal movement in pixels since the previous press or move.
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
    // Global coordinates keep the deltas right while the handle itself moves as its column
    // resizes.
    void mousePressEvent(QMouseEvent* e) override { last_ = e->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const double x = e->globalPosition().x();
        // Example: press at x 100, then moves to 104 and 101, call onDrag(4) and then onDrag(-3).
        if (onDrag_) onDrag_(x - last_);
        last_ = x;
    }

  private:
    std::function<void(double)> onDrag_;
    double last_ = 0;
};

// Neither bar is shown and the content keeps its own width. The area is a window onto the content
// that moves only through link or a scroll bar enabled later.
QScrollArea* sideways(QWidget* content) {
    auto* a = new QScrollArea;
    a->setFrameShape(QFrame::NoFrame);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setWidget(content);
    a->setWidgetResizable(false);
    return a;
}

// The two scroll areas of a column group follow each other sideways.
void link(QScrollArea* a, QScrollArea* b) {
    // A QScrollBar emits valueChanged only when its value actually changes, so the two connections
    // settle after one round instead of looping.
    QObject::connect(a->horizontalScrollBar(), &QScrollBar::valueChanged, b->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(b->horizontalScrollBar(), &QScrollBar::valueChanged, a->horizontalScrollBar(),
                     &QScrollBar::setValue);
}

// The body's rows as its grids paint them, made from the read-outs when asked: the rows, then the
// delta rows. Rows scrolled past are made again when they come back; those of more than a screenful
// of scrolling are let go, so that scrolling through thousands of sets keeps a few of them.
class BodyRows {
  public:
    struct Cells {
        TextGrid::Row dn, name, sij, values;
    };
    BodyRows(std::shared_ptr<const MarkerBoxReadouts> readouts, QPointer<RFGraphScreenState> state)
        : readouts_(std::move(readouts)), state_(std::move(state)) {}
    std::size_t count() const { return readouts_->tableRowCount() + readouts_->deltaRowCount(); }

    // The returned reference stays valid until the cache is cleared. That happens when a new row
    // is asked for while 256 are already kept.
    const Cells& at(std::size_t r) {
        // Once the state is gone, every row reads as empty cells.
        static const Cells none;
        // The read-outs ask the state what each set shows.
        if (!state_) return none;
        constexpr std::size_t kKeptRows = 256;
        if (const auto made = made_.find(r); made != made_.end()) return made->second;
        // The cache is cleared all at once rather than evicting one row. Example: rows 0–255 are
        // kept, so asking for row 300 empties the cache and then makes row 300.
        if (made_.size() >= kKeptRows) made_.clear();
        Cells c;
        const std::size_t rows = readouts_->tableRowCount();
        // Example: with 5 table rows and 2 delta rows, r 6 becomes delta row 1.
        if (r < rows) {
            const MarkerValueRow row = readouts_->tableRow(r);
            c.dn = {{QString("D%1").arg(row.setNumber)}};
            c.name = {{QString::fromStdString(row.setName)}};
            c.sij = {{QString::fromStdString(row.label)}};
            c.values = valueCells(row.values);
        } else {
            const MarkerDeltaRow d = readouts_->deltaRow(r - rows);
            // A delta against set 3 reads "D1-D3". Its name cell is a single empty cell, so the
            // row keeps its shape.
            c.dn = {{QString("D1-D%1").arg(d.setNumber)}};
            c.name = {{}};
            c.sij = {{QString::fromStdString(d.label)}};
            c.values = valueCells(d.values);
        }
        return made_.emplace(r, std::move(c)).first->second;
    }

  private:
    static TextGrid::Row valueCells(const std::vector<std::optional<double>>& values) {
        TextGrid::Row row;
        row.reserve(values.size());
        // A missing value shows "N/A"; every other value shows two decimals.
        for (const auto& v : values) row.push_back({v ? QString::fromStdString(toFixed(*v, 2)) : "N/A"});
        return row;
    }

    std::shared_ptr<const MarkerBoxReadouts> readouts_;
    QPointer<RFGraphScreenState> state_;
    std::unordered_map<std::size_t, Cells> made_;
};

}  // namespace

MarkerTable::MarkerTable(RFGraphScreenState* state, QWidget* parent) : StateView(state, parent) {
    setObjectName("markerTable");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // content_ is still null here, so this first build runs even though the table is hidden.
    refresh();
}

void MarkerTable::refresh() {
    // The table is hidden while there are no markers: a hidden table is made when it shows.
    if (content_ && !isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    _buildMarkerTableView();
}

void MarkerTable::showEvent(QShowEvent* e) {
    StateView::showEvent(e);
    // This catches up with the state changes that were skipped while the table was hidden.
    if (stale_) refreshNow();
}

std::vector<double> MarkerTable::tableKey() const {
    const auto* s = state();
    // A missing sort column enters the key as -1. The font key's hash makes a change of
    // application font rebuild the table.
    std::vector<double> key{static_cast<double>(s->chartType()),
                            static_cast<double>(s->loadedFilePortCount()),
                            static_cast<double>(s->tableSortColumn().value_or(-1)),
                            static_cast<double>(s->tableSortAscending()),
                            static_cast<double>(s->deltaMode()),
                            s->readoutFreqStepGhz(),
                            static_cast<double>(qHash(QFont().key()))};
    for (double w : s->tableColumnWidths()) key.push_back(w);
    s->addMarkerReadoutsKey(key);
    return key;
}

int MarkerTable::widestName(const std::vector<std::string_view>& names) {
    QFont f;
    f.setPixelSize(12);
    // Widths measured in another font no longer hold, so the whole cache is dropped.
    if (f.key() != nameFont_) {
        nameWidths_.clear();
        nameFont_ = f.key();
    }
    constexpr std::size_t kKeptWidths = 100'000;
    // The cap clears the cache entirely once it holds more than 100,000 names.
    if (nameWidths_.size() > kKeptWidths) nameWidths_.clear();
    const QFontMetrics fm(f);
    int widest = 0;
    for (std::string_view name : names) {
        // NameHash and std::equal_to<> let a string_view find an entry without building a
        // std::string. Only new names are copied.
        auto it = nameWidths_.find(name);
        if (it == nameWidths_.end())
            it = nameWidths_
                     .emplace(std::string(name), fm.horizontalAdvance(QString::fromUtf8(
                                                     name.data(), static_cast<qsizetype>(name.size()))))
                     .first;
        widest = std::max(widest, it->second);
    }
    return widest;
}

void MarkerTable::showContent(QWidget* content) {
    // Showing the same widget again leaves the layout alone.
    if (content == content_) return;
    if (content_) {
        // The new content takes the old widget's place in the layout.
        layout()->replaceWidget(content_, content);
        // What is no longer shown goes, so that nothing reads its texts as the table's.
        if (content_ == parts_.box) parts_ = {};
        if (content_ == empty_) empty_ = nullptr;
        discardWidget(content_);
    } else {
        layout()->addWidget(content);
    }
    content_ = content;
}

QLabel* MarkerTable::makeEmptyBox() {
    // The label is made once and reused while it stays shown.
    if (empty_) return empty_;
    empty_ = new QLabel("No S-parameter traces selected.");
    empty_->setObjectName("markerTableEmpty");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setFixedHeight(72);
    empty_->setStyleSheet(
        "#markerTableEmpty { background: #F5F5F5; border: 1px solid #BDBDBD; padding: 8px; "
        "font-size: 11px; }");
    return empty_;
}

void MarkerTable::makeParts() {
    Parts& p = parts_;
    QPointer<RFGraphScreenState> guard(state());
    // Each handle captures the guard, so a drag after the state is gone does nothing.
    auto handle = [&](int which) {
        return new ColumnHandle([guard, which](double dx) {
            if (guard) guard->resizeTableColumn(which, dx);
        });
    };
    p.hDn = new TextGrid;
    p.hFile = new TextGrid;
    p.hSij = new TextGrid;
    p.hMarkers = new TextGrid;
    p.hMarkers->setObjectName("markerTableMarkerHeader");
    // A click on a header's title sorts by its column.
    for (const auto& [grid, id] :
         std::initializer_list<std::pair<TextGrid*, int>>{{p.hDn, 0}, {p.hFile, 1}, {p.hSij, 2}})
        grid->onClick = [guard, id = id](int row, int) {
            // Only the title row sorts. Row 1 under these columns is an empty cell.
            if (guard && row == 0) guard->tapTableHeader(id);
        };
    p.hFileView = sideways(p.hFile);
    p.hMarkerView = sideways(p.hMarkers);
    auto* headerRow = new QWidget;
    auto* hl = new QHBoxLayout(headerRow);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    hl->addWidget(p.hDn);
    hl->addWidget(handle(0));
    hl->addWidget(p.hFileView);
    hl->addWidget(handle(1));
    hl->addWidget(p.hSij);
    // The Sij column has no handle because sijWidth sets its width. This third handle resizes the
    // marker columns, width index 3.
    hl->addWidget(handle(3));
    hl->addWidget(p.hMarkerView, 1);

    // Body part: ordinary rows, then delta rows.
    p.dn = new TextGrid;
    p.dn->setObjectName("markerTableDn");
    p.names = new TextGrid(false);
    p.names->setObjectName("markerTableNames");
    p.sij = new TextGrid;
    p.sij->setObjectName("markerTableSij");
    p.values = new TextGrid;
    p.values->setObjectName("markerTableValues");
    p.fileView = sideways(p.names);
    p.valueView = sideways(p.values);
    link(p.hFileView, p.fileView);
    link(p.hMarkerView, p.valueView);
    // Only the value view shows a horizontal bar. Its header follows through link.
    p.valueView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QWidget;
    auto* bl = new QHBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    // The 8-pixel spacing matches the 8-pixel handles between header cells, so body columns line
    // up under their headers.
    bl->setSpacing(8);
    bl->addWidget(p.dn, 0, Qt::AlignTop);
    bl->addWidget(p.fileView, 0, Qt::AlignTop);
    bl->addWidget(p.sij, 0, Qt::AlignTop);
    bl->addWidget(p.valueView, 1, Qt::AlignTop);
    auto* bodyScroll = new QScrollArea;
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScroll->setWidget(body);

    p.box = new QFrame;
    p.box->setObjectName("markerTableBox");
    p.box->setFixedHeight(156);
    p.box->setStyleSheet(
        "#markerTableBox { background: white; border: 1px solid #BDBDBD; border-radius: 4px; }");
    auto* vl = new QVBoxLayout(p.box);
    vl->setContentsMargins(4, 2, 4, 2);
    vl->setSpacing(0);
    vl->addWidget(headerRow);
    vl->addWidget(bodyScroll, 1);
}

void MarkerTable::_buildMarkerTableView() {
    auto* s = state();
    std::vector<double> key = tableKey();
    // Returning here keeps the grids and their scroll positions untouched.
    if (content_ && key == key_) return;
    key_ = std::move(key);
    const auto selected = selectedParamIndices(s->paramVisible(), s->loadedFilePortCount());
    // The key is already stored, so repeated refreshes with the same inputs keep showing the empty
    // box without rebuilding.
    if (selected.empty() || s->files().empty()) {
        showContent(makeEmptyBox());
        return;
    }
    // The readouts are shared with BodyRows and stay alive as long as the grids' row callbacks
    // hold it.
    const auto readouts = std::make_shared<const MarkerBoxReadouts>(s->markerReadoutsInput(selected));

    if (!parts_.box) makeParts();
    const Parts& p = parts_;
    const auto& widths = s->tableColumnWidths();
    const int dnW = static_cast<int>(widths[0]), fileW = static_cast<int>(widths[1]),
              mkW = static_cast<int>(widths[3]);
    // The file-name column is as wide as its longest text.
    QFont fb;
    fb.setPixelSize(12);
    fb.setBold(true);
    // Example: fileW 120 and a widest name of 200 give a 212-pixel grid inside a 120-pixel view,
    // which scrolls sideways.
    const int fileInner = std::max({fileW, QFontMetrics(fb).horizontalAdvance("File name") + 12,
                                    widestName(readouts->tableSetNames()) + 12});

    // Header part.
    p.hDn->setRows({dnW}, {{sortTitle("Dn", 0, s)}, {{}}});
    p.hFile->setRows({fileInner}, {{sortTitle("File name", 1, s)}, {{}}});
    // The view stays at the user's width whatever width the content needs.
    p.hFileView->setFixedSize(fileW, p.hFile->height());
    const int sijW = sijWidth(s->loadedFilePortCount(), p.sij->font());
    p.hSij->setRows({sijW}, {{sortTitle("Sij", 2, s)}, {{}}});
    const int markers = s->markerCount();
    TextGrid::Row mTitles, mFreqs;
    for (int k = 0; k < markers; ++k) {
        mTitles.push_back(sortTitle(s->_getMarkerLabel(k), 3 + k, s));
        // The marker frequency and the step are scaled by the same factor of 1000 before
        // formatting.
        mFreqs.push_back({QString::fromStdString(
            frequencyText(s->markers()[k] * 1000.0, s->readoutFreqStepGhz() * 1000.0, 2))});
    }
    const std::vector<int> mkWidths(static_cast<std::size_t>(markers), mkW);
    p.hMarkers->setRows(mkWidths, {std::move(mTitles), std::move(mFreqs)});
    // This is replaced on each build because it captures the current marker count. Clicks beyond
    // the last marker do nothing.
    p.hMarkers->onClick = [guard = QPointer<RFGraphScreenState>(s), markers](int row, int col) {
        if (guard && row == 0 && col < markers) guard->tapTableHeader(3 + col);
    };
    p.hMarkerView->setFixedHeight(p.hMarkers->height());

    // Body part: the rows are made as they show.
    const auto rows = std::make_shared<BodyRows>(readouts, QPointer<RFGraphScreenState>(s));
    const std::size_t count = rows->count();
    using Row = TextGrid::Row;
    p.dn->setRows({dnW}, count, [rows](std::size_t r) -> const Row& { return rows->at(r).dn; });
    p.names->setRows({fileInner}, count, [rows](std::size_t r) -> const Row& { return rows->at(r).name; });
    p.fileView->setFixedSize(fileW, p.names->height());
    p.sij->setRows({sijW}, count, [rows](std::size_t r) -> const Row& { return rows->at(r).sij; });
    p.values->setRows(mkWidths, count, [rows](std::size_t r) -> const Row& { return rows->at(r).values; });
    // The extra 12 pixels leave room for the horizontal scroll bar the value view may show.
    p.valueView->setFixedHeight(p.values->height() + 12);
    showContent(p.box);
}

}  // namespace korvex
