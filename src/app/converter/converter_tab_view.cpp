/*
 * Builds the converter tab's widgets from a shared ConverterTabState and rebuilds them whenever
 * that state signals a change. ConverterScreen keeps a fixed title bar, a top section (input
 * buttons, the input list, a busy bar and the status line) and a scrolling body. The body shows
 * either the grid of tool cards or the open tool's panel, actions and preview. Each rebuild
 * discards the old widgets and makes new ones, so scroll offsets, column widths and pane positions
 * are saved in the state or in screen fields first and put back afterwards, mostly through
 * zero-delay timers. ConverterTab connects the state's send-to-plot, dialog-parent and message
 * hooks to its window and hosts the screen.
 */
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/discard_widget.h"
#include "common/ellipsis_label.h"
#include "common/shell_icons.h"
#include "common/title_bar.h"
#include "common/windowed_rows.h"
#include "converter/converter_panels.h"
#include "converter/converter_tab.h"
#include "converter/preview_grid.h"

namespace korvex {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
// Reads c as 0xAARRGGBB, with alpha in the top byte, so every color constant here carries its own
// opacity.
QColor argb(unsigned c) {
    return QColor::fromRgba(c);
}

// Every plain button shares this style; only the height varies, 26 px unless the caller asks for
// more.
QPushButton* button(const QString& text, const QString& name, int height = 26) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFixedHeight(height);
    b->setStyleSheet(
        "QPushButton { background: white; border: 1px solid #9FA8DA; border-radius: 6px; padding: 0 10px; "
        "color: #283593; }"
        "QPushButton:pressed { background: #FFE082; } QPushButton:disabled { color: #BDBDBD; border-color: "
        "#E0E0E0; }");
    return b;
}

QLabel* small(const QString& text, const char* color = "#757575") {
    auto* l = new QLabel(text);
    l->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(color));
    return l;
}

// A null meta falls back to the indigo default and a fixed glyph. The background is the color at
// alpha 40 of 255, and a radius of half the side makes a circle: side 32 gives radius 16.
QLabel* iconCircle(const ToolMeta* meta, int side) {
    const QColor c = argb(meta ? meta->color : 0xFF3F51B5);
    auto* l = new QLabel(meta ? meta->icon : QString::fromUtf8("\u2692"));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(side, side);
    l->setStyleSheet(
        QString("background: rgba(%1,%2,%3,40); color: %4; border-radius: %5px; font-size: 12pt;")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.name())
            .arg(side / 2));
    return l;
}

// The status line: one line that keeps its place whether or not there is a status, so that a
// message never moves the controls below it. A text too long for the width ends in an ellipsis,
// and the pointer resting on it shows the whole text in a strip that scrolls: a status may name
// thousands of entries not read, each with its cause.
class StatusLine : public EllipsisLabel {
  public:
    // ensurePolished applies the 8pt stylesheet before fontMetrics is read, so the fixed height
    // matches the font actually drawn. The Ignored horizontal policy lets a long status shrink to
    // the layout's width instead of widening it.
    explicit StatusLine(const QString& text) : EllipsisLabel(text) {
        setObjectName("statusLine");
        setStyleSheet("color: #757575; font-size: 8pt;");
        ensurePolished();
        setFixedHeight(fontMetrics().height());
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setWholeTextOnHover(true);
    }
};

// The preview table's text: lines split at "\n", empty ones dropped, cells split at tabs when the
// first line has one, else at commas.
struct TableText {
    std::vector<QString> header;
    std::vector<std::vector<QString>> rows;
    int columns = 0;
};

// The separator is chosen from the first non-empty line only, so later lines are split the same
// way. columns is the longest line's cell count, and other lines may be shorter. Example:
// "a\tb\n\n1\t2\t3" gives header {a,b}, one row {1,2,3} and columns 3. Text with no non-blank line
// gives columns 0.
TableText splitTable(const QString& text) {
    TableText t;
    QStringList lines;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty()) lines << l;
    if (lines.isEmpty()) return t;
    const QChar sep = lines.front().contains('\t') ? QChar('\t') : QChar(',');
    bool first = true;
    for (const QString& l : lines) {
        std::vector<QString> cells;
        for (const QString& c : l.split(sep)) cells.push_back(c.trimmed());
        t.columns = std::max(t.columns, static_cast<int>(cells.size()));
        if (first)
            t.header = std::move(cells);
        else
            t.rows.push_back(std::move(cells));
        first = false;
    }
    return t;
}

}  // namespace

