#pragma once

#include <QDialog>

class QLineEdit;

namespace korvex {

// The frequency of one marker typed in GHz: "Cancel" or "Apply"; the owner reads the text. The field
// starts with the marker written apart from values `stepGhz` (the data's finest spacing) away.
class MarkerFrequencyDialog : public QDialog {
    Q_OBJECT
  public:
    MarkerFrequencyDialog(const QString& label, double ghz, double stepGhz, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

  signals:
    void applied(const QString& text);

  private:
    QLineEdit* field_ = nullptr;
};

}  // namespace korvex
