/*
 * Builds the instrument panel: a help icon whose bubble shows on hover, a GPIB address with
 * connect and disconnect, a status dot and label, a file name, image saves, and an S-parameter
 * save with its format and ports. refresh redraws every control from the service's state, and the
 * service sends that state on each change. A save picks a free file name in the explorer's folder
 * and counts names still being saved in pending_ as taken, then waits on the service's future.
 * Results reach the message line through hooks_ as the later part of the step that started them.
 */
#include "desktop/vna_section.h"

#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/saves_under_way.h"
#include "desktop/fs_paths.h"
#include "explorer/instrument_file_names.h"

namespace korvex {

namespace {

// Colours for the status dot and label, chosen by dotColour and statusColour.
const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kDarkGreen(0x2E, 0x7D, 0x32);

QString ellipsis() {
    // Built from UTF-8, so the single ellipsis character comes through whatever the source's
    // encoding.
    return QString::fromUtf8("\u2026");
}

// " [tag]" unless the tag says nothing (none, or the bridge that served the request).
QString tagSuffix(const std::optional<QString>& option) {
    // An empty optional, an empty tag and "python-bridge" all give an empty string; a tag "x"
    // gives " [x]".
    if (!option || option->isEmpty() || *option == "python-bridge") return {};
    return " [" + *option + "]";
}

// An 8-unit dot drawn with twice the pixels, the same way the explorer's icons are.
QPixmap dotPixmap(const QColor& colour) {
    QPixmap pm(QSize(8, 8) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, 8, 8));
    return pm;
}

// Two plugs joined by a curved wire on an 18-unit square, drawn with twice the pixels.
QPixmap cableIcon() {
    QPixmap pm(QSize(18, 18) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x42, 0x42, 0x42), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawRoundedRect(QRectF(2, 3, 6, 5), 1, 1);
    p.drawRoundedRect(QRectF(10, 10, 6, 5), 1, 1);
    QPainterPath wire;
    wire.moveTo(5, 8);
    wire.cubicTo(5, 14, 13, 4, 13, 10);
    p.setBrush(Qt::NoBrush);
    p.drawPath(wire);
    return pm;
}

// One line that ends in an ellipsis where the panel is too narrow for it; text() stays whole.
class ElidingLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    // Paints the cut text itself instead of calling QLabel's painting, so the label can be
    // narrower than its text while text() keeps the whole message. The colour comes from the
    // palette, which refresh sets.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QLabel* caption(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet("font-size: 11px; color: #424242;");
    return l;
}

// The highlighted style also turns grey when the button is disabled.
QPushButton* smallButton(const QString& text, const QString& name, bool highlighted = false) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setStyleSheet(highlighted
                         ? "QPushButton { background: rgb(21,101,192); color: white; border-radius: 4px;"
                           " padding: 3px 8px; font-size: 11px; font-weight: 600; }"
                           "QPushButton:disabled { background: #BDBDBD; }"
                         : "QPushButton { padding: 3px 6px; font-size: 11px; }");
    return b;
}

}  // namespace

// ------------------------------------------------------------------ help icon

VnaHelpIcon::VnaHelpIcon(QWidget* parent) : QLabel(parent) {
    setObjectName("vnaHelpIcon");
    setText("?");
    setAlignment(Qt::AlignCenter);
    setFixedSize(16, 16);
    setCursor(Qt::WhatsThisCursor);
    setStyleSheet(
        "QLabel { color: white; background: #9E9E9E; border-radius: 8px; font-size: 11px;"
        " font-weight: 700; }");
}

// The bubble has no parent, so it is not deleted with the icon; it has to be closed here.
VnaHelpIcon::~VnaHelpIcon() {
    _hide();
}

QStringList VnaHelpIcon::helpLines() {
    return {"Designed for Keysight ENA Series VNAs",
            "",
            "ENA series : E5071C, E5080B (E5071 / E5080 family)",
            "",
            QString::fromUtf8("\u2022 Calibrate all ports you plan to use before"),
            "  testing (recommended: SOLT or TOSM cal).",
            QString::fromUtf8("\u2022 Verify the GPIB address matches the setting"),
            "  on the VNA front panel.",
            QString::fromUtf8("\u2022 Use a shielded GPIB cable \u2264 2 m for stable"),
            "  communication.",
            QString::fromUtf8("\u2022 NI-VISA (or compatible VISA driver) must be"),
            "  installed on the host PC.",
            QString::fromUtf8("\u2022 Set the VNA sweep trigger to \"Hold\" or"),
            "  \"Single\" mode for reliable data capture."};
}

