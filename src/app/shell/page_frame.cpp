/*
 * Makes a page a white, filled background with a column that has no margins or spacing and the
 * title bar on top; the column is returned so callers add the body below the bar.
 */
#include "shell/page_frame.h"

#include <QVBoxLayout>

#include "common/title_bar.h"

namespace korvex {

QVBoxLayout* buildPageWithAppBar(QWidget* page, TitleBar* bar) {
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    return col;
}

}  // namespace korvex
