#include "common/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

namespace korvex {

namespace {

// Room kept free between the strip and the window's edges.
constexpr int kBottomGap = 64;
constexpr int kTopGap = 8;
constexpr int kPadX = 16;
constexpr int kPadY = 10;

// One line of a part as laid out: where it starts in the part's text, and what it shows.
struct Line {
    qsizetype start = 0;
    QString text;
};

// The lines `text` takes at `width`, at most `most` + 1 of them (one more than may be shown tells
// that the text goes on). Lines break between words, and inside a word too long for a line between
// characters as the reader sees them, so that no character is cut at the strip's edge.
std::vector<Line> linesOf(const QString& text, const QFont& font, int width, int most) {
    std::vector<Line> out;
    // More characters than the lines could hold at two pixels each are never laid out: a message may
    // quote a heading of thousands of characters.
    const qsizetype chars = static_cast<qsizetype>(most + 1) * std::max(1, width / 2);
    qsizetype from = 0;
    while (from <= text.size() && static_cast<int>(out.size()) <= most) {
        qsizetype end = text.indexOf('\n', from);
        if (end < 0) end = text.size();
        const QString paragraph = text.mid(from, std::min(end - from, chars));
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && static_cast<int>(out.size()) <= most;
             line = layout.createLine()) {
            line.setLineWidth(width);
            out.push_back({from + line.textStart(), paragraph.mid(line.textStart(), line.textLength())});
            // The blank a line breaks at is not shown.
            while (!out.back().text.isEmpty() && out.back().text.back().isSpace()) out.back().text.chop(1);
        }
        layout.endLayout();
        from = end + 1;
    }
    return out;
}

}  // namespace

MessageBar::MessageBar(QWidget* parent) : QWidget(parent), label_(new QLabel), timer_(new QTimer(this)) {
    setObjectName("messageBar");
    // A notice is read, never clicked: what lies under it still takes the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
    lay->addWidget(label_);
    // Messages are plain: a file name with angle brackets is shown as it is, not as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    timer_->setSingleShot(true);
    // A notice whose time is up goes from the window, not from its step: a later part of the step shows
    // it again, whole.
    connect(timer_, &QTimer::timeout, this, &QWidget::hide);
    if (parent) parent->installEventFilter(this);
    hide();
}

MessageBar::Step MessageBar::currentStep() {
    if (!running_.empty()) return running_.back();
    if (turnStep_ == 0) {
        turnStep_ = ++lastStep_;
        // The turn ends when the event loop takes the next event: what comes then is another step's.
        QTimer::singleShot(0, this, [this] { turnStep_ = 0; });
    }
    return turnStep_;
}

void MessageBar::runInStep(Step step, const std::function<void()>& fn) {
    running_.push_back(step);
    struct Leave {
        std::vector<Step>& running;
        ~Leave() { running.pop_back(); }
    } leave{running_};
    fn();
}

void MessageBar::showMessage(const QString& text, const QColor& background, int durationMs,
                             const QColor& textColor) {
    say({text, background, textColor, durationMs, false});
}

void MessageBar::showConsequence(const QString& text, const QColor& background, int durationMs) {
    say({text, background, Qt::white, durationMs, true});
}

void MessageBar::say(Part part) {
    const Step step = currentStep();
    if (step != step_) {
        step_ = step;
        parts_.clear();
    }
    const bool saidAlready =
        std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.text == part.text; });
    if (!saidAlready) {
        // The step's own outcome comes first, what it caused after it.
        auto at = part.consequence ? parts_.end()
                                   : std::find_if(parts_.begin(), parts_.end(),
                                                  [](const Part& p) { return p.consequence; });
        parts_.insert(at, std::move(part));
    }
    present();
}

void MessageBar::present() {
    QStringList texts;
    for (const Part& p : parts_) texts << p.text;
    text_ = texts.join('\n');
    // The worst outcome of the parts gives the notice its colour and its time; of parts alike, the
    // one that stays longest.
    const auto worse = [](const Part& a, const Part& b) {
        const auto ra = outcomeOfColour(a.background), rb = outcomeOfColour(b.background);
        return ra != rb ? ra < rb : a.durationMs < b.durationMs;
    };
    const Part& worst = *std::max_element(parts_.begin(), parts_.end(), worse);
    background_ = worst.background;
    durationMs_ = worst.durationMs;
    setStyleSheet(QString("#messageBar { background: %1; border-radius: 4px; } QLabel { color: %2; "
                          "font-size: 13px; background: transparent; }")
                      .arg(worst.background.name(QColor::HexArgb), worst.textColor.name(QColor::HexArgb)));
    placeInParent();
    timer_->start(durationMs_);
    show();
    raise();
    emit messageShown(text_);
}

QColor MessageBar::outcomeColour(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::partial:
            return kOrange;
        case StepOutcome::refused:
            return kRed;
        case StepOutcome::done:
            break;
    }
    return kDefault;
}

