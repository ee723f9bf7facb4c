#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QStackedLayout;

namespace korvex {

class ToolsTabState;
class SimulatorModel;

// The match control at the end of the Simulator chart's control bar: collapsed, an "Auto Match"
// pull tab; expanded, one row with the set-up and range dialogs, the automatic-choice switch, the
// element family and the "Ideal" and "Real" commands.
class MatchActionButtons : public QWidget {
    Q_OBJECT
  public:
    explicit MatchActionButtons(ToolsTabState* state, QWidget* parent = nullptr);

    std::function<void()> onIdeal, onReal, onConfig, onRange;

    // Follows the tab's state (menu expanded, switches, enabled commands).
    void refresh();

    // The automatic-choice switch and the element-family change, as the menu runs them.
    static void setAuto(SimulatorModel& m, bool v, int chartPortCount);
    static void setComponentType(SimulatorModel& m, const std::string& type, int chartPortCount);

    // The shown page's sizes: the collapsed pull tab must not keep the width of the hidden menu
    // from the control bar's own buttons.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void setExpanded(bool expanded);
    void slideIn(QWidget* incoming);

    ToolsTabState* state_;
    QStackedLayout* stack_;
    QWidget* collapsed_;
    QWidget* expanded_;
    QCheckBox* auto_;
    QComboBox* type_;
    QPushButton* ideal_;
    QPushButton* real_;
    int pressX_ = -1;
    bool shownExpanded_ = false;
};

}  // namespace korvex
