/*
 * Shows the example page: a column of rows, each either loading a bundled example file or running
 * an action through the `OthersTabCallbacks`, plus an error line and a Back button. `isLoading_`
 * and `errorText_` are the state that `rebuildRows` redraws from, so every change to them is
 * followed by a rebuild. A row that reads a file sets the screen loading and rebuilds the rows
 * busy and disabled. The file is then read on the next event-loop turn; success hands it to the
 * callback its key picks and closes, while failure shows the message and rebuilds the rows enabled
 * again. The converter and Z2P_E rows read no file here and close at once.
 */
#include "shell/example_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "common/shell_icons.h"
#include "common/theme.h"
#include "common/title_bar.h"
#include "shell/example_files.h"
#include "shell/page_frame.h"

namespace korvex {

namespace {

using namespace shell_colors;

// `key` picks both the action taken on click and the badge's colour and icon; `asset` is empty for
// the rows whose action reads no file on this screen.
struct ExampleRow {
    const char* key;
    QString asset;
    const char* title;
    const char* subtitle;
};

// A static array: each `ExampleRowButton` keeps a reference to one of its elements, which stays
// valid for the whole run.
const ExampleRow kExamples[] = {
    {"plot", example_assets::kB71Duplexer, "B71 duplexer S3P plot and markers",
     "Plot, B71 Dux S3P and markers "},
    {"duplexer_summary",
     {},
     "Duplexer data table creation",
     "Converter: Load 4 S3P then run SNP \u25BA Data"},
    {"simulator_ideal_s1p_lb", example_assets::kLbAntenna, "LB Antenna matching (S1P)",
     "Simulator: S1P Tune 845MHz, L/C Ideal"},
    {"simulator_ideal", example_assets::kTwoPortLine, "50 ohm matching for RF line (S2P)",
     "Simulator, S2P Tune 2150MHz, L/C Ideal"},
    {"simulator_ideal_z2pe", {}, "GaN HEMT matching (Z2P_E)", "Simulator, Z2P_E Tune 4GHz, MLIN Ideal"},
    {"simulator_ideal_wifi_bpf", example_assets::kWifiBpf, "2.4GHz WiFi BPF matching (S2P)",
     "Simulator: S2P Tune 2.442GHz, MLIN Ideal"},
};

// One example: a badge, the title over the subtitle, and an arrow or a busy indicator.
class ExampleRowButton : public QAbstractButton {
  public:
    // While busy, a child timer turns the arc 30 degrees every 80 ms, a full turn in 12 ticks (960
    // ms); it stops with the button.
    ExampleRowButton(const ExampleRow& row, bool busy) : row_(row), busy_(busy) {
        setText(QString::fromUtf8(row.title));
        setFixedHeight(64);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        if (busy_) {
            auto* spin = new QTimer(this);
            connect(spin, &QTimer::timeout, this, [this] {
                angle_ = (angle_ + 30) % 360;
                update();
            });
            spin->start(80);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pressed fill wins over the hover fill; a disabled row gets neither.
        if (isEnabled() && isDown())
            p.fillRect(rect(), QColor(0xFF, 0xC1, 0x07, 115));
        else if (isEnabled() && underMouse())
            p.fillRect(rect(), QColor(0, 0, 0, 10));
        // The badge is centred 36 px in: the 16 px margin plus its 20 px radius.
        paintIconBadge(p, icon(), QPointF(16 + 20, height() / 2.0), 20, 22, color(), 0.12);

        // The text column starts after margin, badge and gap (16 + 40 + 16 = 72). It ends 40 px
        // short of the right edge, leaving room for the 18 px end icon and its 16 px margin.
        const double left = 16 + 40 + 16, right = width() - 16 - 24;
        QFont tf(themeFontFamily()), sf(themeFontFamily());
        tf.setPixelSize(14), tf.setWeight(QFont::Bold);
        sf.setPixelSize(11), sf.setWeight(QFont::Medium);
        const QFontMetricsF tm(tf), sm(sf);
        // Centres both lines with 2 px between them; with line heights 17 and 13 on the 64 px row,
        // top = (64 − 17 − 13 − 2) / 2 = 16.
        const double top = (height() - tm.height() - sm.height() - 2) / 2;
        p.setFont(tf);
        p.setPen(isEnabled() ? QColor(0, 0, 0, 222) : QColor(0, 0, 0, 97));
        p.drawText(QPointF(left, top + tm.ascent()), tm.elidedText(text(), Qt::ElideRight, right - left));
        p.setFont(sf);
        p.setPen(QColor(0x75, 0x75, 0x75));
        p.drawText(QPointF(left, top + tm.height() + 2 + sm.ascent()),
                   sm.elidedText(QString::fromUtf8(row_.subtitle), Qt::ElideRight, right - left));
        const QRectF end(width() - 16 - 18, height() / 2.0 - 9, 18, 18);
        if (busy_) {
            p.setPen(QPen(kIndigo, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt measures arcs in sixteenths of a degree; the negated start moves the 270-degree
            // arc clockwise as `angle_` grows.
            p.drawArc(end.adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
        } else {
            paintShellIcon(p, ShellIcon::arrowForward, end, QColor(0x9E, 0x9E, 0x9E));
        }
    }

  private:
    QString key() const { return QString::fromUtf8(row_.key); }
    // "plot" is blue, "duplexer_summary" deep purple, and every other key, that is each simulator
    // row, purple.
    QColor color() const {
        if (key() == "plot") return kBlue;
        return key() == "duplexer_summary" ? kDeepPurple : kPurple;
    }
    ShellIcon icon() const {
        if (key() == "plot") return ShellIcon::risingChart;
        return key() == "duplexer_summary" ? ShellIcon::twoArrows : ShellIcon::equaliser;
    }

    const ExampleRow& row_;
    bool busy_;
    int angle_ = 0;
};

}  // namespace

// Builds the fixed parts of the page; the rows themselves come from `rebuildRows`, called last.
ExampleScreen::ExampleScreen(OthersTabCallbacks cb, std::function<void()> close, AssetStore& assets,
                             QWidget* parent)
    : QWidget(parent), callbacks(std::move(cb)), onClose(std::move(close)), assets_(assets) {
    setObjectName("exampleScreen");
    titleBar_ = new TitleBar("Example", ShellIcon::house);
    QVBoxLayout* col = buildPageWithAppBar(this, titleBar_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(6);
    auto* intro = new QLabel("Test with bundled example files");
    intro->setStyleSheet("font-size: 13px; color: #757575;");
    body->addWidget(intro);
    error_ = new QLabel;
    error_->setObjectName("exampleError");
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet("font-size: 12px; color: #F44336;");
    error_->hide();
    body->addWidget(error_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    body->addLayout(rows_);
    body->addStretch(1);
    auto* back = new QPushButton(shellIcon(ShellIcon::arrowBack, 18, kIndigo), "Back");
    back->setObjectName("exampleBack");
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(
        "QPushButton { color: #3F51B5; background: rgba(63,81,181,30); border: none;"
        " border-radius: 18px; padding: 8px 18px; font-weight: 600; }"
        "QPushButton:pressed { background: rgba(255,193,7,115); }");
    connect(back, &QPushButton::clicked, this, &ExampleScreen::_close);
    auto* backRow = new QHBoxLayout;
    backRow->addStretch(1);
    backRow->addWidget(back);
    body->addLayout(backRow);
    col->addLayout(body, 1);
    rebuildRows();
}

void ExampleScreen::rebuildRows() {
    // The tapped row may be the one being replaced: it goes once its click has been handled.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // Hidden and unnamed at once, so the old row neither shows nor is found by its
        // "exampleRow:" name before it is deleted.
        item->widget()->hide();
        item->widget()->setObjectName(QString());
        item->widget()->deleteLater();
        delete item;
    }
    for (const ExampleRow& row : kExamples) {
        const QString key = QString::fromUtf8(row.key);
        // The converter example reads its own files, so its row keeps its arrow while a file loads.
        auto* b = new ExampleRowButton(row, isLoading_ && key != "duplexer_summary");
        b->setObjectName("exampleRow:" + key);
        // While a file loads every row is disabled, which backs up the guard in `_loadExample`.
        b->setEnabled(!isLoading_);
        // Key and asset are copied into the lambda because the row itself may be replaced before
        // the click is handled.
        connect(b, &QAbstractButton::clicked, this, [this, key, asset = row.asset] {
            if (key == "duplexer_summary")
                _runDuplexerSummary();
            else if (key == "simulator_ideal_z2pe")
                _runZ2PEExample();
            else
                _loadExample(asset, key);
        });
        rows_->addWidget(b);
    }
    // The error line shows only while `errorText_` holds a message; a new load clears it first.
    error_->setVisible(errorText_.has_value());
    error_->setText(errorText_.value_or(QString()));
}

void ExampleScreen::_loadExample(const QString& assetPath, const QString& actionKey) {
    // A second load while one is under way is ignored.
    if (isLoading_) return;
    isLoading_ = true;
    errorText_.reset();
    rebuildRows();
    // The busy rows are drawn before the file is read.
    QPointer<ExampleScreen> self(this);
    // Deferred with a zero-delay timer so the rebuilt busy rows are painted first. `self` becomes
    // null if the screen is deleted before the read or during a callback.
    QTimer::singleShot(0, this, [self, assetPath, actionKey] {
        if (!self) return;
        try {
            RFFilePtr file = loadExampleFile(self->assets_, assetPath);
            const auto& cb = self->callbacks;
            // Picks the callback by key; any key not named here, such as "plot", goes to `onPlot`.
            std::function<void(RFFilePtr)> handOn = actionKey == "simulator_ideal"          ? cb.onSimIdeal
                                                    : actionKey == "simulator_ideal_s1p_lb" ? cb.onSimS1pLb
                                                    : actionKey == "simulator_ideal_wifi_bpf"
                                                        ? cb.onSimWifiBpf
                                                        : cb.onPlot;
            // An unset callback is skipped, but the screen still closes.
            if (handOn) handOn(file);
            // Checked again because the callback may have deleted the screen.
            if (self) self->_close();
        } catch (const std::exception& e) {
            if (!self) return;
            self->errorText_ = QString("Load failed: ") + QString::fromUtf8(e.what());
            self->isLoading_ = false;
            self->rebuildRows();
        }
    });
}

// No file is read here, so there is no busy state; the callback runs and the screen closes at
// once.
void ExampleScreen::_runZ2PEExample() {
    if (callbacks.onSimZ2pe) callbacks.onSimZ2pe();
    _close();
}

void ExampleScreen::_runDuplexerSummary() {
    if (callbacks.onDuplexerSummary) callbacks.onDuplexerSummary();
    _close();
}

// Closing is left entirely to the owner's `onClose`; the screen does not hide itself.
void ExampleScreen::_close() {
    if (onClose) onClose();
}

}  // namespace korvex
