#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace korvex {

// The crosshair through the pointer and the read-out box of the rectangular chart. It covers the
// chart area and lets every pointer event through.
class HoverReadoutLayer : public QWidget {
    Q_OBJECT
  public:
    struct Row {
        QString label;
        QColor color;
        QString value;
    };
    struct Content {
        std::optional<QPointF> pos;
        double left = 0.0;   // the plot's left edge
        double right = 0.0;  // the plot's right edge, also the limit of the box
        bool showBox = false;
        QString header;
        std::vector<Row> rows;
    };

    explicit HoverReadoutLayer(QWidget* parent = nullptr);
    void setContent(Content c);
    const Content& content() const { return content_; }
    // Where the box is drawn, empty when it is not.
    QRectF boxRect() const;
    // How many rows a box can show in a layer `height` tall: the box is kept inside the layer, so
    // that rows past these would never be seen.
    static std::size_t rowsThatFit(double height);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QSizeF boxSize() const;
    Content content_;
};

}  // namespace korvex
