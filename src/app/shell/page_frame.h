#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace korvex {

enum class ShellIcon;

// Makes `page` one of the window's full pages: white, marked as a page for the menu, and topped by
// an app bar with `leading` at its left, the title centred in bold and the menu button at its right.
// Returns the page's column, which holds the app bar; the body goes below it.
QVBoxLayout* buildPageWithAppBar(QWidget* page, QWidget* leading, const QString& title);

// The program's icon at the given size, or the stand-in line icon when the image cannot be loaded.
QPixmap programIconPixmap(int size, ShellIcon standIn, const QColor& color);

}  // namespace korvex