// The screen proper: rebuilt from the state once per turn of the event loop after it changed.
class ConverterScreen : public QWidget {
  public:
    // The screen is built once at the end of construction, so it is never empty before the first
    // change signal arrives.
    ConverterScreen(ConverterTabState* state, QWidget* parent) : QWidget(parent), s_(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        // An indigo list stands in for the program's icon when its image is missing.
        titleBar_ = new TitleBar("SNP Converter & Batch", ShellIcon::menu);
        v->addWidget(titleBar_);
        top_ = new QWidget;
        topLayout_ = new QVBoxLayout(top_);
        topLayout_->setContentsMargins(10, 6, 10, 4);
        topLayout_->setSpacing(4);
        v->addWidget(top_);
        scroll_ = new QScrollArea;
        scroll_->setObjectName("converterScroll");
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        v->addWidget(scroll_, 1);
        // Every change goes through schedule, so a burst of changes within one turn leads to a
        // single rebuild.
        connect(s_, &ConverterTabState::changed, this, [this] { schedule(); });
        connect(s_, &ConverterTabState::previewsToTop, this, [this] {
            // Positions of panes not yet on screen are applied when they are built after this frame.
            QTimer::singleShot(0, this, [this] { jumpPreviewsToTop(); });
        });
        rebuild();
    }

    TitleBar* titleBar() const { return titleBar_; }

