/*
 * Builds the real-part match dialog, the help button beside "Real" and the library info dialog.
 * The constructor lays out a title, a scrolling content column and the Cancel and Apply buttons.
 * The first showEvent queues _startRealMatch, which runs runRealMatchPasses on a background worker
 * with a copy of the plan, a library pointer and the shared cancel flag. Status texts come back as
 * queued calls on the interface thread, and the finish callback stores the outcome and the part
 * lists. Each change goes through rebuild, which throws away and redraws the whole content column
 * from the dialog's fields, while done() turns a close during the run, or an accept without a
 * result, into a rejection.
 */
#include "simulator/match/real_match_dialog.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "common/background_work.h"
#include "rf/step_outcome.h"

namespace korvex {

namespace {

// ARGB hex colours. Blue marks the title icon and the running status, green a found result, red a
// finished search without one, and orange the notes about values no one measured.
const QColor kBlue(0xFF1976D2);
const QColor kGreen(0xFF2E7D32);
const QColor kRed(0xFFD32F2F);
const QColor kOrange(0xFFFF9800);

// The plain value handed from the worker to the finish callback. error is set only when
// runRealMatchPasses threw, and outcome then stays default-built.
struct WorkerResult {
    RealMatchOutcome outcome;
    std::string error;
};

// Draws a chip: a rounded square body inset by a quarter of the size on each side, with three pins
// on each edge. For size 26: m = 6.5, the body is 13×13 at (6.5, 6.5), the pins sit at 6.5 +
// 13·(i+0.5)/3 ≈ 8.7, 13 and 17.3, and the pen is 26/12 ≈ 2.2 wide.
QPixmap chipIcon(const QColor& colour, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, size / 12.0));
    const double m = size * 0.25;
    for (int i = 0; i < 3; ++i) {
        const double at = m + (size - 2 * m) * (i + 0.5) / 3.0;
        p.drawLine(QPointF(at, 1), QPointF(at, m));
        p.drawLine(QPointF(at, size - m), QPointF(at, size - 1));
        p.drawLine(QPointF(1, at), QPointF(m, at));
        p.drawLine(QPointF(size - m, at), QPointF(size - 1, at));
    }
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(m, m, size - 2 * m, size - 2 * m), size / 10.0, size / 10.0);
    return pm;
}

// A word-wrapped, mouse-selectable monospace panel whose background and border are stylesheet
// colour strings such as "#F5F5F5".
QLabel* boxed(const QString& text, const QString& background, const QString& border) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setStyleSheet(
        QString("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; padding: 8px;"
                " font-family: monospace; }")
            .arg(background, border));
    return l;
}

QLabel* styled(const QString& text, const QColor& colour, bool bold) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    // colour.name() gives "#RRGGBB". The bold flag only adds weight 700 and leaves %2 empty
    // otherwise.
    l->setStyleSheet(QString("QLabel { color: %1; %2 }").arg(colour.name(), bold ? "font-weight: 700;" : ""));
    return l;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

RealMatchDialog::RealMatchDialog(RealMatchPlan plan, const LibraryManager& library, QWidget* parent)
    : QDialog(parent), plan_(std::move(plan)), library_(library), shared_(std::make_shared<Shared>()) {
    setObjectName("realMatchDialog");
    setModal(true);
    setWindowTitle("Real Match");
    setMinimumWidth(380);
    auto* outer = new QVBoxLayout(this);

    auto* title = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(chipIcon(kBlue, 26));
    auto* titleText = new QLabel("Real Match");
    titleText->setObjectName("realMatchTitle");
    titleText->setStyleSheet("QLabel { font-size: 17px; font-weight: 700; }");
    title->addWidget(icon);
    title->addWidget(titleText);
    title->addStretch();
    outer->addLayout(title);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    body_ = new QWidget;
    content_ = new QVBoxLayout(body_);
    content_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body_);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Offered during the search too: closing the dialog is how a search is cancelled.
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("realMatchCancel");
    cancel_->setFlat(true);
    cancel_->setStyleSheet("QPushButton { color: #757575; padding: 6px 12px; }");
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    apply_ = new QPushButton(QString::fromUtf8("\u2714 Apply Result"));
    apply_->setObjectName("realMatchApply");
    apply_->setStyleSheet(
        "QPushButton { background: #2E7D32; color: white; font-weight: 700; border: none; border-radius: 6px;"
        " padding: 6px 14px; }");
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    outer->addLayout(buttons);

    // status_ must be set before the first rebuild, which reads it. content_ and apply_ must
    // already exist, because rebuild fills the one and shows or hides the other.
    status_ = QString("Mode: ") +
              (plan_.request.tuneMode == TuneMode::targetZ ? "Target Z" : "Min Loss (BW)") +
              "\nReady to search real components.";
    rebuild();
    resize(440, 420);
}