// Any earlier bubble is closed first, so at most one is shown. The bubble is a tool-tip window
// with no parent that deletes itself on close; it shows 4 pixels below the icon and does not take
// focus.
void VnaHelpIcon::_show() {
    _hide();
    auto* bubble = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    bubble->setObjectName("vnaHelpBubble");
    bubble->setAttribute(Qt::WA_DeleteOnClose);
    bubble->setAttribute(Qt::WA_ShowWithoutActivating);
    bubble->setMaximumWidth(310);
    bubble->setWordWrap(true);
    // Leading blanks of the continuation lines are kept.
    bubble->setTextFormat(Qt::PlainText);
    bubble->setText(helpLines().join('\n'));
    bubble->setStyleSheet(
        "QLabel { color: white; background: rgba(33,33,33,235); border-radius: 8px;"
        " padding: 10px; font-size: 11px; }");
    bubble->adjustSize();
    bubble->move(mapToGlobal(QPoint(0, height() + 4)));
    bubble->show();
    bubble_ = bubble;
}

// With no bubble shown, this only clears bubble_.
void VnaHelpIcon::_hide() {
    if (bubble_) bubble_->close();
    bubble_ = nullptr;
}

void VnaHelpIcon::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    _show();
}

void VnaHelpIcon::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    _hide();
}

// Hiding the icon also closes the bubble, so the bubble does not stay on screen while its icon is
// hidden.
void VnaHelpIcon::hideEvent(QHideEvent* e) {
    QLabel::hideEvent(e);
    _hide();
}

// ------------------------------------------------------------------ section

VnaSection::VnaSection(VnaService& vna, VnaSectionHooks hooks, QWidget* parent)
    : QWidget(parent), vna_(vna), hooks_(std::move(hooks)) {
    setObjectName("vnaSection");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 6);
    col->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(cableIcon());
    header->addWidget(icon);
    auto* title = new QLabel("VNA Connection");
    title->setStyleSheet("font-weight: 700; color: #212121;");
    header->addWidget(title);
    header->addWidget(new VnaHelpIcon);
    header->addStretch(1);
    col->addLayout(header);

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(4);
    row1->addWidget(caption("GPIB:"));
    gpib_ = new QLineEdit("17");
    gpib_->setObjectName("gpibField");
    gpib_->setFixedWidth(50);
    row1->addWidget(gpib_);
    connect_ = smallButton("Connect", "connectButton");
    disconnect_ = smallButton("Disconnect", "disconnectButton");
    row1->addWidget(connect_);
    row1->addWidget(disconnect_);
    dot_ = new QLabel;
    dot_->setObjectName("vnaStatusDot");
    row1->addWidget(dot_);
    status_ = new ElidingLabel;
    status_->setObjectName("vnaStatusLabel");
    status_->setMinimumWidth(20);
    // The ignored horizontal size policy lets the status label shrink below its text's width;
    // ElidingLabel then cuts the text to fit.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row1->addWidget(status_, 1);
    col->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(4);
    row2->addWidget(caption("Filename:"));
    fileName_ = new QLineEdit;
    fileName_->setObjectName("fileNameField");
    fileName_->setPlaceholderText("DATA");
    row2->addWidget(fileName_, 1);
    col->addLayout(row2);

    auto* row3 = new QHBoxLayout;
    row3->setSpacing(4);
    excel_ = smallButton("Insert Image to Excel", "excelButton");
    png_ = smallButton("Save PNG", "savePngButton");
    row3->addWidget(excel_);
    row3->addWidget(png_);
    row3->addStretch(1);
    col->addLayout(row3);

    auto* row4 = new QHBoxLayout;
    row4->setSpacing(4);
    row4->addWidget(caption("Format:"));
    format_ = new QComboBox;
    format_->setObjectName("snpFormatList");
    // S1P to S10P; the list starts on snpFormat_, and a choice the user makes refills the ports
    // field.
    for (int n = 1; n <= 10; ++n) format_->addItem(QString("S%1P").arg(n));
    format_->setMaxVisibleItems(10);
    format_->setCurrentText(snpFormat_);
    row4->addWidget(format_);
    row4->addWidget(caption("Ports:"));
    ports_ = new QLineEdit("1,2");
    ports_->setObjectName("portsField");
    ports_->setFixedWidth(52);
    row4->addWidget(ports_);
    saveSnp_ = smallButton("Save S-parameter", "saveSnpButton", true);
    row4->addWidget(saveSnp_, 1);
    col->addLayout(row4);

    QObject::connect(connect_, &QPushButton::clicked, this, &VnaSection::_connectVna);
    QObject::connect(disconnect_, &QPushButton::clicked, this, &VnaSection::_disconnectVna);
    QObject::connect(excel_, &QPushButton::clicked, this, &VnaSection::_insertToExcel);
    QObject::connect(png_, &QPushButton::clicked, this, &VnaSection::_savePng);
    QObject::connect(saveSnp_, &QPushButton::clicked, this, &VnaSection::_saveSnp);
    // textActivated fires only on the user's choice, not on setCurrentText, so setting the format
    // at construction does not overwrite the ports field.
    QObject::connect(format_, &QComboBox::textActivated, this, &VnaSection::_onSnpFormatChanged);
    QObject::connect(&vna_, &VnaService::stateChanged, this, &VnaSection::refresh);
    // Draws the current state once, since stateChanged only reports later changes.
    refresh(vna_.state());
}

