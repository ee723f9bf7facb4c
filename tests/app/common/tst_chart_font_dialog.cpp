/*
 * Checks the chart font dialog: its working result follows each control as it is set,
 * showChartFontDialog returns the chosen style on accept and nothing on reject, and fontOf turns
 * the bold flag into a weight.
 */
#include <QtTest>

#include "common/chart_font_dialog.h"

using namespace korvex;

class TestChartFontDialog : public QObject {
    Q_OBJECT
  private slots:
    void workingValuesFollowTheControls() {
        // 12.5 has a fraction, so the rounded text and the exact working size can be told apart.
        ChartFontDialog dlg({"Arial", 12.5, false, false}, "Legend");
        QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Font Settings \u2014 Legend"));
        QCOMPARE(dlg.sizeText(), QString("13"));  // shown without decimals ...
        QCOMPARE(dlg.result().size, 12.5);        // ... while the working size keeps them
        dlg.typeSize("1.5");
        QCOMPARE(dlg.result().size, 1.5);
        // A typed size that matches no listed row highlights none, so the row is -1.
        QCOMPARE(dlg.highlightedSizeRow(), -1);
        dlg.typeSize("0");
        QCOMPARE(dlg.result().size, 1.5);  // not a size: unchanged, the text stays
        QCOMPARE(dlg.sizeText(), QString("0"));
        dlg.chooseSize(14);
        QCOMPARE(dlg.sizeText(), QString("14"));
        QCOMPARE(dlg.highlightedSizeRow(), static_cast<int>(ChartFontDialog::sizes().indexOf(14)));
        dlg.chooseStyle(true, true);
        dlg.chooseFamily("Verdana");
        QCOMPARE(dlg.result(), (ChartFontStyle{"Verdana", 14, true, true}));
    }

    void okAndCancel() {
        // The dialog runs modally inside showChartFontDialog, so a zero timer queues the accept to
        // run from its own event loop.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
        });
        auto chosen = showChartFontDialog(nullptr, {"Tahoma", 9, true, false}, "Graph Title");
        QVERIFY(chosen);
        QCOMPARE(*chosen, (ChartFontStyle{"Tahoma", 9, true, false}));
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        // A rejected dialog gives an empty optional.
        QVERIFY(!showChartFontDialog(nullptr, {"Tahoma", 9, true, false}, "Graph Title"));
    }

    void weightFollowsBold() {
        // Not bold maps to Medium, not to Normal.
        QCOMPARE(fontOf({"Arial", 12, false, false}).weight(), QFont::Medium);
        QCOMPARE(fontOf({"Arial", 12, true, false}).weight(), QFont::Bold);
        QVERIFY(fontOf({"Arial", 12, false, true}).italic());
    }
};

QTEST_MAIN(TestChartFontDialog)
#include "tst_chart_font_dialog.moc"
