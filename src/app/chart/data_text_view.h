#pragma once

#include <QAbstractTableModel>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "chart/data_views.h"
#include "chart/state_view.h"
#include "chart/text_listing_view.h"

class QLabel;
class QStackedLayout;
class QTableView;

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
    // Sets whose rows were found, at most one per loaded record, by record: thousands of sets are
    // each looked up at every refresh.
    std::unordered_map<const RFFile*, std::shared_ptr<const TextListingSet>> found_;
    // The sets the running worker is finding rows for, and its stop flag.
    std::vector<TextListingSet> building_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// One data set as a table: a spreadsheet's first column, its other columns, or the S-parameter
// grid of its points. Cells are written when the view asks for them, so a table of millions of
// cells costs the set it reads and the few rows in view. The set is shared, not copied.
class DataTableModel : public QAbstractTableModel {
  public:
    enum class Part { none, firstColumn, otherColumns, sParameters };

    explicit DataTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // Shows `part` of `file` (nothing for a null file or Part::none).
    void show(RFFilePtr file, Part part);
    // True when show(file, part) would show what is shown now: the same set, holding the same data.
    bool shows(const RFFilePtr& file, Part part) const;
    const RFFilePtr& file() const { return file_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    // What the shown data was when it was taken: a set whose rows or points were replaced since
    // is shown again.
    struct Seen {
        const void* rows = nullptr;
        std::size_t rowCount = 0;
        std::size_t headerCount = 0;
        std::string format;
        bool operator==(const Seen&) const = default;
    };
    static Seen seen(const RFFile& file, Part part);

    RFFilePtr file_;
    Part part_ = Part::none;
    Seen seen_;
    std::vector<std::string> columns_;
    int rows_ = 0;
    int cols_ = 0;
    int freqDigits_ = 2;  // two, or more where two would write the set's points alike
};

// The Table view: the first visible set as a spreadsheet table with a frozen first column, or as an
// S-parameter grid; or "No data to display.".
class DataTableView : public StateView {
    Q_OBJECT
  public:
    explicit DataTableView(RFGraphScreenState* screenState, QWidget* parent = nullptr);
    bool showsEmptyMessage() const;
    // The grid that shows the set: the S-parameter grid, or the spreadsheet's scrolling columns.
    QTableView* grid() const { return grid_; }
    // The spreadsheet's frozen first column (hidden for an S-parameter grid).
    QTableView* firstColumn() const { return first_; }

  protected:
    void refresh() override;
    void showEvent(QShowEvent* e) override {
        StateView::showEvent(e);
        refreshNow();
    }

  private:
    void showNothing();

    QStackedLayout* pages_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* tablePage_ = nullptr;
    QTableView* first_ = nullptr;
    QTableView* grid_ = nullptr;
    DataTableModel* firstModel_ = nullptr;
    DataTableModel* gridModel_ = nullptr;
    int gridRowHeight_ = 0;  // a table's own row height, kept by the S-parameter grid
};

}  // namespace korvex
