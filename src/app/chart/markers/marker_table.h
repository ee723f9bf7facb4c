#pragma once

#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "chart/state_view.h"

class QLabel;
class QFrame;
class QScrollArea;

namespace korvex {

class TextGrid;

// The tabular marker display: one row per visible data set and selected S-parameter, one column per
// marker (magnitude in dB), sortable headers, resizable columns and delta rows against data set 1.
// A table of thousands of sets makes the rows in view as they show.
class MarkerTable : public StateView {
    Q_OBJECT
  public:
    explicit MarkerTable(RFGraphScreenState* state, QWidget* parent = nullptr);

  protected:
    void refresh() override;
    void showEvent(QShowEvent* e) override;

  private:
    // The table's parts, made once and then given the state's rows at each change.
    struct Parts {
        QFrame* box = nullptr;
        TextGrid* hDn = nullptr;
        TextGrid* hFile = nullptr;
        TextGrid* hSij = nullptr;
        TextGrid* hMarkers = nullptr;
        QScrollArea* hFileView = nullptr;
        QScrollArea* hMarkerView = nullptr;
        TextGrid* dn = nullptr;
        TextGrid* names = nullptr;
        TextGrid* sij = nullptr;
        TextGrid* values = nullptr;
        QScrollArea* fileView = nullptr;
        QScrollArea* valueView = nullptr;
    };
    void _buildMarkerTableView();
    void makeParts();
    QLabel* makeEmptyBox();
    void showContent(QWidget* content);
    // Everything the table is made from, as numbers: while none of these changed, the table keeps
    // what it shows, and where it is scrolled to.
    std::vector<double> tableKey() const;
    // The file-name column's text width: the widest of the names.
    int widestName(const std::vector<std::string_view>& names);

    QWidget* content_ = nullptr;
    Parts parts_;
    QLabel* empty_ = nullptr;
    bool stale_ = false;  // the state changed while the table was hidden
    std::vector<double> key_;
    // Names measured before, by the font they were measured in: a change of one marker leaves
    // thousands of names to measure again.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> nameWidths_;
    QString nameFont_;
};

}  // namespace korvex