RealMatchDialog::~RealMatchDialog() {
    // Tells a search still running to stop. The worker's copy of the shared pointer keeps the flag
    // alive after the dialog is gone.
    shared_->cancel = true;
}

void RealMatchDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The search starts once the dialog has been drawn.
    if (!started_) QTimer::singleShot(0, this, &RealMatchDialog::_startRealMatch);
}

// Every way of closing passes through here: Cancel, Apply, Escape and the window's close button.
void RealMatchDialog::done(int r) {
    if (isRunning_) {
        // Closed mid-run: the search stops and whatever it would have found is dropped.
        shared_->cancel = true;
        isRunning_ = false;
        result_.reset();
        r = QDialog::Rejected;
    }
    // An Accepted with no result is reported as Rejected, so a caller seeing Accepted after a
    // finished search has a result to take.
    if (r == QDialog::Accepted && !result_) r = QDialog::Rejected;
    QDialog::done(r);
}

void RealMatchDialog::setStatus(const QString& status) {
    // Every status change redraws the whole content column, then notifies listeners with the new
    // text.
    status_ = status;
    rebuild();
    emit statusChanged(status_);
}

void RealMatchDialog::_startRealMatch() {
    // Runs at most once, whether reached from showEvent or called directly.
    if (started_) return;
    started_ = true;
    isRunning_ = true;
    setStatus("Optimizing using Real Part Numbers...");

    // self becomes null once the dialog is destroyed. It is only tested on the interface thread,
    // inside the queued call below.
    QPointer<RealMatchDialog> self(this);
    auto shared = shared_;
    // A plan's large parts are shared, so this copy is small.
    const RealMatchPlan plan = plan_;
    // The worker reads the library through this pointer, so the LibraryManager must outlive the
    // search, not just the dialog.
    const LibraryManager* library = &library_;
    auto search = [plan, library, shared, self]() -> WorkerResult {
        WorkerResult out;
        // Status texts reach the dialog on the interface thread, where the guard may be checked.
        auto onStatus = [self](const std::string& s) {
            // Queued on qApp, the lambda runs in the interface thread's event loop. The isRunning_
            // test drops status texts that arrive after the search finished or the dialog was
            // closed.
            QMetaObject::invokeMethod(
                qApp,
                [self, text = q(s)] {
                    if (self && self->isRunning_) self->setStatus(text);
                },
                Qt::QueuedConnection);
        };
        // Called on the worker thread; each line goes to qDebug unquoted.
        auto log = [](std::string_view line) { qDebug().noquote() << q(std::string(line)); };
        try {
            // The worker reads the cancel flag through the shared struct, which its own copy of
            // the pointer keeps alive.
            out.outcome =
                runRealMatchPasses(plan.request, plan.targetRL, *library, onStatus, &shared->cancel, log);
        } catch (const std::exception& e) {
            // A thrown exception becomes text in the result instead of leaving the worker.
            out.error = e.what();
        }
        return out;
    };
    auto finish = [this](WorkerResult w) {
        // The outcome is dropped when done() has already cancelled or stopped the run.
        if (shared_->cancel || !isRunning_) return;
        isRunning_ = false;
        // The part lists are kept even when the search failed or found nothing, so the notes still
        // show.
        missing_ = w.outcome.missingParts;
        unread_ = w.outcome.unreadParts;
        warned_ = w.outcome.warnedParts;
        // An error wins over a missing result; only the last branch sets result_, which turns the
        // status green and shows Apply.
        if (!w.error.empty()) {
            qDebug().noquote() << "Real match failed:" << q(w.error);
            status_ = "Error: " + q(w.error);
        } else if (!w.outcome.result) {
            status_ = "Failed to find matching components.";
        } else {
            result_ = std::move(w.outcome.result);
            status_ = "Search Complete!";
        }
        rebuild();
        emit statusChanged(status_);
        emit searchFinished();
    };
    runInBackground(this, std::move(search), std::move(finish));
}

