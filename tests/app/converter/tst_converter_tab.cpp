#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "../../support/converter_tab_fixture.h"
#include "../../support/event_order.h"
#include "../../support/zip_builder.h"
#include "common/message_bar.h"
#include "convert/sparam_csv.h"
#include "converter/converter_tab.h"
#include "converter/preview_grid.h"
#include "platform/file_dialogs.h"
#include "rf/touchstone_reader.h"

using namespace korvex;

using namespace korvex::test;
using Fixture = ConverterFixture;

namespace {

// The pointer rests on the status line: the text of the strip it opens, read back as the status
// (the strip starts a line after each "; ").
QString wholeStatusOnHover(Fixture& f) {
    auto* status = f.find<QLabel>("statusLine");
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), status->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(status, &enter);
    auto* whole = f.tab.findChild<QPlainTextEdit*>("wholeText");
    if (!whole || !whole->isVisible()) return QString();
    return whole->toPlainText().replace(";\n", "; ");
}

}  // namespace

class TestConverterTab : public QObject {
    Q_OBJECT
  private slots:
    void freshTabShowsTheToolHome() {
        Fixture f;
        QVERIFY(f.state._showToolHome);
        QCOMPARE(f.state._tool, ToolType::snpToCsv);
        QVERIFY(!f.state._status);
        QVERIFY(f.find<QLabel>("emptyInputsLabel"));
        QCOMPARE(f.find<QLabel>("emptyInputsLabel")->text(), QString("Select file(s)."));
        QVERIFY(!f.state.stepBack());
        f.find<QPushButton>("toolCard_2")->click();
        QTRY_VERIFY(!f.state._showToolHome);
        QCOMPARE(f.state._tool, ToolType::sxpToS2p);
        QVERIFY(f.state.stepBack());
        QVERIFY(f.state.toolHome);
    }

