#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "rf/step_outcome.h"

class QLabel;
class QScrollArea;
class QTimer;

namespace korvex {

// The one transient message line at the bottom of the window: a coloured strip that stays for a
// few seconds, replacing the message before it. Never a modal box. A message taller than the window
// has room for is shown from its first line in a strip that fits, and scrolls inside it; the strip
// then stays while the pointer is on it. The text wraps between words, and inside a word too long
// for a line (a long file name), so that every character of it is shown.
class MessageBar : public QWidget {
    Q_OBJECT
  public:
    explicit MessageBar(QWidget* parent = nullptr);

    static inline const QColor kDefault{0xFF323232};
    static inline const QColor kRed{0xFFF44336};
    static inline const QColor kOrange{0xFFFF9800};

    void showMessage(const QString& text, const QColor& background = kDefault, int durationMs = 2000,
                     const QColor& textColor = Qt::white);
    void hideCurrent();

    // A step's outcome as every road says it: done in grey, partial in orange, refused in red. An
    // outcome that is not done stays longer, for what it names to be read. `durationMs` 0 takes the
    // outcome's own time.
    void showOutcome(StepOutcome outcome, const QString& text, int durationMs = 0);
    static QColor outcomeColour(StepOutcome outcome);
    static int outcomeDurationMs(StepOutcome outcome);

    QString currentText() const;
    QColor currentBackground() const { return background_; }
    bool isShowing() const;
    // The text's own area, which scrolls when the text is taller than the strip.
    QScrollArea* textArea() const { return area_; }

  signals:
    void messageShown(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void placeInParent();

    // The message as given; the label shows it with places to break inside its longest words.
    QString text_;
    QLabel* label_;
    QScrollArea* area_;
    QTimer* timer_;
    QColor background_;
    int durationMs_ = 0;
    // The pointer rests on a strip that scrolls: it is being read.
    bool held_ = false;
};

// Names as a message lists them, bounded by the one rule (boundedNames): the first few, each cut
// to its length, then " … and 9,990 more".
QString boundedNames(const QStringList& names, const QString& separator = QStringLiteral(", "));
// Entries each made of names already bounded, bounded in count only (BoundedNames::addList).
QString boundedLists(const QStringList& lists, const QString& separator = QStringLiteral("; "));

}  // namespace korvex