void RealMatchDialog::rebuild() {
    // Empties the column, including the stretch item, which has no widget. Widgets are deleted
    // later from the event loop, while the layout items are deleted at once.
    while (QLayoutItem* item = content_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // Without an ideal result the box reads only "In: ".
    const MatchingResult* ideal = plan_.request.idealResult ? &*plan_.request.idealResult : nullptr;
    content_->addWidget(styled("Ideal Values (Target)", QColor(0xFF757575), true));
    QString idealText = "In: " + (ideal ? q(ideal->valueText) : QString());
    if (ideal)
        for (const auto& [port, text] : ideal->outValueTexts)
            idealText += QString("\nOut(P%1): %2").arg(port + 1).arg(q(text));
    auto* idealBox = boxed(idealText, "#F5F5F5", "#E0E0E0");
    idealBox->setObjectName("realMatchIdeal");
    content_->addWidget(idealBox);

    QLabel* status = nullptr;
    if (isRunning_) {
        auto* bar = new QProgressBar;
        bar->setObjectName("realMatchProgress");
        // A range of 0..0 makes the bar an endless busy indicator.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        content_->addWidget(bar);
        status = styled(status_, kBlue, false);
    } else {
        status = styled(status_, result_ ? kGreen : kRed, true);
    }
    status->setObjectName("realMatchStatus");
    content_->addWidget(status);

    // The result boxes appear only while result_ holds a value.
    if (result_) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet("color: #E0E0E0;");
        content_->addWidget(line);
        content_->addWidget(styled("Best Real Combo:", kGreen, true));
        auto* in = boxed("[Input Match]\n" + q(result_->valueText), "#E8F5E9", "#43A047");
        in->setObjectName("realMatchInputBox");
        content_->addWidget(in);
        // There is one output box per matched port, named by the same one-based number, e.g.
        // realMatchOutputBox2 for port 1.
        for (const auto& [port, text] : result_->outValueTexts) {
            auto* out = boxed(QString("[Output Match P%1]\n").arg(port + 1) + q(text), "#E3F2FD", "#1E88E5");
            out->setObjectName(QString("realMatchOutputBox%1").arg(port + 1));
            content_->addWidget(out);
        }
    }
    // The tuning band reaches where the device has no points: the parts were judged on the rest.
    if (!plan_.beyondData.empty()) {
        auto* note = styled(q(plan_.beyondData) + ".", kOrange, false);
        note->setObjectName("realMatchBeyondData");
        content_->addWidget(note);
    }
    // The parts named after the search, each list under its heading.
    const auto listNote = [this](const std::vector<std::string>& items, const QString& heading,
                                 const QColor& colour, const char* objectName) {
        // These lists are shown only after the search and only when they are not empty.
        if (isRunning_ || items.empty()) return;
        auto* note = styled(heading + q(boundedNames(items)), colour, false);
        note->setObjectName(objectName);
        content_->addWidget(note);
    };
    listNote(missing_, "Simulated with ideal values (no data file): ", QColor(0xFF757575), "realMatchMissing");
    // A part file the reader refused leaves its part ideal: the choice rests on values no one measured.
    listNote(unread_, "Simulated with ideal values (not read): ", kOrange, "realMatchUnread");
    // A part file read with a warning may hold other values than it meant: the choice rests on them.
    listNote(warned_, "Read with warnings: ", kOrange, "realMatchWarned");
    // The trailing stretch keeps the boxes at the top of the scroll area.
    content_->addStretch();
    // Apply is offered only for a held result once the run has ended.
    apply_->setVisible(result_.has_value() && !isRunning_);
}

// ---------------------------------------------------------------------------------------------

RealInfoButton::RealInfoButton(const LibraryManager& library, QWidget* parent)
    : QToolButton(parent), library_(library), hover_(new QTimer(this)) {
    setObjectName("realInfoButton");
    setText("?");
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        "QToolButton { border: 1px solid #1976D2; border-radius: 11px; color: #1976D2; font-weight: 700;"
        " background: white; }"
        "QToolButton:pressed { background: rgba(255, 193, 7, 115); }");
    // A single-shot 400 ms timer: resting on the button shows the hint below its bottom-left
    // corner, and only if the pointer is still over it.
    hover_->setSingleShot(true);
    hover_->setInterval(400);
    connect(hover_, &QTimer::timeout, this, [this] {
        if (underMouse()) QToolTip::showText(mapToGlobal(QPoint(0, height())), hintText(), this);
    });
    // The info dialog is parented to the button's top-level window.
    connect(this, &QToolButton::clicked, this, [this] { showRealLibraryInfo(library_, window()); });
}

