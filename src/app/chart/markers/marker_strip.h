#pragma once

#include <QPointer>
#include <vector>

#include "chart/state_view.h"

class QScrollArea;

namespace korvex {

// The compact marker display: one card per marker with its values for data sets 1 and 2, and two
// step buttons. Rebuilt from the state; it keeps only its scroll position.
class MarkerStrip : public StateView {
    Q_OBJECT
  public:
    explicit MarkerStrip(RFGraphScreenState* state, QWidget* parent = nullptr);
    ~MarkerStrip() override;

    // Animates the list so that marker `index`'s row shows; nothing while the strip is hidden.
    void scrollToMarker(int index);
    static constexpr int kRowHeight = 62;

  protected:
    void refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Builds the cards of the rows in view (and one on each side) that have none yet.
    void fillRowsInView();
    QWidget* _buildSingleMarkerRow(int index);
    QWidget* _buildSideArrowBtn(int index, bool up);
    void showValuesDialog(int param, double ghz);
    // A held step button repeats until the pointer is lifted anywhere: the repeat's first step
    // rebuilds the strip, so the button that was pressed is gone before its release comes.
    void startHold(int index, bool up);
    void endHold();

    bool holding_ = false;

    QScrollArea* scroll_ = nullptr;
    std::vector<QPointer<QWidget>> rows_;
};

}  // namespace korvex
