#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "bands/band_tables.h"

class QComboBox;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace korvex {

// "Band/Freq. Calculator": the low, middle and high channels of a band, or the band and frequency
// of a downlink channel. Its choices live only while it is shown.
class FreqCalcWidget : public QWidget {
    Q_OBJECT
  public:
    explicit FreqCalcWidget(QWidget* parent = nullptr);

    // The choices as the drop-down lists make them; each clears the choices that depend on it.
    void setLowMidHighMode(bool lmh);
    void chooseTech(std::optional<RadioTech> tech);
    void chooseBand(const BandDef* band);
    void chooseScs(int scsKhz);
    void chooseBandwidth(double mhz);
    // The DL CH field; the results follow 300 ms after the last change.
    void setDlChannelText(const QString& text);

  private:
    void rebuildInputs();
    void rebuildResults();
    QComboBox* combo(const QString& name, const QString& hint, const QStringList& items, int current);

    std::optional<RadioTech> _tech;
    const BandDef* _band = nullptr;
    bool _lmhMode = true;
    std::optional<double> _bandwidthMhz;
    std::optional<int> _nrScsKhz;
    QString _dlCh;
    QTimer* _debounce;

    QVBoxLayout* inputs_;
    QWidget* inputsBox_;
    QWidget* results_ = nullptr;
    QVBoxLayout* col_;
};

}  // namespace korvex
