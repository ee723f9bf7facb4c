/*
 * Builds the side panel's small widgets: a clickable section header whose title is cut to fit, a
 * compact button style, and a Yes/No pair. The header keeps the full title apart from what its
 * label shows, and it recomputes the cut on every title, note or size change, so the label never
 * holds the only copy of the text. The Yes/No pair only reports taps, and its look follows
 * setValue alone.
 */
#include "desktop/column/column_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>

namespace korvex {

SectionHeader::SectionHeader(const QString& glyph, const QString& title, QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName("sectionHeader");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet("#sectionHeader { background: #ECEFF1; }");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    icon_ = new QLabel(glyph);
    icon_->setStyleSheet("color: #1565C0; font-size: 14px;");
    row->addWidget(icon_);
    title_ = new QLabel;
    title_->setStyleSheet("font-weight: 700; color: #263238;");
    title_->setTextFormat(Qt::PlainText);
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(title_, 0);
    note_ = new QLabel;
    note_->setStyleSheet("color: #9E9E9E; font-size: 11px;");
    row->addWidget(note_);
    row->addStretch(1);
    arrow_ = new QLabel;
    row->addWidget(arrow_);
    // Runs before setTitle so the arrow already has its glyph when elide measures it; an empty
    // arrow would leave the title a few pixels too wide.
    setExpanded(true);
    setTitle(title);
}

void SectionHeader::setTitle(const QString& title) {
    fullTitle_ = title;
    elide();
}

QString SectionHeader::title() const {
    return fullTitle_;
}

void SectionHeader::setNote(const QString& note) {
    note_->setText(note);
    elide();
}

void SectionHeader::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    elide();
}

// The title takes the room the icon, the note and the arrow leave, cut with an ellipsis.
void SectionHeader::elide() {
    // 3 * 6 is the three gaps of 6 between the four labels and 12 is the left and right margins
    // together. For example, width 300 with hints of 16, 20 and 10 gives others 76 and room 224.
    const int others =
        icon_->sizeHint().width() + note_->sizeHint().width() + arrow_->sizeHint().width() + 3 * 6 + 12;
    const int room = std::max(20, width() - others);
    // Polishing first applies the bold style sheet, so the metrics measure the font the label
    // actually draws with.
    title_->ensurePolished();
    const QString shown = title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, room);
    title_->setText(shown);
    // Fixing the label to the cut text's width keeps the note right after the title, with the
    // stretch taking the rest of the row.
    title_->setFixedWidth(title_->fontMetrics().horizontalAdvance(shown) + 2);
}

void SectionHeader::setExpanded(bool on) {
    arrow_->setText(on ? "\u25BE" : "\u25B8");
}

void SectionHeader::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
}

QPushButton* panelButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(
        "QPushButton { border: 1px solid #B0BEC5; border-radius: 3px; background: white; padding: 1px 4px;"
        " font-size: 11px; font-weight: 700; color: #263238; }"
        "QPushButton:disabled { color: #BDBDBD; border-color: #E0E0E0; background: #FAFAFA; }"
        "QPushButton:pressed { background: #FFE082; }");
    return b;
}

YesNoPair::YesNoPair(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    yes_ = new QPushButton("Yes");
    no_ = new QPushButton("No");
    for (QPushButton* b : {yes_, no_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(22);
        b->setMinimumWidth(32);
        row->addWidget(b);
    }
    // A tap only emits; the pair's look changes only when the listener calls setValue.
    connect(yes_, &QPushButton::clicked, this, [this] { emit tapped(true); });
    connect(no_, &QPushButton::clicked, this, [this] { emit tapped(false); });
    setValue(true);
}

void YesNoPair::setValue(bool on) {
    value_ = on;
    const QString active = QString(
                               "QPushButton { background: %1; color: white; font-weight: 700; border: none;"
                               " padding: 0 6px; }")
                               .arg(kPanelAccent.name());
    const QString idle = "QPushButton { background: #E0E0E0; color: #616161; border: none; padding: 0 6px; }";
    yes_->setStyleSheet(on ? active : idle);
    no_->setStyleSheet(on ? idle : active);
}

}  // namespace korvex
