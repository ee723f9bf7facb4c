#include "common/title_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <future>
#include <mutex>

#include "common/shell_icons.h"

namespace korvex {

namespace {

const QColor kNearBlack(0, 0, 0, 222);

}  // namespace

namespace {

// The program's icon image, read once per process: every tab's title bar shows it, and the Home
// tab's is on the window's first frame. Reading it is most of a title bar's cost, so the start can
// have it read on another thread while the window is being built.
std::shared_future<QImage>& programIconImage() {
    static std::shared_future<QImage> image;
    return image;
}

std::once_flag programIconStarted;

void startProgramIcon(std::launch how) {
    std::call_once(programIconStarted, [how] {
        const QString path = QCoreApplication::applicationDirPath() + "/assets/icon/korvex_ico.png";
        // The pixel format a pixmap of the image would take, so that the scaled icon is the same.
        programIconImage() = std::async(how, [path] {
                                 return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                             }).share();
    });
}

}  // namespace

void preloadProgramIcon() {
    startProgramIcon(std::launch::async);
}

QPixmap programIconPixmap(int size, ShellIcon standIn, const QColor& color) {
    startProgramIcon(std::launch::deferred);
    const QImage& image = programIconImage().get();
    if (image.isNull()) return shellIconPixmap(standIn, size, color);
    return QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TitleBar::TitleBar(const QString& title, ShellIcon standIn, QWidget* parent) : QWidget(parent) {
    setObjectName("titleBar");
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    icon_ = new QToolButton;
    icon_->setObjectName("programIcon");
    icon_->setToolTip(QString::fromUtf8("Korvex \u00B7 Tap to create demo slide"));
    icon_->setAutoRaise(true);
    icon_->setFixedSize(kHeight, kHeight);
    icon_->setIconSize(QSize(kIconSize, kIconSize));
    icon_->setIcon(QIcon(programIconPixmap(kIconSize, standIn, shell_colors::kIndigo)));
    icon_->setCursor(Qt::PointingHandCursor);
    icon_->setStyleSheet(
        "QToolButton { border: none; border-radius: 28px; }"
        "QToolButton:pressed { background: rgba(255,193,7,115); }");
    connect(icon_, &QToolButton::clicked, this, [this] {
        if (actions_.onIconTap) actions_.onIconTap(page());
    });

    title_ = new QLabel(title);
    title_->setObjectName("screenTitle");
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet("font-size: 18px; font-weight: 700; color: black;");
    title_->installEventFilter(this);

    menu_ = new QToolButton;
    menu_->setObjectName("menuAction");
    menu_->setToolTip("Menu");
    menu_->setIcon(shellIcon(ShellIcon::menu, 24, kNearBlack));
    menu_->setIconSize(QSize(24, 24));
    menu_->setFixedSize(48, 48);
    menu_->setAutoRaise(true);
    menu_->setStyleSheet(
        "QToolButton { border: none; border-radius: 24px; }"
        "QToolButton:hover { background: rgba(0,0,0,20); }"
        "QToolButton:pressed { background: rgba(255,193,7,115); }");
    connect(menu_, &QToolButton::clicked, this, [this] {
        if (actions_.onMenu) actions_.onMenu(page());
    });

    // Equal side columns keep the title centred whatever the two sides hold.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 4, 0);
    grid->setSpacing(0);
    auto* left = new QHBoxLayout;
    left->addWidget(icon_);
    left->addStretch(1);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(4);
    trailing_->addStretch(1);
    trailing_->addWidget(menu_);
    grid->addLayout(left, 0, 0);
    grid->addWidget(title_, 0, 1, Qt::AlignCenter);
    grid->addLayout(trailing_, 0, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

void TitleBar::addTrailing(QWidget* w) {
    trailing_->insertWidget(trailing_->indexOf(menu_), w);
}

QWidget* TitleBar::page() {
    return parentWidget() ? parentWidget() : window();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit titleClicked();
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvex
