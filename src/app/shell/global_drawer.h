#pragma once

#include <QWidget>
#include <functional>

#include "common/title_bar.h"

namespace korvex {

enum class ShellIcon;

// A layer over a whole page: a dimmed backdrop that closes the layer when tapped, and Escape (the
// back request) closes it too. It follows the page's size and deletes itself when closed.
class PageOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit PageOverlay(QWidget* page);

    // Closes and deletes the layer.
    void dismiss();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // Places the layer's own content after the page changed size.
    virtual void placeContent() {}

    QWidget* page_;
};

// The page's end drawer: a small white menu card at the top right corner, 210 wide, with the
// product's name, a close button, "Share App" and "About App & E-mail". Every entry closes the
// drawer before it acts.
class GlobalEndDrawer : public PageOverlay {
    Q_OBJECT
  public:
    static constexpr int kCardWidth = 210;
    static constexpr int kMargin = 8;

    explicit GlobalEndDrawer(QWidget* page);
    QWidget* card() const { return card_; }

  protected:
    void placeContent() override;

  private:
    QWidget* _menuItem(ShellIcon icon, std::function<void()> action, const QString& text);

    QWidget* card_;
};

// "About Korvex": what the program is, its version and the contact address as a mail link. It has
// no buttons; a tap beside it or the back request closes it.
class AboutDialog : public PageOverlay {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* page);
    QWidget* card() const { return card_; }

  protected:
    void placeContent() override;

  private:
    QWidget* card_;
};

// What every full page's title bar does: the program's icon asks for a demo topic, and the "Menu"
// button opens the end drawer over the page that shows the bar.
TitleBarActions getGlobalAppBarActions();
// Opens the end drawer over the page.
GlobalEndDrawer* buildGlobalEndDrawer(QWidget* page);
// Opens the About dialog over the page.
AboutDialog* showAboutDialog(QWidget* page);

}  // namespace korvex
