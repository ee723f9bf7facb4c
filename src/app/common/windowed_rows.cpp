#include "common/windowed_rows.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "common/discard_widget.h"

namespace korvex {

WindowedRows::WindowedRows(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setWidgetResizable(true);
    setWidget(content_);
    content_->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowedRows::fill);
}

void WindowedRows::setRows(int count, int rowHeight, Build build) {
    for (auto& [row, w] : made_) discardWidget(w);
    made_.clear();
    count_ = std::max(0, count);
    rowHeight_ = std::max(1, rowHeight);
    build_ = std::move(build);
    content_->setFixedHeight(count_ * rowHeight_);
    fill();
}

bool WindowedRows::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        for (const auto& [row, w] : made_) place(row, w);
        fill();
    }
    return QScrollArea::eventFilter(watched, event);
}

void WindowedRows::place(int row, QWidget* w) const {
    w->setGeometry(0, row * rowHeight_, content_->width(), rowHeight_);
}

void WindowedRows::fill() {
    if (!build_) return;
    // The view's own height before the area is first laid out: its fixed height when it has one.
    const int viewHeight = std::max(viewport()->height(), maximumHeight() < QWIDGETSIZE_MAX ? maximumHeight() : 0);
    const int top = verticalScrollBar()->value();
    const int first = std::clamp(top / rowHeight_, 0, count_);
    const int last = std::clamp((top + viewHeight) / rowHeight_ + 1, first, count_);  // one past the end
    std::erase_if(made_, [&](const std::pair<int, QWidget*>& m) {
        if (m.first >= first && m.first < last) return false;
        discardWidget(m.second);
        return true;
    });
    for (int row = first; row < last; ++row) {
        if (std::any_of(made_.begin(), made_.end(), [row](const auto& m) { return m.first == row; })) continue;
        QWidget* w = build_(row);
        if (!w) continue;
        w->setParent(content_);
        place(row, w);
        w->show();
        made_.emplace_back(row, w);
    }
}

}  // namespace korvex