int MessageBar::outcomeDurationMs(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::partial:
            return 6000;
        case StepOutcome::refused:
            return 4000;
        case StepOutcome::done:
            break;
    }
    return 2000;
}

StepOutcome MessageBar::outcomeOfColour(const QColor& background) {
    // By hue: the warnings' deep orange reads as the partial outcome's orange, a red of any shade as
    // a refusal; grey, blue and indigo as done.
    const int hue = background.hsvHue();
    if (hue < 0 || background.hsvSaturation() < 128) return StepOutcome::done;
    if (hue < 12 || hue >= 340) return StepOutcome::refused;
    return hue < 50 ? StepOutcome::partial : StepOutcome::done;
}

void MessageBar::showOutcome(StepOutcome outcome, const QString& text, int durationMs) {
    showMessage(text, outcomeColour(outcome), durationMs > 0 ? durationMs : outcomeDurationMs(outcome));
}

void MessageBar::hideCurrent() {
    timer_->stop();
    parts_.clear();
    hide();
}

QString MessageBar::currentText() const {
    return isShowing() ? text_ : QString();
}

QString MessageBar::shownText() const {
    return isShowing() ? label_->text() : QString();
}

bool MessageBar::isShowing() const {
    return timer_->isActive();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) placeInParent();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::placeInParent() {
    QWidget* p = parentWidget();
    label_->ensurePolished();
    const QFont font = label_->font();
    const QFontMetrics metrics(font);
    const int w = p ? std::min(p->width() - 32, 720) : 720;
    const int textWidth = std::max(w - 2 * kPadX, 50);
    // A few lines, and never more than the window has room for between its top and the gap kept at
    // the bottom.
    const int room = p ? (p->height() - kBottomGap - kTopGap - 2 * kPadY) / metrics.lineSpacing() : kMaxLines;
    const int most = std::clamp(room, 1, kMaxLines);

    std::vector<std::vector<Line>> laid;
    for (const Part& part : parts_) laid.push_back(linesOf(part.text, font, textWidth, most));
    // Each part keeps its first line. The lines are shared out from the shortest part up: a short part
    // takes all it needs, and a long list what the others leave.
    std::vector<std::size_t> byNeed(laid.size());
    for (std::size_t i = 0; i < byNeed.size(); ++i) byNeed[i] = i;
    std::stable_sort(byNeed.begin(), byNeed.end(),
                     [&](std::size_t a, std::size_t b) { return laid[a].size() < laid[b].size(); });
    std::vector<int> share(laid.size());
    int left = most;
    for (std::size_t k = 0; k < byNeed.size(); ++k) {
        const int fair = left / static_cast<int>(byNeed.size() - k);
        share[byNeed[k]] = std::max(1, std::min(static_cast<int>(laid[byNeed[k]].size()), fair));
        left -= share[byNeed[k]];
    }
    QStringList shown;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const std::vector<Line>& lines = laid[i];
        const int allowed = share[i];
        for (int k = 0; k + 1 < allowed; ++k) shown << lines[k].text;
        if (allowed == static_cast<int>(lines.size())) {
            shown << lines.back().text;
            continue;
        }
        // The part goes on past its share: its last line shown ends with "…".
        const QString& text = parts_[i].text;
        const qsizetype from = lines[allowed - 1].start;
        QString rest = text.mid(from, std::min<qsizetype>(text.size() - from, 4 * textWidth));
        rest.replace('\n', ' ');
        shown << metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, textWidth);
    }
    label_->setText(shown.join('\n'));
    label_->setFixedWidth(textWidth);
    const int h = label_->sizeHint().height() + 2 * kPadY;
    if (!p) {
        resize(w, h);
        return;
    }
    setGeometry((p->width() - w) / 2, std::max(p->height() - h - kBottomGap, kTopGap), w, h);
}

LaterPart laterPartOfStep(MessageBar* bar) {
    if (!bar) return [](const std::function<void()>& fn) { fn(); };
    QPointer<MessageBar> guard(bar);
    const MessageBar::Step step = bar->currentStep();
    return [guard, step](const std::function<void()>& fn) {
        if (guard)
            guard->runInStep(step, fn);
        else
            fn();
    };
}

std::function<void()> inCurrentStep(MessageBar* bar, std::function<void()> fn) {
    return [part = laterPartOfStep(bar), fn = std::move(fn)] { part(fn); };
}

QString boundedNames(const QStringList& names, const QString& separator) {
    BoundedNames list(separator.toStdString());
    for (const QString& name : names) list.add(list.full() ? std::string() : name.toStdString());
    return QString::fromStdString(list.text());
}

QString boundedLists(const QStringList& lists, const QString& separator) {
    BoundedNames list(separator.toStdString());
    for (const QString& l : lists) list.addList(list.full() ? std::string() : l.toStdString());
    return QString::fromStdString(list.text());
}

}  // namespace korvex