    // Files the gate refuses are not read before the run fails them, and the status says why.
    void aRunNamesWhyAFileFailed() {
        QTemporaryDir dir;
        const QString big = dir.filePath("big_2gib.s2p"), zeros = dir.filePath("zeros.s2p");
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64{2} << 30));
            QFile z(zeros);
            QVERIFY(z.open(QIODevice::WriteOnly) && z.resize(qint64{300} << 20));
        }
        const std::pair<QString, QString> cases[] = {
            {big,
             "Not converted: big_2gib.s2p (2048 MiB) is too large to read: a file may hold at most 512 MiB"},
            {zeros, "Not converted: zeros.s2p holds binary data, not text (a NUL byte at byte 1)"},
        };
        for (const auto& [path, status] : cases) {
            Fixture f;
            f.add({path});
            f.state.openTool(ToolType::snpToCsv);
            QSignalSpy said(&f.state, &ConverterTabState::message);
            f.find<QPushButton>("runButton")->click();
            f.settle();
            QCOMPARE(*f.state._status, status);
            // The status line cuts a long cause: the message line says the whole of it, in red.
            QCOMPARE(said.size(), 1);
            QCOMPARE(said[0][0].toString(), status);
            QCOMPARE(said[0][1].value<StepOutcome>(), StepOutcome::refused);
        }
    }

    // A run's outcome, said when its worker ends, ends the step of the click that started it: a
    // newer step's grey notice said meanwhile stays below it, and the outcome stays its colour's time.
    void aRunsOutcomeLeavesANewerStepsNotice() {
        QTemporaryDir dir;
        const QString zeros = dir.filePath("zeros.s2p");
        {
            QFile z(zeros);
            QVERIFY(z.open(QIODevice::WriteOnly) && z.write(QByteArray(64, '\0')) == 64);
        }
        Fixture f;
        f.add({zeros});
        f.state.openTool(ToolType::snpToCsv);
        QPushButton* run = f.find<QPushButton>("runButton");
        run->click();
        auto* bar = f.tab.findChild<MessageBar*>();
        QVERIFY(bar);
        // The click's turn ends for the message line alone: the worker's answer, posted to its own
        // watcher, is not taken yet, and what is said now is a newer step's.
        QCoreApplication::sendPostedEvents(bar, QEvent::MetaCall);
        const QString saved = QString::fromUtf8("Saved \u2713  view.pcf");
        bar->showOutcome(StepOutcome::done, saved);
        f.settle();
        const QString refusal = "Not converted: zeros.s2p holds binary data, not text (a NUL byte at byte 1)";
        QCOMPARE(*f.state._status, refusal);
        QCOMPARE(bar->shownNotices(), QStringList({refusal, saved}));
        QCOMPARE(bar->currentText(), refusal);
        QCOMPARE(bar->currentBackground(), MessageBar::kRed);
        QCOMPARE(bar->currentDurationMs(), MessageBar::outcomeDurationMs(StepOutcome::refused));
    }

    // An archive of hundreds of entries lists them all, but makes widgets only for the rows in view;
    // each row scrolled into view is its own entry and ticks its own input.
    void aLongInputListMakesOnlyTheRowsInView() {
        QTemporaryDir dir;
        ZipBuilder zip;
        for (int k = 0; k < 400; ++k)
            zip.add(QString("lot/dut_%1.s2p").arg(k, 3, 10, QChar('0')).toStdString(), kAmplifierDb);
        const QString path = dir.filePath("lot.zip");
        QVERIFY(zip.writeTo(path.toStdString()));
        Fixture f;
        f.add({path});
        QCOMPARE(f.state._inputs.size(), std::size_t{400});
        auto* list = f.find<QScrollArea>("inputList");
        QVERIFY(list);
        const auto made = [&] {
            return list->findChildren<QCheckBox*>(QRegularExpression("^inputCheck\\d+$")).size();
        };
        // The rows follow the list's height once it is laid out, which a loaded machine may do late.
        QTRY_VERIFY(made() >= 3 && made() <= 6);
        QVERIFY(f.find<QCheckBox>("inputCheck0"));
        QVERIFY(!f.find<QCheckBox>("inputCheck399"));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(list->findChild<QCheckBox*>("inputCheck399"));
        QVERIFY(made() <= 6);
        const QPointer<QScrollArea> before = list;
        list->findChild<QCheckBox*>("inputCheck399")->click();
        QVERIFY(!f.state._inputs[399].selected);
        QVERIFY(f.state._inputs[398].selected && f.state._inputs[0].selected);
        // The rebuild that follows keeps the list where it was scrolled to.
        QTRY_VERIFY(!before);
        list = f.find<QScrollArea>("inputList");
        QTRY_VERIFY(list->findChild<QCheckBox*>("inputCheck399"));
        QVERIFY(!list->findChild<QCheckBox*>("inputCheck399")->isChecked());
    }

    void zipRunExportAndUniqueNames() {
        Fixture f;
        f.add({data("filter_bank.zip")});
        QCOMPARE(*f.state._status, QString("3 file(s) added"));
        QCOMPARE(f.state._inputs.size(), std::size_t{3});
        QCOMPARE(QString::fromStdString(f.state._inputs[0].name), QString("bpf_2g2.s2p"));
        QVERIFY(f.state._inputs[0].path.rfind("zip:", 0) == 0);
        // An entry is listed by its key alone and read from the archive when it is converted.
        QVERIFY(!f.state._inputs[0].data);

        f.state.openTool(ToolType::snpToCsv);
        f.find<QPushButton>("runButton")->click();
        f.settle();
        QCOMPARE(*f.state._status, QString("Done: 3 success / 0 failed"));
        QCOMPARE(f.state._pendingExports.size(), std::size_t{3});
        QVERIFY(f.find<QTextEdit>("asIsPane"));
        QVERIFY(
            f.find<QTextEdit>("toBePane")->toPlainText().startsWith("Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB"));

        QTemporaryDir out;
        f.folderAnswer = out.path();
        f.find<QPushButton>("exportButton")->click();
        f.settle();
        QCOMPARE(f.folderAsked, 1);
        QCOMPARE(f.state._statusBadge, std::optional<QString>("Saved"));
        for (const auto& e : f.state._pendingExports)
            QCOMPARE(readAll(out.filePath(QString::fromStdString(e.name))),
                     QByteArray::fromStdString(e.content));
        QVERIFY(f.find<QLabel>("outputDirLabel")->text().contains(QFileInfo(out.path()).fileName()));

        // The same outputs again: the folder is reused, and replacing needs the user's yes.
        f.confirmAnswer = false;
        f.state._exportFiles();
        QCOMPARE(f.folderAsked, 1);
        QCOMPARE(*f.state._status, QString("Export cancelled"));
        QCOMPARE(f.confirmTexts.size(), 1);
        f.confirmAnswer = true;
        f.state._exportFiles();
        f.settle();
        QVERIFY(f.state._status->startsWith("Replaced: bpf_2g2_wide_dbPhase.csv"));

        // The same archive twice gives outputs of equal names; the export keeps them apart.
        f.add({data("filter_bank.zip")});
        f.state._run();
        f.settle();
        QCOMPARE(f.state._pendingExports.size(), std::size_t{6});
        QTemporaryDir out2;
        f.state._outputDir.reset();
        f.folderAnswer = out2.path();
        f.state._exportFiles();
        f.settle();
        QCOMPARE(QDir(out2.path()).entryList(QDir::Files).size(), 6);
        QCOMPARE(readAll(out2.filePath("bpf_2g2_wide_dbPhase_2.csv")),
                 QByteArray::fromStdString(f.state._pendingExports[3].content));
    }

    void refusalAfterAnOptionChange() {
        Fixture f;
        f.add({data("bpf_2g4.s2p")});
        f.state.openTool(ToolType::formatConvert);
        f.state._run();
        f.settle();
        QCOMPARE(f.state._pendingExports.size(), std::size_t{1});
        f.state._exportFiles();  // cancelled: no save answer
        QCOMPARE(*f.state._status, QString("Export cancelled"));
        // Unticking the input changes what a run would convert: the outputs and their previews are
        // withdrawn, and the refusal changes nothing more.
        f.find<QCheckBox>("inputCheck0")->click();
        QTRY_VERIFY(!f.state._inputs[0].selected);
        QVERIFY(f.state._pendingExports.empty());
        QVERIFY(f.state._asIsText.isEmpty() && f.state._resultText.isEmpty());
        QVERIFY(!f.find<QTextEdit>("asIsPane"));
        f.state._run();
        QCOMPARE(*f.state._status, QString("No input file selected."));
        QVERIFY(!f.find<QPushButton>("exportButton")->isEnabled());
    }

    // An export writes what the options say now: a change that alters what a run would write
    // withdraws the waiting outputs with the status and badge that spoke of them, until the next
    // run; a change that does not (preview ports, side by side, the summary's sort) keeps them, and
    // the summary's sort, which reorders what an export writes, takes the badge.
    void optionsChangedAfterARunWithdrawTheOutputs() {
        struct Case {
            const char* name;
            ToolType tool;
            std::function<void(Fixture&)> change;
            bool withdraws;
            bool rewritesExport = false;  // the outputs stay, but an export would now write others
        };
        const Case cases[] = {
            {"csv layout and format", ToolType::snpToCsv,
             [](Fixture& f) {
                 f.state.update([](ConverterTabState& s) {
                     s._csvLayout = CsvLayout::long_;
                     s._csvValueFormat = ValueFormat::reIm;
                     s._csvFreqUnit = FreqUnit::mhz;
                 });
             },
             true},
            {"csv input unticked", ToolType::snpToCsv, [](Fixture& f) { f.state.setInputSelected(1, false); },
             true},
            {"csv input added", ToolType::snpToCsv, [](Fixture& f) { f.add({data("hybrid_2g.s4p")}); }, true},
            {"touchstone unit", ToolType::formatConvert,
             [](Fixture& f) { f.state.update([](ConverterTabState& s) { s._fmtOutUnit = FreqUnit::hz; }); },
             true},
            {"typed point count", ToolType::freqRangeModify,
             [](Fixture& f) {
                 auto* points = f.find<QLineEdit>("Number of points");
                 points->setFocus();
                 points->selectAll();
                 QTest::keyClicks(points, "11");
                 QTest::keyClick(points, Qt::Key_Return);
             },
             true},
            {"mapping preview ports", ToolType::portMapping,
             [](Fixture& f) { f.state.update([](ConverterTabState& s) { s.sel.mapPreviewTo = 1; }); }, false},
            {"side by side", ToolType::snpToCsv, [](Fixture& f) { f.state._setPreviewSideBySide(false); },
             false},
            {"summary sort", ToolType::snpSummaryTable, [](Fixture& f) { f.state.sortSummaryBy("fileName"); },
             false, true},
        };
        for (const auto& c : cases) {
            Fixture f;
            f.add({data("bpf_2g4.s2p"), data("antenna_900m.s1p")});
            f.state.openTool(c.tool);
            if (c.tool == ToolType::freqRangeModify) {
                f.state.setRangeSource(f.state._inputs[0].path);
                QTRY_VERIFY(f.state._rangeStartGhz != "0");
            }
            if (c.tool == ToolType::portMapping) {
                f.state.setMapSource(f.state._inputs[0].path);
                QTRY_COMPARE(f.state.sel.mapPortCount, 2);
            }
            if (c.tool == ToolType::snpSummaryTable)
                f.state.update([](ConverterTabState& s) { s._summaryTech = RadioTech::nr; });
            f.state._run();
            f.settle();
            QVERIFY2(!f.state._pendingExports.empty(), c.name);
            QTemporaryDir out;
            f.saveAnswer = out.filePath(QString::fromStdString(f.state._pendingExports.front().name));
            f.folderAnswer = out.path();
            f.state._exportFiles();
            f.settle();
            QVERIFY2(f.state._statusBadge, c.name);

            c.change(f);
            QCoreApplication::processEvents();
            QCOMPARE(f.state._pendingExports.empty(), c.withdraws);
            QCOMPARE(!f.state._statusBadge, c.withdraws || c.rewritesExport);
            QCOMPARE(f.state._resultText.isEmpty(), c.withdraws);
            QCOMPARE(f.find<QPushButton>("exportButton")->isEnabled(), !c.withdraws);
            QCOMPARE(f.find<QPushButton>("shareButton")->isEnabled(), !c.withdraws);
            if (!c.withdraws) continue;
            f.state._exportFiles();
            QCOMPARE(*f.state._status, QString("No data to export. Run first."));
            f.state._sendToPlotTab();
            QVERIFY(f.sent.empty());
        }
    }

    // The steps: wide dB/phase run, then long, Re/Im, MHz: the next run offers and writes
    // the long file; options changed while a run works withdraw its outputs when they arrive.
    void exportAfterARunWritesTheOptionsOfThatRun() {
        Fixture f;
        f.add({data("bpf_2g4.s2p")});
        f.state.openTool(ToolType::snpToCsv);
        f.state._run();
        f.settle();
        QVERIFY(f.state._status->startsWith("Done"));
        f.state.update([](ConverterTabState& s) {
            s._csvLayout = CsvLayout::long_;
            s._csvValueFormat = ValueFormat::reIm;
        });
        QVERIFY(!f.state._status);
        QString suggested;
        QTemporaryDir out;
        f.state.saveDialog = [&](const QString&, const QString& name) {
            suggested = name;
            return out.filePath(name);
        };
        f.state._exportFiles();
        QVERIFY(suggested.isEmpty());
        f.state._run();
        f.settle();
        f.state._exportFiles();
        f.settle();
        QCOMPARE(suggested, QString("bpf_2g4_long_reIm.csv"));
        QVERIFY(readAll(out.filePath(suggested)).startsWith("Freq(GHz),PortFrom,PortTo,Re,Im"));

        f.state._run();
        f.state.update([](ConverterTabState& s) { s._csvLayout = CsvLayout::wide; });
        f.settle();
        QVERIFY(f.state._pendingExports.empty());
        QVERIFY(!f.find<QPushButton>("exportButton")->isEnabled());
    }

    // A status that comes or goes, and the progress bar of a running operation, leave every
    // control where it was; a status too long for one line is cut, and the pointer resting on it
    // shows it whole.
    void statusAndProgressMoveNothing() {
        Fixture f;
        f.state.openTool(ToolType::snpToCsv);
        auto* run = f.find<QPushButton>("runButton");
        const int y = run->mapTo(&f.tab, QPoint()).y();
        run->click();
        QCOMPARE(*f.state._status, QString("No input file selected."));
        auto* status = f.find<QLabel>("statusLine");
        QCOMPARE(status->text(), QString("No input file selected."));
        QCOMPARE(f.find<QPushButton>("runButton")->mapTo(&f.tab, QPoint()).y(), y);
        f.state.update([](ConverterTabState& s) {
            s._busy = true;
            s._status = QString("Failed: ") + QString("a very long cause ").repeated(40);
        });
        QCOMPARE(f.find<QPushButton>("runButton")->mapTo(&f.tab, QPoint()).y(), y);
        status = f.find<QLabel>("statusLine");
        QVERIFY(status->text().endsWith(QString::fromUtf8("\u2026")));
        QCOMPARE(wholeStatusOnHover(f), *f.state._status);
        f.state.update([](ConverterTabState& s) {
            s._busy = false;
            s._status.reset();
        });
        QCOMPARE(f.find<QPushButton>("runButton")->mapTo(&f.tab, QPoint()).y(), y);
    }

    // A status naming ten thousand entries not read, each with its cause: the line stays one line,
    // no tooltip is laid out, and the strip the pointer opens holds every character, inside the
    // window, scrolling.
    void aStatusOfThousandsOfCausesIsReadWholeInAStripThatScrolls() {
        Fixture f;
        f.state.openTool(ToolType::snpSummaryTable);
        const int y = f.find<QPushButton>("runButton")->mapTo(&f.tab, QPoint()).y();
        QStringList causes;
        for (int k = 0; k < 10000; ++k)
            causes << QString("lot/bench_note_%1.s2p (it holds no complete S-parameter record)")
                          .arg(k, 5, 10, QChar('0'));
        const QString text = "1 file(s) added; not added: " + causes.join("; ");
        f.state.update([&](ConverterTabState& s) { s._status = text; });
        auto* status = f.find<QLabel>("statusLine");
        QCOMPARE(f.find<QPushButton>("runButton")->mapTo(&f.tab, QPoint()).y(), y);
        QVERIFY(status->text().startsWith("1 file(s) added; not added: lot/bench_note_00000.s2p"));
        QVERIFY(status->text().endsWith(QString::fromUtf8("\u2026")));
        QVERIFY(status->toolTip().isEmpty());
        QCOMPARE(wholeStatusOnHover(f), text);
        auto* whole = f.tab.findChild<QPlainTextEdit*>("wholeText");
        QVERIFY(f.tab.rect().contains(whole->parentWidget()->geometry()));
        QVERIFY(whole->verticalScrollBar()->maximum() > 0);
        // The last cause can be scrolled to.
        whole->verticalScrollBar()->setValue(whole->verticalScrollBar()->maximum());
        const QTextCursor last = whole->cursorForPosition(QPoint(4, whole->viewport()->height() - 4));
        QVERIFY(last.block().text().contains("bench_note_09999.s2p"));
    }

    // "Select Files" opens the program's fitted open dialog.
    void selectFilesOpensTheFittedDialog() {
        QStringList titles;
        FileDialogs::Answers answers;
        answers.openFiles = [&](const QString& title) {
            titles << title;
            return QStringList{data("bpf_2g4.s2p")};
        };
        FileDialogs::setAnswers(&answers);
        // A dialog of another kind would wait for a user: it is closed so that the test can fail.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        closer.start(500);
        Fixture f;
        f.find<QPushButton>("selectFilesButton")->click();
        FileDialogs::setAnswers(nullptr);
        QCOMPARE(titles, QStringList{"Select Files"});
        QTRY_COMPARE(f.state._inputs.size(), std::size_t{1});
    }

    void singleOutputSavesThroughTheSaveDialog() {
        Fixture f;
        f.add({data("hybrid_2g.s4p")});
        f.state.openTool(ToolType::sxpToS2p);
        QTRY_COMPARE(f.state.sel.slicePortCount, 4);
        f.state.sel.slicePortB = 3;
        f.state._run();
        f.settle();
        QCOMPARE(*f.state._status, QString("Done (Preview)"));
        QVERIFY(f.find<PreviewGrid>("csvPreviewTable"));
        QTemporaryDir out;
        // The source's name typed back: the two-port would lie under a four-port's name. The
        // refusal is said on the message line too, in red.
        QSignalSpy said(&f.state, &ConverterTabState::message);
        f.saveAnswer = out.filePath("hybrid_2g.s4p");
        f.state._exportFiles();
        f.settle();
        const QString refusal =
            "Not saved: hybrid_2g.s4p would be read as 4-port data, and the data are 2-port: name it .s2p";
        QCOMPARE(*f.state._status, refusal);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said[0][0].toString(), refusal);
        QCOMPARE(said[0][1].value<StepOutcome>(), StepOutcome::refused);
        QVERIFY(!QFileInfo::exists(f.saveAnswer));
        QVERIFY(!f.state._statusBadge && !f.state._busy);
        f.saveAnswer = out.filePath("slice.s2p");
        f.state._exportFiles();
        f.settle();
        QCOMPARE(f.state._statusBadge, std::optional<QString>("Saved"));
        QVERIFY(!f.state._outputDir);
        QCOMPARE(readAll(f.saveAnswer), QByteArray::fromStdString(f.state._pendingExports[0].content));
        // "Saved" speaks of the outputs written: a run's new outputs were not, nor are none.
        f.state._run();
        f.settle();
        QVERIFY(!f.state._statusBadge);
        QVERIFY(!f.state._pendingExports.empty());
        f.state._exportFiles();
        f.settle();
        QCOMPARE(f.state._statusBadge, std::optional<QString>("Saved"));
        f.state._clearInputs();
        QVERIFY(!f.state._statusBadge);
        f.add({data("hybrid_2g.s4p")});
        QTRY_COMPARE(f.state.sel.slicePortCount, 4);
        f.state._run();
        f.settle();
        QVERIFY(!f.state._pendingExports.empty());
        QVERIFY(!f.state._statusBadge);
        f.state.openTool(ToolType::portMapping);
        QVERIFY(!f.state._statusBadge);
        QVERIFY(f.state._pendingExports.empty());
    }

    // Where nothing can show the shared files, the message line says where they were written.
    void shareSaysWhereTheFilesAreWhenNothingShowsThem() {
        Fixture f;
        f.add({data("bpf_2g4.s2p")});
        f.state.openTool(ToolType::formatConvert);
        f.state._run();
        f.settle();
        QStringList shared;
        bool shown = true;
        f.state.shareSheet = [&](const QStringList& paths, const QString&) {
            shared = paths;
            return shown;
        };
        QSignalSpy messages(&f.state, &ConverterTabState::message);
        f.state._shareFiles();
        f.settle();
        QCOMPARE(shared.size(), 1);
        QCOMPARE(readAll(shared[0]), QByteArray::fromStdString(f.state._pendingExports[0].content));
        QCOMPARE(messages.size(), 0);

        shown = false;
        f.state._shareFiles();
        f.settle();
        QCOMPARE(messages.size(), 1);
        const QString folder = QDir::toNativeSeparators(QFileInfo(shared[0]).absolutePath());
        QVERIFY2(messages[0][0].toString().endsWith("written to " + folder),
                 qPrintable(messages[0][0].toString()));
        QVERIFY(!f.state._status || !f.state._status->contains("written"));
    }

    // A share whose write fails names the failure, as an export does; the outputs stay.
    void shareNamesAFailedWrite() {
        Fixture f;
        f.add({data("bpf_2g4.s2p")});
        f.state.openTool(ToolType::formatConvert);
        f.state._run();
        f.settle();
        QStringList shared;
        f.state.shareSheet = [&](const QStringList& paths, const QString&) {
            shared = paths;
            return true;
        };
        f.state._shareFiles();
        f.settle();
        QCOMPARE(shared.size(), 1);
        // A folder now stands where the shared file goes.
        const QString target = shared[0];
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkpath(target + "/inside"));
        shared.clear();
        f.state._shareFiles();
        f.settle();
        QVERIFY(shared.isEmpty());
        QVERIFY(f.state._status);
        QVERIFY2(f.state._status->startsWith("Share failed: Cannot write file '" + target + "'"),
                 qPrintable(*f.state._status));
        QCOMPARE(f.state._pendingExports.size(), std::size_t{1});
        QVERIFY(f.find<QPushButton>("exportButton")->isEnabled());
    }

    // A folder export that cannot replace one of its files says which were written and which not;
    // the files after the failing one keep their old content.
    void aFolderExportFailingPartWayNamesWhatWasWritten() {
        Fixture f;
        f.add({data("filter_bank.zip")});
        f.state.openTool(ToolType::snpToCsv);
        f.state._run();
        f.settle();
        QCOMPARE(f.state._pendingExports.size(), std::size_t{3});
        QTemporaryDir out;
        const auto name = [&](int i) { return QString::fromStdString(f.state._pendingExports[i].name); };
        for (int i : {0, 2}) {
            QFile old(out.filePath(name(i)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        QVERIFY(QDir().mkpath(out.filePath(name(1)) + "/inside"));
        f.folderAnswer = out.path();
        f.confirmAnswer = true;
        f.state._exportFiles();
        f.settle();
        QVERIFY(f.state._status);
        QVERIFY2(
            f.state._status->startsWith("Export failed: Cannot write file '" + out.filePath(name(1)) + "'"),
            qPrintable(*f.state._status));
        QVERIFY2(f.state._status->endsWith(
                     QString("; written: %1; not written: %2, %3").arg(name(0), name(1), name(2))),
                 qPrintable(*f.state._status));
        QVERIFY(!f.state._statusBadge);
        QCOMPARE(readAll(out.filePath(name(0))),
                 QByteArray::fromStdString(f.state._pendingExports[0].content));
        QCOMPARE(readAll(out.filePath(name(2))), QByteArray("old"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void sendToPlotHandsSourcesThenOutputs() {
        Fixture f;
        f.add({data("bpf_2g4.s2p"), data("antenna_900m.s1p")});
        f.state.openTool(ToolType::snpToCsv);
        f.state._csvLayout = CsvLayout::long_;
        f.state._run();
        f.settle();
        f.find<QPushButton>("sendToPlotButton")->click();
        f.settle();
        QCOMPARE(*f.state._status, QString("Sent to Plot Tab."));
        QCOMPARE(f.sent.size(), std::size_t{1});
        const auto& recs = f.sent[0];
        QCOMPARE(recs.size(), std::size_t{4});
        QCOMPARE(QString::fromStdString(recs[0]->name), QString("bpf_2g4.s2p"));
        QCOMPARE(QString::fromStdString(recs[2]->name), QString("bpf_2g4_long_dbPhase.csv"));
        // The CSV read back holds the source's S21 in its place.
        const auto& a = recs[0]->s2pData[100].sParams[1];
        const auto& b = recs[2]->s2pData[100].sParams[1];
        QVERIFY(std::abs(a.re - b.re) < 1e-12 && std::abs(a.im - b.im) < 1e-12);
    }

    void handedOverSetsAndTheirKeys() {
        Fixture f;
        RFFile r("Chart A", {TouchstonePoint(1.0, SParamList{{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}}),
                             TouchstonePoint(2.0, SParamList{{0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}})});
        f.state.receiveFilesFromPlot({makeRFFile(r), makeRFFile(r)});
        QCOMPARE(f.state._inputs.size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(f.state._inputs[0].name), QString("Chart A.s2p"));
        QVERIFY(f.state._inputs[0].path != f.state._inputs[1].path);
        QVERIFY(f.state._inputs[0].path.rfind("zip:", 0) != 0);
        f.state.openTool(ToolType::sxpToS2p);
        QTRY_COMPARE(f.state.sel.slicePortCount, 2);
        QCOMPARE(f.state.sel.sliceSource, std::optional<std::string>(f.state._inputs[0].path));
        f.state._run();
        f.settle();
        // S21 and S12 come out as the chart held them.
        const auto back = _parseContent("x.s2p", f.state._pendingExports[0].content);
        QCOMPARE(back.s2pData[0].sParams[1].re, 0.2);
        QCOMPARE(back.s2pData[0].sParams[2].re, 0.3);
    }

    void folderScanSkipsLinksAndOtherExtensions() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("sub");
        for (const char* name : {"a.s2p", "sub/b.S4P", "c.s5p", "d.snp", "e.zip", "f.txt"}) {
            QFile x(dir.filePath(name));
            x.open(QIODevice::WriteOnly);
        }
        QFile::link(dir.path(), dir.filePath("sub/loop"));
        QFile::link(dir.filePath("a.s2p"), dir.filePath("link.s2p"));
        // An archive found in the folder gives its entries, as when it is picked.
        QVERIFY(QFile::copy(data("filter_bank.zip"), dir.filePath("sub/bank.zip")));
        Fixture f;
        f.state.scanFolder(dir.path() + "/");
        f.settle();
        // Every numbered name a save writes is found, c.s5p among them.
        QCOMPARE(*f.state._status, QString("Loaded 7 from folder"));
        QCOMPARE(f.state._inputs.size(), std::size_t{7});
        QCOMPARE(f.state._inputs[1].name, std::string("c.s5p"));
        QCOMPARE(inputLabel(f.state._inputs[4]), std::string("filters/bpf_2g2.s2p"));
        QVERIFY(loadInputItem(f.state._inputs[6]));
        QCOMPARE(f.state._folders.size(), std::size_t{1});
        QCOMPARE(f.state._folders[0], dir.path());
        f.state.scanFolder(dir.filePath("missing"));
        f.settle();
        QCOMPARE(*f.state._status, QString("Folder does not exist: ") + dir.filePath("missing"));
    }

    void busyRunDisablesActionsButNotTicksOrBack() {
        Fixture f;
        f.add({data("filter_bank.zip")});
        f.state.openTool(ToolType::snpToCsv);
        // The screen as it stands while an operation holds the busy flag.
        f.state.update([](ConverterTabState& s) { s._busy = true; });
        QVERIFY(f.find<QProgressBar>("busyBar"));
        QVERIFY(!f.find<QPushButton>("runButton")->isEnabled());
        QVERIFY(!f.find<QPushButton>("selectFilesButton")->isEnabled());
        QVERIFY(!f.find<QToolButton>("removeInput0")->isEnabled());
        QVERIFY(f.find<QCheckBox>("inputCheck0")->isEnabled());
        QVERIFY(f.find<QPushButton>("backButton")->isEnabled());
        f.state.update([](ConverterTabState& s) { s._busy = false; });
        QVERIFY(f.find<QPushButton>("runButton")->isEnabled());
        QVERIFY(!f.find<QProgressBar>("busyBar"));
    }

    void panesScrollTogetherAndStackPerTool() {
        Fixture f;
        f.add({data("bpf_2g4.s2p")});
        f.state.openTool(ToolType::snpToCsv);
        f.state._run();
        f.settle();
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QTextEdit>("asIsPane") && f.find<QTextEdit>("toBePane"),
                                 kConditionLimitMs);
        auto* asIs = f.find<QTextEdit>("asIsPane");
        auto* toBe = f.find<QTextEdit>("toBePane");
        QTRY_VERIFY_WITH_TIMEOUT(
            asIs->verticalScrollBar()->maximum() > 0 && toBe->verticalScrollBar()->maximum() >= 40,
            kConditionLimitMs);
        // One pane takes the other to its offset, or to the other's own end when that is shorter.
        asIs->verticalScrollBar()->setValue(40);
        QCOMPARE(toBe->verticalScrollBar()->value(), 40);
        QCOMPARE(f.state._toBeScroll, 40);
        QScrollBar* longer = asIs->verticalScrollBar()->maximum() > toBe->verticalScrollBar()->maximum()
                                 ? asIs->verticalScrollBar()
                                 : toBe->verticalScrollBar();
        QScrollBar* shorter =
            longer == asIs->verticalScrollBar() ? toBe->verticalScrollBar() : asIs->verticalScrollBar();
        longer->setValue(longer->maximum());
        QCOMPARE(shorter->value(), shorter->maximum());

        f.find<QCheckBox>("sideBySideSwitch")->click();
        QVERIFY(!f.state._csvSideBySide);
        QVERIFY(f.state._fmtSideBySide && f.state._mapSideBySide);
        QTRY_VERIFY(f.find<QTextEdit>("asIsPane")->y() != 0 ||
                    f.find<QTextEdit>("asIsPane")->parentWidget()->y() !=
                        f.find<QTextEdit>("toBePane")->parentWidget()->y());
    }

    void previewTableHandlesClampAndKeepWidths() {
        Fixture f;
        f.add({data("hybrid_2g.s4p")});
        f.state.openTool(ToolType::freqRangeModify);
        f.state.setRangeSource(f.state._inputs[0].path);
        f.state._run();
        f.settle();
        // A fourteen-column text: widths start at 90, the first handle stops the column at 400.
        f.state.update([](ConverterTabState& s) {
            QString text;
            for (int r = 0; r < 3; ++r) {
                QStringList cells;
                for (int c = 0; c < 14; ++c) cells << QString("c%1").arg(c);
                text += cells.join(",") + "\n";
            }
            s._asIsText = text;
        });
        auto* grid = f.find<PreviewGrid>("csvPreviewTable");
        QVERIFY(grid);
        QCOMPARE(grid->columnWidths(), std::vector<double>(14, 90.0));
        QWidget* vp = grid->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(92, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(592, 10), QPointF(592, 10), Qt::NoButton, Qt::LeftButton,
                         {});
        QCoreApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(592, 10));
        QCOMPARE(f.state._csvColumnWidths.front(), 400.0);
        f.state.update([](ConverterTabState& s) { s._asIsText = s._asIsText + "x,y\n"; });
        QCOMPARE(f.find<PreviewGrid>("csvPreviewTable")->columnWidths().front(), 400.0);
    }
    // A set handed over from the Plot reaches the Converter whole: an amplifier at 35 and 75 ohms
    // gives the same values to the last bit as Select Files of its file, and the run says that both
    // were renormalised.
    void aHandedOverSetIsTheFileItself() {
        QTemporaryDir dir;
        const QString path = dir.filePath("amp.s2p");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "! amplifier, S21 +15 dB and S12 -30 dB\n"
            "[Version] 2.0\n"
            "# GHz S RI R 50\n"
            "[Number of Ports] 2\n"
            "[Two-Port Data Order] 12_21\n"
            "[Number of Frequencies] 2\n"
            "[Reference] 35 75\n"
            "[Network Data]\n"
            "1.5 0.1234567890123 -0.0213456789012 0.0316227766017 -0.0011223344556 "
            "5.5234567890123 1.3345678901234 0.2112233445566 -0.0523456789012\n"
            "2.5 0.1134567890123 -0.0313456789012 0.0306227766017 -0.0021223344556 "
            "5.3234567890123 1.4345678901234 0.2012233445566 -0.0623456789012\n"
            "[End]\n");
        file.close();
        const RFFilePtr plotted = std::make_shared<RFFile>(readChartTouchstoneFile(path.toStdString()).file);

        Fixture f;
        f.state.receiveFilesFromPlot({plotted});
        f.add({path});
        QCOMPARE(f.state._inputs.size(), std::size_t{2});
        const auto handed = loadInputItem(f.state._inputs[0]);
        const auto selected = loadInputItem(f.state._inputs[1]);
        QVERIFY(handed && selected);
        QCOMPARE(handed->renormalizedFrom, (std::vector<double>{35, 75}));
        QCOMPARE(handed->renormalizedFrom, selected->renormalizedFrom);
        QCOMPARE(handed->file.s2pData.size(), std::size_t{2});
        for (std::size_t k = 0; k < 2; ++k) {
            QCOMPARE(handed->file.s2pData[k].freq, selected->file.s2pData[k].freq);
            for (std::size_t p = 0; p < 4; ++p) {
                QCOMPARE(handed->file.s2pData[k].sParams[p].re, selected->file.s2pData[k].sParams[p].re);
                QCOMPARE(handed->file.s2pData[k].sParams[p].im, selected->file.s2pData[k].sParams[p].im);
            }
        }

        f.state.openTool(ToolType::formatConvert);
        f.find<QPushButton>("runButton")->click();
        f.settle();
        QCOMPARE(*f.state._status,
                 QString("Converted 2 of 2 file(s); renormalised to 50 ohms, as their ports have different "
                         "references and the file states one: amp.s2p, amp.s2p"));
        QCOMPARE(f.state._pendingExports.size(), std::size_t{2});
        QCOMPARE(f.state._pendingExports[0].content, f.state._pendingExports[1].content);
    }
};

QTEST_MAIN(TestConverterTab)
#include "tst_converter_tab.moc"
