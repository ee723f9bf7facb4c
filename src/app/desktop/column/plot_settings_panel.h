#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "config/graph_entry.h"
#include "desktop/column/chart_links.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvex {

class RFGraphScreenState;
class SectionHeader;
class YesNoPair;

// The property editor of the graph entry selected in the same tab's graph list. Every edit goes
// into the entry in place and onto the chart at once; the chart's own marker and Smith format
// changes come back into the entry.
class PlotSettingsPanel : public QWidget {
    Q_OBJECT
  public:
    PlotSettingsPanel(RFGraphScreenState* chart, const QString& titleSuffix, QWidget* parent = nullptr);

    // The selection of the graph list (null: none).
    void setSelectedEntry(GraphEntryPtr entry);

    QString headerText() const;

    // The editors, for the user's actions and for tests.
    QLineEdit* titleField() const { return title_; }
    QLineEdit* markerField() const { return markers_; }
    QLineEdit* refField() const { return ref_; }
    QLineEdit* spanField() const { return span_; }
    QLineEdit* startField() const { return start_; }
    QLineEdit* stopField() const { return stop_; }
    // Whether the row of that label is shown.
    bool rowShown(const QString& label) const;
    void tapVisibility(int which, bool value);  // 0 title, 1 markers, 2 legend
    void tapShowFreqRange(bool value);

    void applyMarkers();
    void applyMarkerText(const std::string& text);
    void applyRefSpan();
    void applyFreqRange();
    void showChangeChartDialog();

    // Runs a dialog and returns its result; tests answer in place of a user.
    std::function<int(QDialog&)> runDialog;

  signals:
    // The entry's chart type or ports changed (the graph list redraws its row names).
    void changed();

  private:
    void syncControllers(const GraphEntryPtr& entry);
    void onMarkersChanged();
    void onSmithFormatChanged(const QString& name);
    void redraw();
    QWidget* addRow(const QString& label, QWidget* editor, QPushButton* set = nullptr);

    QPointer<RFGraphScreenState> chart_;
    ScreenEntryChart entryChart_;
    QString titleSuffix_;
    GraphEntryPtr entry_;
    GraphEntryPtr remembered_;
    bool expanded_ = true;
    int namedPorts_ = 0;  // the loaded port count the S-parameter names were last drawn for

    SectionHeader* header_;
    QWidget* body_;
    QLabel* empty_;
    QWidget* table_;
    QPushButton* sParam_;
    QLineEdit* title_;
    YesNoPair* visibility_[3];
    QLineEdit* markers_;
    QComboBox* format_;
    YesNoPair* showRange_;
    QLineEdit* ref_;
    QLineEdit* span_;
    QLineEdit* start_;
    QLineEdit* stop_;
    std::vector<std::pair<QString, QWidget*>> rows_;
};

}  // namespace korvex
