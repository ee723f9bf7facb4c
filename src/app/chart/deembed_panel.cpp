/*
 * A de-embedding panel with input-side and output-side lists of fixture rows: each list keeps
 * entries (path, flip, enabled) in `_inputs`/`_outputs` and one `DeembedRow` widget per entry,
 * matched by position. Every edit changes the entries first and then calls redraw(), which adds or
 * removes widgets until the counts match and copies each entry into its row. Apply and Clear go to
 * the config callbacks, and the panel records what it asked for, so that values later fed back
 * through setInitialValues() do not rebuild rows the user is still editing. Rows take fixture
 * files by Browse or by a drag from the explorer, and animate a highlight while such a drag
 * hovers.
 */
#include "chart/deembed_panel.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "common/explorer_drag_data.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

constexpr int kLabelWidth = 58;
constexpr int kSlotWidth = 36;
// Two rows per side at most; the "Max 2 ports each" note repeats this number.
constexpr std::size_t kMaxRows = 2;
const QColor kAccent(0x21, 0x96, 0xF3);
const QColor kHoverFill(0xE3, 0xF2, 0xFD);

// Drawn on a 36 by 36 pixmap: a red disc inset by 3 pixels, with a white horizontal bar across its
// middle.
QIcon removeIcon() {
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0x43, 0x36));
    p.drawEllipse(QRectF(3, 3, 30, 30));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 16, 16, 4), 1, 1);
    return QIcon(pm);
}

// Returns the first path in an explorer drag that is accepted as a fixture file. It returns an
// empty string when the drag carries no explorer payload or no such path, and callers read empty
// as refusal.
QString firstFixturePath(const QMimeData* mime) {
    const auto payload = ExplorerDragData::fromMimeData(mime);
    if (!payload) return {};
    for (const QString& p : payload->paths)
        if (DeembedPanel::isFixturePath(p)) return p;
    return {};
}

}  // namespace

// ------------------------------------------------------------------ row

DeembedRow::DeembedRow(DeembedPanel* panel, bool inputSide, QWidget* parent)
    : QFrame(parent), panel_(panel), inputSide_(inputSide) {
    setObjectName("deembedRow");
    setAcceptDrops(true);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 1, 4, 1);
    h->setSpacing(4);

    enableBox = new QCheckBox;
    enableBox->setObjectName("enableBox");
    label = new QLabel;
    label->setObjectName("rowLabel");
    label->setFixedWidth(kLabelWidth);
    pathField = new QLineEdit;
    pathField->setObjectName("pathField");
    pathField->setMinimumWidth(120);
    browseButton = new QPushButton("Browse");
    browseButton->setObjectName("browseButton");
    browseButton->setFixedHeight(24);

    auto* slot = new QWidget;
    slot->setFixedWidth(kSlotWidth);
    auto* sl = new QHBoxLayout(slot);
    sl->setContentsMargins(0, 0, 0, 0);
    addButton = new QPushButton("Add");
    addButton->setObjectName("addButton");
    addButton->setFixedSize(kSlotWidth, 22);
    removeButton = new QToolButton;
    removeButton->setObjectName("removeButton");
    removeButton->setIcon(removeIcon());
    removeButton->setAutoRaise(true);
    removeButton->setToolTip("Remove this port");
    sl->addWidget(addButton);
    sl->addWidget(removeButton);

    flipBox = new QCheckBox;
    flipBox->setObjectName("flipBox");
    flipLabel = new QLabel("Flip");
    flipLabel->setObjectName("flipLabel");

    h->addWidget(enableBox);
    h->addWidget(label);
    h->addWidget(pathField, 1);
    h->addWidget(browseButton);
    h->addWidget(slot);
    h->addWidget(flipBox);
    h->addWidget(flipLabel);

    // Drives hoverLevel_ from its current value to 0 or 1 over 100 ms; paintEvent turns that level
    // into the highlight's alpha.
    hoverAnim_ = new QVariantAnimation(this);
    hoverAnim_->setDuration(100);
    connect(hoverAnim_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setHoverLevel(v.toDouble()); });
}

void DeembedRow::setHoverLevel(double level) {
    hoverLevel_ = level;
    update();
}

// Starts from the current level rather than from 0 or 1, so a drag that leaves halfway through the
// fade-in fades out from where it stands.
void DeembedRow::animateHover(bool on) {
    dragHover_ = on;
    hoverAnim_->stop();
    hoverAnim_->setStartValue(hoverLevel_);
    hoverAnim_->setEndValue(on ? 1.0 : 0.0);
    hoverAnim_->start();
}

