#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "sim/simulator_model.h"

class QLineEdit;
class QCheckBox;
class QRadioButton;

namespace korvex {

// "Edit Value (<letter>)": one field with its unit and "Apply".
class ValueEditDialog : public QDialog {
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
class LineEditDialog : public QDialog {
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
    QLineEdit* nameField() const { return name_; }
    QRadioButton* replaceChoice() const { return replace_; }

  private:
    QLineEdit* name_;
    QRadioButton* replace_;
};

}  // namespace korvex
