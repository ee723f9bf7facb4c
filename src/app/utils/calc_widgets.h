#pragma once

#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QButtonGroup;

namespace korvex {

// A calculator screen: it reads the tab's state and shows it again after every change.
class CalcPage : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
};

// A titled panel; its optional action control stands at the right of the bold title.
class CalcCard : public QFrame {
    Q_OBJECT
  public:
    explicit CalcCard(const QString& title, QWidget* action = nullptr, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    // Adds a row of widgets sharing the width equally.
    void addRow(const std::vector<QWidget*>& widgets);

  private:
    QVBoxLayout* body_;
};

// A one-line decimal field with a small label above it and an optional unit at its right. It
// edits the text it is given in place; the state keeps that text across screens.
class CalcField : public QWidget {
    Q_OBJECT
  public:
    CalcField(const QString& label, std::string* text, const QString& suffix = {},
              std::function<void()> onEdited = {}, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    void setSuffix(const QString& suffix);
    // Shows the text again when the state rewrote it.
    void refresh();
    QLineEdit* edit() const { return edit_; }

  private:
    std::string* text_;
    QLabel* label_;
    QLineEdit* edit_;
    QLabel* suffix_;
};

// Full-width buttons: a filled one runs a calculation, an outlined one sends or configures.
QPushButton* primaryButton(const QString& label, std::function<void()> action);
QPushButton* secondaryButton(const QString& label, std::function<void()> action);

// Mutually exclusive choice chips.
class ChipRow : public QWidget {
    Q_OBJECT
  public:
    ChipRow(const QStringList& labels, std::function<void(int)> onChosen, QWidget* parent = nullptr);
    void setSelected(int index);
    QPushButton* chip(int index) const;

  private:
    QButtonGroup* group_;
};

// A read-only multi-line result text.
QLabel* resultLabel();

// A control with a small grey label above it.
QWidget* labelled(const QString& label, QWidget* control);

// The scrolling column of a calculator screen.
QVBoxLayout* pageColumn(QWidget* page);

}  // namespace korvex
