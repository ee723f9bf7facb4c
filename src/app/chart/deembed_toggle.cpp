#include "chart/deembed_toggle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace korvex {

DeembedToggleGroup::DeembedToggleGroup(QWidget* parent) : QWidget(parent) {
    setObjectName("deembedGroup");
    setToolTip("Enable / disable de-embedding");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    check_ = new QCheckBox;
    check_->setObjectName("deembedSwitch");
    check_->setFixedSize(18, 18);
    check_->setToolTip("Enable / disable de-embedding");
    button_ = new QPushButton("De-embed");
    button_->setObjectName("deembedButton");
    button_->setFixedHeight(26);
    h->addWidget(check_);
    h->addWidget(button_);
    connect(check_, &QCheckBox::clicked, this, &DeembedToggleGroup::enabledToggled);
    connect(button_, &QPushButton::clicked, this, &DeembedToggleGroup::panelToggleRequested);
}

void DeembedToggleGroup::refresh(const ChartDeembedState& s, bool panelOpen) {
    {
        const QSignalBlocker block(check_);
        check_->setChecked(s.deembedEnabled);
    }
    QString label = "De-embed";
    QString hint = "Click to open De-embedding panel";
    QString border = "1px solid #9E9E9E";
    QString text = "black";
    if (s.deembedResetWarning) {
        label = QString::fromUtf8("De-embed \u26A0");
        hint = "De-embedding was reset. Open panel and press Apply again.";
        border = "1.5px solid #FF9800";
        text = "#E65100";
    } else if (s.deembedEnabled && s.deembedApplied) {
        label = QString::fromUtf8("De-embed \u2713");
        hint = QString::fromUtf8("De-embedding applied \u2014 click to toggle panel");
        border = "1.5px solid #3F51B5";
    }
    QString fill = "white";
    if (s.deembedResetWarning)
        fill = "#FFF3E0";
    else if (panelOpen)
        fill = "#E8EAF6";
    else if (s.deembedApplied)
        fill = "#F3F4FB";
    button_->setText(label);
    button_->setToolTip(hint);
    button_->setStyleSheet(QString("QPushButton { background: %1; border: %2; border-radius: 6px; color: %3; "
                                   "padding: 0 8px; font-weight: 600; }"
                                   "QPushButton:pressed { background: rgba(255, 193, 7, 115); }")
                               .arg(fill, border, text));
}

}  // namespace korvex
