#pragma once

#include "chart/state_view.h"

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace korvex {

class CompactCheckBox;

// The row at the top of the chart screen: the file buttons and the owner's buttons at the left; the
// owner's extra controls, the de-embedding switch and button, the image copy, the hand-over to the
// simulator and the chart-type selector at the right.
class TopControlRow : public StateView {
    Q_OBJECT
  public:
    explicit TopControlRow(RFGraphScreenState* screenState, QWidget* parent = nullptr);

    QPushButton* button(const QString& name) const;
    QComboBox* chartTypeSelector() const { return selector_; }
    CompactCheckBox* deembedBox() const { return deembedBox_; }

  signals:
    void copyImageRequested();

  protected:
    void refresh() override;

  private:
    void sendToConverter();
    void loadToSimulator();

    QPushButton* openSnp_ = nullptr;
    QPushButton* openCsv_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* deembed_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* toSimulator_ = nullptr;
    QWidget* deembedGroup_ = nullptr;
    CompactCheckBox* deembedBox_ = nullptr;
    QComboBox* selector_ = nullptr;
    QScrollArea* rightArea_ = nullptr;
};

}  // namespace korvex
