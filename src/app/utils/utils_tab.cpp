/*
 * Builds the Utils tab: a title bar over a stacked widget. Page 0 of the stack is the scrolling
 * list of calculators, and a second page, when present, is the open calculator. Menu rows and the
 * Back button only tell the state. The state's changed signal comes back to onChanged, which
 * refreshes the open page or, when the state names a different calculator, tears down the old view
 * and builds a new one. The tab also lets the state ask for an insertion mode through the Load to
 * Simulator dialog, and shows the state's messages in a message bar.
 */
#include "utils/utils_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "common/message_bar.h"
#include "common/shell_icons.h"
#include "common/title_bar.h"
#include "utils/filter_page.h"
#include "utils/freq_calc_widget.h"
#include "utils/load_to_simulator_dialog.h"
#include "utils/microstrip_page.h"
#include "utils/small_calc_pages.h"

namespace korvex {

namespace {

const QColor kIndigo(0x3F, 0x51, 0xB5);

// A square icon label tinted with the entry's colour; with no entry it falls back to indigo and a
// default glyph.
QLabel* badge(const UtilsMenuEntry* e, int size) {
    const QColor c = e ? e->color : kIndigo;
    auto* l = new QLabel(e ? e->icon : QString::fromUtf8("\u25A6"));
    l->setObjectName("badge");
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(size, size);
    // The background is the entry colour at alpha 40 of 255, written as #AARRGGBB. A radius of
    // half the size makes a circle, e.g. 20 px on a 40 px badge. The font is two fifths of the
    // size for one glyph and a quarter for longer text: 16 px or 10 px on a 40 px badge.
    l->setStyleSheet(
        QString("background: %1; color: %2; border-radius: %3px; font-size: %4px; font-weight: 700;")
            .arg(QColor(c.red(), c.green(), c.blue(), 40).name(QColor::HexArgb), c.name())
            .arg(size / 2)
            .arg(l->text().size() > 1 ? size / 4 : size * 2 / 5));  // glyph pairs and triples fit too
    return l;
}

// A frameless scroll area that resizes its content to fit the width.
QWidget* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

UtilsTab::UtilsTab(UtilsTabState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("utilsTab");
    // Fills its own light grey background instead of showing through to the parent.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    setPalette(pal);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    titleBar_ = new TitleBar("Utils", ShellIcon::calculator);
    col->addWidget(titleBar_);

    body_ = new QStackedWidget;
    // The menu list is stack index 0 for the tab's whole life; onChanged returns to it by that
    // index.
    body_->addWidget(_buildMenuList());
    col->addWidget(body_, 1);

    // The state opens the dialog on this tab; the destructor clears this hook.
    state_->askInsertionMode = [this] { return LoadToSimulatorDialog::ask(this); };
    connect(state_, &TabState::changed, this, &UtilsTab::onChanged);
    connect(state_, &UtilsTabState::message, this, &UtilsTab::showMessage);
    // Run once so that a calculator already open in the state is shown straight away.
    onChanged();
}

UtilsTab::~UtilsTab() {
    // The state outlives its views: it must not open a dialog on a view that is gone.
    if (state_) state_->askInsertionMode = nullptr;
}

QWidget* UtilsTab::_buildMenuList() {
    auto* list = new QWidget;
    list->setObjectName("menuList");
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    auto* header = new QLabel("Select calculator..");
    header->setStyleSheet("font-weight: 700; font-size: 12pt; color: #424242;");
    col->addWidget(header);
    for (const UtilsMenuEntry& e : UtilsTabState::_utilsMenus()) {
        auto* row = new QPushButton;
        row->setObjectName("menuRow_" + e.title);
        row->setMinimumHeight(64);
        row->setStyleSheet(
            "QPushButton { background: white; border: 1px solid #E0E0E0; border-radius: 10px; text-align: "
            "left; }"
            "QPushButton:hover { background: #F5F5F5; } QPushButton:pressed { background: #FFF8E1; }");
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 12, 8);
        h->addWidget(badge(&e, 40));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* t = new QLabel(e.title);
        t->setStyleSheet("font-weight: 700; font-size: 11pt; background: transparent;");
        auto* s = new QLabel(e.subtitle);
        s->setStyleSheet("color: #757575; font-size: 9pt; background: transparent;");
        texts->addWidget(t);
        texts->addWidget(s);
        h->addLayout(texts, 1);
        auto* chevron = new QLabel(QString::fromUtf8("\u203A"));
        chevron->setStyleSheet("font-size: 20pt; color: #9E9E9E; background: transparent;");
        h->addWidget(chevron);
        // The labels let clicks through, so a click anywhere on the row presses the button.
        for (QLabel* l : row->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The title is copied so the lambda does not refer into the menu list.
        const QString title = e.title;
        connect(row, &QPushButton::clicked, this, [this, title] { state_->_selectMenu(title); });
        col->addWidget(row);
    }
    col->addStretch(1);
    return scrolling(list);
}

QWidget* UtilsTab::_buildSubmenuTitleBar(const QString& title) {
    // An unknown title gives no entry, and the bar falls back to indigo.
    const UtilsMenuEntry* e = UtilsTabState::_getMenuMeta(title);
    const QColor c = e ? e->color : kIndigo;
    auto* bar = new QWidget;
    bar->setObjectName("submenuTitleBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    // A faint wash of the entry colour (alpha 28) with a solid 4 px left stripe.
    // WA_StyledBackground lets this plain QWidget paint its style sheet background.
    bar->setStyleSheet(QString("#submenuTitleBar { background: %1; border-left: 4px solid %2; }")
                           .arg(QColor(c.red(), c.green(), c.blue(), 28).name(QColor::HexArgb), c.name()));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 6, 8, 6);
    h->addWidget(badge(e, 32));
    auto* t = new QLabel(title);
    t->setObjectName("calculatorTitle");
    t->setStyleSheet(QString("font-weight: 700; font-size: 12pt; color: %1;").arg(c.name()));
    h->addWidget(t, 1);
    auto* back = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), "Back");
    back->setObjectName("backButton");
    back->setFlat(true);
    // Back only tells the state; the view changes when onChanged runs.
    connect(back, &QPushButton::clicked, this, [this] { state_->_goBack(); });
    h->addWidget(back);
    return bar;
}

