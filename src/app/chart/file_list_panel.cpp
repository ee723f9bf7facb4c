#include "chart/file_list_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "chart/chart_file_actions.h"
#include "chart/file_list_model.h"
#include "chart/line_style_dialog.h"
#include "chart/line_style_widgets.h"
#include "chart/state_view.h"
#include "common/compact_controls.h"
#include "common/windowed_rows.h"

namespace korvex {

namespace {

constexpr int kRowHeight = 22;
constexpr int kMaxRows = 3;  // then the list scrolls

// The look of the rows' parts, set once on the list: a style sheet per widget made building twenty
// rows cost more than a frame. The buttons are told apart by name and by their "active" property.
const char* const kRowsSheet =
    "QToolButton#moveUp, QToolButton#moveDown, QToolButton#saveSimResult"
    " { border: none; color: #de000000; font-size: 14px; padding: 0; }"
    "QToolButton#moveUp[active=\"false\"], QToolButton#moveDown[active=\"false\"] { color: #ff9e9e9e; }"
    "QToolButton#removeSet { border: none; color: #ff9e9e9e; font-size: 12px; padding: 0; }"
    "#fileLabel { font-size: 12px; }"
    "#previewFrame { background: white; border: 0.5px solid #E0E0E0; border-radius: 2px; }"
    "#loadingRow { color: #757575; font-style: italic; padding-left: 4px; }";

QToolButton* glyphButton(const QString& glyph, int px, const QString& name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(glyph);
    b->setAutoRaise(true);
    b->setFixedSize(px + 4, kRowHeight);
    return b;
}

QIcon diskIcon(const QColor& color) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolygon(
        QPolygonF({QPointF(5, 5), QPointF(23, 5), QPointF(27, 9), QPointF(27, 27), QPointF(5, 27)}));
    p.drawRect(QRectF(10, 5, 11, 7));
    p.drawRect(QRectF(9, 17, 14, 10));
    return QIcon(pm);
}

// Everything the rows show, as bytes: a refresh whose rows would come out the same keeps them.
// Records are shared and change in place, so their shown fields are read each time.
std::string rowsKeyOf(const RFGraphScreenState& s) {
    std::string key;
    auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    add(s.isLoading());
    add(s.config().toolsMode);
    add(s.monoColors());
    add(s.monteCarloTotalRuns().value_or(-1));
    for (bool v : s.paramVisible()) add(v);
    add(s.files().size());
    for (const auto& f : s.files()) {
        add(f.get());
        add(f->isVisible);
        add(f->lineColor.has_value());
        add(f->lineColor.value_or(0));
        add(f->dashPattern.has_value());
        if (f->dashPattern) {
            add(f->dashPattern->size());
            for (int d : *f->dashPattern) add(d);
        }
        add(f->name.size());
        key += f->name;
    }
    return key;
}

}  // namespace

