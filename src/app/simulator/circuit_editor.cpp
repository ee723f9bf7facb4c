/*
 * Builds the simulator's circuit editor: a palette of block buttons above a row that holds a
 * sideways-scrolling strip of circuit tiles and two tuning step buttons. Each widget reads the
 * shared ToolsTabState and sends clicks, taps and step presses to it rather than changing the
 * circuit itself. The state's changed signal is the one path back: it refreshes the palette's
 * labels, enable states and styles, and rebuilds the strip's tile list and tile rectangles. The
 * strip keeps a copy of the displayed blocks and a matching list of rectangles, so painting and
 * hit tests use the same layout. Step buttons tell a tap from a long press with a 500 ms
 * single-shot timer.
 */
#include "simulator/circuit_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <string_view>

#include "rf/number_text.h"
#include "simulator/tools_tab_state.h"

namespace korvex {

namespace {

// Fills shared by the palette and the strip; kAmberPressed has alpha 115 of 255, so the pressed
// fill lets the background show through.
const QColor kLightBlue(0xBB, 0xDE, 0xFB);
const QColor kLightPurple(0xE1, 0xBE, 0xE7);
const QColor kGrey(0xBD, 0xBD, 0xBD);
const QColor kLightGrey(0xEE, 0xEE, 0xEE);
const QColor kStripBlue(0xE3, 0xF2, 0xFD);
const QColor kAmberPressed(255, 193, 7, 115);

// Returns the first of 'L', 'C', 'R' found in the type's name, checked in that order, so a name
// that holds both 'L' and 'C' gives 'L'; returns 0 when the name has none of them.
char paletteLetter(BlockType t) {
    const std::string_view n = name(t);
    for (char c : {'L', 'C', 'R'})
        if (n.find(c) != std::string_view::npos) return c;
    return 0;
}

// rfind with start position 0 only matches at the front, so this is a starts-with test on "shunt".
bool isShuntKind(BlockType t) {
    return name(t).rfind("shunt", 0) == 0;
}

bool isLineKind(BlockType t) {
    return t == BlockType::seriesLine || t == BlockType::shuntStubOpen;
}

// A compact button for the palette's small-button rows: fixed 22 px high, at least 34 px wide;
// callers style it with styleSmall.
QPushButton* smallButton(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setFixedHeight(22);
    b->setMinimumWidth(34);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Replaces the whole stylesheet on each call, which refresh relies on to restyle buttons as the
// model changes; the background is written as ARGB so a translucent colour keeps its alpha.
void styleSmall(QPushButton* b, const QColor& bg, const QColor& fg, bool amber = false) {
    QString css = QString(
                      "QPushButton { background: %1; color: %2; border: 1px solid black; border-radius: 6px;"
                      " font-weight: 700; font-size: 11px; padding: 0 6px; }"
                      "QPushButton:disabled { color: #BDBDBD; border-color: #BDBDBD; }")
                      .arg(bg.name(QColor::HexArgb), fg.name());
    if (amber)
        css += QString("QPushButton:pressed { background: %1; }").arg(kAmberPressed.name(QColor::HexArgb));
    b->setStyleSheet(css);
}

// The colour of an output port tile by its port number.
QColor portColor(int port) {
    // Five fills in a cycle: port 7 takes index 7 % 5 = 2, and a negative port is clamped to 0 and
    // takes the first.
    static const QColor cycle[] = {QColor(0xFF, 0xCC, 0x80), QColor(0x80, 0xDE, 0xEA),
                                   QColor(0xF4, 0x8F, 0xB1), QColor(0xC5, 0xE1, 0xA5),
                                   QColor(0xB3, 0x9D, 0xDB)};
    return cycle[static_cast<std::size_t>(std::max(port, 0)) % 5];
}

// Line blocks and SNP blocks are white; other blocks take the same L-then-C-then-grey choice as
// the palette buttons.
QColor tileFill(const CircuitBlock& b) {
    if (isLineKind(b.type) || b.type == BlockType::s2p) return Qt::white;
    const std::string_view n = name(b.type);
    if (n.find('L') != std::string_view::npos) return kLightBlue;
    if (n.find('C') != std::string_view::npos) return kLightPurple;
    return kGrey;
}

// A real line block shows two lines, width from value and length from value2, read as metres:
// 0.000254 m shows as "10.0" in mil (divided by 2.54e-5, one decimal) or "0.254" in mm (times
// 1000, three decimals).
QString valueText(const CircuitBlock& b, const std::string& lineUnit) {
    if (isLineKind(b.type) && b.isReal) {
        const bool mil = lineUnit == "mil";
        auto shown = [&](double m) { return mil ? toFixed(m / 2.54e-5, 1) : toFixed(m * 1000.0, 3); };
        return QString::fromStdString("W:" + shown(b.value) + "\nL:" + shown(b.value2));
    }
    return QString::fromStdString(b.getFormattedValue());
}

// The selected box gets a 2 px red outline and the others a 1 px grey one; text is bold and 10 px.
void drawLabelBox(QPainter& p, const QRectF& r, const QColor& fill, bool selected, const QString& text,
                  bool upright = false) {
    p.setPen(selected ? QPen(Qt::red, 2) : QPen(Qt::gray, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    if (!upright) {
        p.drawText(r, Qt::AlignCenter, text);
        return;
    }
    p.save();
    p.translate(r.center());
    p.rotate(-90);
    // After the -90 degree turn the axes swap, so the text box is r.height() wide and r.width()
    // high, and the label reads from bottom to top.
    p.drawText(QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), Qt::AlignCenter, text);
    p.restore();
}

// A value text centred at cx, wrapped within the width of a narrow tile and its gap so that it
// never runs into the text of the tile beside it.
constexpr double kValueHalfWidth = 24;

// The text box is 2 * kValueHalfWidth = 48 px wide, centred on cx; with TextDontClip, wrapped
// lines may run past `height` rather than being cut.
void drawValue(QPainter& p, double cx, double top, double height, const QString& text, Qt::Alignment align) {
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(false);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(cx - kValueHalfWidth, top, 2 * kValueHalfWidth, height),
               align | Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextDontClip, text);
}

}  // namespace

// ---------------------------------------------------------------- PaletteButton

PaletteButton::PaletteButton(BlockType kind, const QString& label, bool isSetup, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), isSetup_(isSetup) {
    // The object name is built from the label with spaces turned into underscores: "SE L" becomes
    // "palette_SE_L".
    setText(label);
    setObjectName("palette_" + QString(label).replace(' ', '_'));
    setCursor(Qt::PointingHandCursor);
}

// Called by the palette when FN mode relabels a button; updateGeometry is needed because sizeHint
// depends on the text.
void PaletteButton::setLabel(const QString& label, bool isSetup) {
    setText(label);
    isSetup_ = isSetup;
    setObjectName("palette_" + QString(label).replace(' ', '_'));
    updateGeometry();
    update();
}

// Width = the first word's width + 18 when a symbol follows it (14 symbol + 4 gap) + 16 padding,
// at least 40: a 20 px word with a symbol gives 54 x 22.
QSize PaletteButton::sizeHint() const {
    const bool symbol = !isSetup_ && kind_ != BlockType::s2p;
    QFont f = font();
    f.setPointSize(11);
    f.setBold(true);
    const int textW = QFontMetrics(f).horizontalAdvance(text().section(' ', 0, 0));
    return {std::max(40, textW + (symbol ? 14 + 4 : 0) + 16), 22};
}

void PaletteButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled buttons are drawn at 30% opacity instead of with separate colours.
    if (!isEnabled()) p.setOpacity(0.3);
    QColor fill = Qt::white;
    // Setup-style buttons are light grey, L/C/R kinds take their letter's fill, SNP and line kinds
    // stay white; a pressed button overrides all of these.
    if (isSetup_)
        fill = kLightGrey;
    else if (kind_ != BlockType::s2p && !isLineKind(kind_)) {
        const char letter = paletteLetter(kind_);
        fill = letter == 'L' ? kLightBlue : letter == 'C' ? kLightPurple : kGrey;
    }
    if (isDown()) fill = kAmberPressed;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    // The corner radius is half the height, capped at 12, so a 22 px button ends up fully rounded
    // at both ends.
    p.drawRoundedRect(r, std::min(12.0, r.height() / 2), std::min(12.0, r.height() / 2));
    QFont f = font();
    f.setPointSize(11);
    f.setBold(true);
    p.setFont(f);
    const QString word = text().section(' ', 0, 0);
    const bool symbol = !isSetup_ && kind_ != BlockType::s2p;
    const int textW = QFontMetrics(f).horizontalAdvance(word);
    // The word and its symbol (4 px gap + 14 px) are centred together; this width must match the
    // 18 added in sizeHint, or the symbol will be clipped.
    const int total = textW + (symbol ? 18 : 0);
    const int x0 = (width() - total) / 2;
    p.setPen(Qt::black);
    p.drawText(QRect(x0, 0, textW, height()), Qt::AlignVCenter | Qt::AlignLeft, word);
    if (!symbol) return;
    const auto painter = _getPainterForType(kind_);
    p.save();
    p.translate(x0 + textW + 4, (height() - 14) / 2.0);
    // Shunt symbols are turned 90 degrees; the 14 px shift first keeps the turned 14 x 14 square
    // in the same place. The open stub is left unturned.
    if (isShuntKind(kind_) && kind_ != BlockType::shuntStubOpen) {
        p.translate(14, 0);
        p.rotate(90);
    }
    painter->paint(p, QSizeF(14, 14));
    p.restore();
}

// ---------------------------------------------------------------- CircuitPalette

CircuitPalette::CircuitPalette(ToolsTabState* state, QWidget* parent) : QWidget(parent), state_(state) {
    // Grid columns: 0 Setup/SNP, 1 inductors, 2 capacitors, 3 lines, 4 resistors, 5 the
    // small-button rows; the stretches on both sides centre the grid.
    setObjectName("circuitPalette");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 4);
    outer->addStretch(1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    outer->addLayout(grid);
    outer->addStretch(1);

    setup_ = new PaletteButton(BlockType::port, "Setup", true);
    snp_ = new PaletteButton(BlockType::s2p, "SNP", false);
    // In FN mode Setup acts as Drift and SNP as Z2P_E; each callback is checked, since the owner
    // may leave it unset.
    connect(setup_, &QAbstractButton::clicked, this, [this] {
        if (state_->model().fnMode) {
            if (onDrift) onDrift();
        } else if (onSetup) {
            onSetup();
        }
    });
    connect(snp_, &QAbstractButton::clicked, this, [this] {
        if (state_->model().fnMode) {
            if (onZ2pe) onZ2pe();
        } else {
            state_->addBlock(BlockType::s2p);
        }
    });
    grid->addWidget(setup_, 0, 0);
    grid->addWidget(snp_, 1, 0);

    const std::pair<BlockType, const char*> lcr[] = {
        {BlockType::seriesL, "SE L"}, {BlockType::shuntL, "SH L"},  {BlockType::seriesC, "SE C"},
        {BlockType::shuntC, "SH C"},  {BlockType::seriesR, "SE R"}, {BlockType::shuntR, "SH R"},
    };
    // Row is i % 2, so series kinds sit in row 0 and shunt kinds in row 1; shuntC (i = 3) goes to
    // row 1, column 2.
    const int column[] = {1, 1, 2, 2, 4, 4};
    for (int i = 0; i < 6; ++i) {
        auto* b = new PaletteButton(lcr[i].first, lcr[i].second, false);
        const BlockType kind = lcr[i].first;
        connect(b, &QAbstractButton::clicked, this, [this, kind] { state_->paletteClick(kind); });
        grid->addWidget(b, i % 2, column[i]);
        // lcr_ keeps the order of the lcr table; refresh maps each button back to its kind by this
        // position.
        lcr_.push_back(b);
    }
    tl_ = new PaletteButton(BlockType::seriesLine, "TL", false);
    to_ = new PaletteButton(BlockType::shuntStubOpen, "TO", false);
    connect(tl_, &QAbstractButton::clicked, this, [this] { state_->addBlock(BlockType::seriesLine); });
    connect(to_, &QAbstractButton::clicked, this, [this] { state_->addBlock(BlockType::shuntStubOpen); });
    grid->addWidget(tl_, 0, 3);
    grid->addWidget(to_, 1, 3);

    del_ = smallButton("Del", "paletteDel");
    fn_ = smallButton("FN", "paletteFn");
    unit_ = smallButton("mm", "paletteLineUnit");
    ideal_ = smallButton("Ideal", "paletteIdeal");
    real_ = smallButton("Real", "paletteReal");
    auto* info = smallButton("?", "paletteRealInfo");
    info->setToolTip("Real parts: modelled inductors and capacitors of the component library");
    // The two curved arrows carry no words, so the tooltips name them.
    undo_ = smallButton(QString::fromUtf8("\u21B6"), "paletteUndo");
    redo_ = smallButton(QString::fromUtf8("\u21B7"), "paletteRedo");
    undo_->setToolTip("Undo");
    redo_->setToolTip("Redo");
    connect(del_, &QPushButton::clicked, this, [this] { state_->removeSelectedBlock(); });
    connect(fn_, &QPushButton::clicked, this, [this] { state_->toggleFnMode(); });
    connect(unit_, &QPushButton::clicked, this, [this] { state_->toggleLineUnit(); });
    connect(ideal_, &QPushButton::clicked, this, [this] { state_->chooseIdealReal(false); });
    connect(real_, &QPushButton::clicked, this, [this] { state_->chooseIdealReal(true); });
    connect(info, &QPushButton::clicked, this, [this] {
        if (onRealInfo) onRealInfo();
    });
    connect(undo_, &QPushButton::clicked, this, [this] { state_->undo(); });
    connect(redo_, &QPushButton::clicked, this, [this] { state_->redo(); });
    styleSmall(del_, kLightGrey, Qt::black);
    styleSmall(info, Qt::white, QColor(0x15, 0x65, 0xC0));
    // Column 5 holds two rows of small buttons, each a plain container made by rowOf.
    grid->addWidget(rowOf({del_, fn_, unit_}), 0, 5);
    grid->addWidget(rowOf({ideal_, real_, info, undo_, redo_}), 1, 5);
    // Called once here so that labels, enable states and styles match the model before the first
    // changed signal.
    refresh();
}

// Wraps the widgets in a container with no margins and 3 px spacing; adding them to the layout
// makes the container their parent.
QWidget* CircuitPalette::rowOf(std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(3);
    for (QWidget* c : widgets) l->addWidget(c);
    return w;
}

void CircuitPalette::refresh() {
    const SimulatorModel& m = state_->model();
    // The labels only change the wording here; which action a click runs is chosen in the click
    // handlers from the same fnMode flag.
    setup_->setLabel(m.fnMode ? "Drift" : "Setup", true);
    snp_->setLabel(m.fnMode ? "Z2P_E" : "SNP", false);
    snp_->setEnabled(m.paletteEnabled(BlockType::s2p));
    for (PaletteButton* b : lcr_) {
        static const BlockType kinds[] = {BlockType::seriesL, BlockType::shuntL,  BlockType::seriesC,
                                          BlockType::shuntC,  BlockType::seriesR, BlockType::shuntR};
        // Finds the button's position in lcr_ to pick its kind from `kinds`, which must list the
        // kinds in the constructor's order.
        const auto i = static_cast<std::size_t>(std::find(lcr_.begin(), lcr_.end(), b) - lcr_.begin());
        b->setEnabled(m.paletteEnabled(kinds[i]));
    }
    tl_->setEnabled(m.paletteEnabled(BlockType::seriesLine));
    to_->setEnabled(m.paletteEnabled(BlockType::shuntStubOpen));
    // The FN button is filled dark with white text while FN mode is on.
    styleSmall(fn_, m.fnMode ? QColor(0x42, 0x42, 0x42) : kLightGrey, m.fnMode ? Qt::white : Qt::black, true);
    unit_->setText(QString::fromStdString(m.lineUnit));
    styleSmall(unit_, Qt::white, Qt::black, true);
    // Outside FN mode only the chosen Ideal or Real button is filled and the other is white; in FN
    // mode both are filled, Real's text stays white only in real mode.
    const QColor idealOn = m.fnMode ? QColor(0xFF, 0x98, 0x00) : QColor(0x19, 0x76, 0xD2);
    const QColor realOn = m.fnMode && !m.isRealMode ? QColor(0xFF, 0xEB, 0x3B) : QColor(0x43, 0xA0, 0x47);
    const bool fnShown = m.fnMode;
    styleSmall(ideal_, !m.isRealMode || fnShown ? idealOn : Qt::white,
               !m.isRealMode || fnShown ? Qt::white : Qt::black);
    styleSmall(real_, m.isRealMode || fnShown ? realOn : Qt::white, m.isRealMode ? Qt::white : Qt::black);
    // Undo and redo are enabled only when their stacks hold an entry.
    undo_->setEnabled(!m.undoStack.empty());
    redo_->setEnabled(!m.redoStack.empty());
    styleSmall(undo_, Qt::white, Qt::black);
    styleSmall(redo_, Qt::white, Qt::black);
}

// ---------------------------------------------------------------- CircuitStrip

namespace {
// 8 px between tiles and before the first; the strip is 83 px high (the editor's row uses the same
// height); the through line sits at y 28.
constexpr int kTileGap = 8;
constexpr int kStripHeight = 83;
constexpr int kLineY = 28;
}  // namespace

CircuitStrip::CircuitStrip(ToolsTabState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("circuitStrip");
    setFixedHeight(kStripHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kStripBlue);
    setPalette(pal);
    refresh();
}

void CircuitStrip::refresh() {
    // A copy of the displayed blocks is kept so that painting and hit tests work on the same list
    // that the rectangles were laid out from.
    tiles_ = state_->displayBlocks();
    rects_.clear();
    int x = kTileGap;
    for (const CircuitBlock& t : tiles_) {
        // Ports are 32 px, composites 44, others 40: a port, a plain block and a composite give
        // rects at x 8, 48 and 96, and a minimum width of 148.
        int w = t.type == BlockType::port ? 32 : t.isComposite() ? 44 : 40;
        rects_.emplace_back(x, 0, w, kStripHeight);
        x += w + kTileGap;
    }
    // The scroll area resizes the strip but not below this minimum, so a long circuit scrolls
    // sideways instead of squeezing its tiles.
    setMinimumWidth(x);
    updateGeometry();
    update();
}

QSize CircuitStrip::sizeHint() const {
    // 100 px when there are no tiles; otherwise it ends one gap past the last tile.
    return {rects_.empty() ? 100 : rects_.back().right() + kTileGap, kStripHeight};
}

// Gives an empty QRect for an index out of range.
QRect CircuitStrip::tileRect(int i) const {
    return i >= 0 && i < static_cast<int>(rects_.size()) ? rects_[static_cast<std::size_t>(i)] : QRect();
}

// Returns the first tile whose rect holds the point, or -1 for the gaps and the space after the
// last tile.
int CircuitStrip::tileAt(const QPoint& p) const {
    for (std::size_t i = 0; i < rects_.size(); ++i)
        if (rects_[i].contains(p)) return static_cast<int>(i);
    return -1;
}

void CircuitStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The through line of the circuit runs under every tile.
    if (!rects_.empty())
        p.fillRect(QRect(rects_.front().left(), kLineY - 1, rects_.back().right() - rects_.front().left(), 2),
                   Qt::black);
    // tiles_ and rects_ are filled together in refresh, so the index is valid for both.
    for (std::size_t i = 0; i < tiles_.size(); ++i) paintTile(p, tiles_[i], static_cast<int>(i), rects_[i]);
}

