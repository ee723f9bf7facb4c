#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

namespace korvex {

// The calculators' state as the main window's back handling reads it.
class UtilsTabState : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The calculator shown, or none while the list of calculators is shown.
    std::optional<QString> openCalculator;

    void _goBack();

  signals:
    void changed();
};

class UtilsTab : public QWidget {
    Q_OBJECT
  public:
    explicit UtilsTab(UtilsTabState* state, QWidget* parent = nullptr);

  private:
    UtilsTabState* state_;
};

}  // namespace korvex
