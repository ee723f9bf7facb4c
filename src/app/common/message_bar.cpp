#include "common/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace korvex {

namespace {

// Room kept free between the strip and the window's edges.
constexpr int kBottomGap = 64;
constexpr int kTopGap = 8;
constexpr int kPadX = 16;
constexpr int kPadY = 10;
// Room between two notices shown together.
constexpr int kNoticeGap = 4;
// How many notices whose time is up are kept, for a late part of their step to show them again.
constexpr std::size_t kKeptNotices = 32;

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

MessageBar::MessageBar(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName("messageBar");
    // A notice is read, never clicked: what lies under it still takes the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(kNoticeGap);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &MessageBar::settle);
    clock_.start();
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
    say({text, background, textColor, durationMs, false, false});
}

void MessageBar::showConsequence(const QString& text, const QColor& background, int durationMs) {
    say({text, background, Qt::white, durationMs, true, false});
}

void MessageBar::showUnderWay(const QString& text, int durationMs) {
    say({text, kDefault, Qt::white, durationMs, false, true});
}

MessageBar::Notice& MessageBar::noticeOf(Step step) {
    auto at = std::lower_bound(notices_.begin(), notices_.end(), step,
                               [](const Notice& n, Step s) { return n.step < s; });
    if (at != notices_.end() && at->step == step) return *at;
    at = notices_.insert(at, Notice{});
    at->step = step;
    // Notices whose time is up are kept for a late part to show again, the newest few of them.
    while (notices_.size() > kKeptNotices) {
        auto gone = std::find_if(notices_.begin(), notices_.end(),
                                 [step](const Notice& n) { return !n.showing && n.step != step; });
        if (gone == notices_.end()) break;
        notices_.erase(gone);
    }
    return *std::find_if(notices_.begin(), notices_.end(),
                         [step](const Notice& n) { return n.step == step; });
}

void MessageBar::say(Part part) {
    const Step step = currentStep();
    Notice& notice = noticeOf(step);
    // What an earlier step said it had done gives way to a later step's word; a later step's notice
    // stays whatever an earlier step adds to its own.
    for (Notice& n : notices_)
        if (n.step < step && outcomeOfColour(n.background) == StepOutcome::done) n.showing = false;
    // What the step says next tells how far it got: the note that it was under way has had its turn.
    std::erase_if(notice.parts, [](const Part& p) { return p.underWay; });
    const bool saidAlready = std::any_of(notice.parts.begin(), notice.parts.end(),
                                         [&](const Part& p) { return p.text == part.text; });
    if (!saidAlready) {
        // The step's own outcome comes first, what it caused after it.
        auto at = part.consequence ? notice.parts.end()
                                   : std::find_if(notice.parts.begin(), notice.parts.end(),
                                                  [](const Part& p) { return p.consequence; });
        notice.parts.insert(at, std::move(part));
    }
    restart(notice);
    current_ = step;
    const QString text = notice.text;
    // The same words said again by a later step are read once, in the later notice; and the strip
    // keeps one line for each notice.
    int shown = 0;
    for (auto n = notices_.rbegin(); n != notices_.rend(); ++n) {
        if (!n->showing || n->step >= step) continue;
        if (n->text == text || ++shown >= kMaxLines) n->showing = false;
    }
    settle();
    emit messageShown(text);
}

void MessageBar::restart(Notice& notice) {
    QStringList texts;
    for (const Part& p : notice.parts) texts << p.text;
    notice.text = texts.join('\n');
    // The worst outcome of the parts gives the notice its colour and its time; of parts alike, the
    // one that stays longest.
    const auto worse = [](const Part& a, const Part& b) {
        const auto ra = outcomeOfColour(a.background), rb = outcomeOfColour(b.background);
        return ra != rb ? ra < rb : a.durationMs < b.durationMs;
    };
    const Part& worst = *std::max_element(notice.parts.begin(), notice.parts.end(), worse);
    notice.background = worst.background;
    notice.textColor = worst.textColor;
    notice.durationMs = worst.durationMs;
    notice.showing = true;
    notice.leftMs = notice.durationMs;
    notice.countedFrom = canBeSeen() ? clock_.elapsed() : -1;
}

bool MessageBar::canBeSeen() {
    // The window holding the strip tells when it is minimised and restored. It is the one of the
    // moment: the strip's parent may have been put in a window after the strip was made.
    if (window() != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    return !window()->isMinimized();
}

qint64 MessageBar::leftOf(const Notice& n) const {
    return n.countedFrom < 0 ? n.leftMs : n.leftMs - (clock_.elapsed() - n.countedFrom);
}

void MessageBar::settle() {
    const bool seen = canBeSeen();
    const qint64 now = clock_.elapsed();
    qint64 soonest = -1;
    for (Notice& n : notices_) {
        if (!n.showing) continue;
        if (leftOf(n) <= 0) {
            n.showing = false;
            continue;
        }
        if (!seen && n.countedFrom >= 0) {
            n.leftMs = leftOf(n);
            n.countedFrom = -1;
        } else if (seen && n.countedFrom < 0) {
            n.countedFrom = now;
        }
        if (seen && (soonest < 0 || leftOf(n) < soonest)) soonest = leftOf(n);
    }
    if (soonest >= 0)
        timer_->start(static_cast<int>(std::min<qint64>(soonest, std::numeric_limits<int>::max())));
    else
        timer_->stop();
    if (!isShowing()) {
        hide();
        return;
    }
    placeInParent();
    show();
    raise();
}

const MessageBar::Notice* MessageBar::current() const {
    for (const Notice& n : notices_)
        if (n.step == current_) return &n;
    return nullptr;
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

QString MessageBar::currentText() const {
    const Notice* n = current();
    return n && n->showing ? n->text : QString();
}

QColor MessageBar::currentBackground() const {
    const Notice* n = current();
    return n ? n->background : kDefault;
}

int MessageBar::currentDurationMs() const {
    const Notice* n = current();
    return n ? n->durationMs : 0;
}

QStringList MessageBar::shownNotices() const {
    QStringList out;
    for (const Notice& n : notices_)
        if (n.showing) out << n.text;
    return out;
}

QString MessageBar::shownText() const {
    if (!isShowing()) return {};
    QStringList out;
    for (const QWidget* row : rows_)
        if (!row->isHidden()) out << row->findChild<QLabel*>()->text();
    return out.join('\n');
}

bool MessageBar::isShowing() const {
    return std::any_of(notices_.begin(), notices_.end(), [](const Notice& n) { return n.showing; });
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) placeInParent();
    // Its time counts from when the window can be seen again.
    if (watched == window() && event->type() == QEvent::WindowStateChange) settle();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::placeInParent() {
    QWidget* p = parentWidget();
    std::vector<const Notice*> shown;
    for (const Notice& n : notices_)
        if (n.showing) shown.push_back(&n);
    while (rows_.size() < shown.size()) {
        auto* row = new QWidget;
        row->setObjectName("messageNotice");
        row->setAttribute(Qt::WA_StyledBackground);
        auto* lay = new QHBoxLayout(row);
        lay->setContentsMargins(kPadX, kPadY, kPadX, kPadY);
        auto* label = new QLabel;
        // Messages are plain: a file name with angle brackets is shown as it is, not as markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lay->addWidget(label);
        layout()->addWidget(row);
        rows_.push_back(row);
    }
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        rows_[k]->setVisible(k < shown.size());
        if (k < shown.size())
            rows_[k]->setStyleSheet(
                QString("#messageNotice { background: %1; border-radius: 4px; } QLabel { color: %2; "
                        "font-size: 13px; background: transparent; }")
                    .arg(shown[k]->background.name(QColor::HexArgb),
                         shown[k]->textColor.name(QColor::HexArgb)));
    }
    QLabel* first = rows_.front()->findChild<QLabel*>();
    first->ensurePolished();
    const QFont font = first->font();
    const QFontMetrics metrics(font);
    const int w = p ? std::min(p->width() - 32, 720) : 720;
    const int textWidth = std::max(w - 2 * kPadX, 50);
    // A few lines, and never more than the window has room for between its top and the gap kept at
    // the bottom.
    const int room = p ? (p->height() - kBottomGap - kTopGap - 2 * kPadY * static_cast<int>(shown.size())) /
                             metrics.lineSpacing()
                       : kMaxLines;
    const int most = std::clamp(room, 1, kMaxLines);

    // Every part of every notice, in the order shown.
    std::vector<const Part*> parts;
    std::vector<std::size_t> noticeOfPart;
    for (std::size_t k = 0; k < shown.size(); ++k)
        for (const Part& part : shown[k]->parts) {
            parts.push_back(&part);
            noticeOfPart.push_back(k);
        }
    std::vector<std::vector<Line>> laid;
    for (const Part* part : parts) laid.push_back(linesOf(part->text, font, textWidth, most));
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
    std::vector<QStringList> lines(shown.size());
    for (std::size_t i = 0; i < laid.size(); ++i) {
        QStringList& out = lines[noticeOfPart[i]];
        const std::vector<Line>& partLines = laid[i];
        const int allowed = share[i];
        for (int k = 0; k + 1 < allowed; ++k) out << partLines[k].text;
        if (allowed == static_cast<int>(partLines.size())) {
            out << partLines.back().text;
            continue;
        }
        // The part goes on past its share: its last line shown ends with "…".
        const QString& text = parts[i]->text;
        const qsizetype from = partLines[allowed - 1].start;
        QString rest = text.mid(from, std::min<qsizetype>(text.size() - from, 4 * textWidth));
        rest.replace('\n', ' ');
        out << metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, textWidth);
    }
    int h = 0;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        auto* label = rows_[k]->findChild<QLabel*>();
        label->setText(lines[k].join('\n'));
        label->setFixedWidth(textWidth);
        h += label->sizeHint().height() + 2 * kPadY + (k ? kNoticeGap : 0);
    }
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
