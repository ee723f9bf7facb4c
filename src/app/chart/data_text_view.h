#pragma once

#include "chart/state_view.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedLayout;
class QTableWidget;

namespace korvex {

// The Text view: the values of every visible data set inside the frequency view, as selectable
// monospace text; or a message when there is nothing to list.
class DataTextView : public StateView {
    Q_OBJECT
  public:
    explicit DataTextView(RFGraphScreenState* screenState, QWidget* parent = nullptr);
    QString shownText() const;
    bool showsEmptyMessage() const;

  protected:
    void refresh() override;
    void showEvent(QShowEvent* e) override {
        StateView::showEvent(e);
        refreshNow();
    }

  private:
    QStackedLayout* pages_ = nullptr;
    QLabel* empty_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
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