// Enter starts the hover timer and Leave stops it and hides the hint. Qt's own ToolTip event is
// swallowed, so only the timer shows the hint.
bool RealInfoButton::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Enter:
            hover_->start();
            break;
        case QEvent::Leave:
            hover_->stop();
            QToolTip::hideText();
            break;
        case QEvent::ToolTip:
            return true;  // the hint follows its own 400 ms rest
        default:
            break;
    }
    return QToolButton::event(e);
}

QString RealInfoButton::hintText() const {
    const LibrarySummary l = library_.summary("L"), c = library_.summary("C");
    // With neither inductors nor capacitors in the library, the hint says none is installed
    // instead of naming empty series.
    if (l.count == 0 && c.count == 0) return "Real: no component library installed";
    return QString("Real: %1 inductors\n       & %2 capacitors").arg(q(l.series), q(c.series));
}

QString realLibraryInfoText(const LibraryManager& library) {
    const LibrarySummary l = library.summary("L"), c = library.summary("C");
    if (l.count == 0 && c.count == 0) return "No library data available.";
    const QString vendor = q(library.vendorLabel());
    // minVal and maxVal are scaled into the shown unit and given to three significant figures:
    // with scale 1e9, 2.2e-9 becomes "2.2 nH – …".
    auto range = [](const LibrarySummary& s, double scale, const char* unit) {
        return QString("%1 %3 \u2013 %2 %3")
            .arg(QString::number(s.minVal * scale, 'g', 3), QString::number(s.maxVal * scale, 'g', 3), unit);
    };
    // Each .arg fills the lowest placeholders still open: the first fills %1–%3, l.count then
    // fills %4, the next fills %5 and %6, and c.count fills %7.
    return QString::fromUtf8(
               "When you tap Real, Korvex replaces ideal L/C values with the S-parameter data of parts from "
               "the "
               "%1 component library.\n\n"
               "\u25A0  Inductors \u2014 %2 series (%3)\n"
               "  \u00B7 %4 standard values\n\n"
               "\u25A0  Capacitors \u2014 %5 series (%6)\n"
               "  \u00B7 %7 standard values\n\n"
               "The nearest available value to the Ideal result is automatically selected, and the "
               "simulation is "
               "rerun with the parts' S-parameter data so you can see the effect of component parasitics on "
               "your "
               "circuit.")
        .arg(vendor.isEmpty() ? QString("installed") : vendor, q(l.series), range(l, 1e9, "nH"))
        .arg(l.count)
        .arg(q(c.series), range(c, 1e12, "pF"))
        .arg(c.count);
}

void showRealLibraryInfo(const LibraryManager& library, QWidget* parent) {
    // The dialog lives on the stack and exec() blocks until Close or the window's close button
    // ends it.
    QDialog d(parent);
    d.setObjectName("realInfoDialog");
    d.setWindowTitle("Real Component Library");
    auto* l = new QVBoxLayout(&d);
    auto* title = new QHBoxLayout;
    auto* icon = new QLabel(QString::fromUtf8("\u2139"));
    icon->setStyleSheet("QLabel { color: #1976D2; font-size: 20px; font-weight: 700; }");
    title->addWidget(icon);
    auto* heading = styled("Real Component Library", Qt::black, true);
    heading->setWordWrap(false);
    title->addWidget(heading);
    title->addStretch();
    l->addLayout(title);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* text = new QLabel(realLibraryInfoText(library));
    text->setObjectName("realInfoText");
    text->setWordWrap(true);
    scroll->setWidget(text);
    l->addWidget(scroll, 1);
    auto* chips = new QHBoxLayout;
    const LibrarySummary ls = library.summary("L"), cs = library.summary("C");
    auto chip = [](const QString& t, const char* bg) {
        auto* c = new QLabel(t);
        c->setStyleSheet(
            QString("QLabel { background: %1; border-radius: 10px; padding: 3px 10px; }").arg(bg));
        return c;
    };
    // The chips name the series even when the library is empty; the text above then says there is
    // no data.
    chips->addWidget(chip(q(ls.series) + "  Inductors", "#E3F2FD"));
    chips->addWidget(chip(q(cs.series) + "  Capacitors", "#E8F5E9"));
    chips->addStretch();
    l->addLayout(chips);
    auto* close = new QPushButton("Close");
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    l->addWidget(close, 0, Qt::AlignRight);
    d.resize(460, 380);
    d.exec();
}

}  // namespace korvex