    // pending_ coalesces requests: only the first call in a turn queues a timer. Because rebuild
    // clears pending_, a direct rebuild that runs before the timer fires turns the queued lambda
    // into a no-op.
    void schedule() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (pending_) rebuild();
        });
    }

    // Both halves read the state as it is at this moment. The top is rebuilt first, then the body.
    void rebuild() {
        pending_ = false;
        rebuildTop();
        rebuildBody();
    }

  private:
    // The old list's scroll value is read before the layout is emptied; once its widgets are
    // discarded, the position is gone.
    void rebuildTop() {
        // The input list keeps its position: ticking a row further down must not send it to the top.
        if (auto* old = top_->findChild<QScrollArea*>("inputList"))
            inputListY_ = old->verticalScrollBar()->value();
        // takeAt(0) is repeated until the layout is empty, which removes spacers and stretches as
        // well as widgets.
        while (auto* item = topLayout_->takeAt(0)) {
            discardWidget(item->widget());
            delete item;
        }
        // busy is read once and used to disable every control that would change the inputs while
        // an operation runs.
        const bool busy = s_->_busy;
        // Input row.
        auto* rowW = new QWidget;
        rowW->setFixedHeight(26);
        auto* row = new QHBoxLayout(rowW);
        row->setContentsMargins(0, 0, 0, 0);
        auto* pick = button("Select Files", "selectFilesButton");
        pick->setEnabled(!busy);
        // The state is the connection's context object, so Qt drops the connection if the state is
        // destroyed.
        connect(pick, &QPushButton::clicked, s_, [s = s_] { s->_pickFiles(); });
        row->addWidget(pick);
        auto* folder = button("Select Folder", "selectFolderButton");
        folder->setVisible(false);
        connect(folder, &QPushButton::clicked, s_, [s = s_] { s->_pickFolder(); });
        row->addWidget(folder);
        auto* outDir = button("Output Dir", "outputDirButton");
        outDir->setVisible(false);
        connect(outDir, &QPushButton::clicked, s_, [s = s_] { s->_pickOutputDir(); });
        row->addWidget(outDir);
        row->addSpacing(8);
        auto* clear = button("Clear", "clearButton");
        clear->setEnabled(!busy);
        connect(clear, &QPushButton::clicked, s_, [s = s_] { s->_clearInputs(); });
        row->addWidget(clear);
        row->addStretch(1);
        // The output folder label appears only when a folder has been chosen.
        if (s_->_outputDir) {
            auto* out = small("Out: " + *s_->_outputDir);
            out->setObjectName("outputDirLabel");
            // The end of a long path matters most; it is shown first.
            out->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            out->setMaximumWidth(360);
            // ElideLeft removes the start of the path, so a path wider than 360 px keeps its tail
            // behind a leading ellipsis.
            out->setText(fontMetrics().elidedText(out->text(), Qt::ElideLeft, 360));
            row->addWidget(out);
        }
        topLayout_->addWidget(rowW);

        // Input list.
        if (s_->_inputs.empty() && s_->_folders.empty()) {
            auto* empty = small("Select file(s).");
            empty->setObjectName("emptyInputsLabel");
            topLayout_->addWidget(empty);
        } else {
            // The folder heading and the horizontal line appear only when folders were chosen.
            // After them a Files heading shows the count.
            if (!s_->_folders.empty()) {
                topLayout_->addWidget(small(QString("Folders (%1)").arg(s_->_folders.size()), "#424242"));
                for (const auto& f : s_->_folders) {
                    auto* l = small(QString::fromUtf8("\u25B8 ") + f, "#424242");
                    l->setStyleSheet("font-family: monospace; font-size: 8pt;");
                    topLayout_->addWidget(l);
                }
                auto* line = new QFrame;
                line->setFrameShape(QFrame::HLine);
                topLayout_->addWidget(line);
                topLayout_->addWidget(small(QString("Files (%1)").arg(s_->_inputs.size()), "#424242"));
            }
            // Only the rows in view are made: an archive of thousands of entries costs what three rows cost.
            auto* listArea = new WindowedRows;
            listArea->setObjectName("inputList");
            // 66 px holds exactly three rows of 22 px.
            listArea->setFixedHeight(66);
            listArea->setFrameShape(QFrame::StyledPanel);
            // The factory captures busy by value and each row's callbacks capture their index i.
            // Indices therefore refer to _inputs as it was at this rebuild, and a change to the
            // inputs triggers a rebuild that renumbers the rows.
            listArea->setRows(static_cast<int>(s_->_inputs.size()), 22, [this, busy](int i) -> QWidget* {
                // A scroll between a change of the inputs and the rebuild that follows it.
                if (i >= static_cast<int>(s_->_inputs.size())) return nullptr;
                const auto& item = s_->_inputs[static_cast<std::size_t>(i)];
                auto* r = new QWidget;
                auto* rh = new QHBoxLayout(r);
                rh->setContentsMargins(4, 0, 4, 0);
                auto* check = new QCheckBox;
                check->setObjectName(QString("inputCheck%1").arg(i));
                check->setFixedSize(20, 20);
                check->setChecked(item.selected);
                connect(check, &QCheckBox::toggled, s_, [s = s_, i](bool on) { s->setInputSelected(i, on); });
                rh->addWidget(check);
                auto* name = new QLabel;
                // The visible name is cut to 420 px with a trailing ellipsis, and the tooltip
                // always carries the full path.
                name->setText(fontMetrics().elidedText(qs(inputLabel(item)), Qt::ElideRight, 420));
                name->setToolTip(qs(item.path));
                rh->addWidget(name, 1);
                auto* remove = new QToolButton;
                remove->setObjectName(QString("removeInput%1").arg(i));
                remove->setText(QString::fromUtf8("\u00D7"));
                remove->setAutoRaise(true);
                remove->setStyleSheet("color: #E53935; font-weight: bold;");
                remove->setEnabled(!busy);
                connect(remove, &QToolButton::clicked, s_, [s = s_, i] { s->removeInput(i); });
                rh->addWidget(remove);
                return r;
            });
            topLayout_->addWidget(listArea);
            // The saved offset is copied into the lambda and applied on the next turn, after the
            // new list has been laid out and has a scroll range.
            const int y = inputListY_;
            QTimer::singleShot(0, listArea, [listArea, y] { listArea->verticalScrollBar()->setValue(y); });
        }
        // The progress bar's place and the status line are kept when empty: nothing below them moves
        // as an operation starts or a status comes and goes.
        QWidget* barSlot = new QWidget;
        if (busy) {
            auto* bar = new QProgressBar;
            bar->setObjectName("busyBar");
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            barSlot = bar;
        }
        // The same 2 px height is used in both cases, so the status line never shifts when the bar
        // appears.
        barSlot->setFixedHeight(2);
        topLayout_->addWidget(barSlot);
        // A missing status becomes empty text, so the line keeps its height.
        topLayout_->addWidget(new StatusLine(s_->_status.value_or(QString())));
    }

    // Saves the scroll position, builds a fresh content widget, swaps it into the scroll area and
    // restores the position one turn later, after the new content has its size.
    void rebuildBody() {
        const int scrollY = scroll_->verticalScrollBar()->value();
        auto* content = new QWidget;
        content->setObjectName("converterContent");
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(10, 6, 10, 6);
        v->setSpacing(8);
        // The builders set these again only for what they create. Clearing them first keeps
        // syncScroll and jumpPreviewsToTop off widgets from the previous build, which are still
        // alive until discarded.
        asIs_ = toBe_ = nullptr;
        grid_ = nullptr;
        summaryShown_ = false;
        if (s_->_showToolHome)
            buildToolHome(v);
        else
            buildOpenTool(v);
        // When this build has no summary table, its saved widths and horizontal offset are
        // forgotten, so the next summary table starts from the defaults.
        if (!summaryShown_) {
            summaryWidths_.clear();
            summaryH_ = 0;
        }
        v->addSpacing(30);
        v->addStretch(1);
        // takeWidget comes first because QScrollArea::setWidget deletes the widget it replaces.
        // Taking it out hands it to discardWidget instead.
        QWidget* old = scroll_->takeWidget();
        scroll_->setWidget(content);
        discardWidget(old);
        QTimer::singleShot(0, this, [this, scrollY] { scroll_->verticalScrollBar()->setValue(scrollY); });
    }

    QWidget* toolCard(const ToolMeta& m) {
        auto* card = new QPushButton;
        card->setObjectName(QString("toolCard_%1").arg(static_cast<int>(m.tool)));
        card->setAccessibleName(m.title);
        card->setEnabled(!s_->_busy);
        card->setMinimumHeight(58);
        const QColor c = argb(m.color);
        card->setStyleSheet(QString("QPushButton { background: #FAFAFA; border: 1px solid %1; border-radius: "
                                    "8px; text-align: left; }"
                                    "QPushButton:pressed { background: #FFE082; }")
                                .arg(c.name()));
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(10, 6, 10, 6);
        h->addWidget(iconCircle(&m, 32));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = new QLabel(m.title);
        title->setStyleSheet(QString("color: %1; font-weight: bold; background: transparent;").arg(c.name()));
        auto* sub = small(m.subtitle);
        sub->setStyleSheet("color: #757575; font-size: 8pt; background: transparent;");
        texts->addWidget(title);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        auto* chevron = new QLabel(QString::fromUtf8("\u203A"));
        chevron->setStyleSheet("color: #9E9E9E; font-size: 16pt; background: transparent;");
        h->addWidget(chevron);
        for (auto* child : card->findChildren<QLabel*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        const ToolType tool = m.tool;
        connect(card, &QPushButton::clicked, s_, [s = s_, tool] { s->openTool(tool); });
        return card;
    }

    // The tools are laid out as four rows of two. A row whose two entries are the same tool shows
    // a single card across the full width, as alignTwoSnp does in the last row.
    void buildToolHome(QVBoxLayout* v) {
        const ToolType rows[4][2] = {{ToolType::snpSummaryTable, ToolType::snpToCsv},
                                     {ToolType::sxpToS2p, ToolType::formatConvert},
                                     {ToolType::portMapping, ToolType::freqRangeModify},
                                     {ToolType::alignTwoSnp, ToolType::alignTwoSnp}};
        for (int r = 0; r < 4; ++r) {
            auto* h = new QHBoxLayout;
            h->setSpacing(8);
            h->addWidget(toolCard(*_getToolMeta(rows[r][0])), 1);
            if (rows[r][1] != rows[r][0]) h->addWidget(toolCard(*_getToolMeta(rows[r][1])), 1);
            v->addLayout(h);
        }
    }

    // Builds, top to bottom: a header tinted with the tool color at alpha 24 and a 5 px left
    // border, the tool's own panel, Run/Export/Share, an optional send button, the preview and a
    // Back row. Back stays enabled while busy.
    void buildOpenTool(QVBoxLayout* v) {
        const ToolMeta* meta = _getToolMeta(s_->_tool);
        const QColor c = argb(meta ? meta->color : 0xFF3F51B5);
        auto* bar = new QFrame;
        bar->setObjectName("toolTitleBar");
        bar->setStyleSheet(QString("#toolTitleBar { background: rgba(%1,%2,%3,24); border-left: 5px solid "
                                   "%4; border-radius: 4px; }")
                               .arg(c.red())
                               .arg(c.green())
                               .arg(c.blue())
                               .arg(c.name()));
        auto* bh = new QHBoxLayout(bar);
        bh->addWidget(iconCircle(meta, 30));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* title = new QLabel(meta ? meta->title : QString("Tool"));
        title->setObjectName("toolTitle");
        title->setStyleSheet(QString("color: %1; font-weight: bold; font-size: 11pt;").arg(c.name()));
        texts->addWidget(title);
        if (meta) texts->addWidget(small(meta->subtitle));
        bh->addLayout(texts, 1);
        v->addWidget(bar);

        v->addWidget(_toolPanel(s_));

        const bool busy = s_->_busy;
        // Run needs only an idle state; Export, Share and Send also need _hasExport().
        const bool can = !busy && s_->_hasExport();
        auto* actions = new QHBoxLayout;
        auto* run = button(QString::fromUtf8("\u25B6 Run"), "runButton", 36);
        run->setEnabled(!busy);
        connect(run, &QPushButton::clicked, s_, [s = s_] { s->_run(); });
        auto* exp = button(QString::fromUtf8("\u2193 Export File"), "exportButton", 36);
        exp->setEnabled(can);
        connect(exp, &QPushButton::clicked, s_, [s = s_] { s->_exportFiles(); });
        auto* share = button(QString::fromUtf8("\u21AA Share File"), "shareButton", 36);
        share->setEnabled(can);
        connect(share, &QPushButton::clicked, s_, [s = s_] { s->_shareFiles(); });
        actions->addWidget(run, 1);
        actions->addWidget(exp, 1);
        actions->addWidget(share, 1);
        v->addLayout(actions);
        // The summary-table tool gets no Send to Plot button.
        if (s_->_tool != ToolType::snpSummaryTable) {
            auto* send = button(QString::fromUtf8("\u2197 Send to Plot Tab"), "sendToPlotButton", 36);
            send->setEnabled(can);
            connect(send, &QPushButton::clicked, s_, [s = s_] { s->_sendToPlotTab(); });
            v->addWidget(send);
        }
        buildPreview(v);
        auto* backRow = new QHBoxLayout;
        backRow->addStretch(1);
        auto* back = button(QString::fromUtf8("\u2190 Back"), "backButton", 30);
        connect(back, &QPushButton::clicked, s_, [s = s_] { s->_onBackToToolHome(); });
        backRow->addWidget(back);
        v->addLayout(backRow);
    }

    // The badge is shown only when _statusBadge holds a value.
    QWidget* previewHeader() {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* t = new QLabel("Preview");
        t->setStyleSheet("font-weight: bold;");
        h->addWidget(t);
        h->addStretch(1);
        if (s_->_statusBadge) {
            auto* badge = new QLabel(*s_->_statusBadge);
            badge->setObjectName("statusBadge");
            badge->setStyleSheet(
                "background: #43A047; color: white; font-weight: bold; border-radius: 8px; padding: 1px "
                "8px;");
            h->addWidget(badge);
        }
        return w;
    }

    QTextEdit* pane(const QString& text, int offset, bool isAsIs) {
        // Pixel offsets, as the panes' linked scrolling compares them; a plain-text view would count lines.
        auto* e = new QTextEdit;
        e->setAcceptRichText(false);
        e->setPlainText(text);
        e->setObjectName(isAsIs ? "asIsPane" : "toBePane");
        e->setReadOnly(true);
        e->setLineWrapMode(QTextEdit::WidgetWidth);
        e->setWordWrapMode(QTextOption::WrapAnywhere);
        QFont f("monospace");
        f.setStyleHint(QFont::Monospace);
        f.setPointSizeF(11);
        e->setFont(f);
        e->setFrameShape(QFrame::NoFrame);
        e->setStyleSheet("QTextEdit { background: #F5F5F5; }");
        // The restored offset is applied after the pane is laid out, so it is not clamped against
        // an empty range.
        QTimer::singleShot(0, e, [e, offset] { e->verticalScrollBar()->setValue(offset); });
        // Scrolling writes the offset back into the state so it survives the next rebuild, then
        // moves the other pane.
        connect(e->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, e, isAsIs](int value) {
            // A pane that a rebuild has replaced no longer speaks for the state.
            if (e != (isAsIs ? asIs_ : toBe_)) return;
            (isAsIs ? s_->_asIsScroll : s_->_toBeScroll) = value;
            syncScroll(isAsIs, value);
        });
        return e;
    }

    // The other pane follows the moved one, up to its own end.
    void syncScroll(bool fromAsIs, int value) {
        // Setting the other bar emits its valueChanged, which calls back here. _syncingScroll
        // stops that echo, though the echoed pane still stores its own offset in the state first.
        // Example: the other pane's maximum is 300 and value is 500, so the target is 300.
        if (s_->_syncingScroll || !asIs_ || !toBe_) return;
        QTextEdit* other = fromAsIs ? toBe_ : asIs_;
        QScrollBar* bar = other->verticalScrollBar();
        const int target = std::clamp(value, 0, bar->maximum());
        if (std::abs(bar->value() - target) < 0.5) return;
        s_->_syncingScroll = true;
        bar->setValue(target);
        s_->_syncingScroll = false;
    }

    QWidget* titledPane(const QString& title, QTextEdit* e) {
        auto* box = new QFrame;
        box->setStyleSheet("QFrame { background: #F5F5F5; border-radius: 6px; }");
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(6, 4, 6, 4);
        auto* t = new QLabel(title);
        t->setStyleSheet("font-weight: bold; font-size: 8pt;");
        l->addWidget(t);
        l->addWidget(e, 1);
        return box;
    }

    // Picks one of four previews. A summary tool with rows gets the sortable table. With no result
    // and no As-Is text there is nothing to show. snpToCsv, portMapping and formatConvert get two
    // linked panes when both texts exist. Anything else gets one box with the result line and a
    // grid built from the As-Is text.
    void buildPreview(QVBoxLayout* v) {
        const ToolType tool = s_->_tool;
        if (tool == ToolType::snpSummaryTable && !s_->_summaryRows.empty()) {
            auto* t = new QLabel("Preview");
            t->setStyleSheet("font-weight: bold;");
            v->addWidget(t);
            v->addWidget(buildSummaryTable());
            return;
        }
        if (s_->_resultText.isEmpty() && s_->_asIsText.isEmpty()) return;
        v->addWidget(previewHeader());
        const bool twoPanes = (tool == ToolType::snpToCsv || tool == ToolType::portMapping ||
                               tool == ToolType::formatConvert) &&
                              !s_->_asIsText.isEmpty() && !s_->_toBeText.isEmpty();
        if (twoPanes) {
            if (!s_->_resultText.isEmpty()) {
                auto* r = new QLabel(s_->_resultText);
                r->setObjectName("resultText");
                r->setStyleSheet("font-size: 8pt; font-weight: 600;");
                v->addWidget(r);
            }
            auto* area = new QWidget;
            area->setFixedHeight(160);
            // The per-tool side-by-side setting sets the direction. Either way the two panes share
            // the fixed 160 px area.
            QBoxLayout* l = s_->_sideBySideOfTool() ? static_cast<QBoxLayout*>(new QHBoxLayout(area))
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout(area));
            l->setContentsMargins(0, 0, 0, 0);
            // Storing the panes in asIs_ and toBe_ lets their scroll handlers recognize them as
            // current and lets them sync with each other.
            asIs_ = pane(s_->_asIsText, s_->_asIsScroll, true);
            toBe_ = pane(s_->_toBeText, s_->_toBeScroll, false);
            l->addWidget(titledPane("As-Is", asIs_), 1);
            l->addWidget(titledPane("To-Be", toBe_), 1);
            v->addWidget(area);
            auto* sw = new QCheckBox("Side-by-side preview (As-Is | To-Be)");
            sw->setObjectName("sideBySideSwitch");
            sw->setChecked(s_->_sideBySideOfTool());
            connect(sw, &QCheckBox::toggled, s_, [s = s_](bool on) { s->_setPreviewSideBySide(on); });
            v->addWidget(sw);
            return;
        }
        auto* box = new QFrame;
        box->setObjectName("singlePreviewBox");
        box->setStyleSheet("#singlePreviewBox { background: #F5F5F5; border-radius: 6px; }");
        auto* bl = new QVBoxLayout(box);
        if (!s_->_resultText.isEmpty()) {
            auto* r = new QLabel(s_->_resultText);
            r->setObjectName("resultText");
            r->setStyleSheet("font-size: 8pt; font-weight: 600;");
            bl->addWidget(r);
        }
        if (!s_->_asIsText.isEmpty()) {
            if (auto* t = buildCsvPreview(s_->_asIsText)) bl->addWidget(t);
        }
        v->addWidget(box);
    }

    // Returns null when the text has no columns. Saved widths are kept only while the column count
    // matches; otherwise each column resets to 90, so three saved widths against a four-column
    // table become four 90s.
    QWidget* buildCsvPreview(const QString& text) {
        const TableText t = splitTable(text);
        if (t.columns == 0) return nullptr;
        if (static_cast<int>(s_->_csvColumnWidths.size()) != t.columns)
            s_->_csvColumnWidths.assign(static_cast<std::size_t>(t.columns), 90.0);
        PreviewGrid::Style style;
        auto* g = new PreviewGrid(style);
        g->setObjectName("csvPreviewTable");
        g->setFixedHeight(130);
        g->setContent(t.header, t.rows);
        g->setColumnWidths(s_->_csvColumnWidths);
        const int y = s_->_csvPreviewScroll;
        QTimer::singleShot(0, g, [g, y] { g->setVerticalOffset(y); });
        // Widths and vertical offset are written back into the state, which outlives this grid, so
        // the next rebuild restores them.
        g->onWidthsChanged = [s = s_](const std::vector<double>& w) { s->_csvColumnWidths = w; };
        g->onScrolled = [s = s_](int y) { s->_csvPreviewScroll = y; };
        grid_ = g;
        return g;
    }

    // Header labels and default widths come from summaryColumns(). sortCol is the index whose key
    // matches the state's sort column, or -1 when none is set.
    QWidget* buildSummaryTable() {
        const auto rows = s_->_sortedSummaryRows();
        std::vector<QString> header;
        std::vector<double> widths;
        int sortCol = -1;
        const auto& cols = summaryColumns();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            header.push_back(cols[i].label);
            widths.push_back(cols[i].width);
            if (s_->_summarySortColumn && *s_->_summarySortColumn == cols[i].key)
                sortCol = static_cast<int>(i);
        }
        std::vector<std::vector<QString>> cells;
        for (const auto& r : rows) {
            std::vector<QString> c;
            for (const auto& x : summaryCells(r)) c.push_back(qs(x));
            // Channels the band tables could not give are marked: they are the sweep's ends.
            if (r.atSweepEnds) c[1] += QString::fromUtf8(" \u2020");
            cells.push_back(std::move(c));
        }
        PreviewGrid::Style style;
        style.headerHeight = 28;
        style.handleWidth = 8;
        style.minColumn = 36;
        style.alternateRows = false;
        style.sortArrows = true;
        style.ownScrollStrip = true;
        auto* g = new PreviewGrid(style);
        g->setObjectName("summaryPreviewTable");
        QFont small = font();
        small.setPointSizeF(9);
        g->setFont(small);
        g->setFixedHeight(234);
        g->setStyleSheet("PreviewGrid { border: 1px solid #E0E0E0; border-radius: 6px; }");
        g->setContent(header, cells);
        // The widths live as long as the table stays on screen; a new run starts from the defaults.
        if (summaryWidths_.size() == widths.size()) widths = summaryWidths_;
        summaryWidths_ = widths;
        summaryShown_ = true;
        g->setColumnWidths(widths);
        g->setSort(sortCol, s_->_summarySortAscending);
        // The horizontal offset is kept in screen fields, not in the state, so it lasts only while
        // the summary table keeps being rebuilt.
        g->setHorizontalOffset(summaryH_);
        g->onWidthsChanged = [this](const std::vector<double>& w) { summaryWidths_ = w; };
        g->onHeaderTap = [s = s_](int c) {
            // The sort runs on the next turn, after the grid has finished handling the tap that
            // asked for it.
            QTimer::singleShot(
                0, s, [s, c] { s->sortSummaryBy(summaryColumns()[static_cast<std::size_t>(c)].key); });
        };
        g->onHScrolled = [this](int x) { summaryH_ = x; };
        return g;
    }

    // The QPointers are null once their widgets are deleted, and each one is reset at the start of
    // every body rebuild, so only current panes are moved.
    void jumpPreviewsToTop() {
        if (asIs_) asIs_->verticalScrollBar()->setValue(0);
        if (toBe_) toBe_->verticalScrollBar()->setValue(0);
        if (grid_) grid_->setVerticalOffset(0);
    }

    ConverterTabState* s_;
    TitleBar* titleBar_;
    QWidget* top_ = nullptr;
    QVBoxLayout* topLayout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // QPointer rather than a raw pointer because rebuilds discard these widgets while timers and
    // callbacks may still refer to them.
    QPointer<QTextEdit> asIs_;
    QPointer<QTextEdit> toBe_;
    QPointer<PreviewGrid> grid_;
    // Summary column widths and horizontal offset, kept across rebuilds only while summaryShown_
    // was set by the last body build.
    std::vector<double> summaryWidths_;
    bool summaryShown_ = false;
    int summaryH_ = 0;
    // Vertical offset of the input list, carried from one top rebuild to the next.
    int inputListY_ = 0;
    bool pending_ = false;
};

