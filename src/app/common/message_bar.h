#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace korvex {

// The one transient message line at the bottom of the window: a coloured strip that stays for a
// few seconds, replacing the message before it. Never a modal box.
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

    QString currentText() const;
    QColor currentBackground() const { return background_; }
    bool isShowing() const;

  signals:
    void messageShown(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void placeInParent();

    QLabel* label_;
    QTimer* timer_;
    QColor background_;
};

}  // namespace korvex
