#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;

namespace korvex {

// The Add Chart dialog, and with the title "Change Chart" the plot settings' Change Chart dialog:
// source port, receive port and chart type, with a result line naming the chart.
class ChartTypeDialog : public QDialog {
    Q_OBJECT
  public:
    // The result line names the chosen S-parameter as a device of `devicePorts` ports names it.
    ChartTypeDialog(const QString& title, const QString& type = "magnitudeDB", int inPort = 1,
                    int outPort = 1, int devicePorts = 0, QWidget* parent = nullptr);

    QString chartType() const { return type_; }
    int inPort() const { return inPort_; }
    int outPort() const { return outPort_; }
    QString resultText() const;

    // What a click on a radio button does, for tests.
    void chooseType(const QString& type);
    void chooseInPort(int port);
    void chooseOutPort(int port);

    static QString typeLabel(const QString& type);

  private:
    void refresh();

    QString type_;
    int inPort_;
    int outPort_;
    int devicePorts_;
    QButtonGroup* inGroup_;
    QButtonGroup* outGroup_;
    QButtonGroup* typeGroup_;
    QLabel* result_;
};

// The Sync dialog: which groups of the source entry's settings go to the Ctrl-picked entries.
class SyncDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SyncDialog(const QString& sourceSParam, QWidget* parent = nullptr);

    // Every group's key with its tick.
    std::map<std::string, bool> choices() const;
    void setChoice(const std::string& key, bool on);
    QString headline() const;

  private:
    std::map<std::string, QCheckBox*> boxes_;
    QLabel* headline_;
};

}  // namespace korvex
