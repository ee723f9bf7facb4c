#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <functional>
#include <vector>

namespace korvex {

// A painted table of text cells under a header row, with draggable handles between columns. The
// converter shows CSV text with it (one-line cells, alternate row shading) and the summary table
// (sortable headers with arrows and its own horizontal scroll strip).
class PreviewGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    struct Style {
        int headerHeight = 22;
        int rowHeight = 22;
        int handleWidth = 6;
        double minColumn = 40;
        double maxColumn = 400;
        bool alternateRows = true;
        bool sortArrows = false;       // header shows sort arrows and calls onHeaderTap
        bool ownScrollStrip = false;   // 14-high strip with arrows instead of the standard bar
        bool gapUnderHandles = false;  // body cells keep a gap the width of a handle
    };

    explicit PreviewGrid(Style style, QWidget* parent = nullptr);

    void setContent(std::vector<QString> header, std::vector<std::vector<QString>> rows);
    void setColumnWidths(std::vector<double> widths);
    const std::vector<double>& columnWidths() const { return widths_; }
    void setSort(int column, bool ascending);

    void setVerticalOffset(int y);
    int horizontalExtent() const;
    void setHorizontalOffset(int x);

    // Called with the new widths after a handle drag, with a header's column after a tap.
    std::function<void(const std::vector<double>&)> onWidthsChanged;
    std::function<void(int column)> onHeaderTap;
    std::function<void(int y)> onScrolled;
    std::function<void(int x)> onHScrolled;

    // The scroll strip's geometry for a width W and extent E (both > 0): track length, thumb
    // length and thumb start.
    struct Strip {
        double track, thumb, start;
    };
    static Strip stripGeometry(double width, double extent, double offset);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    double columnX(int c) const;
    double contentWidth() const;
    int handleAt(int x, int y) const;
    int bodyTop() const;
    int bodyHeight() const;
    void relayout();

    Style style_;
    std::vector<QString> header_;
    std::vector<std::vector<QString>> rows_;
    std::vector<double> widths_;
    int sortColumn_ = -1;
    bool ascending_ = true;
    int hOffset_ = 0;
    int dragHandle_ = -1;
    int dragLastX_ = 0;
    bool stripDrag_ = false;
    int stripLastX_ = 0;
};

}  // namespace korvex
