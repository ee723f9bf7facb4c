#include "chart/markers/marker_table.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "chart/marker_values.h"
#include "rf/number_text.h"

namespace korvex {

namespace {

constexpr int kRowHeight = 26;
constexpr int kSijWidth = 40;

QLabel* cell(const QString& text, int width, bool header = false) {
    auto* l = new QLabel;
    l->setFixedHeight(kRowHeight);
    if (width > 0) l->setFixedWidth(width);
    l->setContentsMargins(6, 4, 6, 4);
    l->setStyleSheet(QString("QLabel { font-size: %1px; %2 border: 0.5px solid #E0E0E0; %3 }")
                         .arg(header ? 11 : 12)
                         .arg(header ? "font-weight: 700;" : "")
                         .arg(header ? "background: #F5F5F5;" : "background: white;"));
    const QFontMetrics fm(l->font());
    l->setText(width > 0 ? fm.elidedText(text, Qt::ElideRight, width - 12) : text);
    l->setToolTip(text);
    return l;
}

// A header cell that sorts on a click.
class HeaderCell : public QLabel {
  public:
    HeaderCell(const QString& title, int column, const RFGraphScreenState* s, int width) {
        QString arrow = "⇅";
        if (s->tableSortColumn() == column) arrow = s->tableSortAscending() ? "↑" : "↓";
        setFixedHeight(kRowHeight);
        if (width > 0) setFixedWidth(width);
        setContentsMargins(6, 4, 6, 4);
        setStyleSheet(
            "QLabel { font-size: 11px; font-weight: 700; border: 0.5px solid #E0E0E0; "
            "background: #EEEEEE; }");
        setText(title + " " + arrow);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onTap;

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (onTap && rect().contains(e->position().toPoint())) onTap();
    }
};

// The 8-pixel column handle; each drag step resizes by the distance moved.
class ColumnHandle : public QWidget {
  public:
    explicit ColumnHandle(std::function<void(double)> onDrag) : onDrag_(std::move(onDrag)) {
        setFixedWidth(8);
        setCursor(Qt::SizeHorCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QColor(0xFFBDBDBD));
        p.drawLine(width() / 2, 0, width() / 2, height());
    }
    void mousePressEvent(QMouseEvent* e) override { last_ = e->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const double x = e->globalPosition().x();
        if (onDrag_) onDrag_(x - last_);
        last_ = x;
    }