// When connected, the model is the second comma-separated field of the message, cut to 18
// characters: "Maker,Model123,SN,1.0" gives "Model123" and a tag. An error message of 25
// characters or more is cut to 24 characters plus the ellipsis.
QString VnaSection::_statusLabel(const VnaInfo& info) {
    switch (info.state) {
        case VnaState::disconnected:
            return "Disconnected";
        case VnaState::connecting:
            return "Connecting" + ellipsis();
        case VnaState::error:
            return info.message.size() >= 25 ? info.message.left(24) + ellipsis() : info.message;
        case VnaState::connected: {
            const QStringList fields = info.message.split(',');
            QString model = fields.size() > 1 ? fields[1].trimmed() : info.message;
            if (model.size() > 18) model = model.left(18) + ellipsis();
            const QString upper = info.message.toUpper();
            bool pna = false;
            // Any of these keys, anywhere in the upper-cased message, gives the "[PNA]" tag; with
            // none of them the tag is "[ENA]".
            for (const char* key : {"N522", "N524", "N525", "N523", "E836", "PNA"})
                pna = pna || upper.contains(QLatin1String(key));
            return model + (pna ? " [PNA]" : " [ENA]");
        }
    }
    // Reached only for a state value outside the cases listed above.
    return {};
}

QColor VnaSection::statusColour(const VnaInfo& info) {
    if (info.state == VnaState::error) return kRed;
    if (info.state == VnaState::connected) return kDarkGreen;
    return kGrey;
}

QColor VnaSection::dotColour(VnaState state) {
    switch (state) {
        case VnaState::connecting:
            return kOrange;
        case VnaState::connected:
            return kGreen;
        case VnaState::error:
            return kRed;
        case VnaState::disconnected:
            break;
    }
    return kGrey;
}

void VnaSection::refresh(const VnaInfo& info) {
    // Connect is off only while connecting. Disconnect is on when connected or after an error, so
    // a failed link can be dropped. The save controls need a connection.
    const bool connected = info.state == VnaState::connected;
    connect_->setEnabled(info.state != VnaState::connecting);
    disconnect_->setEnabled(connected || info.state == VnaState::error);
    for (QWidget* w : std::initializer_list<QWidget*>{excel_, png_, format_, ports_, saveSnp_})
        w->setEnabled(connected);
    dot_->setPixmap(dotPixmap(dotColour(info.state)));
    status_->setText(_statusLabel(info));
    // The label is cut to one short line; an error's cause and the analyser's identification are
    // read whole on hovering it. Given as rich text, the tooltip wraps; a plain one would run as
    // wide as the message. The message is escaped, so that whatever it holds is shown as it is.
    status_->setToolTip(info.message.isEmpty()
                            ? QString()
                            : "<p style=\"white-space:pre-wrap\">" + info.message.toHtmlEscaped() + "</p>");
    status_->setStyleSheet(QString("font-size: 11px;"));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, statusColour(info));
    status_->setPalette(palette);
}

// Saves go to the explorer's folder; with no hook, or no folder shown yet, they go to ".", the
// process's working folder.
QString VnaSection::targetFolder() const {
    const QString folder = hooks_.folder ? hooks_.folder() : QString();
    return folder.isEmpty() ? QString(".") : folder;
}

void VnaSection::say(const QString& text, StepOutcome outcome) const {
    if (hooks_.snack) hooks_.snack(text, outcome);
}

void VnaSection::sayUnderWay(const QString& text) const {
    MessageBar* bar = hooks_.messageBar ? hooks_.messageBar() : nullptr;
    if (!bar) return say(text);
    // Up until the analyser has answered, however long it takes.
    bar->showUnderWay(text, 600000);
}

// Taken when a request starts and called when its answer comes, as the connect and save callbacks
// do.
LaterPart VnaSection::laterPart() const {
    return laterPartOfStep(hooks_.messageBar ? hooks_.messageBar() : nullptr);
}

// The combo box is set only when its text differs. The ports are reset to 1 through the format's
// port count: "S4P" gives "1,2,3,4".
void VnaSection::_onSnpFormatChanged(const QString& value) {
    snpFormat_ = value;
    if (format_->currentText() != value) format_->setCurrentText(value);
    QStringList ports;
    for (int i = 1; i <= explorer::formatPortCount(value.toStdString()); ++i) ports << QString::number(i);
    ports_->setText(ports.join(','));
}

