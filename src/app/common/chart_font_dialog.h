#pragma once

#include <QDialog>
#include <optional>

#include "config/chart_text_styles.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace korvex {

// The qt::QFont of a chart text role: weight 700 when bold, else 500; black.
QFont fontOf(const ChartFontStyle& style);

// The modal font dialog of one chart text role.
class ChartFontDialog : public QDialog {
    Q_OBJECT
  public:
    ChartFontDialog(const ChartFontStyle& current, const QString& title, QWidget* parent = nullptr);

    static const QStringList& families();
    static const QList<double>& sizes();

    ChartFontStyle result() const { return {family_, size_, bold_, italic_}; }

    // Test hooks into the working values, as the rows and field set them.
    void chooseFamily(const QString& family);
    void chooseStyle(bool bold, bool italic);
    void typeSize(const QString& text);
    void chooseSize(double size);
    QString sizeText() const;
    int highlightedSizeRow() const;

  private:
    void refresh();

    std::string family_;
    double size_;
    bool bold_;
    bool italic_;
    QString title_;
    QListWidget* familyList_;
    QListWidget* styleList_;
    QListWidget* sizeList_;
    QLineEdit* sizeField_;
    QLabel* sample_;
};

// Opens the dialog; the chosen style on "OK", nothing on "Cancel" or when dismissed.
std::optional<ChartFontStyle> showChartFontDialog(QWidget* parent, const ChartFontStyle& current,
                                                  const QString& title);

}  // namespace korvex
