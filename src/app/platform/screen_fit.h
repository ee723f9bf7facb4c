#pragma once

#include <QSize>

class QWidget;

namespace korvex {

// Keeps `window` within the available area of its screen whatever its layout asks for: its
// minimum size follows its layout's, cut to that area, so content whose minimum grows (a longer
// list, a taller panel) is squeezed or scrolled instead of pushing the window off the screen.
void keepWithinScreen(QWidget* window);

// Resizes `window` to the outer size `outer` (its frame included), cut to the available area of its
// screen, and moves it back inside that area when part of it would lie outside.
void resizeWithinScreen(QWidget* window, QSize outer);

}  // namespace korvex
