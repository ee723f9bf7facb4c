#pragma once

#include <string>

#include "chart/state_view.h"

class QScrollArea;

namespace korvex {

class LineStyleDialog;
class WindowedRows;

// The list of loaded data sets above the chart: per set a check box, its label, up and down arrows,
// its line-style preview and a remove button; the simulator's drift runs share one group row. At most
// three rows high, with a scroll bar of its own from three rows on; only the rows in view are made.
class FileListPanel : public StateView {
    Q_OBJECT
  public:
    explicit FileListPanel(RFGraphScreenState* screenState, QWidget* parent = nullptr);

    // Opens the line-style dialog of the set at `index` and returns it at once.
    LineStyleDialog* _showLineStyleDialog(int index);

    QScrollArea* scrollArea() const;

  protected:
    void refresh() override;

  private:
    QWidget* _buildSingleFileRow(int index, bool roomForScrollBar);
    QWidget* _buildMcGroupRow(const std::vector<int>& indices);
    void removeSet(int index);
    void removeDriftRuns(const std::vector<int>& indices);
    void moveSet(int index, int delta);

    WindowedRows* area_ = nullptr;
    std::string rowsKey_;  // what the rows show now
};

}  // namespace korvex
