#include "platform/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace korvex {

namespace {

constexpr char kBoundProperty[] = "korvexKeptWithinScreen";

QRect availableArea(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// What the window system's frame adds to the window's own size (nothing before it is shown).
QSize frameExtra(const QWidget* window) {
    return (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0));
}

// The largest size of the window's content that keeps its frame within the available area.
QSize largestInner(const QWidget* window) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return (area.size() - frameExtra(window)).expandedTo(QSize(1, 1));
}

void boundMinimum(QWidget* window) {
    const QLayout* layout = window->layout();
    const QSize wanted = layout ? layout->totalMinimumSize() : window->minimumSizeHint();
    window->setMinimumSize(wanted.expandedTo(QSize(0, 0)).boundedTo(largestInner(window)));
}

// Runs after the window's layout has taken a request (the layout sees its events first).
class ScreenBound : public QObject {
  public:
    explicit ScreenBound(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != parent()) return false;
        auto* window = static_cast<QWidget*>(watched);
        switch (e->type()) {
            case QEvent::LayoutRequest:
            case QEvent::Show:
            case QEvent::Resize:
            case QEvent::ScreenChangeInternal:
                boundMinimum(window);
                // The frame is known once the window is shown: a size set before may now pass the area.
                if (window->isVisible() && !window->isMaximized() && !window->isFullScreen() &&
                    !availableArea(window).isEmpty() &&
                    !availableArea(window).contains(window->frameGeometry()))
                    resizeWithinScreen(window, window->frameGeometry().size());
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

void keepWithinScreen(QWidget* window) {
    if (!window || window->property(kBoundProperty).toBool()) return;
    window->setProperty(kBoundProperty, true);
    // A minimum set here stops the layout from setting (and growing the window to) its own. The
    // layout's is taken once it is laid out: asked for now, every widget would be measured before
    // the window first shows, and again when it does.
    window->setMinimumSize(1, 1);
    window->installEventFilter(new ScreenBound(window));
}

void resizeWithinScreen(QWidget* window, QSize outer) {
    if (!window) return;
    const QSize inner = (outer - frameExtra(window)).expandedTo(QSize(1, 1)).boundedTo(largestInner(window));
    window->resize(inner);
    const QRect area = availableArea(window);
    if (area.isEmpty() || !window->isVisible()) return;
    const QRect frame = window->frameGeometry();
    if (area.contains(frame)) return;
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    window->move(x, y);
}

}  // namespace korvex
