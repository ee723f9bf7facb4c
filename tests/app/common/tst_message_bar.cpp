#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest>

#include "common/message_bar.h"

using namespace korvex;

namespace {

// What the chart says of a zip of one good entry and 120 bad ones with long names.
QString longZipMessage() {
    QString text = "Loaded 1 file(s) from zip; not loaded: ";
    for (int k = 0; k < 120; ++k)
        text += QString("%1measurement_lot_%2/wafer_%3/die_%4_amplifier_sweep.s2p (its data are 4-port, not 2-port)")
                    .arg(k ? "; " : "")
                    .arg(k / 40)
                    .arg(k % 7)
                    .arg(k);
    return text;
}

}  // namespace

class TestMessageBar : public QObject {
    Q_OBJECT

  private slots:
    // A message taller than the window is shown from its first line inside the window, and the rest
    // of it is reached by scrolling the strip; the window's edges never cut it.
    void aLongMessageStaysInsideTheWindowFromItsFirstLine() {
        for (const QSize size : {QSize(1024, 700), QSize(640, 420), QSize(480, 240)}) {
            QWidget window;
            window.resize(size);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            MessageBar bar(&window);
            bar.showMessage(longZipMessage(), MessageBar::kOrange, 4000);
            QVERIFY(window.rect().contains(bar.geometry()));
            QScrollArea* area = bar.textArea();
            auto* label = qobject_cast<QLabel*>(area->widget());
            QVERIFY(label);
            QVERIFY(area->verticalScrollBar()->maximum() > 0);
            QCOMPARE(area->verticalScrollBar()->value(), 0);
            // The first line lies inside the strip, where the window shows it.
            const QPoint labelTop = label->mapTo(&window, QPoint(0, 0));
            const int firstLine = label->fontMetrics().height();
            QVERIFY(bar.geometry().contains(QRect(labelTop, QSize(label->width(), firstLine))));
            // Scrolled to its end, the last line is in view: the whole text can be read.
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
            QCOMPARE(area->verticalScrollBar()->maximum() + area->viewport()->height(), label->height());
            // A strip that scrolls takes the pointer, to be scrolled.
            QVERIFY(!bar.testAttribute(Qt::WA_TransparentForMouseEvents));

            // The window made smaller keeps the strip inside it.
            window.resize(size.width(), size.height() / 2);
            QTRY_VERIFY(window.rect().contains(bar.geometry()));
        }
    }

    // Names far wider than the strip (a zip of one good entry and 120 bad ones) run on over the
    // lines they need: no line of the strip is wider than its text, so no character is cut, and the
    // message keeps its own text.
    void aWordWiderThanTheStripWrapsInsideIt() {
        QString text = "Loaded 1 file(s) from zip; not loaded: ";
        for (int k = 0; k < 120; ++k) {
            const QString name =
                QString("measurement_campaign_lot_%1_wafer_%2_b_").arg(k / 7).arg(k % 5).repeated(3) +
                QString("die_%1_sweep.s2p").arg(k, 3, 10, QChar('0'));
            QVERIFY(name.size() >= 125 && name.size() <= 135);
            text += (k ? "; " : "") + name + " (no network data)";
        }
        QWidget window;
        window.resize(640, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageBar bar(&window);
        bar.showMessage(text, MessageBar::kOrange, 4000);
        QCOMPARE(bar.currentText(), text);
        auto* label = qobject_cast<QLabel*>(bar.textArea()->widget());
        QVERIFY(label);
        QString shown = label->text();
        QCOMPARE(shown.remove(QChar(0x200B)), text);

        // The label's text laid out as the label lays it out, at its width.
        QTextLayout layout(label->text(), label->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
            line.setLineWidth(label->width());
            QVERIFY2(line.naturalTextWidth() <= label->width(),
                     qPrintable(text.mid(line.textStart(), line.textLength())));
        }
        layout.endLayout();
        QVERIFY(lines > 120);
        // All of it is reached by scrolling.
        QCOMPARE(bar.textArea()->verticalScrollBar()->maximum() + bar.textArea()->viewport()->height(),
                 label->height());
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    // A short message keeps its place above the bottom of the window and lets clicks through.
    void aShortMessageKeepsItsPlace() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageBar bar(&window);
        bar.showMessage("Loaded 3 file(s) from zip.", MessageBar::kDefault, 2000);
        QCOMPARE(bar.geometry().bottom() + 1, window.height() - 64);
        QCOMPARE(bar.textArea()->verticalScrollBar()->maximum(), 0);
        QVERIFY(bar.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(bar.currentText(), QString("Loaded 3 file(s) from zip."));
    }

    // A message that scrolls stays while the pointer rests on it, and goes once the pointer leaves.
    void aScrollingMessageStaysWhileThePointerIsOnIt() {
        QWidget window;
        window.resize(640, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageBar bar(&window);
        bar.showMessage(longZipMessage(), MessageBar::kOrange, 50);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&bar, &enter);
        QSignalSpy later(&window, &QObject::objectNameChanged);
        QTimer::singleShot(200, &window, [&window] { window.setObjectName("later"); });
        QVERIFY(later.wait());
        QVERIFY(bar.isShowing());
        QVERIFY(bar.isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&bar, &leave);
        QTRY_VERIFY(!bar.isVisible());
    }
};

QTEST_MAIN(TestMessageBar)
#include "tst_message_bar.moc"
