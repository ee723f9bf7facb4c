#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvex {

// One cell of a TextGrid.
struct GridCell {
    QString text{};
    bool title = false;  // a sortable header title: bold 11 px on grey
    QString sortIcon{};  // a title's sort state, kept in view whatever the title's length
};

// A block of table cells painted by one widget: a table holds hundreds of thousands of cells, and a
// widget per cell costs a rebuild far more than a frame. Its rows come from a source that makes each
// row when it is painted or asked for, so that a grid of thousands of rows makes the few in view.
class TextGrid : public QWidget {
    Q_OBJECT
    // Every cell's text, row by row (a title with its sort icon), for whoever inspects the table;
    // each row is made for the asking.
    Q_PROPERTY(QStringList cellTexts READ cellTexts)

  public:
    static constexpr int kRowHeight = 26;

    using Row = std::vector<GridCell>;
    // The row at an index; what it returns may be let go at the next row asked for.
    using RowSource = std::function<const Row&(std::size_t row)>;

    // `cut`: texts too wide for their cell end in an ellipsis (file names never are).
    explicit TextGrid(bool cut = true);
    // Fixed rows.
    void setRows(std::vector<int> widths, std::vector<Row> rows);
    // `count` rows made by `source`.
    void setRows(std::vector<int> widths, std::size_t count, RowSource source);

    // A click released on cell (row, column).
    std::function<void(int row, int column)> onClick;
    std::size_t rowCount() const { return count_; }
    QStringList cellTexts() const;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

  private:
    std::pair<int, int> cellAt(QPoint p) const;

    std::vector<int> widths_;
    std::size_t count_ = 0;
    RowSource source_;
    bool cut_;
};

}  // namespace korvex
