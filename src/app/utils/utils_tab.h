#pragma once

#include <QPointer>
#include <QWidget>

#include "utils/utils_tab_state.h"

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace korvex {

class CalcPage;
class MessageBar;
class TitleBar;

// The Utils tab: the list of calculators, or the open calculator under its title bar.
class UtilsTab : public QWidget {
    Q_OBJECT
  public:
    explicit UtilsTab(UtilsTabState* state, QWidget* parent = nullptr);
    ~UtilsTab() override;

    TitleBar* titleBar() const { return titleBar_; }

  private:
    QWidget* _buildMenuList();
    QWidget* _buildSubmenuTitleBar(const QString& title);
    QWidget* _buildSelectedContent(const QString& title);
    void onChanged();
    void showMessage(const QString& text, StepOutcome outcome);

    QPointer<UtilsTabState> state_;
    TitleBar* titleBar_;
    QStackedWidget* body_;
    QWidget* calculator_ = nullptr;  // title bar and content of the open calculator
    CalcPage* page_ = nullptr;
    std::optional<QString> shown_;
    MessageBar* ownBar_ = nullptr;
};

}  // namespace korvex
