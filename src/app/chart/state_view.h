#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "chart/rf_graph_screen_state.h"
#include "common/discard_widget.h"

namespace korvex {

// A part of the chart screen that shows the state: it refreshes once per turn of the event loop
// after the state changed, however many changes came in between.
class StateView : public QWidget {
  public:
    explicit StateView(RFGraphScreenState* state, QWidget* parent = nullptr)
        : QWidget(parent), state_(state) {
        connect(state, &RFGraphScreenState::changed, this, [this] {
            if (pending_) return;
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                if (pending_) refreshNow();
            });
        });
    }

    // Shows the state as it is now.
    void refreshNow() {
        pending_ = false;
        if (state_) refresh();
    }
    // Shows the state now if it changed since the last refresh.
    void refreshIfPending() {
        if (pending_) refreshNow();
    }

  protected:
    virtual void refresh() = 0;
    RFGraphScreenState* state() const { return state_; }

  private:
    QPointer<RFGraphScreenState> state_;
    bool pending_ = false;
};

}  // namespace korvex
