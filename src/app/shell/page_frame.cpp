#include "shell/page_frame.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/global_drawer.h"
#include "shell/shell_icons.h"

namespace korvex {

QVBoxLayout* buildPageWithAppBar(QWidget* page, QWidget* leading, const QString& title) {
    markAsPage(page);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName("appBar");
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(leading);
    auto* label = new QLabel(title);
    label->setObjectName("appBarTitle");
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("font-size: 18px; font-weight: 700; color: black;");
    row->addWidget(label, 1);
    row->addWidget(getGlobalAppBarActions());
    col->addWidget(bar);
    return col;
}

QPixmap programIconPixmap(int size, ShellIcon standIn, const QColor& color) {
    const QPixmap image(QCoreApplication::applicationDirPath() + "/assets/icon/korvex_ico.png");
    if (image.isNull()) return shellIconPixmap(standIn, size, color);
    return image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace korvex
