#include "common/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace korvex {

namespace {
const QColor kAmber(0xFF, 0xC1, 0x07);

// A grey handle on a paler groove. The platform's own bar draws its handle lighter than the groove,
// and on the white pages of this theme the groove then reads as the handle: at the bottom while the
// content shows its top.
QString scrollBarStyle() {
    return "QScrollBar:vertical { background: #F5F5F5; width: 12px; margin: 0; border: none; }"
           "QScrollBar:horizontal { background: #F5F5F5; height: 12px; margin: 0; border: none; }"
           "QScrollBar::handle:vertical { background: #BDBDBD; border-radius: 4px; min-height: 24px; margin: "
           "2px; }"
           "QScrollBar::handle:horizontal { background: #BDBDBD; border-radius: 4px; min-width: 24px; "
           "margin: 2px; }"
           "QScrollBar::handle:hover { background: #9E9E9E; }"
           "QScrollBar::handle:pressed { background: #757575; }"
           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: "
           "none; }"
           "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";
}
}  // namespace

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
        "QPushButton:pressed, QToolButton:pressed { background-color: rgba(255, 193, 7, 115); }" +
        scrollBarStyle());
}

void withAmberOverlay(QAbstractButton* button) {
    if (!button) return;
    const QString cls = button->metaObject()->className();
    const QString base = cls.contains("ToolButton") ? "QToolButton" : "QPushButton";
    button->setStyleSheet(button->styleSheet() +
                          QString("\n%1:pressed { background-color: rgba(255, 193, 7, 115); }").arg(base));
}

void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget && widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

}  // namespace korvex
