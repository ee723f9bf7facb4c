#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

#include "common/tab_state.h"

namespace korvex {

// The calculators' state as the main window's back handling reads it.
class UtilsTabState : public TabState {
    Q_OBJECT
  public:
    using TabState::TabState;

    // The calculator shown, or none while the list of calculators is shown.
    std::optional<QString> openCalculator;

    void _goBack();
    // Closes the open calculator and returns to the list.
    bool stepBack() override;
};

class UtilsTab : public QWidget {
    Q_OBJECT
  public:
    explicit UtilsTab(UtilsTabState* state, QWidget* parent = nullptr);

  private:
    UtilsTabState* state_;
};

}  // namespace korvex