void CircuitStrip::paintTile(QPainter& p, const CircuitBlock& t, int position, const QRect& r) const {
    const SimulatorModel& m = state_->model();
    const bool selected = m.isTileSelected(t, position);
    const double cx = r.center().x() + 0.5;
    if (t.type == BlockType::port) {
        // The input port is recognised by its fixed id and shows the model's input port index;
        // output ports show and are coloured by snpPortOut, with a flashing fill while blinking is
        // on.
        const bool input = t.id == "INPUT_PORT_FIXED";
        QColor fill = input ? QColor(0xA5, 0xD6, 0xA7) : portColor(t.snpPortOut);
        if (!input && state_->portBlinking() && state_->portBlinkOn()) fill = QColor(0xFF, 0xEB, 0x3B);
        const int n = input ? m.inputPortIndex : t.snpPortOut;
        drawLabelBox(p, QRectF(cx - 9, kLineY - 20, 18, 40), fill, selected, QString("P%1").arg(n), true);
        return;
    }
    const QString value = valueText(t, m.lineUnit);
    if (t.type == BlockType::s2p) {
        // A block whose file is named "Z2P_E" shows the short label "Z2P" instead of its own
        // label.
        const bool z2pe = t.s2pFile && t.s2pFile->name == "Z2P_E";
        drawLabelBox(p, QRectF(cx - 20, kLineY - 9, 40, 18), Qt::white, selected,
                     z2pe ? QString("Z2P") : QString::fromStdString(t.label()));
        drawValue(p, cx, kLineY + 11, 40, value, Qt::AlignTop);
        return;
    }
    // The composite painter highlights the model's selected part only on the selected tile; -1
    // means no part.
    const int highlight = selected ? m.selectedPart : -1;
    // A series composite is drawn on the line (44 x 30 centred on it) with its value below; the
    // painter draws no box, so selection gets a dotted red frame.
    if (t.isComposite() && t.isSeries()) {
        // Paint over the through line: the pair carries the current itself.
        p.fillRect(QRectF(cx - 22, kLineY - 1, 44, 2), kStripBlue);
        p.save();
        p.translate(cx - 22, kLineY - 15);
        SchematicCompositePainter(t.type, highlight).paint(p, QSizeF(44, 30));
        p.restore();
        drawValue(p, cx, kLineY + 22, 34, value, Qt::AlignTop);
        if (selected) {
            p.setPen(QPen(Qt::red, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(cx - 22, kLineY - 16, 44, 32));
        }
        return;
    }
    // A shunt composite puts its value above the line and hangs its 44 x 50 drawing down from it.
    if (t.isComposite()) {
        drawValue(p, cx, 0, kLineY - 2, value, Qt::AlignBottom);
        p.save();
        p.translate(cx - 22, kLineY);
        SchematicCompositePainter(t.type, highlight).paint(p, QSizeF(44, 50));
        p.restore();
        return;
    }
    const QString label = QString::fromStdString(t.label());
    // A plain series block is a label box on the line with its value below.
    if (t.isSeries()) {
        drawLabelBox(p, QRectF(cx - 16, kLineY - 9, 32, 18), tileFill(t), selected, label);
        drawValue(p, cx, kLineY + 11, 40, value, Qt::AlignTop);
        return;
    }
    // A plain shunt block: value above, then a 36 x 60 wire or open stub hanging from the line,
    // with the label box placed on it below the line.
    drawValue(p, cx, 0, kLineY - 2, value, Qt::AlignBottom);
    p.save();
    p.translate(cx - 18, kLineY);
    if (t.type == BlockType::shuntStubOpen)
        SchematicStubPainter(Qt::black, t.hasTJunction, false).paint(p, QSizeF(36, 60));
    else
        SchematicWirePainter().paint(p, QSizeF(36, 60));
    p.restore();
    drawLabelBox(p, QRectF(cx - 16, kLineY + 11, 32, 18), tileFill(t), selected, label);
}

// Tiles start at y 0, so the offset passed equals the event's y. A release outside every tile
// clears the selection.
void CircuitStrip::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int i = tileAt(e->position().toPoint());
    if (i < 0) {
        state_->clearSelectionFromStrip();
        return;
    }
    state_->tapTile(i, e->position().y() - tileRect(i).top());
}

