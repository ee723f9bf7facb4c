#include "common/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QPalette>

namespace korvex {

namespace {
const QColor kAmber(0xFF, 0xC1, 0x07);
}

QString themeFontFamily() {
    return QStringLiteral("Segoe UI");
}

void applyTheme(QApplication& app) {
    QFont font;
    font.setFamilies({themeFontFamily(), "Noto Sans", "DejaVu Sans", "Liberation Sans"});
    font.setPixelSize(13);  // body, medium
    font.setWeight(QFont::Medium);
    app.setFont(font);

    QPalette pal = app.palette();
    QColor highlight = kAmber;
    highlight.setAlphaF(0.3);
    pal.setColor(QPalette::Highlight, highlight);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    app.setPalette(pal);
    app.setStyleSheet(
        "QPushButton:pressed, QToolButton:pressed { background-color: rgba(255, 193, 7, 115); }");
}

void withAmberOverlay(QAbstractButton* button) {
    if (!button) return;
    const QString cls = button->metaObject()->className();
    const QString base = cls.contains("ToolButton") ? "QToolButton" : "QPushButton";
    button->setStyleSheet(button->styleSheet() +
                          QString("\n%1:pressed { background-color: rgba(255, 193, 7, 115); }").arg(base));
}

}  // namespace korvex
