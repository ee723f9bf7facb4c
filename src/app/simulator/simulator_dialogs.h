#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "sim/simulator_model.h"

class QLabel;
class QLineEdit;
class QCheckBox;
class QRadioButton;
class QVBoxLayout;

namespace korvex {

// A dialog whose "Apply" may be refused: the refusal is shown in the dialog, which stays open with
// what was typed, instead of closing and losing it.
class ApplyingDialog : public QDialog {
    Q_OBJECT
  public:
    using QDialog::QDialog;
    // What "Apply" does before the dialog closes: nothing when taken, else the refusal.
    void setApply(std::function<std::optional<QString>()> apply) { apply_ = std::move(apply); }
    void accept() override;
    QLabel* refusalLine() const { return refusal_; }

  protected:
    void addRefusalLine(QVBoxLayout* col);

  private:
    std::function<std::optional<QString>()> apply_;
    QLabel* refusal_ = nullptr;
};

// "Edit Value (<letter>)": one field with its unit and "Apply".
class ValueEditDialog : public ApplyingDialog {
    Q_OBJECT
  public:
    ValueEditDialog(const ValueEditSpec& spec, QWidget* parent = nullptr);
    QString text() const;
    QLineEdit* field() const { return field_; }

  private:
    QLineEdit* field_;
};

// "Edit Microstrip" / "Edit Open Stub": width and length, or Z0, electrical length and design
// frequency; a physical stub also has its T-junction check box.
class LineEditDialog : public ApplyingDialog {
    Q_OBJECT
  public:
    LineEditDialog(const LineEditSpec& spec, QWidget* parent = nullptr);
    QStringList texts() const;
    bool tJunction() const;
    std::vector<QLineEdit*> fields() const { return fields_; }

  private:
    std::vector<QLineEdit*> fields_;
    QCheckBox* tJunction_ = nullptr;
};

// "Select Input Port": one entry per port; the chosen port, or nothing.
std::optional<int> showPortSelectDialog(QWidget* parent, int ports, int inputPort, int outputPort);

// "Send to Plot Tab": the name and whether the Plot tab's data sets are replaced.
class SendToPlotDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SendToPlotDialog(QWidget* parent = nullptr);
    QString name() const;
    bool replaceAll() const;

  private:
    QLineEdit* name_;
    QRadioButton* replace_;
};

}  // namespace korvex
