#pragma once

#include <QScrollArea>
#include <functional>
#include <vector>

namespace korvex {

// A scroll area of rows of one height that makes widgets only for the rows in view, and makes them
// again as the view scrolls: a list of thousands of rows costs what its few visible rows cost.
class WindowedRows : public QScrollArea {
    Q_OBJECT
  public:
    // Makes the widget of one row; the area takes it.
    using Build = std::function<QWidget*(int row)>;

    explicit WindowedRows(QWidget* parent = nullptr);

    // Shows `count` rows of `rowHeight` pixels, made anew by `build`.
    void setRows(int count, int rowHeight, Build build);
    int rowCount() const { return count_; }
    int rowHeight() const { return rowHeight_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Makes the rows in view that are not made yet and drops those gone out of it.
    void fill();
    void place(int row, QWidget* w) const;

    QWidget* content_;
    Build build_;
    int count_ = 0;
    int rowHeight_ = 1;
    // The rows made, by row number.
    std::vector<std::pair<int, QWidget*>> made_;
};

}  // namespace korvex
