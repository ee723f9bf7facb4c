#include "common/chart_font_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "rf/number_text.h"

namespace korvex {

namespace {

const char* kStyleNames[] = {"Regular", "Bold", "Italic", "Bold Italic"};

QLabel* heading(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("color: grey; font-size: 11px;");
    return l;
}

}  // namespace

QFont fontOf(const ChartFontStyle& style) {
    QFont f;
    f.setFamilies({QString::fromStdString(style.family), "Liberation Sans", "DejaVu Sans"});
    // Sizes are logical pixels and may have decimals; Qt takes fractional sizes only in points.
    f.setPointSizeF(std::max(0.5, style.size) * 0.75);
    f.setWeight(style.bold ? QFont::Bold : QFont::Medium);
    f.setItalic(style.italic);
    return f;
}

const QStringList& ChartFontDialog::families() {
    static const QStringList f{"Arial",        "Arial Black",    "Calibri",
                               "Cambria",      "Century Gothic", "Comic Sans MS",
                               "Consolas",     "Courier New",    "Franklin Gothic Medium",
                               "Georgia",      "Impact",         "Lucida Console",
                               "Segoe UI",     "Tahoma",         "Times New Roman",
                               "Trebuchet MS", "Verdana"};
    return f;
}

const QList<double>& ChartFontDialog::sizes() {
    static const QList<double> s{6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 36};
    return s;
}

ChartFontDialog::ChartFontDialog(const ChartFontStyle& current, const QString& title, QWidget* parent)
    : QDialog(parent),
      family_(current.family),
      size_(current.size),
      bold_(current.bold),
      italic_(current.italic),
      title_(title),
      familyList_(new QListWidget),
      styleList_(new QListWidget),
      sizeList_(new QListWidget),
      sizeField_(new QLineEdit),
      sample_(new QLabel) {
    setWindowTitle(QString::fromUtf8("Font Settings \u2014 ") + title);
    setFixedWidth(500);

    auto* bar = new QLabel(QString::fromUtf8("Font Settings \u2014 ") + title);
    bar->setStyleSheet("background: #1976D2; color: white; font-weight: 600; padding: 8px;");

    for (const QString& f : families()) {
        auto* item = new QListWidgetItem(f);
        QFont font(f);
        font.setPixelSize(12);
        item->setFont(font);
        item->setSizeHint(QSize(0, 28));
        familyList_->addItem(item);
    }
    familyList_->setFixedHeight(160);
    for (int i = 0; i < 4; ++i) {
        auto* item = new QListWidgetItem(kStyleNames[i]);
        QFont font;
        font.setPixelSize(12);
        font.setWeight(i % 2 ? QFont::Bold : QFont::Medium);
        font.setItalic(i >= 2);
        item->setFont(font);
        item->setSizeHint(QSize(0, 40));
        styleList_->addItem(item);
    }
    for (double s : sizes()) sizeList_->addItem(QString::fromStdString(toFixed(s, 0)));
    sizeList_->setFixedHeight(130);
    sizeField_->setFixedHeight(26);
    sizeField_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), sizeField_));
    sizeField_->setText(QString::fromStdString(toFixed(size_, 0)));

    const QString listStyle =
        "QListWidget::item { color: rgba(0,0,0,222); background: white; }"
        "QListWidget::item:selected { color: white; background: #1976D2; }";
    for (auto* l : {familyList_, styleList_, sizeList_}) l->setStyleSheet(listStyle);

    auto* grid = new QGridLayout;
    grid->addWidget(heading("Font"), 0, 0);
    grid->addWidget(heading("Font style"), 0, 1);
    grid->addWidget(heading("Size"), 0, 2);
    grid->addWidget(familyList_, 1, 0, 2, 1);
    grid->addWidget(styleList_, 1, 1, 2, 1);
    grid->addWidget(sizeField_, 1, 2);
    grid->addWidget(sizeList_, 2, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnMinimumWidth(2, 80);

    sample_->setFixedHeight(50);
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setStyleSheet("background: white;");

    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setStyleSheet("background: #1976D2; color: white; padding: 4px 16px;");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 8);
    lay->addWidget(bar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addLayout(grid);
    body->addWidget(heading("Sample"));
    body->addWidget(sample_);
    body->addWidget(buttons);
    lay->addLayout(body);

    connect(familyList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { chooseFamily(i->text()); });
    connect(styleList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
        const int row = styleList_->row(i);
        chooseStyle(row % 2 == 1, row >= 2);
    });
    connect(sizeList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* i) { chooseSize(sizes()[sizeList_->row(i)]); });
    connect(sizeField_, &QLineEdit::textEdited, this, &ChartFontDialog::typeSize);

    refresh();
    // After the first frame the list shows the working family at its top, as far as it scrolls.
    QTimer::singleShot(0, this, [this] {
        const int row = static_cast<int>(families().indexOf(QString::fromStdString(family_)));
        if (row >= 0) familyList_->scrollToItem(familyList_->item(row), QAbstractItemView::PositionAtTop);
    });
}

void ChartFontDialog::chooseFamily(const QString& family) {
    family_ = family.toStdString();
    refresh();
}

void ChartFontDialog::chooseStyle(bool bold, bool italic) {
    bold_ = bold;
    italic_ = italic;
    refresh();
}

void ChartFontDialog::typeSize(const QString& text) {
    if (sizeField_->text() != text) sizeField_->setText(text);
    if (auto v = parseDouble(text.toStdString()); v && *v > 0) size_ = *v;
    refresh();
}

void ChartFontDialog::chooseSize(double size) {
    size_ = size;
    sizeField_->setText(QString::fromStdString(toFixed(size, 0)));
    refresh();
}

QString ChartFontDialog::sizeText() const {
    return sizeField_->text();
}

int ChartFontDialog::highlightedSizeRow() const {
    auto sel = sizeList_->selectedItems();
    return sel.isEmpty() ? -1 : sizeList_->row(sel.front());
}

void ChartFontDialog::refresh() {
    const QSignalBlocker b1(familyList_), b2(styleList_), b3(sizeList_);
    const int fam = static_cast<int>(families().indexOf(QString::fromStdString(family_)));
    familyList_->clearSelection();
    if (fam >= 0) familyList_->item(fam)->setSelected(true);
    styleList_->clearSelection();
    styleList_->item((bold_ ? 1 : 0) + (italic_ ? 2 : 0))->setSelected(true);
    sizeList_->clearSelection();
    for (int i = 0; i < sizes().size(); ++i)
        if (sizes()[i] == size_) sizeList_->item(i)->setSelected(true);

    const QFont f = fontOf(result());
    sample_->setFont(f);
    sample_->setStyleSheet("background: white; color: rgba(0,0,0,222);");
    const QString text = "AaBbYyZz  " + title_;
    sample_->setText(QFontMetrics(f).elidedText(text, Qt::ElideRight, 470));
}

std::optional<ChartFontStyle> showChartFontDialog(QWidget* parent, const ChartFontStyle& current,
                                                  const QString& title) {
    ChartFontDialog dlg(current, title, parent);
    if (dlg.exec() == QDialog::Accepted) return dlg.result();
    return std::nullopt;
}

}  // namespace korvex
