#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

#include "chart/chart_deembed_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

class TestDeembed;

namespace korvex {

// What the chart screen gives its de-embedding panel.
struct DeembedPanelConfig {
    // Applies the rows; `done` runs once the chart's apply has ended.
    std::function<void(const std::vector<DeembedPortEntry>& inputs,
                       const std::vector<DeembedPortEntry>& outputs, std::function<void()> done)>
        onApply;
    std::function<void()> onClear;
    QString initialInputPath;
    QString initialOutputPath;
    bool initialFlipInput = true;
    bool initialFlipOutput = true;
    // A step's outcome on the window's message line (MessageBar::showOutcome).
    std::function<void(StepOutcome outcome, const QString& text)> showOutcome;
};

class DeembedPanel;

// One fixture row: on/off box, label, path field, Browse, the add/remove slot and the flip box. It
// takes fixture files dragged from the side panel's explorer.
class DeembedRow : public QFrame {
    Q_OBJECT
    Q_PROPERTY(double hoverLevel READ hoverLevel WRITE setHoverLevel)
  public:
    DeembedRow(DeembedPanel* panel, bool inputSide, QWidget* parent = nullptr);

    bool inputSide() const { return inputSide_; }
    double hoverLevel() const { return hoverLevel_; }
    void setHoverLevel(double level);
    // Whether an accepted drag hovers over the row.
    bool dragHovering() const { return dragHover_; }

    QCheckBox* enableBox = nullptr;
    QLabel* label = nullptr;
    QLineEdit* pathField = nullptr;  // the row's text field controller
    QPushButton* browseButton = nullptr;
    QPushButton* addButton = nullptr;
    QToolButton* removeButton = nullptr;
    QCheckBox* flipBox = nullptr;
    QLabel* flipLabel = nullptr;

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void animateHover(bool on);

    DeembedPanel* panel_;
    bool inputSide_;
    bool dragHover_ = false;
    double hoverLevel_ = 0.0;
    QVariantAnimation* hoverAnim_ = nullptr;
};

// The compact strip in which the user names the fixture files removed from the chart's two-port
// data: up to two rows per side, applied or cleared through the chart's callbacks.
class DeembedPanel : public QFrame {
    Q_OBJECT
  public:
    explicit DeembedPanel(DeembedPanelConfig config, QWidget* parent = nullptr);

    // The text the panel's rows are made from: the chart re-makes them when it changes.
    static QString identityKey(const QString& inputPath, const QString& outputPath, bool flipInput,
                               bool flipOutput);
    QString identity() const { return identity_; }
    // Re-makes the rows from new starting values when their identity differs from the current one.
    void setInitialValues(const QString& inputPath, const QString& outputPath, bool flipInput,
                          bool flipOutput);

    // Whether a dragged or picked path names a fixture file (rf/ways_in.h: a two-port name).
    static bool isFixturePath(const QString& path);

    const std::vector<DeembedPortEntry>& inputs() const { return _inputs; }
    const std::vector<DeembedPortEntry>& outputs() const { return _outputs; }
    bool isBusy() const { return _busy; }
    const std::vector<DeembedRow*>& rows(bool inputSide) const {
        return inputSide ? inputRows_ : outputRows_;
    }
    QPushButton* applyButton() const { return applyButton_; }
    QPushButton* clearButton() const { return clearButton_; }

    // The program's fitted open dialog by default; tests put their own chooser here.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  private:
    friend class DeembedRow;
    friend class ::TestDeembed;

    void makeRows();
    // The identity text of what the rows select now, as the chart would apply it.
    QString selectionKey() const;
    // Whether the chart's values are the answer to this panel's own last request, which the rows
    // already hold, perhaps with more typed since.
    bool answersOwnRequest(const QString& key, const QString& inputPath, const QString& outputPath) const;
    void requestApply(std::function<void()> done);
    void requestClear();
    void redraw();
    void syncRow(DeembedRow* row, const DeembedPortEntry& entry, int index, int count);
    DeembedRow* makeRow(bool inputSide);
    std::vector<DeembedPortEntry>& entries(bool inputSide) { return inputSide ? _inputs : _outputs; }
    std::vector<DeembedRow*>& rowWidgets(bool inputSide) { return inputSide ? inputRows_ : outputRows_; }
    int indexOf(DeembedRow* row) const;
    bool anyUsable() const;

    void _browse(DeembedRow* row);
    void _addRow(bool inputSide);
    void _removeRow(bool inputSide, int index);
    void _autoApply();
    void _onApplyPressed();
    void _onClearPressed();
    void dropPath(DeembedRow* row, const QString& path);
    bool rowEnabled(const DeembedRow* row) const;

    DeembedPanelConfig config_;
    QString identity_;
    std::vector<DeembedPortEntry> _inputs;
    std::vector<DeembedPortEntry> _outputs;
    bool _busy = false;
    FileChooser chooser_;
    // The identity the chart takes on when this panel's last apply succeeds, and whether its last
    // request was a clear (which keeps the chart's flips and empties both paths).
    QString requestedKey_;
    bool clearRequested_ = false;

    std::vector<DeembedRow*> inputRows_;
    std::vector<DeembedRow*> outputRows_;
    QVBoxLayout* inputBox_ = nullptr;
    QVBoxLayout* outputBox_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QProgressBar* busyIndicator_ = nullptr;
};

}  // namespace korvex
