#pragma once

class QVBoxLayout;
class QWidget;

namespace korvex {

class TitleBar;

// Makes `page` one of the window's full pages: white, and topped by its title bar. Returns the
// page's column, which holds the bar; the body goes below it.
QVBoxLayout* buildPageWithAppBar(QWidget* page, TitleBar* bar);

}  // namespace korvex
