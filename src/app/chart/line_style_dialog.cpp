/*
 * Builds a dialog that edits one data set's line colour and dash pattern on its own copies. The
 * constructor lays out a grid of colour swatches, one row per entry of lineStyleChoices(), a reset
 * link and Cancel/Apply buttons. Each swatch, mark or label click writes color_ or pattern_ and
 * then calls refresh(). refresh() redraws every swatch, mark and sample from those two fields, so
 * the buttons never keep selection state of their own. Apply and Cancel only close the dialog
 * through accept() and reject().
 */
#include "chart/line_style_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/file_list_model.h"
#include "chart/line_style_widgets.h"

namespace korvex {

LineStyleDialog::LineStyleDialog(int index, QColor paletteColor, QColor color,
                                 std::optional<std::vector<int>> pattern, std::vector<int> defaultPattern,
                                 QWidget* parent)
    : QDialog(parent),
      paletteColor_(paletteColor),
      color_(color),
      pattern_(std::move(pattern)),
      defaultPattern_(std::move(defaultPattern)) {
    setObjectName("lineStyleDialog");
    // index is zero-based and the title counts from one: index 0 gives "D1".
    const QString title = QString::fromUtf8("Edit Line Style  \u2013  D%1").arg(index + 1);
    setWindowTitle(title);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 8);
    auto* heading = new QLabel(title);
    heading->setStyleSheet("font-size: 14px;");
    col->addWidget(heading);

    auto* colorTitle = new QLabel("Color");
    colorTitle->setStyleSheet("font-size: 12px; font-weight: 600;");
    col->addWidget(colorTitle);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    // Swatches go nine to a row: i = 10 lands in row 1, column 1.
    for (std::size_t i = 0; i < kLineStyleSwatches.size(); ++i) {
        auto* sw = new QPushButton;
        sw->setObjectName(QString("swatch%1").arg(i));
        sw->setFixedSize(24, 24);
        const QColor c = QColor::fromRgba(kLineStyleSwatches[i]);
        // Each lambda holds its own colour by value, and the dialog as context disconnects it when
        // the dialog goes.
        connect(sw, &QPushButton::clicked, this, [this, c] {
            color_ = c;
            refresh();
        });
        grid->addWidget(sw, static_cast<int>(i / 9), static_cast<int>(i % 9));
        swatches_.push_back(sw);
    }
    // The stretch after the ninth column keeps the swatches packed to the left rather than spread
    // over the width.
    grid->setColumnStretch(9, 1);
    col->addLayout(grid);

    auto* styleTitle = new QLabel("Line Style");
    styleTitle->setStyleSheet("font-size: 12px; font-weight: 600;");
    col->addWidget(styleTitle);
    for (const auto& choice : lineStyleChoices()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 4);
        auto* mark = new QPushButton;
        mark->setObjectName(QString("styleMark_%1").arg(choice.label));
        mark->setFixedSize(16, 16);
        auto* label = new QPushButton(choice.label);
        label->setFlat(true);
        label->setStyleSheet("QPushButton { border: none; font-size: 12px; text-align: left; }");
        auto* sample = new LineSampleWidget(false);
        sample->setFixedSize(60, 8);
        // The choice's pattern is copied into the lambda, so a click stores that pattern and not a
        // reference into the list.
        const auto p = choice.pattern;
        // The same handler serves the round mark and the flat label, so a click on either selects
        // the row.
        auto choose = [this, p] {
            pattern_ = p;
            refresh();
        };
        connect(mark, &QPushButton::clicked, this, choose);
        connect(label, &QPushButton::clicked, this, choose);
        row->addWidget(mark);
        row->addSpacing(8);
        row->addWidget(label);
        row->addSpacing(12);
        row->addWidget(sample);
        row->addStretch(1);
        col->addLayout(row);
        marks_.push_back(mark);
        samples_.push_back(sample);
    }
    col->addSpacing(8);
    auto* reset = new QPushButton("Reset to default");
    reset->setObjectName("resetLineStyle");
    reset->setFlat(true);
    reset->setStyleSheet("QPushButton { border: none; color: #3F51B5; font-size: 11px; text-align: left; }");
    // Reset leaves pattern_ empty, and refresh() then ticks whichever choice equals
    // defaultPattern_.
    connect(reset, &QPushButton::clicked, this, [this] {
        color_ = paletteColor_;
        pattern_.reset();
        refresh();
    });
    col->addWidget(reset, 0, Qt::AlignLeft);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("lineStyleCancel");
    auto* apply = new QPushButton("Apply");
    apply->setObjectName("lineStyleApply");
    apply->setStyleSheet(
        "QPushButton { background: #3F51B5; color: white; border-radius: 4px; padding: 4px 14px; }");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(apply);
    col->addLayout(actions);
    // 300 plus the 16-pixel left and right margins set above.
    setFixedWidth(300 + 32);
    // Run once before showing, so the starting colour and pattern are already ticked.
    refresh();
}

void LineStyleDialog::refresh() {
    // swatches_ and kLineStyleSwatches share indices because both come from the same loop.
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        const QColor c = QColor::fromRgba(kLineStyleSwatches[i]);
        // Compares the full RGBA value, alpha included; a colour matching no swatch leaves every
        // swatch unticked.
        const bool chosen = c.rgba() == color_.rgba();
        swatches_[i]->setProperty("chosen", chosen);
        swatches_[i]->setText(chosen ? QString::fromUtf8("\u2713") : QString());
        swatches_[i]->setStyleSheet(
            QString("QPushButton { background: %1; color: white; font-size: 12px; font-weight: "
                    "700; border-radius: 12px; border: %2; padding: 0; }")
                .arg(c.name(), chosen ? "2.5px solid black" : "1px solid #BDBDBD"));
    }
    const auto& choices = lineStyleChoices();
    // marks_[i] and samples_[i] belong to choices[i] only because the constructor built them in
    // the order lineStyleChoices() returned.
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        // With no pattern of its own the set is drawn with defaultPattern_, so that is what the
        // marks are compared with.
        const bool chosen = _dashEqual(choices[i].pattern, pattern_.value_or(defaultPattern_));
        marks_[i]->setProperty("chosen", chosen);
        marks_[i]->setText(chosen ? QString::fromUtf8("\u2713") : QString());
        marks_[i]->setStyleSheet(
            chosen ? "QPushButton { background: #2196F3; color: white; border: 2px solid #2196F3; "
                     "border-radius: 8px; font-size: 9px; padding: 0; }"
                   : "QPushButton { background: white; border: 1px solid #9E9E9E; border-radius: "
                     "8px; padding: 0; }");
        // Every sample shows its own choice in the current colour; a choice without a pattern gets
        // an empty vector.
        samples_[i]->setStyle(color_, choices[i].pattern.value_or(std::vector<int>{}));
    }
}

}  // namespace korvex