// Picks the page by exact title text. The band calculator is not a CalcPage, so page_ stays null
// for it and it is never refreshed. A title that matches nothing gives nullptr.
QWidget* UtilsTab::_buildSelectedContent(const QString& title) {
    page_ = nullptr;
    if (title == "Band/Freq. Calculator") return scrolling(new FreqCalcWidget);
    if (title == "Filter Design") page_ = new FilterPage(state_);
    if (title == "Microstrip line Calculator") page_ = new MicrostripPage(state_);
    if (title == "Attenuator Calculator") page_ = new AttenuatorPage(state_);
    if (title == "S11 <-> Z Calculator") page_ = new S11Page(state_);
    if (title == "Q/Loss Calculator") page_ = new QLossPage(state_);
    return page_ ? scrolling(page_) : nullptr;
}

void UtilsTab::onChanged() {
    // Same calculator, or still none: only refresh the page, if there is one.
    if (state_->openCalculator == shown_) {
        if (page_) page_->refresh();
        return;
    }
    // Recorded before building, so a title with no page is still remembered, and a later change
    // with that same title only refreshes.
    shown_ = state_->openCalculator;
    if (calculator_) {
        // The Back button inside it may be the caller: delete it once that click is done.
        body_->removeWidget(calculator_);
        calculator_->hide();
        // Detaching takes it out of the stack at once; deleteLater frees it after the current
        // event returns.
        calculator_->setParent(nullptr);
        calculator_->deleteLater();
        calculator_ = nullptr;
        // page_ lived inside the old view, so it goes with it.
        page_ = nullptr;
    }
    QWidget* content = shown_ ? _buildSelectedContent(*shown_) : nullptr;
    if (!content) {  // no calculator, or a title that names none: the list
        body_->setCurrentIndex(0);
        return;
    }
    calculator_ = new QWidget;
    calculator_->setObjectName("calculatorView");
    auto* col = new QVBoxLayout(calculator_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildSubmenuTitleBar(*shown_));
    col->addWidget(content, 1);
    body_->addWidget(calculator_);
    // The old view was removed first, so the stack never holds more than the list and one
    // calculator.
    body_->setCurrentWidget(calculator_);
}

// Uses a message bar that already exists in the top window. Otherwise it creates one as this tab's
// child, only once, and reuses it afterwards.
void UtilsTab::showMessage(const QString& text, StepOutcome outcome) {
    QWidget* top = window();
    MessageBar* bar = top->findChild<MessageBar*>();
    if (!bar) {
        if (!ownBar_) ownBar_ = new MessageBar(this);
        bar = ownBar_;
    }
    bar->showOutcome(outcome, text);
}

}  // namespace korvex