// Hooks the state's callbacks to this tab. Sending to the plot forwards only when a handler was
// given, and messages go to whichever message bar messageBar() finds.
ConverterTab::ConverterTab(ConverterTabState* state, ConverterTabState::SendToPlot onSend, QWidget* parent)
    : QWidget(parent), onSendToPlot(std::move(onSend)), state_(state) {
    setObjectName("converterTab");
    state_->sendToPlot = [this](std::vector<RFFilePtr> files, const QString& notSent) {
        if (onSendToPlot) onSendToPlot(std::move(files), notSent);
    };
    state_->dialogParent = this;
    // The bar is looked up when it is needed, not now, so it comes from whatever window holds the
    // tab at that time.
    state_->messageBar = [this] { return messageBar(); };
    connect(state_, &ConverterTabState::message, this,
            [this](const QString& text, StepOutcome outcome) { messageBar()->showOutcome(outcome, text); });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ConverterScreen(state_, this);
    titleBar_ = screen->titleBar();
    l->addWidget(screen);
}

// Uses a MessageBar found anywhere under the window. Only when there is none does it create one,
// once, as a child of this tab, and reuse it afterwards.
MessageBar* ConverterTab::messageBar() {
    if (auto* bar = window()->findChild<MessageBar*>()) return bar;
    if (!ownBar_) ownBar_ = new MessageBar(this);
    return ownBar_;
}

}  // namespace korvex
