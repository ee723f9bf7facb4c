/*
 * Builds the small widget kit the calculator screens share: titled cards with a body column,
 * decimal fields bound to a std::string held by the tab's state, styled full-width buttons,
 * exclusive choice chips, result labels and a page column. A CalcField writes each user edit
 * straight into the string it points at and then runs its callback. Its refresh() copies the
 * string back into the editor after the state has rewritten it. A ChipRow reports the index of a
 * clicked chip; setSelected checks one without calling back. Pages build these once and call
 * refresh after each change.
 */
#include "utils/calc_widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvex {

// The header row exists only when there is a title or an action. With an empty title but an
// action, the empty label still takes the stretch, which keeps the action at the right edge.
CalcCard::CalcCard(const QString& title, QWidget* action, QWidget* parent) : QFrame(parent) {
    setObjectName("calcCard");
    setStyleSheet("#calcCard { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 12);
    col->setSpacing(8);
    if (!title.isEmpty() || action) {
        auto* head = new QHBoxLayout;
        auto* t = new QLabel(title);
        t->setObjectName("cardTitle");
        t->setStyleSheet("font-weight: 700; font-size: 11pt;");
        head->addWidget(t, 1);
        if (action) head->addWidget(action);
        col->addLayout(head);
    }
    // The body layout comes after the header, so rows added through body() or addRow always sit
    // below the title.
    body_ = new QVBoxLayout;
    body_->setSpacing(8);
    col->addLayout(body_);
}

// Each widget gets stretch 1, so three widgets in a row each take a third of the width.
void CalcCard::addRow(const std::vector<QWidget*>& widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    for (QWidget* w : widgets) row->addWidget(w, 1);
    body_->addLayout(row);
}

// The field does not own `text`: it reads and writes through the pointer, so the string must
// outlive the widget.
CalcField::CalcField(const QString& label, std::string* text, const QString& suffix,
                     std::function<void()> onEdited, QWidget* parent)
    : QWidget(parent),
      text_(text),
      label_(new QLabel(label)),
      edit_(new QLineEdit),
      suffix_(new QLabel(suffix)) {
    // The name carries the label, for example "calcField_Fc", so a field can be found by name.
    setObjectName("calcField_" + label);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    label_->setStyleSheet("color: #616161; font-size: 8pt;");
    col->addWidget(label_);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    edit_->setText(QString::fromStdString(*text_));
    edit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(edit_, 1);
    suffix_->setStyleSheet("color: #616161;");
    // An empty suffix is hidden so that it takes no space beside the editor.
    suffix_->setVisible(!suffix.isEmpty());
    row->addWidget(suffix_);
    col->addLayout(row);
    // textEdited fires only for user edits and not for setText. Because of that, refresh() never
    // writes back into the state and never runs onEdited.
    connect(edit_, &QLineEdit::textEdited, this, [this, onEdited = std::move(onEdited)](const QString& t) {
        *text_ = t.toStdString();
        if (onEdited) onEdited();
    });
}

void CalcField::setLabel(const QString& label) {
    label_->setText(label);
}

void CalcField::setSuffix(const QString& suffix) {
    suffix_->setText(suffix);
    suffix_->setVisible(!suffix.isEmpty());
}

// Comparing first leaves the editor alone when nothing changed. setText would replace the text and
// move the cursor while the user types.
void CalcField::refresh() {
    const QString t = QString::fromStdString(*text_);
    if (edit_->text() != t) edit_->setText(t);
}

namespace {

// The button is the context of the connection, so the connection ends with the button. `action` is
// called without a check, so it must not be empty.
QPushButton* button(const QString& label, std::function<void()> action, const char* style) {
    auto* b = new QPushButton(label);
    b->setObjectName("calcButton_" + label);
    b->setMinimumHeight(34);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(style);
    QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

}  // namespace

QPushButton* primaryButton(const QString& label, std::function<void()> action) {
    return button(label, std::move(action),
                  "QPushButton { background: #3F51B5; color: white; border: none; border-radius: 6px; "
                  "font-weight: 600; } QPushButton:pressed { background: #FFC107; color: black; }");
}

QPushButton* secondaryButton(const QString& label, std::function<void()> action) {
    return button(label, std::move(action),
                  "QPushButton { background: white; color: #3F51B5; border: 1px solid #3F51B5; "
                  "border-radius: 6px; font-weight: 600; } QPushButton:pressed { background: #FFF8E1; }");
}

// Each chip's id is its index in `labels`, and that index is what onChosen receives.
ChipRow::ChipRow(const QStringList& labels, std::function<void(int)> onChosen, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < labels.size(); ++i) {
        auto* c = new QPushButton(labels[i]);
        c->setObjectName("chip_" + labels[i]);
        c->setCheckable(true);
        c->setStyleSheet(
            "QPushButton { border: 1px solid #BDBDBD; border-radius: 14px; padding: 4px 12px; background: "
            "white; }"
            "QPushButton:checked { background: #C5CAE9; border-color: #3F51B5; }");
        group_->addButton(c, i);
        row->addWidget(c);
    }
    row->addStretch(1);
    // With an exclusive group, checking one chip unchecks the others, and clicking the checked
    // chip does not uncheck it.
    group_->setExclusive(true);
    // idClicked comes only from clicks, so setSelected, which uses setChecked, never calls
    // onChosen.
    connect(group_, &QButtonGroup::idClicked, this,
            [onChosen = std::move(onChosen)](int id) { onChosen(id); });
}

// An index with no chip, such as -1 from an unknown label, leaves the current choice as it was.
void ChipRow::setSelected(int index) {
    if (auto* b = group_->button(index)) b->setChecked(true);
}

QPushButton* ChipRow::chip(int index) const {
    return qobject_cast<QPushButton*>(group_->button(index));
}

QLabel* resultLabel() {
    auto* l = new QLabel;
    l->setObjectName("resultText");
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setStyleSheet("font-family: monospace; font-size: 10pt;");
    return l;
}

QWidget* labelled(const QString& label, QWidget* control) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    auto* l = new QLabel(label);
    l->setStyleSheet("color: #616161; font-size: 8pt;");
    col->addWidget(l);
    col->addWidget(control);
    return w;
}

QVBoxLayout* pageColumn(QWidget* page) {
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    return col;
}

}  // namespace korvex
