#pragma once

#include <QDialog>
#include <optional>

#include "sim/sim_circuit.h"

namespace korvex {

// "Load to Simulator": how a calculated circuit is placed in the simulator. Closing it without a
// choice gives none.
class LoadToSimulatorDialog : public QDialog {
    Q_OBJECT
  public:
    explicit LoadToSimulatorDialog(QWidget* parent = nullptr);
    std::optional<SimulatorInsertionMode> choice() const { return choice_; }

    // Opens the dialog modally and returns the choice.
    static std::optional<SimulatorInsertionMode> ask(QWidget* parent);

  private:
    std::optional<SimulatorInsertionMode> choice_;
};

}  // namespace korvex
