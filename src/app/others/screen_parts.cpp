/*
 * Builds the shared pieces of the information screens: a white title bar with a centred title, a
 * bottom bar with a Back button, and FlowLayout, a QLayout that wraps fixed-size items into rows.
 * FlowLayout owns its QLayoutItems in items_. Qt calls setGeometry to place them and
 * heightForWidth to size the host, and both go through arrange, which either applies the positions
 * or only measures.
 */
#include "others/screen_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "others/others_icons.h"

namespace korvex {

QLabel* makeScreenTitle(const QString& text) {
    auto* title = new QLabel(text);
    title->setObjectName("screenTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 18px; font-weight: 700; color: black;");
    return title;
}

QWidget* makeTitleBar(QWidget* leading, QLabel* title, const QList<QWidget*>& trailing) {
    auto* bar = new QWidget;
    bar->setObjectName("titleBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet("#titleBar { background: white; }");
    bar->setFixedHeight(56);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(8, 4, 8, 4);
    // Equal side columns keep the title centred whatever the two sides hold.
    auto* left = new QHBoxLayout;
    if (leading) left->addWidget(leading);
    left->addStretch(1);
    auto* right = new QHBoxLayout;
    right->addStretch(1);
    for (QWidget* w : trailing) right->addWidget(w);
    grid->addLayout(left, 0, 0);
    grid->addWidget(title, 0, 1, Qt::AlignCenter);
    grid->addLayout(right, 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    return bar;
}

QWidget* makeBackBar(std::function<void()> onBack) {
    auto* bar = new QWidget;
    bar->setObjectName("backBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet("#backBar { background: white; border-top: 1px solid #E0E0E0; }");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addStretch(1);
    auto* back = new QPushButton(infoIcon(InfoIcon::arrowBack, QColor(0x15, 0x65, 0xC0), 18), "Back");
    back->setObjectName("backButton");
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(
        "QPushButton { color: #1565C0; font-weight: 600; border: none; padding: 6px 14px; }"
        "QPushButton:hover { background: #E3F2FD; border-radius: 6px; }");
    // The lambda takes ownership of onBack. With bar as the connection's context, the connection
    // ends when the bar is destroyed.
    QObject::connect(back, &QPushButton::clicked, bar, [fn = std::move(onBack)] { fn(); });
    row->addWidget(back);
    return bar;
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once items_ is empty, which ends the loop; the layout owns its items, so
// each one is deleted here.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int i) const {
    return i >= 0 && i < items_.size() ? items_[i] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int i) {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

// Measures only: a zero-height rect at the given width is laid out without moving anything, and
// the rows' total height is returned.
int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

// The largest single item, since at the narrowest width every item sits on a row of its own.
QSize FlowLayout::minimumSize() const {
    QSize s;
    for (QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
    return s;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// An item wraps only when it is not first on its row, so an item wider than the rect still gets a
// row instead of leaving an empty one; right()+1 is the rect's end. Example: width 100, gap 8,
// three 40×20 items: x=0, then 48, then 96+40>100 wraps to y=28, so the result is 28+20=48.
int FlowLayout::arrange(const QRect& rect, bool apply) const {
    int x = rect.x(), y = rect.y(), rowHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}

}  // namespace korvex
