/*
 * Lets the user make a demo title slide. A popup dialog asks for a topic, and a non-blank accepted
 * topic opens a DemoTitleSlide over the caller's window. showDemoTopicDialog then waits in a local
 * event loop until the slide object is destroyed. The slide paints a background image stretched to
 * its size, or a flat fill when the image is missing. Over it go the topic, wrapped in a block
 * whose font scales with the width, an accent bar and a page marker. Next and close both call
 * closeScreen. Button positions and the scaled image are recomputed on every resize.
 */
#include "converter/demo_title_slide.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvex {

namespace {

// Assets are found next to the executable, not in the working directory.
QString assetPath(const char* name) {
    return QCoreApplication::applicationDirPath() + "/assets/icon/" + name;
}

// A small blue radio, drawn, for when the program icon cannot be loaded.
QPixmap radioIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x15, 0x65, 0xC0);
    p.setPen(QPen(blue, 2));
    p.drawLine(8, 11, 22, 4);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(3, 11, 26, 17), 3, 3);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(11, 19.5), 5, 5);
    p.drawRect(QRectF(19, 15, 7, 2));
    p.drawRect(QRectF(19, 20, 7, 2));
    return pm;
}

}  // namespace

// The size is 5.5% of the width, clamped to 32..56. A width of 800 gives 44, 400 gives 22 and is
// raised to 32, and 1200 gives 66 and is cut to 56.
double DemoTitleSlide::titleFontSize(double width) {
    return std::clamp(0.055 * width, 32.0, 56.0);
}

// The background is loaded once from disk and stays null if the file is missing. The buttons get
// their positions in resizeEvent.
DemoTitleSlide::DemoTitleSlide(QString topic, QWidget* anyWidgetInWindow)
    : FullWindowScreen(anyWidgetInWindow),
      topic_(std::move(topic)),
      background_(assetPath("demo_slide_bg.jpg")) {
    setObjectName("demoTitleSlide");
    auto* next = new QPushButton(QString::fromUtf8("Next \u2192"), this);
    next->setObjectName("demoNextButton");
    next->setStyleSheet(
        "QPushButton { background: #1565C0; color: white; border-radius: 10px; padding: 8px 18px; "
        "font-weight: bold; }");
    connect(next, &QPushButton::clicked, this, &FullWindowScreen::closeScreen);
    next_ = next;
    auto* close = new QToolButton(this);
    close->setObjectName("demoCloseButton");
    close->setText(QString::fromUtf8("\u2715"));
    close->setToolTip("Close");
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedSize(36, 36);
    close->setStyleSheet(
        "QToolButton { background: rgba(255, 255, 255, 220); border: 1px solid #E0E0E0; border-radius: 18px; "
        "color: #424242; font-size: 16px; }"
        "QToolButton:hover { background: white; }");
    connect(close, &QToolButton::clicked, this, &FullWindowScreen::closeScreen);
    close_ = close;
}

void DemoTitleSlide::resizeEvent(QResizeEvent* e) {
    FullWindowScreen::resizeEvent(e);
    // adjustSize runs first so Next has its real width before it is placed 40 px from the right
    // and 32 px from the bottom. Close sits 16 px in from the top-right corner.
    next_->adjustSize();
    next_->move(width() - 40 - next_->width(), height() - 32 - next_->height());
    close_->move(width() - close_->width() - 16, 16);
    // Stretched once per size, not on every paint.
    scaledBackground_ = background_.isNull()
                            ? QPixmap()
                            : background_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DemoTitleSlide::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double W = width();
    const double H = height();
    if (!scaledBackground_.isNull())
        p.drawPixmap(0, 0, scaledBackground_);
    else
        p.fillRect(rect(), QColor(0xE8, 0xEA, 0xF6));
    QFont f = font();
    f.setPixelSize(static_cast<int>(std::lround(titleFontSize(W))));
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    // The text block starts at 4% of the width and 32% of the height and is 58% of the width wide.
    const double x = 0.04 * W;
    const double y = 0.32 * H;
    const double w = 0.58 * W;
    // Lines wrap within the block's width and grow downwards, 1.3 times the font size apart.
    QTextLayout layout(topic_, f);
    layout.beginLayout();
    double ty = 0;
    const double lineHeight = f.pixelSize() * 1.3;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(w);
        line.setPosition(QPointF(0, ty));
        ty += lineHeight;
    }
    layout.endLayout();
    p.setPen(QColor(0x1A, 0x23, 0x7E));
    layout.draw(&p, QPointF(x, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x15, 0x65, 0xC0));
    // The accent bar sits 14 px below the last line, so it moves down as the topic wraps onto more
    // lines.
    p.drawRoundedRect(QRectF(x, y + ty + 14, 80, 5), 3, 3);
    p.setPen(QColor(0x75, 0x75, 0x75));
    QFont small = font();
    small.setPointSizeF(9);
    p.setFont(small);
    p.drawText(QPointF(40, H - 40), "1 / 1");
}

void showDemoTopicDialog(QWidget* window) {
    // exec spins the event loop, so the caller's window may be destroyed while the dialog is open.
    // The QPointer shows that before the slide uses it as a parent.
    QPointer<QWidget> caller = window;
    QDialog dialog(window);
    dialog.setWindowTitle("Demo Slide Topic");
    // A popup closes, without a topic, when the user presses anywhere outside it.
    dialog.setWindowFlags(Qt::Popup);
    dialog.setObjectName("demoTopicDialog");
    dialog.setStyleSheet(
        "#demoTopicDialog { background: white; border: 1px solid #BDBDBD; border-radius: 8px; }");
    auto* v = new QVBoxLayout(&dialog);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    const QPixmap pm(assetPath("korvex_ico.png"));
    if (!pm.isNull())
        icon->setPixmap(pm.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        icon->setPixmap(radioIcon());
    head->addWidget(icon);
    auto* title = new QLabel("Demo Slide Topic");
    title->setStyleSheet("font-weight: bold; font-size: 12pt;");
    head->addWidget(title, 1);
    v->addLayout(head);
    auto* body = new QWidget;
    body->setFixedWidth(420);
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->addWidget(new QLabel("Enter the topic for your demo presentation:"));
    auto* field = new QLineEdit;
    field->setObjectName("demoTopicField");
    field->setPlaceholderText("e.g. How to use de-embedding feature");
    bv->addWidget(field);
    v->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    auto* create = new QPushButton("Create Slide");
    create->setObjectName("createSlideButton");
    create->setStyleSheet(
        "QPushButton { background: #1565C0; color: white; border-radius: 6px; padding: 4px 12px; }");
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    v->addLayout(buttons);
    QString topic;
    // accept captures field, topic and dialog by reference. They all live on this stack frame,
    // which lasts through exec.
    const auto accept = [&] {
        const QString t = field->text().trimmed();
        if (t.isEmpty()) return;  // a blank topic keeps the dialog open
        topic = t;
        dialog.accept();
    };
    // Return in the field presses the default button: "Create Slide", never "Cancel", so a blank
    // topic leaves the dialog open whichever way it is confirmed.
    create->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(create, &QPushButton::clicked, &dialog, accept);
    field->setFocus();
    const int answer = dialog.exec();
    // Nothing opens on Cancel, on a click outside the popup, when the topic is blank or when the
    // caller is gone.
    if (answer != QDialog::Accepted || topic.isEmpty() || !caller) return;
    auto* slide = new DemoTitleSlide(topic, caller);
    slide->show();
    // Blocks the caller until the slide object is destroyed.
    QEventLoop loop;
    QObject::connect(slide, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace korvex
