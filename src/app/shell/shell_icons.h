#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;

namespace korvex {

// The line icons of the window's own pages, drawn on a 24 x 24 grid so that they look alike at any
// size and need no image files.
enum class ShellIcon {
    house,
    risingChart,
    twoArrows,
    equaliser,
    calculator,
    threeDots,
    newReleases,
    playCircle,
    radio,
    share,
    info,
    chevronRight,
    arrowForward,
    arrowBack,
    menu,
    close,
};

// Paints the icon into the square (x, y, size) with the colour.
void paintShellIcon(QPainter& p, ShellIcon icon, const QRectF& square, const QColor& color);
QPixmap shellIconPixmap(ShellIcon icon, int size, const QColor& color);
QIcon shellIcon(ShellIcon icon, int size, const QColor& color);

}  // namespace korvex
