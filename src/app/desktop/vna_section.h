#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

#include "common/message_bar.h"
#include "instrument/vna_service.h"
#include "rf/step_outcome.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvex {

// The question mark beside the section's title: while the pointer is over it, a dark bubble with
// the instrument hints floats below it, above everything else.
class VnaHelpIcon : public QLabel {
    Q_OBJECT
  public:
    explicit VnaHelpIcon(QWidget* parent = nullptr);
    ~VnaHelpIcon() override;

    static QStringList helpLines();
    QWidget* bubble() const { return bubble_; }
    void _show();
    void _hide();

  protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    QPointer<QLabel> bubble_;
};

// What the instrument section needs of the panel around it.
struct VnaSectionHooks {
    std::function<QString()> folder;  // the explorer's folder; empty when none
    std::function<void()> refreshExplorer;
    std::function<void(const QString&, StepOutcome)> snack;  // a step's outcome on the message line
    // The message line itself, where what the analyser answers joins the notice of the click that
    // asked (laterPartOfStep); none: said as it comes.
    std::function<MessageBar*()> messageBar;
};

// The panel's road to the network analyser: the GPIB address, connect and disconnect, and saves of
// the analyser's S-parameters and screen image into the folder the explorer shows. The instrument
// work is the service's; the section checks the input, picks file names that are free, and reports.
class VnaSection : public QWidget {
    Q_OBJECT
  public:
    VnaSection(VnaService& vna, VnaSectionHooks hooks, QWidget* parent = nullptr);

    // "Disconnected", "Connecting…", the error cut at 24 characters, or the model and its family.
    static QString _statusLabel(const VnaInfo& info);
    static QColor statusColour(const VnaInfo& info);
    static QColor dotColour(VnaState state);

    void _onSnpFormatChanged(const QString& value);
    void _connectVna();
    void _disconnectVna();
    void _saveSnp();
    void _savePng();
    void _insertToExcel();

  private:
    void refresh(const VnaInfo& info);
    QString targetFolder() const;
    void say(const QString& text, StepOutcome outcome = StepOutcome::done) const;
    // "Saving S2P…", until the save says how it ended.
    void sayUnderWay(const QString& text) const;
    // What runs the analyser's answer as a later part of the step now under way.
    LaterPart laterPart() const;
    // The first free path for base name `base`, or empty (after a message) for a name that is not
    // one path component.
    QString freePath(const QString& ext);
    // Starts a save into `path`, which stays reserved until the service answers, and reports it.
    void runSave(const QString& path, const std::function<QFuture<VnaResult>()>& start,
                 const QString& savedText, const QString& failedText);

    VnaService& vna_;
    VnaSectionHooks hooks_;
    QString snpFormat_ = "S2P";
    // Paths of saves still under way: a second save started meanwhile takes the next name.
    QSet<QString> pending_;

    QLineEdit* gpib_;
    QLineEdit* fileName_;
    QComboBox* format_;
    QLineEdit* ports_;
    QPushButton* connect_;
    QPushButton* disconnect_;
    QPushButton* excel_;
    QPushButton* png_;
    QPushButton* saveSnp_;
    QLabel* dot_;
    QLabel* status_;
};

}  // namespace korvex
