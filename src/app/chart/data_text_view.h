#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "chart/data_views.h"
#include "chart/state_view.h"
#include "chart/text_listing_view.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QTableWidget;

namespace korvex {

// The Text view: the values of every visible data set inside the frequency view, as selectable
// monospace text; or a message when there is nothing to list. A set's rows are found on a worker
// when they are many, and kept while its record, points, heading and view stay the same: hiding
// and showing a set again lists it at once.
class DataTextView : public StateView {
    Q_OBJECT
  public:
    explicit DataTextView(RFGraphScreenState* screenState, QWidget* parent = nullptr);
    ~DataTextView() override;
    // The whole text shown (written out: for checks on small listings), or the message.
    QString shownText() const;
    bool showsEmptyMessage() const;
    // True while the rows of a set are being found on a worker; the text shown is the previous one.
    bool isBuilding() const { return !building_.empty(); }
    TextListingView* listingView() const { return listing_; }

  signals:
    // A listing was put on screen.
    void listingShown();

  protected:
    void refresh() override;
    void showEvent(QShowEvent* e) override {
        StateView::showEvent(e);
        refreshNow();
    }

  private:
    void stopBuilding();
    void takeBuilt(std::vector<TextListingSet> built);

    QStackedLayout* pages_ = nullptr;
    QLabel* empty_ = nullptr;
    TextListingView* listing_ = nullptr;
    // Sets whose rows were found, at most one per loaded record.
    std::vector<std::shared_ptr<const TextListingSet>> found_;
    // The sets the running worker is finding rows for, and its stop flag.
    std::vector<TextListingSet> building_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The Table view: the first visible set as a spreadsheet table with a frozen first column, or as an
// S-parameter grid; or "No data to display.".
class DataTableView : public StateView {
    Q_OBJECT
  public:
    explicit DataTableView(RFGraphScreenState* screenState, QWidget* parent = nullptr);
    bool showsEmptyMessage() const;
    // The grid that shows the set: the S-parameter grid, or the spreadsheet's scrolling columns.
    QTableWidget* grid() const { return grid_; }
    // The spreadsheet's frozen first column (hidden for an S-parameter grid).
    QTableWidget* firstColumn() const { return first_; }
    QScrollArea* firstColumnScroll() const { return firstScroll_; }

  protected:
    void refresh() override;
    void showEvent(QShowEvent* e) override {
        StateView::showEvent(e);
        refreshNow();
    }

  private:
    QStackedLayout* pages_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* tablePage_ = nullptr;
    QScrollArea* firstScroll_ = nullptr;
    QTableWidget* first_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

}  // namespace korvex
