#include <QLabel>
#include <QtTest>

#include "../../support/event_order.h"
#include "common/message_bar.h"

using namespace korvex;

namespace {

// What a chart once said of a zip of one good entry and 120 bad ones with long names, before lists
// were bounded: a text from any source may be as long.
QString longZipMessage() {
    QString text = "Loaded 1 file(s) from zip; not loaded: ";
    for (int k = 0; k < 120; ++k)
        text +=
            QString(
                "%1measurement_lot_%2/wafer_%3/die_%4_amplifier_sweep.s2p (its data are 4-port, not 2-port)")
                .arg(k ? "; " : "")
                .arg(k / 40)
                .arg(k % 7)
                .arg(k);
    return text;
}

QStringList shownLines(const MessageBar& bar) {
    return bar.shownText().split('\n');
}

struct Window {
    QWidget window;
    MessageBar* bar;
    explicit Window(QSize size = {1024, 1000}) {
        window.resize(size);
        window.show();
        bar = new MessageBar(&window);
    }
};

const QColor kDeepOrange = QColor::fromRgba(0xFFE65100);
const QString kReset = QString::fromUtf8(
    "De-embedding was reset \u2014 a new file was added.\nOpen the De-embed panel and press Apply to "
    "re-apply.");

}  // namespace

class TestMessageBar : public QObject {
    Q_OBJECT

  private slots:
    // A message of any length takes a few lines inside the window, from its first line, cut at the end
    // of its last with "…"; it never scrolls and lets every click through to what is under it.
    void aLongMessageTakesAFewLinesOfTheWindow() {
        for (const QSize size : {QSize(1024, 1000), QSize(640, 420), QSize(480, 160)}) {
            Window w(size);
            QVERIFY(QTest::qWaitForWindowExposed(&w.window));
            w.bar->showOutcome(StepOutcome::partial, longZipMessage());
            QCOMPARE(w.bar->currentText(), longZipMessage());
            const QStringList lines = shownLines(*w.bar);
            QVERIFY2(lines.size() <= MessageBar::kMaxLines, qPrintable(w.bar->shownText()));
            QVERIFY(lines.size() > 1 || size.height() < 200);
            QVERIFY(lines.first().startsWith("Loaded 1 file(s) from zip; not loaded: "));
            QVERIFY(lines.last().endsWith(QChar(0x2026)));
            QVERIFY(w.window.rect().contains(w.bar->geometry()));
            if (size.height() >= 600) QVERIFY(w.bar->geometry().height() < 200);
            QVERIFY(w.bar->testAttribute(Qt::WA_TransparentForMouseEvents));

            // The window made smaller keeps the strip inside it.
            w.window.resize(size.width(), size.height() / 2);
            QTRY_VERIFY(w.window.rect().contains(w.bar->geometry()));
        }
    }

