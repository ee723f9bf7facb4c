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

// The colours the window's own pages give their icons.
namespace shell_colors {
inline const QColor kIndigo{0x3F, 0x51, 0xB5};
inline const QColor kOrange{0xFF, 0x98, 0x00};
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kDeepPurple{0x67, 0x3A, 0xB7};
inline const QColor kPurple{0x9C, 0x27, 0xB0};
}  // namespace shell_colors

// Paints the icon into the square (x, y, size) with the colour.
void paintShellIcon(QPainter& p, ShellIcon icon, const QRectF& square, const QColor& color);
// The icon in the colour, centred on a circle of the colour at `tint` opacity.
void paintIconBadge(QPainter& p, ShellIcon icon, const QPointF& centre, double radius, double iconSize,
                    const QColor& color, double tint);
QPixmap shellIconPixmap(ShellIcon icon, int size, const QColor& color);
QIcon shellIcon(ShellIcon icon, int size, const QColor& color);

}  // namespace korvex
