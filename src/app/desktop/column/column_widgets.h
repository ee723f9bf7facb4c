#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

class QLabel;

namespace korvex {

// The accent blue of selected and active items in the side panel.
inline const QColor kPanelAccent{21, 101, 192};

// A section header: an icon glyph, a bold title, an optional small grey note and an arrow; a
// click anywhere on it shows or hides the section's body.
class SectionHeader : public QWidget {
    Q_OBJECT
  public:
    SectionHeader(const QString& glyph, const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    void setNote(const QString& note);
    void setExpanded(bool on);

  signals:
    void clicked();

  protected:
    void mousePressEvent(class QMouseEvent* e) override;
    void resizeEvent(class QResizeEvent* e) override;

  private:
    void elide();

    QString fullTitle_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* note_;
    QLabel* arrow_;
};

// A "Yes"/"No" pair: the button equal to the value is drawn white bold on the accent blue.
class YesNoPair : public QWidget {
    Q_OBJECT
  public:
    explicit YesNoPair(QWidget* parent = nullptr);
    void setValue(bool on);
    bool value() const { return value_; }

  signals:
    void tapped(bool value);

  private:
    bool value_ = true;
    QPushButton* yes_;
    QPushButton* no_;
};

// A compact button of the side panel; `highlighted` fills it with the accent blue.
QPushButton* panelButton(const QString& text, QWidget* parent = nullptr);

}  // namespace korvex