    // Names far wider than the strip run on over the lines they need, broken between characters: no
    // line is wider than the strip, and every line shown is the message's own text.
    void aWordWiderThanTheStripWrapsInsideIt() {
        QString name;
        for (int k = 0; k < 8; ++k)
            name += QString("measurement_campaign_lot_%1_wafer_%2_").arg(k).arg(k % 5);
        const QString text = "Not loaded: " + name + "sweep.s2p (no network data)";
        Window w({640, 600});
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.bar->showMessage(text, MessageBar::kOrange, 4000);
        auto* label = w.bar->findChild<QLabel*>();
        QVERIFY(label);
        const QStringList lines = shownLines(*w.bar);
        QVERIFY(lines.size() > 2);
        QString joined;
        for (const QString& line : lines) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->width(), qPrintable(line));
            joined += line;
        }
        // The blanks lines break at are not shown; every other character is, in order.
        QCOMPARE(joined.remove(' '), QString(text).remove(' '));
    }

    // A short message keeps its place above the bottom of the window and lets clicks through.
    void aShortMessageKeepsItsPlace() {
        Window w({800, 600});
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.bar->showMessage("Loaded 3 file(s) from zip.", MessageBar::kDefault, 2000);
        QCOMPARE(w.bar->geometry().bottom() + 1, w.window.height() - 64);
        QCOMPARE(w.bar->shownText(), QString("Loaded 3 file(s) from zip."));
        QVERIFY(w.bar->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(w.bar->currentText(), QString("Loaded 3 file(s) from zip."));
    }

    // What one step says joins one notice, in the worst colour of its parts for that colour's time;
    // what the step caused comes after its own outcome, and the next step's notice replaces it.
    void oneStepShowsOneNoticeInItsWorstColour_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<QColor>>("colours");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<bool>>("consequences");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("time");
        const QString partly = "Loaded 1 file(s) from zip; not loaded: bad.s2p: line 1: no option line";
        QTest::newRow("a load, then the reset it caused")
            << QStringList{partly, kReset} << QList<QColor>{MessageBar::kOrange, kDeepOrange}
            << QList<int>{6000, 4000} << QList<bool>{false, true} << partly + "\n" + kReset
            << MessageBar::kOrange << 6000;
        QTest::newRow("the reset said before the send that caused it")
            << QStringList{kReset, "'Sim_Result' sent to Plot Tab"}
            << QList<QColor>{kDeepOrange, MessageBar::kDefault} << QList<int>{4000, 2000}
            << QList<bool>{true, false} << "'Sim_Result' sent to Plot Tab\n" + kReset << kDeepOrange << 4000;
        QTest::newRow("a refusal beside what was done")
            << QStringList{"Saved to a.s2p", "Not saved: b.s2p (no room)"}
            << QList<QColor>{MessageBar::kDefault, MessageBar::kRed} << QList<int>{2000, 4000}
            << QList<bool>{false, false} << "Saved to a.s2p\nNot saved: b.s2p (no room)" << MessageBar::kRed
            << 4000;
        QTest::newRow("the same words twice")
            << QStringList{"Loaded CSV: a.csv", "Loaded CSV: a.csv"}
            << QList<QColor>{MessageBar::kDefault, MessageBar::kDefault} << QList<int>{2000, 2000}
            << QList<bool>{false, false} << "Loaded CSV: a.csv" << MessageBar::kDefault << 2000;
    }
    void oneStepShowsOneNoticeInItsWorstColour() {
        QFETCH(QStringList, texts);
        QFETCH(QList<QColor>, colours);
        QFETCH(QList<int>, times);
        QFETCH(QList<bool>, consequences);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        QFETCH(int, time);
        Window w;
        w.bar->showMessage("An earlier step", MessageBar::kRed, 4000);
        endUserStep();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (consequences[i])
                w.bar->showConsequence(texts[i], colours[i], times[i]);
            else
                w.bar->showMessage(texts[i], colours[i], times[i]);
        }
        QCOMPARE(w.bar->currentText(), shown);
        QCOMPARE(w.bar->currentBackground(), colour);
        QCOMPARE(w.bar->currentDurationMs(), time);
        endUserStep();
        w.bar->showOutcome(StepOutcome::done, "Saved to c.s2p");
        QCOMPARE(w.bar->currentText(), QString("Saved to c.s2p"));
        QCOMPARE(w.bar->currentBackground(), MessageBar::kDefault);
    }

    // A step that goes on in a later turn (a worker's result, a timer) says it into the step's notice,
    // shown again whole when it had gone. A later step's notice in between is neither replaced nor
    // cut short: the late part joins the earlier notice where it stands, in that notice's colour.
    void aLaterPartOfAStepJoinsItsNotice() {
        Window w;
        const QString loaded = "Loaded: a.pcf; not loaded: gone2.s2p (no such file)";
        w.bar->showOutcome(StepOutcome::partial, loaded);
        const auto rerun = laterPartOfStep(w.bar);
        endUserStep();
        w.bar->showOutcome(StepOutcome::refused, "No markers to export.", 600000);
        endUserStep();
        rerun([&] { w.bar->showOutcome(StepOutcome::done, "De-embedding applied (2 file(s) processed)."); });
        QCOMPARE(w.bar->shownNotices(), QStringList({loaded + "\nDe-embedding applied (2 file(s) processed).",
                                                     "No markers to export."}));
        QCOMPARE(w.bar->currentBackground(), MessageBar::kOrange);
        QCOMPARE(w.bar->currentDurationMs(), 6000);
        const QStringList lines = shownLines(*w.bar);
        QCOMPARE(lines.last(), QString("No markers to export."));

        // Gone before its late part: shown again, whole, beside the later notice.
        endUserStep();
        w.bar->showOutcome(StepOutcome::done, "Saved to b.s2p", 20);
        const auto late = laterPartOfStep(w.bar);
        endUserStep();
        QTRY_VERIFY(!w.bar->shownNotices().contains("Saved to b.s2p"));
        late([&] { w.bar->showOutcome(StepOutcome::partial, "Applied; 1 set(s) left as measured."); });
        QCOMPARE(
            w.bar->shownNotices().mid(1),
            QStringList({"No markers to export.", "Saved to b.s2p\nApplied; 1 set(s) left as measured."}));
    }

    // Each step's notice stays its colour's time beside a later step's, except one that said all was
    // done, which gives way as a step's "Saving…" gives way to how it ended. The same words said
    // again are read once, in the later notice.
    void anEarlierNoticeStaysUnlessItWasDone_data() {
        QTest::addColumn<QColor>("earlier");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("done gives way") << MessageBar::kDefault << "Saved" << QStringList{"Saved"};
        QTest::newRow("indigo done gives way")
            << QColor::fromRgba(0xFF3F51B5) << "Saved" << QStringList{"Saved"};
        QTest::newRow("partial stays") << MessageBar::kOrange << "Saved" << QStringList{"Earlier", "Saved"};
        QTest::newRow("refused stays") << MessageBar::kRed << "Saved" << QStringList{"Earlier", "Saved"};
        QTest::newRow("said again") << MessageBar::kRed << "Earlier" << QStringList{"Earlier"};
    }
    void anEarlierNoticeStaysUnlessItWasDone() {
        QFETCH(QColor, earlier);
        QFETCH(QString, later);
        QFETCH(QStringList, shown);
        Window w;
        w.bar->showMessage("Earlier", earlier, 600000);
        endUserStep();
        w.bar->showOutcome(StepOutcome::done, later);
        QCOMPARE(w.bar->shownNotices(), shown);
        QCOMPARE(shownLines(*w.bar), shown);
        QCOMPARE(w.bar->currentText(), later);
    }

    // A step's note that it is under way gives way to how the step ended, said in a later turn, and
    // that end never takes the place of a newer step's notice said meanwhile, grey as it is.
    void aNoteThatAStepIsUnderWayGivesWayToHowItEnded() {
        Window w;
        const QString saving = QString::fromUtf8("Saving\u2026");
        const QString saved = QString::fromUtf8("Saved \u2713  a.pcf");
        w.bar->showUnderWay(saving, 600000);
        const auto ended = laterPartOfStep(w.bar);
        endUserStep();
        w.bar->showOutcome(StepOutcome::done, "Loaded CSV: b.csv");
        QCOMPARE(w.bar->shownNotices(), QStringList{"Loaded CSV: b.csv"});
        endUserStep();
        ended([&] { w.bar->showOutcome(StepOutcome::done, saved); });
        QCOMPARE(w.bar->shownNotices(), QStringList({saved, "Loaded CSV: b.csv"}));
        QCOMPARE(w.bar->currentText(), saved);
        QCOMPARE(w.bar->currentDurationMs(), 2000);
    }

    // Each notice ends at its own time, whatever came after it.
    void eachNoticeEndsAtItsOwnTime() {
        Window w;
        w.bar->showOutcome(StepOutcome::refused, "Not saved: a.s2p (no room)", 600000);
        endUserStep();
        w.bar->showOutcome(StepOutcome::partial, "Loaded 1 file(s); not loaded: b.s2p", 30);
        QTRY_COMPARE(w.bar->shownNotices(), QStringList({"Not saved: a.s2p (no room)"}));
        QCOMPARE(w.bar->currentText(), QString());
        QVERIFY(w.bar->isShowing());
    }

    // A notice said while the window is minimised is seen when the window is restored: its time
    // counts from then.
    void aNoticeWaitsForTheWindowToBeSeen() {
        // The strip's parent is put in the window after the strip was made, as the main window takes
        // its content.
        QWidget window;
        window.resize(1024, 800);
        auto* content = new QWidget;
        struct {
            QWidget& window;
            MessageBar* bar;
        } w{window, new MessageBar(content)};
        content->setParent(&window);
        content->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.window.showMinimized();
        QVERIFY(w.window.isMinimized());
        w.bar->showOutcome(StepOutcome::refused, "Save failed: disk full", 30);
        QVERIFY(passTimersOf(120));
        QVERIFY(w.bar->isShowing());
        w.window.showNormal();
        QVERIFY(w.bar->isShowing());
        QCOMPARE(w.bar->shownText(), QString("Save failed: disk full"));
        // A notice counting when the window is minimised again stops counting until it is restored.
        w.window.showMinimized();
        QVERIFY(passTimersOf(120));
        QVERIFY(w.bar->isShowing());
        w.window.showNormal();
        QTRY_VERIFY(!w.bar->isShowing());
    }

    // Of a notice longer than its lines, each part keeps its first line: what the step caused is never
    // cut away by a long list before it.
    void eachPartOfANoticeKeepsItsFirstLine() {
        Window w({1024, 1000});
        w.bar->showOutcome(StepOutcome::partial, longZipMessage());
        w.bar->showConsequence(kReset, kDeepOrange, 4000);
        w.bar->showOutcome(StepOutcome::done, "De-embedding applied (3 file(s) processed).");
        const QStringList lines = shownLines(*w.bar);
        QVERIFY2(lines.size() <= MessageBar::kMaxLines, qPrintable(w.bar->shownText()));
        QVERIFY(lines.first().startsWith("Loaded 1 file(s) from zip"));
        QVERIFY(lines.contains("De-embedding applied (3 file(s) processed)."));
        QVERIFY(lines.contains(QString::fromUtf8("De-embedding was reset \u2014 a new file was added.")));
        QCOMPARE(w.bar->currentText(),
                 longZipMessage() + "\nDe-embedding applied (3 file(s) processed).\n" + kReset);
    }

    // A colour reads as the outcome it stands for.
    void aColourReadsAsItsOutcome() {
        QCOMPARE(MessageBar::outcomeOfColour(MessageBar::kRed), StepOutcome::refused);
        QCOMPARE(MessageBar::outcomeOfColour(QColor::fromRgba(0xFFD32F2F)), StepOutcome::refused);
        QCOMPARE(MessageBar::outcomeOfColour(MessageBar::kOrange), StepOutcome::partial);
        QCOMPARE(MessageBar::outcomeOfColour(kDeepOrange), StepOutcome::partial);
        QCOMPARE(MessageBar::outcomeOfColour(MessageBar::kDefault), StepOutcome::done);
        QCOMPARE(MessageBar::outcomeOfColour(QColor::fromRgba(0xFF3F51B5)), StepOutcome::done);
    }
};

QTEST_MAIN(TestMessageBar)
#include "tst_message_bar.moc"
