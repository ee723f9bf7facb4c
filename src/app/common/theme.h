#pragma once

#include <QString>

class QAbstractButton;
class QApplication;
class QWidget;

namespace korvex {

// The look every screen shares: the font family, the text roles and amber press feedback.
void applyTheme(QApplication& app);

// Amber at 45 % while the button is held down; every other state keeps the button's own look.
void withAmberOverlay(QAbstractButton* button);

// Sets a widget's style sheet only when the text differs from the one it has: setting one
// repolishes the widget even when the text is the same, and views that restyle on every refresh
// would do that at every step of a zoom.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet);

// The font family of all text, with fallbacks for machines without it.
QString themeFontFamily();

}  // namespace korvex