void CircuitStrip::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int i = tileAt(e->position().toPoint());
    if (i < 0) return;
    const CircuitBlock& t = tiles_[static_cast<std::size_t>(i)];
    // The output tile has nothing to open: two quick taps on it cycle twice.
    if (t.type == BlockType::port && t.id != "INPUT_PORT_FIXED") {
        state_->tapTile(i, e->position().y());
        return;
    }
    // Other tiles go to the owner's double-tap callback, if set, with the y offset inside the
    // tile.
    if (onDoubleTap) onDoubleTap(i, e->position().y() - tileRect(i).top());
}

// ---------------------------------------------------------------- StepButton

StepButton::StepButton(bool up, QWidget* parent) : QWidget(parent), up_(up), longPress_(new QTimer(this)) {
    // Fixed size of 28 x 30, which fits the 30 px step column.
    setObjectName(up ? "tuneStepUp" : "tuneStepDown");
    setFixedSize(28, 30);
    setCursor(Qt::PointingHandCursor);
    // Single-shot: one long press fires onLongPress once, and the release later reports it through
    // onRelease.
    longPress_->setSingleShot(true);
    connect(longPress_, &QTimer::timeout, this, [this] {
        longPressed_ = true;
        if (onLongPress) onLongPress();
    });
}

void StepButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(pressed_ ? kAmberPressed : QColor(Qt::white));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setBrush(Qt::black);
    const double cx = width() / 2.0, cy = height() / 2.0;
    // The triangle points up for the up button and down for the down button, centred in the
    // button.
    const QPointF tri[] = {
        {cx - 6, up_ ? cy + 3 : cy - 3}, {cx + 6, up_ ? cy + 3 : cy - 3}, {cx, up_ ? cy - 4 : cy + 4}};
    p.drawPolygon(tri, 3);
}