FileListPanel::FileListPanel(RFGraphScreenState* screenState, QWidget* parent)
    : StateView(screenState, parent) {
    setObjectName("fileListPanel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 1, 0, 0);
    area_ = new WindowedRows;
    area_->setObjectName("fileListScroll");
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { width: 8px; background: #F5F5F5; border: 1px solid #E0E0E0; margin: 0; }"
        "QScrollBar::handle:vertical { background: #BDBDBD; border-radius: 3px; min-height: 12px; margin: 0 "
        "1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }");
    area_->widget()->setStyleSheet(kRowsSheet);
    col->addWidget(area_);
    refreshNow();
}

void FileListPanel::refresh() {
    auto* s = state();
    // A large file takes a while on its worker: the list says so until its sets arrive.
    const bool loading = s->isLoading();
    // The simulator's palette lies just below the list, and the palette's own clicks add the result
    // rows: the list keeps its full height there, so that nothing moves under the pointer.
    const bool keepRoom = s->config().toolsMode;
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(keepRoom);
    setSizePolicy(policy);
    setVisible(!s->files().empty() || loading);
    // The state changes at every step of a zoom or a marker drag; rebuilding twenty rows of widgets
    // each time held the window's turn for up to 20 ms.
    std::string key = rowsKeyOf(*s);
    if (key == rowsKey_) return;
    rowsKey_ = std::move(key);
    const int scroll = area_->verticalScrollBar()->value();
    // Only the rows in view are made: thousands of sets cost what three rows cost.
    auto rows = std::make_shared<const std::vector<FileListRow>>(fileListRows(s->files()));
    const int n = static_cast<int>(rows->size()) + (loading ? 1 : 0);
    area_->setVerticalScrollBarPolicy(n >= 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area_->setFixedHeight(keepRoom ? kMaxRows * kRowHeight : std::min(kMaxRows, std::max(1, n)) * kRowHeight);
    const bool many = s->files().size() >= 3;
    area_->setRows(n, kRowHeight, [this, rows, many](int i) -> QWidget* {
        if (!state()) return nullptr;
        if (i >= static_cast<int>(rows->size())) {
            auto* row = new QLabel(QString::fromUtf8("Loading\u2026"));
            row->setObjectName("loadingRow");
            return row;
        }
        const FileListRow& r = (*rows)[static_cast<std::size_t>(i)];
        return r.group ? _buildMcGroupRow(r.members) : _buildSingleFileRow(r.index, many);
    });
    area_->verticalScrollBar()->setValue(scroll);
}

QWidget* FileListPanel::_buildSingleFileRow(int index, bool roomForScrollBar) {
    auto* s = state();
    const auto& f = s->files()[static_cast<std::size_t>(index)];
    const QColor paletteColor =
        QColor::fromRgba(RFGraphScreenState::paletteColor(static_cast<std::size_t>(index)));
    auto* row = new QWidget;
    row->setObjectName(QString("fileRow%1").arg(index));
    row->setFixedHeight(kRowHeight);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, roomForScrollBar ? 10 : 0, 0);
    h->setSpacing(0);

    auto* box = new CompactCheckBox(20);
    box->setObjectName("visibleBox");
    box->setColor(paletteColor);
    box->setChecked(f->isVisible);
    // The row names its set without holding it: a row deleted later must not keep a removed set
    // alive, to be freed by the event loop whenever the row goes.
    const std::weak_ptr<RFFile> file = f;
    connect(box, &CompactCheckBox::clicked, this, [this, file](bool on) {
        if (const RFFilePtr set = file.lock(); set && state()) state()->setFilesVisible({set}, on);
    });
    h->addWidget(box);

    auto* label = new ElidedLabel(QString("D%1-%2").arg(index + 1).arg(QString::fromStdString(f->name)));
    label->setObjectName("fileLabel");
    label->setToolTip(QString::fromStdString(f->name));
    connect(label, &ElidedLabel::doubleClicked, this, [this, index] { _showLineStyleDialog(index); });
    h->addWidget(label, 1);

    const QColor nearBlack(0, 0, 0, 222);
    if (s->config().toolsMode && f->name.rfind("Sim_Result", 0) == 0) {
        auto* save = glyphButton(QString(), 14, "saveSimResult");
        save->setFixedSize(22, 22);
        save->setIcon(diskIcon(nearBlack));
        save->setIconSize(QSize(16, 16));
        save->setToolTip("Save Sim_Result as SnP");
        connect(save, &QToolButton::clicked, this, [this, file] {
            if (const RFFilePtr set = file.lock(); set && state()) ChartFileActions(state())._saveToSnP(set);
        });
        h->addWidget(save);
    }
    const bool canUp = f->isVisible && index > 0;
    const bool canDown = f->isVisible && index + 1 < static_cast<int>(s->files().size());
    auto* up = glyphButton(QString::fromUtf8("\u2191"), 14, "moveUp");
    auto* down = glyphButton(QString::fromUtf8("\u2193"), 14, "moveDown");
    up->setProperty("active", canUp);
    down->setProperty("active", canDown);
    if (canUp) connect(up, &QToolButton::clicked, this, [this, index] { moveSet(index, -1); });
    if (canDown) connect(down, &QToolButton::clicked, this, [this, index] { moveSet(index, +1); });
    h->addWidget(up);
    h->addWidget(down);

    auto* frame = new QWidget;
    frame->setObjectName("previewFrame");
    frame->setFixedSize(28, 14);
    frame->setAttribute(Qt::WA_StyledBackground);
    auto* fl = new QHBoxLayout(frame);
    fl->setContentsMargins(0, 0, 0, 0);
    auto* preview = new LineSampleWidget(true);
    preview->setObjectName("linePreview");
    if (s->monoColors())  // one solid colour per set: its own colour when it has one, as the trace shows
        preview->setStyle(f->lineColor ? QColor::fromRgba(*f->lineColor) : paletteColor, {});
    else
        preview->setStyle(f->lineColor ? QColor::fromRgba(*f->lineColor) : paletteColor,
                          f->dashPattern
                              ? *f->dashPattern
                              : defaultDashPattern(static_cast<std::size_t>(index), s->paramVisible()));
    preview->setToolTip("Line style preview\nDouble-tap to change color & style");
    connect(preview, &LineSampleWidget::doubleClicked, this, [this, index] { _showLineStyleDialog(index); });
    fl->addWidget(preview);
    h->addWidget(frame);
    h->addSpacing(2);

    auto* close = glyphButton(QString::fromUtf8("\u2715"), 12, "removeSet");
    connect(close, &QToolButton::clicked, this, [this, index] { removeSet(index); });
    h->addWidget(close);
    return row;
}

QWidget* FileListPanel::_buildMcGroupRow(const std::vector<int>& indices) {
    auto* s = state();
    auto* row = new QWidget;
    row->setObjectName("driftGroupRow");
    row->setFixedHeight(kRowHeight);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* box = new CompactCheckBox(20);
    box->setObjectName("visibleBox");
    box->setColor(QColor(0xFF757575));
    box->setChecked(std::any_of(indices.begin(), indices.end(),
                                [s](int i) { return s->files()[static_cast<std::size_t>(i)]->isVisible; }));
    std::vector<RFFilePtr> runs;
    for (int i : indices) runs.push_back(s->files()[static_cast<std::size_t>(i)]);
    connect(box, &CompactCheckBox::clicked, this, [this, runs](bool on) {
        if (state()) state()->setFilesVisible(runs, on);
    });
    h->addWidget(box);
    auto* label = new ElidedLabel(
        QString::fromStdString(driftGroupLabel(s->files(), indices, s->monteCarloTotalRuns())));
    label->setObjectName("fileLabel");
    label->setStyleSheet("font-size: 10px;");
    h->addWidget(label, 1);
    auto* bar = new QWidget;
    bar->setFixedSize(16, 2);
    bar->setStyleSheet("background: rgba(158,158,158,217);");
    h->addWidget(bar, 0, Qt::AlignVCenter);
    h->addSpacing(2);
    auto* close = glyphButton(QString::fromUtf8("\u2715"), 12, "removeSet");
    connect(close, &QToolButton::clicked, this, [this, indices] { removeDriftRuns(indices); });
    h->addWidget(close);
    return row;
}

QScrollArea* FileListPanel::scrollArea() const {
    return area_;
}

void FileListPanel::moveSet(int index, int delta) {
    if (state()) state()->moveFile(index, delta);
}

void FileListPanel::removeSet(int index) {
    if (state()) state()->removeFileAt(index);
}

void FileListPanel::removeDriftRuns(const std::vector<int>& indices) {
    if (state()) state()->removeFilesAt(indices);
}

LineStyleDialog* FileListPanel::_showLineStyleDialog(int index) {
    auto* s = state();
    if (!s || index < 0 || index >= static_cast<int>(s->files().size())) return nullptr;
    const RFFilePtr file = s->files()[static_cast<std::size_t>(index)];
    const QColor paletteColor =
        QColor::fromRgba(RFGraphScreenState::paletteColor(static_cast<std::size_t>(index)));
    auto* dlg = new LineStyleDialog(
        index, paletteColor, file->lineColor ? QColor::fromRgba(*file->lineColor) : paletteColor,
        file->dashPattern, defaultDashPattern(static_cast<std::size_t>(index), s->paramVisible()), window());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RFGraphScreenState> guard(s);
    connect(dlg, &QDialog::accepted, this, [dlg, file, guard] {
        if (guard) guard->setFileLineStyle(file, dlg->color().rgba(), dlg->pattern());
    });
    dlg->setModal(true);
    dlg->open();
    return dlg;
}

}  // namespace korvex
