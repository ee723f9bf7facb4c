#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "rf/step_outcome.h"

class QLabel;
class QTimer;

namespace korvex {

// The one transient message line at the bottom of the window: coloured notices that stay for a
// few seconds. Never a modal box.
//
// One user step shows one notice. What the step says, as often as it says something (a load, the
// de-embedding reset its new set caused, the re-run of a configuration's de-embedding), joins the
// step's notice, which shows every part of it in the worst colour of its parts for that colour's
// time. What is said in one turn of the event loop belongs to one step; a step that goes on in a
// later turn (a worker's result, a timer) says it inside runInStep.
//
// Each step keeps its notice its time: a later step's notice comes below it, and a late part of an
// earlier step joins that step's notice where it stands, never over the newer one. Only a notice
// that said everything was done gives way to a later step's; nothing clears the notices of other
// steps. Within a step, a note that it is under way ("Saving…") gives way to how it ended. A
// notice's time counts while the window can be seen: one said while the window is minimised waits
// for it to be restored.
//
// The notices take at most kMaxLines lines, whatever they list: a part too long for its share is
// cut at the end of its last line with "…", each part keeps its first line, and the strip never
// covers the window nor takes a click from what is under it. The text wraps between words, and
// inside a word too long for a line (a long file name) between characters.
class MessageBar : public QWidget {
    Q_OBJECT
  public:
    explicit MessageBar(QWidget* parent = nullptr);

    static inline const QColor kDefault{0xFF323232};
    static inline const QColor kRed{0xFFF44336};
    static inline const QColor kOrange{0xFFFF9800};
    // The most lines a notice takes of the window.
    static constexpr int kMaxLines = 6;

    void showMessage(const QString& text, const QColor& background = kDefault, int durationMs = 2000,
                     const QColor& textColor = Qt::white);
    // What a step caused beyond what it was asked (the de-embedding its new set reset): said after the
    // step's own outcome, whichever of them comes first.
    void showConsequence(const QString& text, const QColor& background, int durationMs);
    // A note that the step is under way ("Saving…"): it stays until the step says how it ended, or
    // its time is up, whichever comes first. What the step says next takes its place.
    void showUnderWay(const QString& text, int durationMs = 2000);

    // A step's outcome as every road says it: done in grey, partial in orange, refused in red. An
    // outcome that is not done stays longer, for what it names to be read. `durationMs` 0 takes the
    // outcome's own time.
    void showOutcome(StepOutcome outcome, const QString& text, int durationMs = 0);
    static QColor outcomeColour(StepOutcome outcome);
    static int outcomeDurationMs(StepOutcome outcome);
    // The outcome a message's colour says: a red refused, an orange partial, any other done.
    static StepOutcome outcomeOfColour(const QColor& background);

    // A user step, as what it says is gathered.
    using Step = std::uint64_t;
    // The step now saying things: the one runInStep runs, else the one of this turn of the event loop.
    Step currentStep();
    // Runs `fn` as a part of `step` that comes in a later turn: what it says joins that step's notice,
    // which shows again, whole, from the start of its time, when it had gone.
    void runInStep(Step step, const std::function<void()>& fn);

    // The notice last said to, while it shows: its parts, one line each, in full.
    QString currentText() const;
    QColor currentBackground() const;
    int currentDurationMs() const;
    // Every notice that shows, oldest step first, each as currentText gives it.
    QStringList shownNotices() const;
    // The notices as they are shown: laid out in lines, cut to the lines they may take.
    QString shownText() const;
    bool isShowing() const;

  signals:
    // The whole notice said to, each time a part joins it.
    void messageShown(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Part {
        QString text;
        QColor background;
        QColor textColor;
        int durationMs = 0;
        bool consequence = false;
        bool underWay = false;
    };
    struct Notice {
        Step step = 0;
        std::vector<Part> parts;
        QString text;
        QColor background;
        QColor textColor;
        int durationMs = 0;
        bool showing = false;
        // Of its time, what is left when `countedFrom` (on clock_) is negative, else what was left then.
        qint64 leftMs = 0;
        qint64 countedFrom = -1;
    };
    void say(Part part);
    Notice& noticeOf(Step step);
    // The step's notice takes its colour and text from its parts and shows from the start of its time.
    void restart(Notice& notice);
    const Notice* current() const;
    bool canBeSeen();
    qint64 leftOf(const Notice& n) const;
    // Ends the notices whose time is up, pauses or resumes the count as the window can be seen, and
    // shows what is left.
    void settle();
    void placeInParent();

    // Oldest step first; notices whose time is up are kept a while for a late part to show again.
    std::vector<Notice> notices_;
    Step current_ = 0;
    // The step of this turn of the event loop, until the turn ends; 0 for none.
    Step turnStep_ = 0;
    Step lastStep_ = 0;
    std::vector<Step> running_;
    std::vector<QWidget*> rows_;
    QPointer<QWidget> watchedWindow_;
    QTimer* timer_;
    QElapsedTimer clock_;
};

// What runs a later part of the step now under way on `bar` (currentStep): given what a worker's
// result or a timer does, it runs it so that what it says joins that step's notice. Runs it as it
// is when there is no bar, or the bar has gone.
using LaterPart = std::function<void(const std::function<void()>&)>;
LaterPart laterPartOfStep(MessageBar* bar);
// `fn` made a later part of the step now under way on `bar` (laterPartOfStep): a timer's slot, or
// what takes a worker's result, says what it says into that step's notice.
template <class Fn>
auto inCurrentStep(MessageBar* bar, Fn fn) {
    return [part = laterPartOfStep(bar), fn = std::move(fn)](auto&&... args) mutable {
        part([&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

// Names as a message lists them, bounded by the one rule (boundedNames): the first few, each cut
// to its length, then " … and 9,990 more".
QString boundedNames(const QStringList& names, const QString& separator = QStringLiteral(", "));
// Entries each made of names already bounded, bounded as a list (BoundedNames::addList).
QString boundedLists(const QStringList& lists, const QString& separator = QStringLiteral("; "));

}  // namespace korvex
