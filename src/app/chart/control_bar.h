#pragma once

#include <vector>

#include "chart/state_view.h"

class QHBoxLayout;
class QPushButton;

namespace korvex {

// The bar under the chart: the add-marker button ("Done" while a marker is selected), the marker
// function menu, the marker table, delta, CSV export, marker display, legend, marker box, label and
// hover toggles, and the owner's action buttons at the right end.
class ControlBar : public StateView {
    Q_OBJECT
  public:
    explicit ControlBar(RFGraphScreenState* screenState, QWidget* parent = nullptr);

    // A control of the current build by its label ("Table", "Legend", ...), or nullptr.
    QPushButton* button(const QString& label) const;

  signals:
    // Marker operations that the markers' own code carries out: "multi", "open", "save" from the
    // "Mkr FN" menu and "csv" from "Mkr2CSV".
    void markerFunctionRequested(const QString& value);

  protected:
    void refresh() override;

  private:
    QHBoxLayout* left_ = nullptr;
    // What the buttons were built for.
    std::vector<int> buttonsKey_;
    QString addLabel_;
    QHBoxLayout* right_ = nullptr;
};

}  // namespace korvex
