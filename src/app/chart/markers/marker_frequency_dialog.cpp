/*
 * Builds the dialog that takes one marker's frequency as text. The field starts with the marker's
 * value as frequencyText writes it for the data's step, and it is selected so that the first
 * keystroke replaces it. Apply hands the raw text to the owner through applied and then closes;
 * Cancel only rejects.
 */
#include "chart/markers/marker_frequency_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/frequency_text.h"
#include "rf/number_text.h"

namespace korvex {

MarkerFrequencyDialog::MarkerFrequencyDialog(const QString& label, double ghz, double stepGhz, QWidget* parent)
    : QDialog(parent) {
    setObjectName("markerFrequencyDialog");
    setWindowTitle(QString("Set %1 Frequency (GHz)").arg(label));
    auto* col = new QVBoxLayout(this);
    field_ = new QLineEdit(QString::fromStdString(frequencyText(ghz, stepGhz, 3)));
    field_->setObjectName("markerFrequencyField");
    field_->setPlaceholderText("Enter Frequency");
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Selecting the text before focus is given lets typing replace the shown value at once.
    field_->selectAll();
    col->addWidget(field_);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* apply = buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    apply->setDefault(true);
    col->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply always closes: a text that is no frequency in range changes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The text goes out unparsed; parsing it and bounding it to the data are the receiver's
        // work.
        emit applied(field_->text());
        accept();
    });
    field_->setFocus();
}

}  // namespace korvex
