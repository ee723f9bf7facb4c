#pragma once

#include <vector>

#include "chart/state_view.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace korvex {

// The strip of S-parameter chips: "Mono", one chip per S-parameter of the loaded data, the two
// scroll buttons and "All". Empty and of no size while nothing is loaded.
class TraceVisibilityBar : public StateView {
    Q_OBJECT
  public:
    explicit TraceVisibilityBar(RFGraphScreenState* state, QWidget* parent = nullptr);

    QPushButton* monoButton() const { return mono_; }
    QPushButton* allButton() const { return all_; }
    const std::vector<QPushButton*>& chips() const { return chips_; }

  protected:
    void refresh() override;

  private:
    void tapChip(std::size_t i);
    void tapAll();
    void scrollBy(int dx);

    QScrollArea* area_ = nullptr;
    QHBoxLayout* chipRow_ = nullptr;
    QPushButton* mono_ = nullptr;
    QPushButton* all_ = nullptr;
    std::vector<QPushButton*> chips_;
};

}  // namespace korvex
