#include "common/compact_controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "common/theme.h"

namespace korvex {

namespace {

QString rgba(const QColor& c) {
    return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A dropdown that draws its own chevron: the styled look drops the platform's arrow.
class StyledDropdown : public QComboBox {
  public:
    explicit StyledDropdown(int iconSize) : iconSize_(iconSize) {}

  protected:
    void paintEvent(QPaintEvent* e) override {
        QComboBox::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xFF757575), std::max(1.2, iconSize_ / 10.0), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        const double cx = width() - 8 - iconSize_ / 2.0, cy = height() / 2.0, h = iconSize_ / 4.0;
        p.drawPolyline(
            QPolygonF({QPointF(cx - h, cy - h / 2), QPointF(cx, cy + h / 2), QPointF(cx + h, cy - h / 2)}));
    }

  private:
    int iconSize_;
};

int rowHeightFor(double fontSize) {
    return std::max(24, static_cast<int>(fontSize * 2.4));
}

}  // namespace

CompactCheckBox::CompactCheckBox(int side, QWidget* parent) : QAbstractButton(parent), side_(side) {
    setCheckable(true);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void CompactCheckBox::setColor(const QColor& c) {
    color_ = c;
    update();
}

void CompactCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double box = std::min(width(), height()) * 0.72;
    const QRectF r((width() - box) / 2, (height() - box) / 2, box, box);
    QColor c = color_;
    if (!isEnabled()) c.setAlphaF(0.38);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r, 2, 2);
        p.setPen(QPen(Qt::white, std::max(1.5, box / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(r.left() + box * 0.2, r.top() + box * 0.52),
                                  QPointF(r.left() + box * 0.42, r.top() + box * 0.74),
                                  QPointF(r.left() + box * 0.8, r.top() + box * 0.28)}));
    } else {
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
    }
}

void styleCtrlBtn(QPushButton* b, const QColor& background, const QColor& foreground,
                  const QColor& borderColor) {
    b->setStyleSheet(
        QString("QPushButton { background: %1; color: %2; border: 0.5px solid %3; border-radius: 4px; "
                "padding: 0; font-weight: 700; font-size: 11px; }"
                "QPushButton:disabled { color: rgba(0,0,0,97); }")
            .arg(rgba(background), rgba(foreground), rgba(borderColor)));
}

QPushButton* ctrlBtn(const QString& label, const QColor& background, const QColor& foreground,
                     std::function<void()> onPressed, int width, const QColor& borderColor,
                     const QString& tooltip) {
    auto* b = new QPushButton(label);
    styleCtrlBtn(b, background, foreground, borderColor);
    // The given width, unless the label needs more in the font this machine has.
    QFont f = b->font();
    f.setPixelSize(11);
    f.setBold(true);
    b->setFixedSize(std::max(width, QFontMetrics(f).horizontalAdvance(label) + 6), 22);
    if (!tooltip.isEmpty()) b->setToolTip(tooltip);
    withAmberOverlay(b);
    if (onPressed)
        QObject::connect(b, &QPushButton::clicked, b, [fn = std::move(onPressed)] { fn(); });
    else
        b->setEnabled(false);
    return b;
}

QComboBox* _buildStyledDropdown(const QColor& background, double fontSize, int height, int iconSize) {
    auto* box = new StyledDropdown(iconSize);
    box->setFixedHeight(height);
    // A list popup (not the platform's menu) so that the item limit below bounds the menu's height.
    box->setStyleSheet(
        QString("QComboBox { background: %1; border: 1px solid black; border-radius: 6px; "
                "padding: 0 8px; font-size: %2px; font-weight: 500; color: #424242; "
                "combobox-popup: 0; }"
                "QComboBox::drop-down { border: none; width: %3px; } QComboBox::down-arrow { image: none; }"
                "QComboBox QAbstractItemView { background: white; border-radius: 8px; "
                "font-weight: 700; outline: none; }"
                "QComboBox QAbstractItemView::item { min-height: %4px; padding: 0 8px; }")
            .arg(rgba(background))
            .arg(fontSize)
            .arg(iconSize + 4)
            .arg(rowHeightFor(fontSize)));
    const int rowHeight = rowHeightFor(fontSize);
    box->setMaxVisibleItems(std::max(1, kDropdownMenuMaxHeight / rowHeight));
    box->view()->setMaximumHeight(kDropdownMenuMaxHeight);
    return box;
}

}  // namespace korvex