  private:
    std::function<void(double)> onDrag_;
    double last_ = 0;
};

QScrollArea* sideways(QWidget* content, int width) {
    auto* a = new QScrollArea;
    a->setFrameShape(QFrame::NoFrame);
    a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    a->setWidget(content);
    a->setWidgetResizable(false);
    if (width > 0) a->setFixedWidth(width);
    a->setFixedHeight(content->sizeHint().height());
    return a;
}

// The two scroll areas of a column group follow each other sideways.
void link(QScrollArea* a, QScrollArea* b) {
    QObject::connect(a->horizontalScrollBar(), &QScrollBar::valueChanged, b->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(b->horizontalScrollBar(), &QScrollBar::valueChanged, a->horizontalScrollBar(),
                     &QScrollBar::setValue);
}

QWidget* column(const std::vector<QWidget*>& cells) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (auto* c : cells) l->addWidget(c);
    w->adjustSize();
    return w;
}

}  // namespace

MarkerTable::MarkerTable(RFGraphScreenState* state, QWidget* parent) : StateView(state, parent) {
    setObjectName("markerTable");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void MarkerTable::refresh() {
    auto* fresh = _buildMarkerTableView();
    if (content_) {
        layout()->replaceWidget(content_, fresh);
        discardWidget(content_);
    } else {
        layout()->addWidget(fresh);
    }
    content_ = fresh;
}

QWidget* MarkerTable::_buildMarkerTableView() {
    auto* s = state();
    const auto selected = selectedParamIndices(s->paramVisible(), s->loadedFilePortCount());
    std::vector<MarkerValueRow> rows;
    bool usable = !selected.empty() && !s->files().empty();
    if (usable) {
        try {
            rows = buildMarkerValueRows(s->files(), selected, s->markers());
        } catch (const Error&) {
            usable = false;  // the first data set has no points to name the parameters by
        }
    }
    if (!usable) {
        auto* box = new QLabel("No S-parameter traces selected.");
        box->setObjectName("markerTableEmpty");
        box->setAlignment(Qt::AlignCenter);
        box->setFixedHeight(72);
        box->setStyleSheet(
            "#markerTableEmpty { background: #F5F5F5; border: 1px solid #BDBDBD; padding: 8px; "
            "font-size: 11px; }");
        return box;
    }
    sortMarkerValueRows(rows, s->tableSortColumn(), s->tableSortAscending());
    const auto deltas = markerDeltaRows(rows, s->deltaMode(), selected.size());
    const auto& widths = s->tableColumnWidths();
    const int dnW = static_cast<int>(widths[0]), fileW = static_cast<int>(widths[1]),
              mkW = static_cast<int>(widths[3]);
    QPointer<RFGraphScreenState> guard(s);
    auto header = [&](const QString& title, int col, int width) {
        auto* h = new HeaderCell(title, col, s, width);
        h->onTap = [guard, col] {
            if (guard) guard->tapTableHeader(col);
        };
        return h;
    };
    auto handle = [&](int which) {
        return new ColumnHandle([guard, which](double dx) {
            if (guard) guard->resizeTableColumn(which, dx);
        });
    };

    // The file-name column is as wide as its longest text.
    QFont f;
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    QFont fb = f;
    fb.setBold(true);
    int fileInner = std::max(fileW, QFontMetrics(fb).horizontalAdvance("File name") + 12);
    for (const auto& r : rows)
        fileInner = std::max(fileInner, fm.horizontalAdvance(QString::fromStdString(r.setName)) + 12);

    // Header part.
    std::vector<QWidget*> hMarkers, hFreqs;
    for (int k = 0; k < s->markerCount(); ++k) {
        hMarkers.push_back(header(s->_getMarkerLabel(k), 3 + k, mkW));
        hFreqs.push_back(cell(QString::fromStdString(toFixed(s->markers()[k] * 1000.0, 2)), mkW));
    }
    auto* hMarkerGrid = new QWidget;
    {
        auto* g = new QVBoxLayout(hMarkerGrid);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(0);
        for (auto* rowCells : {&hMarkers, &hFreqs}) {
            auto* rw = new QWidget;
            auto* rl = new QHBoxLayout(rw);
            rl->setContentsMargins(0, 0, 0, 0);
            rl->setSpacing(0);
            for (auto* c : *rowCells) rl->addWidget(c);
            rl->addStretch(1);
            g->addWidget(rw);
        }
        hMarkerGrid->adjustSize();
    }
    auto* hFile = sideways(column({header("File name", 1, fileInner), cell("", fileInner)}), fileW);
    auto* hMk = sideways(hMarkerGrid, 0);
    auto* headerRow = new QWidget;
    auto* hl = new QHBoxLayout(headerRow);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    hl->addWidget(column({header("Dn", 0, dnW), cell("", dnW)}));
    hl->addWidget(handle(0));
    hl->addWidget(hFile);
    hl->addWidget(handle(1));
    hl->addWidget(column({header("Sij", 2, kSijWidth), cell("", kSijWidth)}));
    hl->addWidget(handle(3));
    hl->addWidget(hMk, 1);

    // Body part.
    std::vector<QWidget*> dn, names, sij, values;
    auto valueRow = [&](const std::vector<std::optional<double>>& vs) {
        auto* rw = new QWidget;
        auto* rl = new QHBoxLayout(rw);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(0);
        for (const auto& v : vs) rl->addWidget(cell(v ? QString::fromStdString(toFixed(*v, 2)) : "N/A", mkW));
        rl->addStretch(1);
        return rw;
    };
    for (const auto& r : rows) {
        dn.push_back(cell(QString("D%1").arg(r.setNumber), dnW));
        auto* name = cell(QString::fromStdString(r.setName), 0);
        name->setFixedWidth(fileInner);
        names.push_back(name);
        sij.push_back(cell(QString::fromStdString(r.label), kSijWidth));
        values.push_back(valueRow(r.values));
    }
    for (const auto& d : deltas) {
        dn.push_back(cell(QString("D1-D%1").arg(d.setNumber), dnW));
        names.push_back(cell("", fileInner));
        sij.push_back(cell(QString::fromStdString(d.label), kSijWidth));
        values.push_back(valueRow(d.values));
    }
    auto* bFile = sideways(column(names), fileW);
    auto* valueColumn = column(values);
    auto* bMk = sideways(valueColumn, 0);
    link(hFile, bFile);
    link(hMk, bMk);
    bMk->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    bMk->setFixedHeight(valueColumn->sizeHint().height() + 12);
    auto* body = new QWidget;
    auto* bl = new QHBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(8);
    bl->addWidget(column(dn), 0, Qt::AlignTop);
    bl->addWidget(bFile, 0, Qt::AlignTop);
    bl->addWidget(column(sij), 0, Qt::AlignTop);
    bl->addWidget(bMk, 1, Qt::AlignTop);
    auto* bodyScroll = new QScrollArea;
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScroll->setWidget(body);

    auto* box = new QFrame;
    box->setObjectName("markerTableBox");
    box->setFixedHeight(156);
    box->setStyleSheet(
        "#markerTableBox { background: white; border: 1px solid #BDBDBD; border-radius: 4px; }");
    auto* vl = new QVBoxLayout(box);
    vl->setContentsMargins(4, 2, 4, 2);
    vl->setSpacing(0);
    vl->addWidget(headerRow);
    vl->addWidget(bodyScroll, 1);
    return box;
}

}  // namespace korvex