void DeembedRow::dragEnterEvent(QDragEnterEvent* e) {
    // Only an enabled row takes a drop. dragHover_ records the acceptance, and dragMoveEvent goes
    // on accepting only while it is set.
    if (panel_->rowEnabled(this) && !firstFixturePath(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        animateHover(true);
        return;
    }
    e->ignore();
}

void DeembedRow::dragMoveEvent(QDragMoveEvent* e) {
    if (dragHover_)
        e->acceptProposedAction();
    else
        e->ignore();
}

void DeembedRow::dragLeaveEvent(QDragLeaveEvent* e) {
    animateHover(false);
    QFrame::dragLeaveEvent(e);
}

void DeembedRow::dropEvent(QDropEvent* e) {
    animateHover(false);
    const QString path = firstFixturePath(e->mimeData());
    // Checked again at the drop, because the row may have been switched off while the drag
    // hovered.
    if (path.isEmpty() || !panel_->rowEnabled(this)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    panel_->dropPath(this, path);
}

void DeembedRow::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    // At level 0 nothing is drawn beyond the frame.
    if (hoverLevel_ <= 0.0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = kHoverFill;
    fill.setAlphaF(hoverLevel_);
    QColor border = kAccent;
    border.setAlphaF(hoverLevel_);
    p.setPen(QPen(border, 1.5));
    p.setBrush(fill);
    // The 0.75 inset is half the 1.5-pixel pen, so the border stays inside the widget's rect.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
}

// ------------------------------------------------------------------ panel

DeembedPanel::DeembedPanel(DeembedPanelConfig config, QWidget* parent)
    : QFrame(parent), config_(std::move(config)) {
    setObjectName("deembedPanel");
    setStyleSheet(
        "#deembedPanel { background: #E8EAF6; border: none; border-top: 1px solid #C5CAE9; "
        "border-bottom: 1px solid #C5CAE9; }");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(6, 3, 6, 3);
    col->setSpacing(1);
    inputBox_ = new QVBoxLayout;
    inputBox_->setSpacing(1);
    outputBox_ = new QVBoxLayout;
    outputBox_->setSpacing(1);
    col->addLayout(inputBox_);
    col->addLayout(outputBox_);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 2, 4, 0);
    auto* note = new QLabel("Max 2 ports each");
    note->setObjectName("deembedNote");
    note->setStyleSheet("font-size: 8pt; font-style: italic; color: #616161;");
    bottom->addWidget(note);
    bottom->addStretch(1);
    clearButton_ = new QPushButton("Clear");
    clearButton_->setObjectName("deembedClearButton");
    clearButton_->setFixedHeight(26);
    applyButton_ = new QPushButton("Apply");
    applyButton_->setObjectName("deembedApplyButton");
    applyButton_->setFixedSize(72, 26);
    applyButton_->setStyleSheet(
        "QPushButton { background: #3F51B5; color: white; border-radius: 4px; font-weight: 600; }"
        "QPushButton:disabled { background: #9FA8DA; }");
    // The busy bar sits inside the Apply button, inset by these margins; redraw() blanks the
    // button's text while the bar is shown.
    auto* al = new QHBoxLayout(applyButton_);
    al->setContentsMargins(24, 9, 24, 9);
    busyIndicator_ = new QProgressBar;
    busyIndicator_->setObjectName("deembedBusy");
    // A range of 0 to 0 makes the progress bar an indeterminate busy indicator.
    busyIndicator_->setRange(0, 0);
    busyIndicator_->setTextVisible(false);
    busyIndicator_->hide();
    al->addWidget(busyIndicator_);
    bottom->addWidget(clearButton_);
    bottom->addWidget(applyButton_);
    col->addLayout(bottom);

    connect(clearButton_, &QPushButton::clicked, this, [this] { _onClearPressed(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { _onApplyPressed(); });

    // Taken before the rows are made, so a later setInitialValues() with these same values returns
    // at once.
    identity_ = identityKey(config_.initialInputPath, config_.initialOutputPath, config_.initialFlipInput,
                            config_.initialFlipOutput);
    makeRows();
}

QString DeembedPanel::identityKey(const QString& inputPath, const QString& outputPath, bool flipInput,
                                  bool flipOutput) {
    // Joins the four values with '|': for example "a.s2p|b.s2p|true|false". Equal keys mean equal
    // paths and flips on both sides.
    return QStringList{inputPath, outputPath, flipInput ? "true" : "false", flipOutput ? "true" : "false"}
        .join('|');
}

void DeembedPanel::setInitialValues(const QString& inputPath, const QString& outputPath, bool flipInput,
                                    bool flipOutput) {
    const QString key = identityKey(inputPath, outputPath, flipInput, flipOutput);
    // The same values as last time: the rows are left as they are.
    if (key == identity_) return;
    identity_ = key;
    config_.initialInputPath = inputPath;
    config_.initialOutputPath = outputPath;
    config_.initialFlipInput = flipInput;
    config_.initialFlipOutput = flipOutput;
    // The chart applied what these rows select, or what this panel asked for before the user went
    // on editing: the rows already hold it, and re-making them would drop a row just switched on
    // or a path typed while the chart worked.
    if (key == selectionKey() || answersOwnRequest(key, inputPath, outputPath)) return;
    makeRows();
}

bool DeembedPanel::answersOwnRequest(const QString& key, const QString& inputPath,
                                     const QString& outputPath) const {
    // After a clear request, only values with both paths empty count as its answer. Otherwise the
    // values must equal the key recorded by the last apply request.
    if (clearRequested_) return inputPath.isEmpty() && outputPath.isEmpty();
    return !requestedKey_.isEmpty() && key == requestedKey_;
}

void DeembedPanel::requestApply(std::function<void()> done) {
    // Recorded so that the chart's later report of these values is recognised as this panel's own
    // request.
    requestedKey_ = selectionKey();
    clearRequested_ = false;
    if (config_.onApply)
        config_.onApply(_inputs, _outputs, std::move(done));
    else if (done)
        done();
}

void DeembedPanel::requestClear() {
    requestedKey_.clear();
    clearRequested_ = true;
    if (config_.onClear) config_.onClear();
}

QString DeembedPanel::selectionKey() const {
    // Each side is represented by its first enabled row with a path. A side with no such row gives
    // a default entry.
    auto pick = [](const std::vector<DeembedPortEntry>& list) {
        for (const auto& e : list)
            if (e.enabled && !e.path.isEmpty()) return e;
        return DeembedPortEntry{};
    };
    const DeembedPortEntry in = pick(_inputs);
    const DeembedPortEntry out = pick(_outputs);
    return identityKey(in.path, out.path, in.flip, out.flip);
}

bool DeembedPanel::isFixturePath(const QString& path) {
    return takesName(Intake::fixture, path.toStdString());
}

void DeembedPanel::makeRows() {
    // Values from elsewhere (a restored configuration) replace the rows and end the panel's own
    // requests.
    requestedKey_.clear();
    clearRequested_ = false;
    // A side starts with one row, enabled only when a path was given.
    _inputs = {DeembedPortEntry{config_.initialInputPath, config_.initialFlipInput,
                                !config_.initialInputPath.isEmpty()}};
    _outputs = {DeembedPortEntry{config_.initialOutputPath, config_.initialFlipOutput,
                                 !config_.initialOutputPath.isEmpty()}};
    _busy = false;
    // Fresh rows: the old fields and their texts go with the old state.
    for (bool side : {true, false}) {
        for (DeembedRow* r : rowWidgets(side)) {
            r->hide();
            r->deleteLater();
        }
        rowWidgets(side).clear();
    }
    redraw();
}

DeembedRow* DeembedPanel::makeRow(bool inputSide) {
    auto* row = new DeembedRow(this, inputSide);
    // The lambdas hold a QPointer rather than the raw row, because the row can be deleted first. A
    // destroyed row reads as null, and indexOf() gives -1 for it.
    QPointer<DeembedRow> guard(row);
    connect(row->enableBox, &QCheckBox::clicked, this, [this, guard](bool on) {
        const int i = indexOf(guard);
        if (i < 0) return;
        entries(guard->inputSide())[i].enabled = on;
        redraw();
        // Switching a row on or off takes effect at once, through a posted apply or clear.
        _autoApply();
    });
    connect(row->pathField, &QLineEdit::textEdited, this, [this, guard](const QString& text) {
        const int i = indexOf(guard);
        // Typing only stores the path. Nothing is redrawn or applied until Apply is pressed or a
        // box is clicked.
        if (i >= 0) entries(guard->inputSide())[i].path = text;
    });
    connect(row->browseButton, &QPushButton::clicked, this, [this, guard] {
        if (guard) _browse(guard);
    });
    // The side is captured by value, since adding a row does not depend on which row's button was
    // pressed.
    connect(row->addButton, &QPushButton::clicked, this, [this, inputSide] { _addRow(inputSide); });
    connect(row->removeButton, &QToolButton::clicked, this, [this, guard] {
        const int i = indexOf(guard);
        if (i >= 0) _removeRow(guard->inputSide(), i);
    });
    connect(row->flipBox, &QCheckBox::clicked, this, [this, guard](bool on) {
        const int i = indexOf(guard);
        if (i < 0) return;
        entries(guard->inputSide())[i].flip = on;
        redraw();
        _autoApply();
    });
    return row;
}

int DeembedPanel::indexOf(DeembedRow* row) const {
    if (!row) return -1;
    // A row's place in its side's widget list is also the index of its entry in _inputs or
    // _outputs.
    const auto& list = row->inputSide() ? inputRows_ : outputRows_;
    const auto it = std::find(list.begin(), list.end(), row);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool DeembedPanel::rowEnabled(const DeembedRow* row) const {
    const int i = indexOf(const_cast<DeembedRow*>(row));
    if (i < 0) return false;
    const auto& list = row->inputSide() ? _inputs : _outputs;
    // Bounds-checked against the entries as well, since the widget and entry lists are brought
    // into step only by redraw().
    return static_cast<std::size_t>(i) < list.size() && list[static_cast<std::size_t>(i)].enabled;
}

bool DeembedPanel::anyUsable() const {
    auto usable = [](const DeembedPortEntry& e) { return e.enabled && !e.path.isEmpty(); };
    return std::any_of(_inputs.begin(), _inputs.end(), usable) ||
           std::any_of(_outputs.begin(), _outputs.end(), usable);
}

void DeembedPanel::redraw() {
    for (bool side : {true, false}) {
        auto& widgets = rowWidgets(side);
        const auto& list = entries(side);
        QVBoxLayout* box = side ? inputBox_ : outputBox_;
        // Entries without widgets get new rows appended; extra widgets are taken from the end. A
        // removal that must take a row from the middle is handled in _removeRow() instead.
        while (widgets.size() < list.size()) {
            DeembedRow* row = makeRow(side);
            box->addWidget(row);
            row->show();
            widgets.push_back(row);
        }
        while (widgets.size() > list.size()) {
            DeembedRow* row = widgets.back();
            widgets.pop_back();
            box->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            syncRow(widgets[i], list[i], static_cast<int>(i), static_cast<int>(list.size()));
    }
    // While an Apply request is running, both buttons are disabled, and the busy bar replaces the
    // Apply text.
    clearButton_->setEnabled(!_busy);
    applyButton_->setEnabled(!_busy);
    applyButton_->setText(_busy ? QString() : QString("Apply"));
    busyIndicator_->setVisible(_busy);
}

void DeembedPanel::syncRow(DeembedRow* row, const DeembedPortEntry& entry, int index, int count) {
    // Labels are numbered from 1, for example "In P1:" or "Out P2:". The elided text fits
    // kLabelWidth (58 px), and the full text is kept for the tooltip and for the Browse dialog's
    // title.
    const QString text = QString("%1%2:").arg(row->inputSide() ? "In P" : "Out P").arg(index + 1);
    row->label->setText(QFontMetrics(row->label->font()).elidedText(text, Qt::ElideRight, kLabelWidth));
    row->label->setToolTip(text);
    row->label->setProperty("fullText", text);

    // Blocks the box's signals while its state is set from the entry.
    const QSignalBlocker b1(row->enableBox);
    row->enableBox->setChecked(entry.enabled);
    // setText() is called only when the text differs, so a field that already holds the entry's
    // path keeps its cursor and edit history.
    if (row->pathField->text() != entry.path) row->pathField->setText(entry.path);
    row->pathField->setEnabled(entry.enabled);
    row->pathField->setPlaceholderText(entry.enabled ? "Click Browse or drag file" : QString());
    row->browseButton->setEnabled(entry.enabled);

    // Add shows only while the side has a single row, and offers "Add port 2". Remove shows on
    // every row except the first, which is never removed.
    row->addButton->setVisible(count == 1);
    row->addButton->setToolTip(QString("Add port %1").arg(count + 1));
    row->removeButton->setVisible(index > 0);

    const QSignalBlocker b2(row->flipBox);
    row->flipBox->setChecked(entry.flip);
    row->flipBox->setEnabled(entry.enabled);
    row->flipLabel->setStyleSheet(entry.enabled ? "color: black;" : "color: #9E9E9E;");
}

void DeembedPanel::_browse(DeembedRow* row) {
    QPointer<DeembedRow> guard(row);
    const QString title =
        QString::fromUtf8("Select Fixture File \u2014 ") + row->label->property("fullText").toString();
    const QString filter = QString::fromStdString(dialogFilter(Intake::fixture, "Fixture files"));
    // chooser_, when set, replaces the platform file dialog.
    const QString path =
        chooser_ ? chooser_(this, title, filter) : FileDialogs::openFile(this, title, {filter});
    // The dialog runs its own event loop: the row may have gone meanwhile.
    const int i = indexOf(guard);
    // A cancelled dialog, or a row that went away while the dialog was open, changes nothing.
    if (path.isEmpty() || i < 0) return;
    // A name typed past the dialog's filter is named at the pick, as the other dialogs name it, not
    // left to fail or to read as something else at Apply.
    if (!isFixturePath(path)) {
        // The refusal message gives the file name and the reason the fixture intake gives for not
        // taking the file.
        if (config_.showOutcome)
            config_.showOutcome(StepOutcome::refused,
                                "Not loaded: " + QFileInfo(path).fileName() + " (" +
                                    QString::fromStdString(notTakenCause(Intake::fixture)) + ")");
        return;
    }
    // A chosen file also switches its row on; as with typing, nothing is applied here.
    auto& e = entries(guard->inputSide())[static_cast<std::size_t>(i)];
    e.path = path;
    e.enabled = true;
    redraw();
}

void DeembedPanel::dropPath(DeembedRow* row, const QString& path) {
    const int i = indexOf(row);
    if (i < 0) return;
    // The path was already checked as a fixture file when the drag was accepted, so it is stored
    // without another check.
    auto& e = entries(row->inputSide())[static_cast<std::size_t>(i)];
    e.path = path;
    e.enabled = true;
    redraw();
}

void DeembedPanel::_addRow(bool inputSide) {
    auto& list = entries(inputSide);
    // Does nothing at two rows.
    if (list.size() >= kMaxRows) return;
    list.push_back(DeembedPortEntry{});
    redraw();
}

void DeembedPanel::_removeRow(bool inputSide, int index) {
    auto& list = entries(inputSide);
    // Index 0 is refused, so each side keeps its first row.
    if (index <= 0 || static_cast<std::size_t>(index) >= list.size()) return;
    list.erase(list.begin() + index);
    // The row widgets are matched to the entries in order, so the removed row's own widget is
    // the one that goes.
    auto& widgets = rowWidgets(inputSide);
    // Example: with two rows, removing index 1 deletes widget 1 itself. redraw() then finds the
    // counts equal and only re-syncs the rows.
    DeembedRow* gone = widgets[static_cast<std::size_t>(index)];
    widgets.erase(widgets.begin() + index);
    (inputSide ? inputBox_ : outputBox_)->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
    redraw();
}

void DeembedPanel::_autoApply() {
    // Posted with a zero-delay timer, so the request runs after the click handler and its redraw
    // have finished. When no row is usable, the click becomes a clear. No busy state is shown for
    // these requests.
    if (anyUsable())
        QTimer::singleShot(0, this, [this] { requestApply({}); });
    else
        QTimer::singleShot(0, this, [this] { requestClear(); });
}

void DeembedPanel::_onApplyPressed() {
    if (!anyUsable()) {
        if (config_.showOutcome)
            config_.showOutcome(StepOutcome::refused, "Please select at least one fixture file.");
        return;
    }
    // Apply shows the busy state until the callback calls done.
    _busy = true;
    redraw();
    QPointer<DeembedPanel> guard(this);
    // done may run after the panel is gone, so it checks the guard before touching the panel.
    requestApply([guard] {
        if (!guard) return;
        guard->_busy = false;
        guard->redraw();
    });
}

void DeembedPanel::_onClearPressed() {
    for (bool side : {true, false}) {
        auto& list = entries(side);
        // Each side shrinks to one emptied, disabled row. The flip setting of that row is left as
        // it was.
        list.resize(1);
        list[0].path.clear();
        list[0].enabled = false;
    }
    redraw();
    requestClear();
}

}  // namespace korvex
