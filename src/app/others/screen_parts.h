#pragma once

#include <QLabel>
#include <QLayout>
#include <QList>
#include <QWidget>
#include <functional>

#include "common/full_window_screen.h"

class QPushButton;

namespace korvex {

// The information screens' title bar: white and flat, `leading` at the left, the title centred in
// bold, `trailing` at the right. The title label is named "screenTitle".
QWidget* makeTitleBar(QWidget* leading, QLabel* title, const QList<QWidget*>& trailing);
QLabel* makeScreenTitle(const QString& text);

// A bottom bar with a thin top border and a right-aligned "Back" button with a back arrow.
QWidget* makeBackBar(std::function<void()> onBack);

// Lays its items out left to right and starts a new row when the width runs out.
class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace korvex
