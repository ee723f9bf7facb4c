#pragma once

#include <vector>

#include "chart/state_view.h"

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;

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
    QLabel* spacingLabel() const { return spacing_; }
    // A box per marker; only the boxes in view are made, the others are null.
    const std::vector<CompactCheckBox*>& markerBoxes() const { return markerBoxes_; }
    RangeSlider* slider() const { return slider_; }

  protected:
    void refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tickMarker(int index, bool ticked);
    // Places the made labels and boxes at their markers' places, centred when all fit.
    void placeMarkerItems();
    // Makes the label and box of every marker in view that has none yet.
    void fillMarkersInView();

    QPushButton* start_ = nullptr;
    QPushButton* end_ = nullptr;
    QScrollArea* area_ = nullptr;
    QWidget* strip_ = nullptr;
    QLabel* spacing_ = nullptr;
    CompactCheckBox* fixed_ = nullptr;
    std::vector<CompactCheckBox*> markerBoxes_;
    std::vector<QLabel*> markerLabels_;
    std::vector<QString> markerTexts_;
    // Left edge of each marker's label, from the start of the strip, and the strip's whole width.
    std::vector<int> markerX_;
    int stripWidth_ = 0;
    RangeSlider* slider_ = nullptr;
};

}  // namespace korvex
