#include "chart/data_text_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableWidget>
#include <algorithm>

#include "chart/data_views.h"
#include "chart/line_chart_view.h"
#include "common/background_work.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

QLabel* centredMessage(const QString& text) {
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet("color: #757575; font-size: 13px;");
    return l;
}

QTableWidgetItem* cell(const QString& text, bool header = false) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = it->font();
    f.setPixelSize(header ? 11 : 10);
    f.setBold(header);
    it->setFont(f);
    return it;
}

void styleGrid(QTableWidget* t) {
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->setShowGrid(true);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    t->setStyleSheet(
        "QTableWidget { gridline-color: #BDBDBD; border: 1px solid #BDBDBD; background: white; }"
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
    // A hidden view waits for its next show: listing a long sweep on every change would be wasted.
    if (!isVisible()) return;
    const auto& files = state()->files();
    std::vector<TextListingSet> wanted = textListingHeadings(files, state()->freqView());
    // Rows found for records no longer loaded are let go.
    std::erase_if(found_, [&](const auto& set) {
        return std::none_of(files.begin(), files.end(), [&](const RFFilePtr& f) { return f == set->file; });
    });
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
        const auto done = std::find_if(found_.begin(), found_.end(),
                                       [&](const auto& set) { return sameTextListingSet(*set, w); });
        if (done != found_.end())
            sets.push_back(*done);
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
        std::erase_if(found_, [&](const auto& set) { return set->file == b.file; });
        found_.push_back(std::make_shared<const TextListingSet>(std::move(b)));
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
    first_ = new QTableWidget;
    first_->setObjectName("frozenFirstColumn");
    styleGrid(first_);
    first_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    first_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frozen column scrolls sideways on its own; its position outlives rebuilds.
    firstScroll_ = new QScrollArea;
    firstScroll_->setObjectName("dataTableScroll");
    firstScroll_->setFixedWidth(108);
    firstScroll_->setFrameShape(QFrame::NoFrame);
    firstScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    firstScroll_->setWidget(first_);
    grid_ = new QTableWidget;
    grid_->setObjectName("dataGrid");
    styleGrid(grid_);
    h->addWidget(firstScroll_);
    h->addWidget(grid_, 1);
    // Both parts scroll vertically together.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, first_->verticalScrollBar(),
            &QScrollBar::setValue);
    pages_->addWidget(empty_);
    pages_->addWidget(tablePage_);
    refreshNow();
}

bool DataTableView::showsEmptyMessage() const {
    return pages_->currentWidget() == empty_;
}

void DataTableView::refresh() {
    if (!isVisible()) return;
    const auto& files = state()->files();
    const int index = tableViewSetIndex(files);
    if (index < 0) {
        pages_->setCurrentWidget(empty_);
        return;
    }
    const RFFile& f = *files[static_cast<std::size_t>(index)];
    const bool spreadsheet = f.tableHeaders && !f.tableHeaders->empty() && f.tableRows;
    if (!spreadsheet && f.s2pData.empty()) {
        pages_->setCurrentWidget(empty_);
        return;
    }
    pages_->setCurrentWidget(tablePage_);
    grid_->clear();
    first_->clear();
    if (spreadsheet) {
        const auto& headers = *f.tableHeaders;
        const auto& rows = *f.tableRows;
        firstScroll_->show();
        first_->setColumnCount(1);
        first_->setRowCount(static_cast<int>(rows.size()));
        first_->setHorizontalHeaderItem(0, cell(QString::fromStdString(headers[0]), true));
        grid_->setColumnCount(static_cast<int>(headers.size()) - 1);
        grid_->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t c = 1; c < headers.size(); ++c)
            grid_->setHorizontalHeaderItem(static_cast<int>(c - 1),
                                           cell(QString::fromStdString(headers[c]), true));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            first_->setItem(
                static_cast<int>(r), 0,
                cell(QString::fromStdString(row.empty() ? std::string() : _tableNumFormat(row[0]))));
            for (std::size_t c = 1; c < headers.size(); ++c) {
                const std::string text = c < row.size() ? _tableNumFormat(row[c]) : std::string();
                grid_->setItem(static_cast<int>(r), static_cast<int>(c - 1),
                               cell(QString::fromStdString(text)));
            }
        }
        for (QTableWidget* t : {first_, grid_}) {
            t->horizontalHeader()->setFixedHeight(26);
            t->verticalHeader()->setDefaultSectionSize(24);
            t->resizeColumnsToContents();
        }
        first_->setColumnWidth(0, std::max(108, first_->columnWidth(0)));
        first_->setFixedWidth(first_->columnWidth(0) + 2);
        first_->setMinimumHeight(firstScroll_->height());
        firstScroll_->setWidgetResizable(false);
        first_->setFixedHeight(std::max(firstScroll_->height(), 26 + 24 * static_cast<int>(rows.size()) + 2));
        return;
    }
    firstScroll_->hide();
    const std::string format = f.format ? *f.format : "RI";
    const auto columns = tableGridColumns(f.s2pData.front().sParams.size(), format);
    grid_->setColumnCount(static_cast<int>(columns.size()));
    grid_->setRowCount(static_cast<int>(f.s2pData.size()));
    for (std::size_t c = 0; c < columns.size(); ++c)
        grid_->setHorizontalHeaderItem(static_cast<int>(c), cell(QString::fromStdString(columns[c]), true));
    for (std::size_t r = 0; r < f.s2pData.size(); ++r) {
        const auto& pt = f.s2pData[r];
        grid_->setItem(static_cast<int>(r), 0, cell(QString::fromStdString(toFixed(pt.freq, 2))));
        // Two cells per value, one number each, under the value's two column names.
        for (std::size_t v = 0; v < pt.sParams.size(); ++v) {
            const auto [a, b] = tableValueTexts(pt.sParams[v], format);
            const int col = 1 + 2 * static_cast<int>(v);
            if (col + 1 >= grid_->columnCount()) grid_->setColumnCount(col + 2);
            grid_->setItem(static_cast<int>(r), col, cell(QString::fromStdString(a)));
            grid_->setItem(static_cast<int>(r), col + 1, cell(QString::fromStdString(b)));
        }
    }
    grid_->resizeColumnsToContents();
}

}  // namespace korvex
