#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <initializer_list>
#include <vector>

#include "info/about_steps.h"
#include "others/others_icons.h"
#include "others/screen_parts.h"

class QLabel;
class QPushButton;

namespace korvex {

// An audience or feature row's icon, colour, title and description.
struct InfoRowText {
    InfoIcon icon;
    QColor color;
    const char* title;
    const char* description;
};

class PageDots;
class PageSlider;
class RevealItem;

// The about presentation: four pages whose elements appear one step at a time, over the whole
// window. The main button steps forward and finally closes it; the back arrow steps back; the cross
// at the top right closes it from any step.
class AboutKorvexScreen : public FullWindowScreen {
    Q_OBJECT
  public:
    // Opens a new presentation, on its first page and step, over the window of `from`.
    static AboutKorvexScreen* open(QWidget* from);
    explicit AboutKorvexScreen(QWidget* from);

    void _next();
    void back();

    const AboutSteps& steps() const { return steps_; }
    bool _isDone() const { return steps_.isDone(); }
    // Whether element `k` (in reveal order) of `page` is shown, or being shown.
    bool isElementShown(int page, int k) const;
    QString mainButtonText() const;
    QString counterText() const;

    // Opens a link in the default browser; replaced in tests.
    std::function<bool(const QUrl&)> openUrl;

  private:
    QWidget* buildPage1();
    QWidget* buildPage2();
    QWidget* buildPage3();
    QWidget* buildPage4();
    // A section header and a row per entry, revealed one after the other.
    QWidget* buildRowsPage(int pageIndex, QWidget* header, bool gradientTiles,
                           std::initializer_list<InfoRowText> rows);
    QWidget* buildBottomBar();
    RevealItem* reveal(int page, int k, QWidget* content);
    void launch(const QUrl& url);
    void apply(bool animate);
    void placeParts();
    void resizeEvent(QResizeEvent* e) override;

    AboutSteps steps_;
    PageSlider* slider_ = nullptr;
    QWidget* bar_ = nullptr;
    PageDots* dots_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* main_ = nullptr;
    QWidget* close_ = nullptr;
    std::vector<std::vector<RevealItem*>> reveals_;
};

}  // namespace korvex
