#pragma once

#include <vector>

#include "chart/state_view.h"

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace korvex {

class CompactCheckBox;
class RangeSlider;

// The two bottom rows of the chart screen: the ends of the frequency view (tap to type one), a check
// box per marker that zooms to the ticked markers, their spacing, the "Fixed" lock, and under them a
// two-thumb slider over the data range.
class FreqRangeRow : public StateView {
    Q_OBJECT
  public:
    explicit FreqRangeRow(RFGraphScreenState* screenState, QWidget* parent = nullptr);

    // Opens the dialog that types the start (or end) of the frequency view; returns it at once
    // (nullptr with nothing loaded).
    QDialog* _showFreqRangeDialog(bool isStart);

    QPushButton* startLabel() const { return start_; }
    QPushButton* endLabel() const { return end_; }
    QLabel* spacingLabel() const { return spacing_; }
    CompactCheckBox* fixedBox() const { return fixed_; }
    const std::vector<CompactCheckBox*>& markerBoxes() const { return markerBoxes_; }
    RangeSlider* slider() const { return slider_; }

  protected:
    void refresh() override;

  private:
    void tickMarker(int index, bool ticked);

    QPushButton* start_ = nullptr;
    QPushButton* end_ = nullptr;
    QWidget* strip_ = nullptr;
    QHBoxLayout* stripRow_ = nullptr;
    QLabel* spacing_ = nullptr;
    CompactCheckBox* fixed_ = nullptr;
    std::vector<CompactCheckBox*> markerBoxes_;
    std::vector<QLabel*> markerLabels_;
    RangeSlider* slider_ = nullptr;
};

}  // namespace korvex
