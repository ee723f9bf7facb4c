/*
 * Shows a modal dialog of three flat buttons, one for each insertion mode. Clicking a button
 * stores its mode in choice_ and accepts the dialog. ask runs the dialog with exec and returns the
 * stored mode, or nothing when it is closed any other way.
 */
#include "utils/load_to_simulator_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace korvex {

LoadToSimulatorDialog::LoadToSimulatorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("loadToSimulatorDialog");
    setWindowTitle("Load to Simulator");
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel("Load to Simulator");
    title->setStyleSheet("font-weight: 700; font-size: 12pt;");
    col->addWidget(title);
    // Builds one option button; in Qt button text, && shows a literal ampersand.
    auto option = [&](const QString& text, QStyle::StandardPixmap icon, SimulatorInsertionMode mode,
                      const char* name) {
        auto* b = new QPushButton(style()->standardIcon(icon), text);
        b->setObjectName(name);
        b->setFlat(true);
        b->setStyleSheet("QPushButton { text-align: left; padding: 8px 12px; }");
        connect(b, &QPushButton::clicked, this, [this, mode] {
            choice_ = mode;
            accept();
        });
        col->addWidget(b);
        return b;
    };
    auto* replace = option("1. Clear && Replace All", QStyle::SP_TrashIcon, SimulatorInsertionMode::replace,
                           "optionReplace");
    // The destructive choice carries a red icon.
    QPixmap red = style()->standardIcon(QStyle::SP_TrashIcon).pixmap(20, 20);
    QPainter p(&red);
    // SourceIn keeps the icon's alpha and fills it with one flat colour, so the trash shape turns
    // solid red.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(red.rect(), QColor(0xE5, 0x39, 0x35));
    // The painter must end before the pixmap is handed to the icon.
    p.end();
    replace->setIcon(QIcon(red));
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #E0E0E0;");
    col->addWidget(line);
    option("2. Add near Port 1 (Start)", QStyle::SP_MediaSkipBackward, SimulatorInsertionMode::addToPort1,
           "optionPort1");
    option("3. Add near Port 2 (End)", QStyle::SP_MediaSkipForward, SimulatorInsertionMode::addToPort2,
           "optionPort2");
}

std::optional<SimulatorInsertionMode> LoadToSimulatorDialog::ask(QWidget* parent) {
    LoadToSimulatorDialog dlg(parent);
    // Escape or closing the window rejects, and then no choice is returned.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.choice();
}

}  // namespace korvex