// Each press clears the long-press flag and restarts the 500 ms timer.
void StepButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    longPressed_ = false;
    longPress_->start(500);
    update();
}

void StepButton::mouseReleaseEvent(QMouseEvent* e) {
    // Ignores a release with no matching press, so onRelease and onTap never fire without a press
    // first.
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    longPress_->stop();
    update();
    // A long press always ends with onRelease, wherever the pointer is; a short press counts as a
    // tap only when released inside the button, so dragging off cancels it.
    if (longPressed_) {
        if (onRelease) onRelease();
    } else if (rect().contains(e->position().toPoint()) && onTap) {
        onTap();
    }
    longPressed_ = false;
}

// ---------------------------------------------------------------- CircuitEditor

CircuitEditor::CircuitEditor(ToolsTabState* state, QWidget* parent) : QWidget(parent) {
    setObjectName("circuitEditor");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    palette_ = new CircuitPalette(state);
    col->addWidget(palette_);

    auto* row = new QWidget;
    // 83 px, the strip's height; with vertical scrolling off, only a sideways bar appears, and
    // only when the tiles overflow.
    row->setFixedHeight(83);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(2);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("circuitStripScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    strip_ = new CircuitStrip(state);
    scroll->setWidget(strip_);
    rl->addWidget(scroll, 1);

    auto* steps = new QWidget;
    steps->setFixedWidth(30);
    auto* sl = new QVBoxLayout(steps);
    sl->setContentsMargins(1, 8, 1, 8);
    sl->setSpacing(4);
    // The up button is added first, so it sits above the down button.
    for (bool up : {true, false}) {
        auto* b = new StepButton(up);
        // A tap tries one tuning step; a long press starts continuous stepping, which only the
        // release stops.
        b->onTap = [state, up] { state->_tryTuneStep(up); };
        b->onLongPress = [state, up] { state->_tryStartContinuousTuneStep(up); };
        b->onRelease = [state] { state->_stopContinuousStep(); };
        sl->addWidget(b);
    }
    rl->addWidget(steps);
    col->addWidget(row);

    // Every model change disables the whole editor while a circuit is opening, then refreshes both
    // views; the strip rebuilds its tile copy and rectangles here.
    connect(state, &ToolsTabState::changed, this, [this, state] {
        setEnabled(!state->isOpeningCircuit());
        palette_->refresh();
        strip_->refresh();
    });
}

}  // namespace korvex
