#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "chart/marker_presets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QWidget;

namespace korvex {

class RFGraphScreenState;

// "Multi. Mkr": places the low/middle/high channels of one band ("Standard") or typed frequencies
// ("Table"). Its choices live only while it is open.
class MultiMarkerDialog : public QDialog {
    Q_OBJECT
  public:
    explicit MultiMarkerDialog(RFGraphScreenState* state, QWidget* parent = nullptr);

    // For tests and the example runner: the controls by role.
    QComboBox* modeBox() const { return mode_; }
    QComboBox* bandBox() const { return band_; }
    QComboBox* bwBox() const { return bw_; }
    QComboBox* linkBox() const { return link_; }
    QCheckBox* channelBox(bool uplink, int which) const { return uplink ? ul_[which] : dl_[which]; }
    QTabBar* pages() const { return tabs_; }
    const std::vector<QLineEdit*>& inputs() const { return inputs_; }
    void addInput();
    // Runs "Apply"; true when markers were placed and the dialog closed.
    bool apply();

  private:
    void onModeChanged();
    void onBandChanged();
    void refreshChannelColumns();

    QPointer<RFGraphScreenState> state_;
    MultiMarkerChoice choice_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QComboBox* mode_ = nullptr;
    QComboBox* band_ = nullptr;
    QComboBox* bw_ = nullptr;
    QComboBox* link_ = nullptr;
    QWidget* ulColumn_ = nullptr;
    QWidget* dlColumn_ = nullptr;
    QWidget* columnGap_ = nullptr;
    QCheckBox* ul_[3] = {};
    QCheckBox* dl_[3] = {};
    QVBoxLayout* inputsLayout_ = nullptr;
    std::vector<QLineEdit*> inputs_;
};

// Opens the dialog modally over the chart screen.
void _showMultiMarkerDialog(RFGraphScreenState* state);

}  // namespace korvex
