#include "common/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace korvex {

MessageBar::MessageBar(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), timer_(new QTimer(this)) {
    setObjectName("messageBar");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(16, 10, 16, 10);
    lay->addWidget(label_);
    label_->setWordWrap(true);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &MessageBar::hideCurrent);
    if (parent) parent->installEventFilter(this);
    hide();
}

void MessageBar::showMessage(const QString& text, const QColor& background, int durationMs,
                             const QColor& textColor) {
    background_ = background;
    label_->setText(text);
    setStyleSheet(
        QString("#messageBar { background: %1; border-radius: 4px; } QLabel { color: %2; font-size: 13px; }")
            .arg(background.name(QColor::HexArgb), textColor.name(QColor::HexArgb)));
    placeInParent();
    show();
    raise();
    timer_->start(durationMs);
    emit messageShown(text);
}

void MessageBar::hideCurrent() {
    timer_->stop();
    hide();
}

QString MessageBar::currentText() const {
    return isShowing() ? label_->text() : QString();
}

bool MessageBar::isShowing() const {
    return timer_->isActive();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) placeInParent();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::placeInParent() {
    QWidget* p = parentWidget();
    if (!p) return;
    const int w = std::min(p->width() - 32, 720);
    label_->setFixedWidth(std::max(w - 32, 50));
    adjustSize();
    const int h = sizeHint().height();
    setGeometry((p->width() - w) / 2, p->height() - h - 64, w, h);
}

}  // namespace korvex