void VnaSection::_connectVna() {
    // The outcome is read from the service's state once the future ends. Only an error is said; a
    // success shows through refresh.
    vna_.connect(gpib_->text().trimmed()).then(this, [this, part = laterPart()] {
        part([this] {
            if (vna_.state().state == VnaState::error) say(vna_.state().message, StepOutcome::refused);
        });
    });
}

void VnaSection::_disconnectVna() {
    vna_.disconnect();
}

// Returns an empty path after reporting when instrumentBaseName rejects the name field; every
// caller stops on an empty path. Paths in pending_ count as taken, so a save whose file is not
// written yet is not given to a second save.
QString VnaSection::freePath(const QString& ext) {
    std::string base;
    try {
        base = explorer::instrumentBaseName(fileName_->text().toStdString());
    } catch (const std::exception& e) {
        say("Invalid file name: " + QString::fromStdString(e.what()), StepOutcome::refused);
        return {};
    }
    const auto path =
        explorer::uniqueInstrumentPath(std::filesystem::path(targetFolder().toStdU16String()), base,
                                       ext.toStdString(), [this](const std::filesystem::path& p) {
                                           return pending_.contains(QString::fromStdU16String(p.u16string()));
                                       });
    return QDir::cleanPath(QString::fromStdU16String(path.u16string()));
}

void VnaSection::_saveSnp() {
    // Checks run in order: the connection, the port list against the format, then a free name.
    // Each failure is said and nothing is sent; the extension carries the port count, so S4P gives
    // ".s4p".
    if (vna_.state().state != VnaState::connected) return say("VNA not connected", StepOutcome::refused);
    const auto ports = explorer::parsePortList(ports_->text().toStdString(), snpFormat_.toStdString());
    if (!ports.error.empty()) return say(QString::fromStdString(ports.error), StepOutcome::refused);
    const int n = explorer::formatPortCount(snpFormat_.toStdString());
    const QString path = freePath(QString(".s%1p").arg(n));
    if (path.isEmpty()) return;
    sayUnderWay("Saving " + snpFormat_ + ellipsis());
    const QList<int> list(ports.ports.begin(), ports.ports.end());
    // start is called before runSave returns, so capturing path and list by reference holds.
    runSave(
        path, [&] { return vna_.saveSnpFile(path, n, list); }, "Saved: ", "SNP save failed: ");
}

void VnaSection::_savePng() {
    if (vna_.state().state != VnaState::connected) return say("VNA not connected", StepOutcome::refused);
    const QString path = freePath(".PNG");
    if (path.isEmpty()) return;
    runSave(
        path, [&] { return vna_.getImage(path); }, "PNG saved: ", "Save PNG failed: ");
}

// A VnaStateError thrown while starting is said as "VNA not connected". The path enters pending_
// only after the request has started and leaves it when the answer comes, whether it succeeded or
// failed. hold is kept in the callback for the whole save and is told when it fails.
void VnaSection::runSave(const QString& path, const std::function<QFuture<VnaResult>()>& start,
                         const QString& savedText, const QString& failedText) {
    QFuture<VnaResult> future;
    try {
        future = start();
    } catch (const VnaStateError&) {
        return say("VNA not connected", StepOutcome::refused);
    }
    pending_.insert(path);
    future.then(this, [this, path, savedText, failedText, hold = SavesUnderWay::holdFor(this),
                       part = laterPart()](const VnaResult& result) {
        part([&] {
            pending_.remove(path);
            if (result.error) {
                hold.failed();
                return say(failedText + *result.error, StepOutcome::refused);
            }
            // On success the file's name and any tag are said, such as "Saved: DATA.s2p", and the
            // explorer is listed again so the new file shows.
            say(savedText + QFileInfo(path).fileName() + tagSuffix(result.option));
            if (hooks_.refreshExplorer) hooks_.refreshExplorer();
        });
    });
}

void VnaSection::_insertToExcel() {
    if (vna_.state().state != VnaState::connected) return say("VNA not connected", StepOutcome::refused);
    // The capture goes to a fixed name in the system's temporary folder rather than the explorer's
    // folder, so it bypasses freePath and pending_.
    const QString path = QDir(QDir::tempPath()).filePath("_vna_temp.png");
    QFuture<VnaResult> future;
    try {
        future = vna_.getImage(path);
    } catch (const VnaStateError&) {
        return say("VNA not connected", StepOutcome::refused);
    }
    future.then(this, [this, path, part = laterPart()](const VnaResult& result) {
        part([&] {
            if (result.error) return say("Capture failed: " + *result.error, StepOutcome::refused);
            // No spreadsheet program can be driven from here; the captured image stays for the user.
            say("Excel is not available on this system. VNA image saved: " + QDir::toNativeSeparators(path),
                StepOutcome::partial);
        });
    });
}

}  // namespace korvex
