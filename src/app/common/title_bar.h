#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace korvex {

enum class ShellIcon;

// What a title bar's two buttons do. Each gets the page the bar heads. The window supplies them:
// the demo title slide and the end drawer live in rooms that the pages may not include.
struct TitleBarActions {
    std::function<void(QWidget* page)> onIconTap;
    std::function<void(QWidget* page)> onMenu;
};

// The app bar at the top of every full page: white and flat, the program's icon at the left, the
// title centred in bold, and the "Menu" button at the right. Every tab builds its bar here, so that
// they all look and act alike.
class TitleBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 56;
    static constexpr int kIconSize = 40;  // the program's icon, with 8 px around it

    // `standIn` is drawn in indigo in place of the program's icon when its image cannot be loaded.
    explicit TitleBar(const QString& title, ShellIcon standIn, QWidget* parent = nullptr);

    void setActions(TitleBarActions actions) { actions_ = std::move(actions); }
    const TitleBarActions& actions() const { return actions_; }

    // Puts a widget at the right, before the "Menu" button.
    void addTrailing(QWidget* w);

    QToolButton* programIcon() const { return icon_; }
    QToolButton* menuButton() const { return menu_; }

  signals:
    void titleClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The page the bar heads: the widget whose column holds it.
    QWidget* page();

    TitleBarActions actions_;
    QToolButton* icon_;
    QLabel* title_;
    QToolButton* menu_;
    QHBoxLayout* trailing_;
};

// The program's icon at the given size, or the stand-in line icon when the image cannot be loaded.
QPixmap programIconPixmap(int size, ShellIcon standIn, const QColor& color);
// Starts reading the program's icon image on another thread; the first programIconPixmap waits for it.
void preloadProgramIcon();

}  // namespace korvex
