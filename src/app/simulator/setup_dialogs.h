#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/component_def.h"
#include "sim/simulator_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace korvex {

class ToolsTabState;

// Shows a refusal in a dialog's error line, whole: the dialog grows to hold it with every row in view.
void showRefusal(QLabel* line, const QString& text);

// The part selector: every library part of one kind, the nearest to the current value highlighted.
class LibrarySelectorDialog : public QDialog {
    Q_OBJECT
  public:
    LibrarySelectorDialog(const QString& vendorLabel, bool inductors, std::vector<ComponentDef> parts,
                          double currentValue, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // The part tapped, once the dialog has been accepted.
    std::optional<ComponentDef> chosen() const { return chosen_; }

  private:
    std::vector<ComponentDef> parts_;
    QListWidget* list_;
    int nearest_ = 0;
    std::optional<ComponentDef> chosen_;
};

// "Simulation" and "Substrate & Calc": the sweep grid, the substrate and the line calculator, with
// the calculator's synthesis on every keystroke. Apply writes everything into the model.
class SimulationSetupDialog : public QDialog {
    Q_OBJECT
  public:
    SimulationSetupDialog(SimulatorModel& model, QWidget* parent = nullptr);
    QLineEdit* field(const QString& label) const { return fields_.at(label); }
    QComboBox* unitBox(const QString& label) const { return units_.at(label); }
    QTabWidget* pages() const { return pages_; }
    // Width and length from impedance and electrical length (nothing while an input is unreadable).
    void autoCalcPhysical();
    // Impedance and electrical length from width and length.
    void runCalcElectrical();
    // Stores every field into the model (with the fallbacks for unreadable texts) and updates lines;
    // or, when the circuit rule refuses a value, changes nothing and returns its message.
    std::optional<std::string> applyToModel();
    QString errorText() const;
    // What the last Apply has the Simulator say of the stored range: a start above the end is
    // stored exchanged with it (orderSweepRange).
    const std::optional<std::string>& sweepNote() const { return sweepNote_; }

  private:
    // The labelled field (the label above it); the field itself is kept under its label.
    QWidget* addField(const QString& label, const QString& text, const QString& hint = {});
    QWidget* unitRow(const QString& label, const QString& text, std::string& unit, bool synthesizes);
    double read(const QString& label, double fallback) const;
    std::optional<double> readOptional(const QString& label) const;
    void attachSynthesis(bool on);

    SimulatorModel& model_;
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, QComboBox*> units_;
    std::string hUnit_, tUnit_, roughUnit_, wUnit_, lUnit_;
    std::vector<QMetaObject::Connection> synthesis_;
    std::optional<std::string> sweepNote_;
    QTabWidget* pages_;
    QLabel* error_;
};

// "Drift Analysis Setup": tolerances per part type and the number of runs.
class DriftSetupDialog : public QDialog {
    Q_OBJECT
  public:
    DriftSetupDialog(SimulatorModel& model, QWidget* parent = nullptr);
    QLineEdit* tolerance(int row) const { return tolerances_.at(static_cast<std::size_t>(row)); }
    QCheckBox* check(int row) const { return checks_.at(static_cast<std::size_t>(row)); }
    QLineEdit* runs() const { return runs_; }
    // "Run Analysis": stores the texts into the model; false, with the refusal shown and nothing
    // stored, when the circuit rule refuses a tolerance.
    bool storeValues();
    QString errorText() const;

  private:
    SimulatorModel& model_;
    std::vector<QLineEdit*> tolerances_;
    std::vector<QCheckBox*> checks_;
    QLineEdit* runs_;
    QLabel* error_;
};

// "Z2P_E Config": frequency and source/load impedances of a Z2P_E device, with the paste filters.
class Z2peDialog : public QDialog {
    Q_OBJECT
  public:
    Z2peDialog(ToolsTabState* state, const CircuitBlock* editing, QWidget* parent = nullptr);
    QLineEdit* field(int i) const { return fields_.at(static_cast<std::size_t>(i)); }
    // Apply: "Invalid input numbers." and false when a field is not a number; false too when the
    // device is refused (the tab says why).
    bool apply();

  private:
    ToolsTabState* state_;
    std::string editingId_;
    std::vector<QLineEdit*> fields_;
};

}  // namespace korvex
