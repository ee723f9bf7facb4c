#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QScrollBar;

namespace korvex {

class RFGraphScreenState;
class SmithChartFrame;

// A panel that floats over the chart: the user drags it with the pointer and double-clicks it for
// its font. It paints itself; the owner gives it its content and position.
class FloatingPanel : public QWidget {
    Q_OBJECT
  public:
    explicit FloatingPanel(QWidget* parent = nullptr);

    // The pointer moved by (dx, dy) while held on the panel.
    std::function<void(double dx, double dy)> onDrag;
    std::function<void()> onDoubleClick;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    std::optional<QPointF> last_;
};

// The table of every visible data set's value at every marker. Wider than the room it is given, it
// keeps its first column and scrolls the marker columns sideways with a bar of its own; taller, it
// keeps its two heading rows and scrolls the sets' rows with a bar at its right, so that a box of
// thousands of sets is never laid, painted and shadowed far past the chart's edge.
class MarkerBoxPanel : public FloatingPanel {
    Q_OBJECT
  public:
    struct Cell {
        QString text;
        QColor color;
        bool bold = false;  // the heading rows
        int weight = 400;
    };
    using Row = std::vector<Cell>;
    struct Content {
        // A heading row of labels and a row of frequencies.
        std::vector<Row> headings;
        // The data sets' rows under them, each made when it is measured or painted: a box over
        // thousands of sets shows a few rows at a time.
        std::size_t setRows = 0;
        std::function<Row(std::size_t)> setRow;
        QFont font;
    };
    explicit MarkerBoxPanel(QWidget* parent = nullptr);
    void setContent(Content content);
    // The width and height the panel may take, from its place to the right and bottom edges of its
    // area.
    void setRoom(int width, int height = 1 << 20);
    const Content& content() const { return content_; }
    // The headings and the sets' rows.
    std::size_t rowCount() const { return content_.headings.size() + content_.setRows; }
    // The text of cell (row, column), for tests.
    QString cellText(int row, int column) const;
    // The sideways bar; hidden while the whole table fits.
    QScrollBar* scrollBar() const { return scroll_; }
    // The bar of the sets' rows; hidden while every row fits.
    QScrollBar* rowScrollBar() const { return rowScroll_; }
    // Where column `column` is drawn now, in the panel's coordinates.
    QRectF cellRect(int row, int column) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    void fit();
    // Widens the columns for the texts of rows [from, to).
    void measureRows(std::size_t from, std::size_t to);
    void measureRowsInView();
    // The width of a cell's text, kept for the texts measured with the content's font.
    double textWidth(const Cell& cell);
    // Row `r` of the table, the headings first; the sets' rows last made are kept.
    const Row& row(std::size_t r) const;

    Content content_;
    mutable std::map<std::size_t, Row> made_;
    QHash<std::pair<int, QString>, double> widths_;
    std::map<int, QFontMetricsF> metrics_;  // by weight
    std::vector<double> colWidths_;
    double rowHeight_ = 0;
    int room_ = 1 << 20;
    int roomHeight_ = 1 << 20;
    int shownRows_ = 0;  // the sets' rows in view
    QScrollBar* scroll_ = nullptr;
    QScrollBar* rowScroll_ = nullptr;  // its value is the first set's row in view
};

// The list of the visible data sets with their colours.
class LegendPanel : public FloatingPanel {
    Q_OBJECT
  public:
    struct Entry {
        QString text;
        QColor color;
    };
    explicit LegendPanel(QWidget* parent = nullptr);
    // How many lines a legend can show in an area `height` tall from its top.
    static std::size_t linesThatFit(const QFont& font, double height);
    void setContent(std::vector<Entry> entries, QFont font);
    const std::vector<Entry>& entries() const { return entries_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<Entry> entries_;
    QFont font_;
};

// The legend and the marker box of one chart screen: one pair over the rectangular chart and one
// over the Smith plot, as each chart kind keeps its own place for them.
class FloatingMarkerPanels : public QObject {
    Q_OBJECT
  public:
    FloatingMarkerPanels(RFGraphScreenState* state, QWidget* rectArea, SmithChartFrame* smith);

    // Shows what the state holds over the chart now shown.
    void refresh();

    MarkerBoxPanel* markerBox(bool smith) const { return box_[smith ? 1 : 0]; }
    LegendPanel* legend(bool smith) const { return legend_[smith ? 1 : 0]; }

  private:
    void refreshBox(bool smith, double width, double height);
    void refreshLegend(bool smith, double width, double height);
    QColor setColor(std::size_t index) const;
    // The width and height the panels of a chart kind live in.
    QSizeF areaOf(bool smith) const;

    QPointer<RFGraphScreenState> state_;
    QWidget* rectArea_;
    SmithChartFrame* smith_;
    MarkerBoxPanel* box_[2] = {nullptr, nullptr};
    LegendPanel* legend_[2] = {nullptr, nullptr};
    // What each box's text was last made from.
    std::vector<double> boxKey_[2];
};

}  // namespace korvex
