#include "converter/converter_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <algorithm>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "converter/converter_tab.h"

namespace korvex {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A compact field with its label floating above it.
QWidget* labeled(const QString& label, QWidget* field) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto* t = new QLabel(label);
    t->setStyleSheet("color: #616161; font-size: 8pt;");
    l->addWidget(t);
    l->addWidget(field);
    field->setObjectName(label);
    return box;
}

const char* kFieldStyle =
    "QComboBox, QLineEdit { background: white; border: 1px solid #9E9E9E; border-radius: 4px; padding: 2px "
    "6px; "
    "min-height: 20px; } QComboBox:focus, QLineEdit:focus { border-color: #3F51B5; } "
    "QComboBox:disabled { color: #9E9E9E; }";

QLineEdit* readOnlyField(const QString& text) {
    auto* e = new QLineEdit(text);
    e->setReadOnly(true);
    e->setStyleSheet("QLineEdit { background: #EEEEEE; }");
    return e;
}

template <class T>
QComboBox* choice(const std::vector<std::pair<QString, T>>& entries, T current,
                  std::function<void(T)> onPick) {
    auto* c = new QComboBox;
    int index = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        c->addItem(entries[i].first);
        if (entries[i].second == current) index = static_cast<int>(i);
    }
    c->setCurrentIndex(index);
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [entries, onPick](int i) {
        if (i >= 0 && i < static_cast<int>(entries.size()))
            onPick(entries[static_cast<std::size_t>(i)].second);
    });
    return c;
}

QLabel* note(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setStyleSheet("color: #757575; font-size: 8pt;");
    return l;
}

// The selected inputs by name, each standing for its key.
QComboBox* inputChoice(ConverterTabState* s, const std::optional<std::string>& current,
                       std::function<void(std::optional<std::string>)> onPick) {
    auto* c = new QComboBox;
    std::vector<std::string> keys;
    QStringList labels;
    int index = -1;
    for (const auto& i : s->_inputs) {
        if (!i.selected) continue;
        labels << qs(inputLabel(i));
        keys.push_back(i.path);
        if (current && *current == i.path && index < 0) index = static_cast<int>(keys.size()) - 1;
    }
    // Added at once, and a long list is not measured entry by entry, neither for the box's width
    // nor for the rows of its list: the thousands of entries of an archive took a tenth of a second
    // or more on every rebuild of the panel. Its width is that of its longest name in characters;
    // its rows are one line each.
    constexpr qsizetype kMeasuredEntries = 100;
    if (labels.size() > kMeasuredEntries) {
        qsizetype longest = 0;
        for (const QString& l : labels) longest = std::max(longest, l.size());
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(static_cast<int>(std::min<qsizetype>(longest, 60)));
        if (auto* list = qobject_cast<QListView*>(c->view())) list->setUniformItemSizes(true);
    }
    c->addItems(labels);
    c->setCurrentIndex(index);
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [keys, onPick](int i) {
        if (i >= 0 && i < static_cast<int>(keys.size())) onPick(keys[static_cast<std::size_t>(i)]);
    });
    return c;
}

QComboBox* portChoice(int count, int current, std::function<void(int)> onPick,
                      const QString& prefix = QString()) {
    auto* c = new QComboBox;
    for (int k = 1; k <= count; ++k) c->addItem(prefix + QString::number(k));
    c->setCurrentIndex(count > 0 ? std::clamp(current, 1, count) - 1 : -1);
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [onPick](int i) { onPick(i + 1); });
    return c;
}

std::vector<std::pair<QString, TouchstoneOutFormat>> outFormats() {
    return {{"dB/Phase", TouchstoneOutFormat::db},
            {"Re/Im", TouchstoneOutFormat::ri},
            {"Mag/Phase", TouchstoneOutFormat::ma}};
}
std::vector<std::pair<QString, FreqUnit>> units() {
    return {{"GHz", FreqUnit::ghz}, {"MHz", FreqUnit::mhz}, {"Hz", FreqUnit::hz}};
}

QWidget* row(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    for (auto* x : widgets) l->addWidget(x, 1);
    return w;
}

QWidget* formatAndUnitRow(ConverterTabState* s) {
    return row({labeled("Output format", choice<TouchstoneOutFormat>(outFormats(), s->_fmtOutFormat,
                                                                     [s](TouchstoneOutFormat f) {
                                                                         s->update([f](auto& x) {
                                                                             x._fmtOutFormat = f;
                                                                         });
                                                                     })),
                labeled("Freq unit", choice<FreqUnit>(units(), s->_fmtOutUnit, [s](FreqUnit u) {
                            s->update([u](auto& x) { x._fmtOutUnit = u; });
                        }))});
}

QCheckBox* toggle(const QString& text, bool on, std::function<void(bool)> onToggle) {
    auto* c = new QCheckBox(text);
    c->setChecked(on);
    QObject::connect(c, &QCheckBox::toggled, c, onToggle);
    return c;
}

