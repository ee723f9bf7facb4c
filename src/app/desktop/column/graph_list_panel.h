#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "config/graph_list.h"
#include "desktop/column/chart_links.h"

class QDialog;
class QPushButton;
class QScrollArea;

namespace korvex {

class RFGraphScreenState;
class GraphRowsView;
class SectionHeader;

// The graph list of one chart tab: the tab's chart configurations, the selected one shown on the
// chart, Add Chart / Remove / Copy / Paste, row reordering by drag, and Sync to Ctrl-picked rows.
class GraphListPanel : public QWidget {
    Q_OBJECT
  public:
    GraphListPanel(RFGraphScreenState* chart, const QString& title, QWidget* parent = nullptr);
    ~GraphListPanel() override;

    std::vector<GraphEntryPtr> entries() const { return list_.entries(); }
    int selectedIndex() const { return list_.selectedIndex(); }
    const GraphList& list() const { return list_; }
    // The port count of the chart's loaded data, by which the rows name their S-parameters.
    int devicePorts() const { return chart_.loadedPortCount(); }

    // A configuration file was read: its entries replace the list and the selected one is applied.
    void applyEntries(std::vector<GraphEntryPtr> graphs, int selectedIndex);
    // Stores the chart's markers, view, fonts and moved positions into the selected entry.
    void saveCurrentMarkers();
    // Copies the chosen settings of the selected entry to the Ctrl-picked ones (the Sync button).
    void syncSelected(QWidget* context);
    // Redraws the rows after an entry changed elsewhere (the plot settings).
    void refresh();

    // The user's operations.
    void addChart();
    void removeSelected();
    void copySelected();
    void pasteChart();
    void selectIdx(int i);
    void tapRow(int i, bool ctrl);
    // A row dragged from `from` and dropped into slot `to` (0..count).
    void dropRow(int from, int to);
    void setExpanded(bool on);

    // Runs a dialog and returns its result; tests answer in place of a user.
    std::function<int(QDialog&)> runDialog;
    // The transient message line.
    std::function<void(const QString&)> snack;

  signals:
    // The entry that became selected, or null when none is.
    void entrySelected(korvex::GraphEntryPtr entry);

  private:
    void selectionMovedTo(const GraphEntryPtr& entry);
    void updateButtons();
    // Redraws the rows when the loaded data's port count, which their names follow, has changed.
    void followPortCount();

    ScreenEntryChart chart_;
    GraphList list_;
    bool expanded_ = true;
    int namedPorts_ = 0;  // the loaded port count the S-parameter names were last drawn for
    SectionHeader* header_;
    QWidget* body_;
    GraphRowsView* rows_;
    QScrollArea* scroll_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* copy_;
    QPushButton* paste_;
};

}  // namespace korvex
