#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;

namespace korvex {

class SimulatorModel;

// "Auto Tuning Range Cfg.": the twelve bounds of the element values that the matchers may choose,
// in nH, pF and mm. Each opening starts from the model's values; "Apply" stores every field that
// reads as a number and keeps the others, unless the circuit rule refuses one of the numbers.
class TuningRangeDialog : public QDialog {
    Q_OBJECT
  public:
    TuningRangeDialog(SimulatorModel& model, QWidget* parent = nullptr);

    QLineEdit* field(int i) const { return fields_[i]; }
    // Stores the fields and closes; false (nothing stored, the dialog stays open) with a red message
    // naming the field whose number the circuit rule refuses.
    bool apply();
    QString errorText() const;

    // "56.0", "0.0", "0.6": the shortest text that reads back as the value, whole numbers with ".0".
    static QString rangeText(double v);

  private:
    SimulatorModel& model_;
    std::array<QLineEdit*, 12> fields_{};
    QLabel* error_;
};

}  // namespace korvex