// A text field that writes the state as the user types, without rebuilding the panel; outputs
// made with the old text are withdrawn once the field is left.
QLineEdit* textField(ConverterTabState* s, const QString& text, std::function<void(const QString&)> onEdit) {
    auto* e = new QLineEdit(text);
    QObject::connect(e, &QLineEdit::textEdited, e, onEdit);
    QObject::connect(e, &QLineEdit::editingFinished, s, [s] { s->typedOptionsEdited(); });
    return e;
}

}  // namespace

QWidget* _toolPanel(ConverterTabState* s) {
    auto* panel = new QWidget;
    panel->setObjectName("toolPanel");
    panel->setStyleSheet(kFieldStyle);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(6);
    const bool busy = s->_busy;
    switch (s->_tool) {
        case ToolType::snpToCsv: {
            const QString label = s->_csvInputFormatLabel && !s->_csvInputFormatLabel->trimmed().isEmpty()
                                      ? *s->_csvInputFormatLabel
                                      : QString("-");
            v->addWidget(row(
                {labeled("Input format", readOnlyField(label)),
                 labeled("Output format", choice<ValueFormat>({{"dB/Phase", ValueFormat::dbPhase},
                                                               {"Re/Im", ValueFormat::reIm},
                                                               {"Mag/Phase", ValueFormat::magPhase}},
                                                              s->_csvValueFormat,
                                                              [s](ValueFormat f) {
                                                                  s->update([f](auto& x) {
                                                                      x._csvValueFormat = f;
                                                                  });
                                                              })),
                 labeled("Layout", choice<CsvLayout>({{"Wide", CsvLayout::wide}, {"Long", CsvLayout::long_}},
                                                     s->_csvLayout, [s](CsvLayout l) {
                                                         s->update([l](auto& x) { x._csvLayout = l; });
                                                     }))}));
            auto* unit = labeled("Freq unit", choice<FreqUnit>(units(), s->_csvFreqUnit, [s](FreqUnit u) {
                                     s->update([u](auto& x) { x._csvFreqUnit = u; });
                                 }));
            unit->setMaximumWidth(160);
            v->addWidget(unit);
            break;
        }
        case ToolType::snpSummaryTable: {
            auto* frame = new QFrame;
            frame->setObjectName("summaryFrame");
            frame->setStyleSheet("#summaryFrame { border: 1px solid #C5CAE9; border-radius: 6px; }");
            auto* h = new QHBoxLayout(frame);
            auto* title = new QLabel("Data table - Mobile Standards");
            title->setStyleSheet("font-weight: bold;");
            h->addWidget(title, 1);
            std::vector<std::pair<QString, std::optional<RadioTech>>> modes = {{"Select", std::nullopt},
                                                                               {"NR(LTE)", RadioTech::nr},
                                                                               {"UMTS", RadioTech::umts},
                                                                               {"GSM", RadioTech::gsm}};
            auto* mode = choice<std::optional<RadioTech>>(
                modes, s->_summaryTech,
                [s](std::optional<RadioTech> t) { s->update([t](auto& x) { x._summaryTech = t; }); });
            mode->setEnabled(!busy);
            h->addWidget(labeled("Mode", mode), 1);
            auto* setup = new QToolButton;
            setup->setObjectName("summarySetupButton");
            setup->setText(QString::fromUtf8("\u2699"));
            setup->setToolTip("Setup");
            setup->setEnabled(!busy);
            QObject::connect(setup, &QToolButton::clicked, setup,
                             [s, setup] { _showSummaryTableSetupDialog(s, setup->window()); });
            h->addWidget(setup);
            v->addWidget(frame);
            break;
        }
        case ToolType::sxpToS2p: {
            auto* src = inputChoice(s, s->sel.sliceSource,
                                    [s](std::optional<std::string> k) { s->setSliceSource(k); });
            src->setEnabled(!busy);
            v->addWidget(labeled("Input file", src));
            const int n = s->sel.slicePortCount;
            auto* a = portChoice(n, s->sel.slicePortA,
                                 [s](int p) { s->update([p](auto& x) { x.sel.slicePortA = p; }); });
            auto* b = portChoice(n, s->sel.slicePortB,
                                 [s](int p) { s->update([p](auto& x) { x.sel.slicePortB = p; }); });
            a->setEnabled(n > 0);
            b->setEnabled(n > 0);
            v->addWidget(row({labeled("Port A", a), labeled("Port B", b)}));
            if (n == 0) v->addWidget(note("Port count loads after selecting an input file."));
            v->addWidget(note("Output will be saved as S2P."));
            break;
        }
        case ToolType::portMapping: {
            v->addWidget(labeled(
                "Input file",
                inputChoice(s, s->sel.mapSource, [s](std::optional<std::string> k) { s->setMapSource(k); })));
            v->addWidget(toggle(QString::fromUtf8("Transpose (Sij \u2194 Sji)"), s->_mapTranspose,
                                [s](bool on) { s->update([on](auto& x) { x._mapTranspose = on; }); }));
            if (s->_mapTranspose) break;
            const int n = s->sel.mapPortCount;
            if (n <= 0) {
                v->addWidget(note("Port count loads after selecting an input file; mapping will appear."));
                break;
            }
            auto* box = new QFrame;
            box->setObjectName("mappingBox");
            box->setStyleSheet("#mappingBox { border: 1px solid #D1C4E9; border-radius: 6px; }");
            auto* g = new QGridLayout(box);
            auto* title = new QLabel("Mapping");
            title->setStyleSheet("font-weight: bold;");
            g->addWidget(title, 0, 0, 1, 2);
            g->addWidget(new QLabel("As-Is"), 1, 0);
            g->addWidget(new QLabel("To-Be"), 1, 1);
            for (int k = 1; k <= n; ++k) {
                g->addWidget(new QLabel(QString("Port %1").arg(k)), k + 1, 0);
                const auto& list = s->sel.mapOldToNew;
                const int current =
                    k - 1 < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k - 1)] : 0;
                auto* c = portChoice(
                    n, current, [s, k](int p) { s->_setOldToNew(k, p); }, "Port ");
                if (current == 0) c->setCurrentIndex(-1);
                c->setObjectName(QString("mapPort%1").arg(k));
                g->addWidget(c, k + 1, 1);
            }
            g->addWidget(
                labeled("Preview From",
                        portChoice(n, s->sel.mapPreviewFrom,
                                   [s](int p) { s->update([p](auto& x) { x.sel.mapPreviewFrom = p; }); })),
                n + 2, 0);
            g->addWidget(
                labeled("Preview To",
                        portChoice(n, s->sel.mapPreviewTo,
                                   [s](int p) { s->update([p](auto& x) { x.sel.mapPreviewTo = p; }); })),
                n + 2, 1);
            g->addWidget(toggle("Side-by-side preview (As-Is | To-Be)", s->_mapSideBySide,
                                [s](bool on) { s->update([on](auto& x) { x._mapSideBySide = on; }); }),
                         n + 3, 0, 1, 2);
            v->addWidget(box);
            break;
        }
        case ToolType::formatConvert: {
            const QString label = s->_fmtInputFormatLabel && !s->_fmtInputFormatLabel->trimmed().isEmpty()
                                      ? *s->_fmtInputFormatLabel
                                      : QString("-");
            v->addWidget(
                row({labeled("Input format", readOnlyField(label)),
                     labeled("Output format", choice<TouchstoneOutFormat>(outFormats(), s->_fmtOutFormat,
                                                                          [s](TouchstoneOutFormat f) {
                                                                              s->update([f](auto& x) {
                                                                                  x._fmtOutFormat = f;
                                                                              });
                                                                          })),
                     labeled("Freq unit", choice<FreqUnit>(units(), s->_fmtOutUnit, [s](FreqUnit u) {
                                 s->update([u](auto& x) { x._fmtOutUnit = u; });
                             }))}));
            break;
        }
        case ToolType::freqRangeModify: {
            auto* src = inputChoice(s, s->sel.rangeSource,
                                    [s](std::optional<std::string> k) { s->setRangeSource(k); });
            src->setEnabled(!busy);
            v->addWidget(labeled("Input file", src));
            v->addWidget(row(
                {labeled("Start freq (GHz)",
                         textField(s, s->_rangeStartGhz, [s](const QString& t) { s->_rangeStartGhz = t; })),
                 labeled("Stop freq (GHz)",
                         textField(s, s->_rangeStopGhz, [s](const QString& t) { s->_rangeStopGhz = t; }))}));
            v->addWidget(toggle("Use number of points (else use step)", s->_rangeUsePoints,
                                [s](bool on) { s->update([on](auto& x) { x._rangeUsePoints = on; }); }));
            if (s->_rangeUsePoints)
                v->addWidget(labeled("Number of points", textField(s, s->_rangePoints, [s](const QString& t) {
                                         s->_rangePoints = t;
                                     })));
            else
                v->addWidget(labeled("Step (GHz)", textField(s, s->_rangeStepGhz, [s](const QString& t) {
                                         s->_rangeStepGhz = t;
                                     })));
            v->addWidget(formatAndUnitRow(s));
            break;
        }
        case ToolType::alignTwoSnp: {
            auto* a = inputChoice(s, s->sel.alignA, [s](std::optional<std::string> k) { s->setAlignA(k); });
            a->setEnabled(!busy);
            v->addWidget(labeled("File A", a));
            if (!s->_alignAInfo.isEmpty()) v->addWidget(note(s->_alignAInfo));
            auto* b = inputChoice(s, s->sel.alignB, [s](std::optional<std::string> k) { s->setAlignB(k); });
            b->setEnabled(!busy);
            v->addWidget(labeled("File B", b));
            v->addWidget(labeled("Use frequency grid of",
                                 choice<AlignGrid>({{"File A (resample B to A)", AlignGrid::useA},
                                                    {"File B (resample A to B)", AlignGrid::useB}},
                                                   s->_alignGrid, [s](AlignGrid g) {
                                                       s->update([g](auto& x) { x._alignGrid = g; });
                                                   })));
            v->addWidget(formatAndUnitRow(s));
            if (!s->_alignBInfo.isEmpty()) v->addWidget(note(s->_alignBInfo));
            v->addWidget(note("Both output files will have the same frequency list and number of points."));
            break;
        }
    }
    return panel;
}

}  // namespace korvex
