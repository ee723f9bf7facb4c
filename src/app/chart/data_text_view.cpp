#include "chart/data_text_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>
#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "chart/data_views.h"
#include "chart/frequency_text.h"
#include "chart/line_chart_view.h"
#include "common/background_work.h"
#include "common/worker_pools.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QLabel* centredMessage(const QString& text) {
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet("color: #757575; font-size: 13px;");
    return l;
}

QFont pixelFont(int pixels, bool bold) {
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Made once: the view asks for a cell's font each time it paints the cell.
const QFont& cellFont(bool header) {
    static const QFont kCell = pixelFont(10, false), kHeader = pixelFont(11, true);
    return header ? kHeader : kCell;
}

int clampedCount(std::size_t n) {
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

// Rows measured for a column's width: those in view first, then those after them. A thousand
// rows of twenty columns took 60 to 100 ms.
constexpr int kMeasuredRows = 150;
// Columns measured for their widths; those after them keep the table's own width. A spreadsheet
// of a few lines may hold a hundred thousand columns.
constexpr int kMeasuredColumns = 100;

// A set no one else holds is destroyed on a worker and the memory it took handed back to the
// system: freeing the millions of fields of a large spreadsheet takes tens of milliseconds, and the
// allocator would keep their pages once they are free.
void letGo(RFFilePtr file) {
    if (!file || file.use_count() > 1) return;
    startOnWorker(generalWorkerPool(), [file = std::move(file)]() mutable {
        file.reset();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

void styleGrid(QTableView* t) {
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->setShowGrid(true);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    // The frozen column follows the grid pixel by pixel, whatever the row it stops at.
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setStyleSheet(
        "QTableView { gridline-color: #BDBDBD; border: 1px solid #BDBDBD; background: white; }"
        "QHeaderView::section { background: #EEEEEE; border: none; border-right: 1px solid #BDBDBD; "
        "border-bottom: 1px solid #BDBDBD; padding: 2px 8px; font-weight: 700; font-size: 11px; }");
}

}  // namespace

DataTextView::DataTextView(RFGraphScreenState* screenState, QWidget* parent)
    : StateView(screenState, parent) {
    setObjectName("dataTextView");
    setAutoFillBackground(true);
    pages_ = new QStackedLayout(this);
    empty_ = centredMessage("No visible data in current frequency range.");
    listing_ = new TextListingView;
    listing_->setObjectName("dataText");
    pages_->addWidget(empty_);
    pages_->addWidget(listing_);
    refreshNow();
}

DataTextView::~DataTextView() {
    stopBuilding();
}

void DataTextView::stopBuilding() {
    if (cancelled_) cancelled_->store(true);
    cancelled_.reset();
    building_.clear();
}

void DataTextView::refresh() {
    const auto& files = state()->files();
    // Rows found for records no longer loaded are let go, and with them the records.
    std::size_t gone = 0;
    if (!found_.empty()) {
        std::unordered_set<const RFFile*> loaded;
        loaded.reserve(files.size());
        for (const auto& f : files) loaded.insert(f.get());
        gone = std::erase_if(found_, [&](const auto& entry) { return !loaded.contains(entry.first); });
    }
    // A hidden view waits for its next show: listing a long sweep on every change would be wasted.
    if (!isVisible()) {
        if (gone != 0) {
            stopBuilding();
            listing_->setListing(nullptr);
        }
        return;
    }
    std::vector<TextListingSet> wanted = textListingHeadings(files, state()->freqView());
    if (wanted.empty()) {
        stopBuilding();
        listing_->setListing(nullptr);
        pages_->setCurrentWidget(empty_);
        return;
    }
    pages_->setCurrentWidget(listing_);
    std::vector<std::shared_ptr<const TextListingSet>> sets;
    std::vector<TextListingSet> missing;
    for (auto& w : wanted) {
        const auto done = found_.find(w.file.get());
        if (done != found_.end() && sameTextListingSet(*done->second, w))
            sets.push_back(done->second);
        else
            missing.push_back(std::move(w));
    }
    if (missing.empty()) {
        stopBuilding();
        const auto& shown = listing_->listing();
        if (!shown || shown->sets() != sets) {
            listing_->setListing(std::make_shared<const TextListing>(std::move(sets)));
            emit listingShown();
        }
        return;
    }
    // The worker already finding these rows is left to finish.
    const bool same = missing.size() == building_.size() &&
                      std::equal(missing.begin(), missing.end(), building_.begin(),
                                 [](const auto& a, const auto& b) { return sameTextListingSet(b, a); });
    if (same) return;
    stopBuilding();
    std::size_t values = 0;
    for (const auto& m : missing) values += m.pointCount * m.file->s2pData.front().sParams.size();
    // A few thousand values are written faster than a worker is handed them.
    constexpr std::size_t kValuesOnWorker = 100'000;
    if (values <= kValuesOnWorker) {
        for (auto& m : missing) findTextListingRows(m);
        takeBuilt(std::move(missing));
        return;
    }
    building_ = missing;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    runInBackground(
        this, chartWorkerPool(),
        [sets = std::move(missing), cancelled = cancelled_]() mutable {
            for (auto& s : sets)
                if (!findTextListingRows(s, cancelled.get())) return std::vector<TextListingSet>{};
            return std::move(sets);
        },
        [this, cancelled = cancelled_](std::vector<TextListingSet> built) {
            if (*cancelled || built.empty()) return;
            cancelled_.reset();
            building_.clear();
            takeBuilt(std::move(built));
        });
}

void DataTextView::takeBuilt(std::vector<TextListingSet> built) {
    for (auto& b : built) {
        const RFFile* record = b.file.get();
        found_[record] = std::make_shared<const TextListingSet>(std::move(b));
    }
    // The state may have moved on while the rows were found: the listing is made from it as it is now.
    refreshNow();
}

QString DataTextView::shownText() const {
    if (pages_->currentWidget() == empty_) return empty_->text();
    const auto& listing = listing_->listing();
    return listing ? QString::fromStdString(listing->text()) : QString();
}

bool DataTextView::showsEmptyMessage() const {
    return pages_->currentWidget() == empty_;
}

DataTableModel::Seen DataTableModel::seen(const RFFile& file, Part part) {
    if (part == Part::sParameters)
        return {file.s2pData.data(), file.s2pData.size(), 0, file.format.value_or("RI")};
    if (part == Part::none || !file.tableHeaders || !file.tableRows) return {};
    return {file.tableRows->data(), file.tableRows->size(), file.tableHeaders->size(), {}};
}

bool DataTableModel::shows(const RFFilePtr& file, Part part) const {
    if (!file || part == Part::none) return !file_;
    return file == file_ && part == part_ && seen(*file, part) == seen_;
}

void DataTableModel::show(RFFilePtr file, Part part) {
    beginResetModel();
    if (!file) part = Part::none;
    RFFilePtr shown = std::exchange(file_, part == Part::none ? nullptr : std::move(file));
    part_ = part;
    seen_ = file_ ? seen(*file_, part) : Seen{};
    columns_.clear();
    rows_ = cols_ = 0;
    if (part == Part::sParameters) {
        std::size_t values = 0;
        for (const auto& pt : file_->s2pData) values = std::max(values, pt.sParams.size());
        columns_ = tableGridColumns(file_->s2pData.front().sParams.size(), seen_.format);
        freqDigits_ = frequencyDecimals(
            {}, distinctReadoutStepGhz(finestFrequencyStep(file_->s2pData), pointDecimals({file_}), {}), 2);
        rows_ = clampedCount(file_->s2pData.size());
        cols_ = clampedCount(1 + 2 * values);
    } else if (part != Part::none) {
        const auto& headers = *file_->tableHeaders;
        rows_ = clampedCount(file_->tableRows->size());
        if (part == Part::firstColumn) {
            columns_ = {headers.front()};
        } else {
            columns_.assign(headers.begin() + 1, headers.end());
        }
        cols_ = clampedCount(columns_.size());
    }
    endResetModel();
    letGo(std::move(shown));
}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const {
    if (!file_ || !index.isValid() || index.row() >= rows_ || index.column() >= cols_) return {};
    if (role == Qt::FontRole) return cellFont(false);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const auto r = static_cast<std::size_t>(index.row());
    const auto c = static_cast<std::size_t>(index.column());
    if (part_ == Part::sParameters) {
        const auto& pt = file_->s2pData[r];
        if (c == 0) return QString::fromStdString(toFixed(pt.freq, freqDigits_));
        // Two cells per value, one number each, under the value's two column names.
        const std::size_t v = (c - 1) / 2;
        if (v >= pt.sParams.size()) return QString();
        const auto [a, b] = tableValueTexts(pt.sParams[v], seen_.format);
        return QString::fromStdString((c - 1) % 2 == 0 ? a : b);
    }
    const auto& row = (*file_->tableRows)[r];
    // Fields beyond the last header are not shown; a short row shows empty cells.
    const std::size_t field = part_ == Part::firstColumn ? 0 : c + 1;
    return field < row.size() ? QString::fromStdString(_tableNumFormat(row[field])) : QString();
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= cols_) return {};
    if (role == Qt::FontRole) return cellFont(true);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const auto s = static_cast<std::size_t>(section);
    return s < columns_.size() ? QString::fromStdString(columns_[s]) : QString();
}

DataTableView::DataTableView(RFGraphScreenState* screenState, QWidget* parent)
    : StateView(screenState, parent) {
    setObjectName("dataTableView");
    setAutoFillBackground(true);
    pages_ = new QStackedLayout(this);
    empty_ = centredMessage("No data to display.");
    tablePage_ = new QWidget;
    auto* h = new QHBoxLayout(tablePage_);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    first_ = new QTableView;
    first_->setObjectName("frozenFirstColumn");
    firstModel_ = new DataTableModel(this);
    first_->setModel(firstModel_);
    styleGrid(first_);
    first_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frozen column scrolls sideways on its own when its texts are wider than it; its bar is
    // always there, as the grid's is, so that both show rows over the same height.
    first_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    first_->setFixedWidth(108);
    grid_ = new QTableView;
    grid_->setObjectName("dataGrid");
    gridModel_ = new DataTableModel(this);
    grid_->setModel(gridModel_);
    styleGrid(grid_);
    gridRowHeight_ = grid_->verticalHeader()->defaultSectionSize();
    for (QTableView* t : {first_, grid_}) {
        t->horizontalHeader()->setFixedHeight(26);
        t->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
        t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    h->addWidget(first_);
    h->addWidget(grid_, 1);
    // Both parts scroll vertically together, from either one.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, first_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(first_->verticalScrollBar(), &QScrollBar::valueChanged, grid_->verticalScrollBar(),
            &QScrollBar::setValue);
    pages_->addWidget(empty_);
    pages_->addWidget(tablePage_);
    refreshNow();
}

bool DataTableView::showsEmptyMessage() const {
    return pages_->currentWidget() == empty_;
}

void DataTableView::showNothing() {
    pages_->setCurrentWidget(empty_);
    firstModel_->show(nullptr, DataTableModel::Part::none);
    gridModel_->show(nullptr, DataTableModel::Part::none);
}

void DataTableView::refresh() {
    const auto& files = state()->files();
    if (!isVisible()) {
        // A hidden view waits for its next show, but lets go of a set no longer loaded.
        const RFFilePtr& shown = gridModel_->file();
        if (shown && std::find(files.begin(), files.end(), shown) == files.end()) showNothing();
        return;
    }
    const int index = tableViewSetIndex(files);
    if (index < 0) {
        showNothing();
        return;
    }
    const RFFilePtr& f = files[static_cast<std::size_t>(index)];
    const bool spreadsheet = f->tableHeaders && !f->tableHeaders->empty() && f->tableRows;
    if (!spreadsheet && f->s2pData.empty()) {
        showNothing();
        return;
    }
    using Part = DataTableModel::Part;
    const Part firstPart = spreadsheet ? Part::firstColumn : Part::none;
    const Part gridPart = spreadsheet ? Part::otherColumns : Part::sParameters;
    pages_->setCurrentWidget(tablePage_);
    // The same data keeps its table as it is: its scroll positions and column widths with it.
    if (gridModel_->shows(f, gridPart) && firstModel_->shows(spreadsheet ? f : nullptr, firstPart)) return;
    firstModel_->show(spreadsheet ? f : nullptr, firstPart);
    gridModel_->show(f, gridPart);
    first_->setVisible(spreadsheet);
    grid_->setHorizontalScrollBarPolicy(spreadsheet ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Rows of a spreadsheet are 24 pixels high in both parts; the grid keeps a table's own height.
    grid_->verticalHeader()->setDefaultSectionSize(spreadsheet ? 24 : gridRowHeight_);
    first_->verticalHeader()->setDefaultSectionSize(24);
    // Each column as wide as its widest cell among the rows the header measures: measuring every
    // row of a long table would hold the window for seconds.
    const int measured = std::min(gridModel_->columnCount(), kMeasuredColumns);
    if (measured == gridModel_->columnCount()) {
        grid_->resizeColumnsToContents();
    } else {
        for (int c = 0; c < measured; ++c) grid_->resizeColumnToContents(c);
    }
    if (spreadsheet) {
        first_->resizeColumnsToContents();
        first_->setColumnWidth(0, std::max(108, first_->columnWidth(0)));
    }
}

}  // namespace korvex
