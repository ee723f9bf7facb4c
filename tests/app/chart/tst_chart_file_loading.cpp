// Loading files off the interface thread: the chart says it is loading until the sets arrive,
// the sets arrive in order, and an unreadable path ends the run as the synchronous load does.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <cmath>
#include <optional>
#include <vector>

#include "../../support/event_order.h"
#include "../../support/plot_open.h"
#include "../../support/zip_builder.h"
#include "chart/chart_file_actions.h"
#include "chart/file_list_panel.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "platform/file_dialogs.h"

#include <sys/stat.h>

namespace korvex {

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    return path;
}

// A chart state shown in a window, with a message bar.
struct Shown {
    QWidget window;
    RFGraphScreenState state;
    MessageBar* bar = new MessageBar(&window);
    Shown() {
        state.setMessageBar(bar);
        state.setDialogParent(&window);
        state.attach();
    }
};

const QByteArray kOnePort = "# GHz S RI R 50\n1.0 0.1 0.2\n2.0 0.3 0.4\n";

}  // namespace

class TestChartFileLoading : public QObject {
    Q_OBJECT
    QTemporaryDir config_;

  private slots:
    // The file dialog keeps its last folder and columns in the user's settings: keep them in a
    // scratch folder.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }

    // The open button offers the kinds its loader reads (s1p to s99p, snp, txt and zip, all and each),
    // and its dialog's size, type and date columns show their texts whole.
    void openDialogOffersItsKindsAndShowsColumnsWhole() {
        Shown shown;
        QTemporaryDir dir;
        writeFile(dir, "a_filter_measured_at_room_temperature.s2p", kOnePort);
        // Every numbered name a save writes is listed, in either letter case, and no other.
        for (const char* name : {"seven.s7p", "TWELVE.S12P", "hundred.s100p", "zero.s0p", "notes.doc"})
            writeFile(dir, name, kOnePort);
        QStringList filters;
        QStringList listed;
        QStringList cut;
        bool checked = false;
        int settled = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* view = dialog->findChild<QTreeView*>("treeView");
            if (filters.isEmpty()) {
                filters = dialog->nameFilters();
                dialog->setViewMode(QFileDialog::Detail);
                dialog->setDirectory(dir.path());
                return;
            }
            // The listing arrives from a worker; the columns follow it after a layout pass.
            if (!view || view->model()->rowCount(view->rootIndex()) == 0 || ++settled < 6) return;
            const QAbstractItemModel* model = view->model();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                listed << model->index(r, 0, view->rootIndex()).data().toString();
            for (int c = 1; c < view->header()->count(); ++c)
                for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
                    if (view->header()->sectionSize(c) <
                        view->sizeHintForIndex(model->index(r, c, view->rootIndex())).width())
                        cut << model->headerData(c, Qt::Horizontal).toString();
            checked = true;
            dialog->reject();
        });
        poll.start(50);
        ChartFileActions(&shown.state)._loadFile();
        QVERIFY(checked);
        QCOMPARE(filters, QStringList({"S-parameter files (*.s[1-9]p *.s[1-9][0-9]p *.snp *.txt *.zip "
                                       "*.S[1-9]P *.S[1-9][0-9]P *.SNP *.TXT *.ZIP)",
                                       "s1p \u2026 s99p (*.s[1-9]p *.s[1-9][0-9]p *.S[1-9]P *.S[1-9][0-9]P)",
                                       "snp (*.snp *.SNP)", "txt (*.txt *.TXT)", "zip (*.zip *.ZIP)"}));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
        listed.sort(Qt::CaseInsensitive);
        QCOMPARE(listed,
                 QStringList({"a_filter_measured_at_room_temperature.s2p", "seven.s7p", "TWELVE.S12P"}));
    }

    void loadsInTheBackgroundAndSaysSo() {
        Shown shown;
        RFGraphScreenState& state = shown.state;
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.s1p", kOnePort);
        const QString b = writeFile(dir, "b.s1p", kOnePort);
        const QString ignored = writeFile(dir, "notes.doc", "x");

        ChartFileActions(&state).loadSharedPathsInBackground({a, ignored, b});
        QVERIFY(state.isLoading());
        QVERIFY(state.files().empty());  // nothing is added on the worker
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(state.files().size(), std::size_t(2));
        QCOMPARE(state.files()[0]->name, std::string("a.s1p"));
        QCOMPARE(state.files()[1]->name, std::string("b.s1p"));
        QCOMPARE(QString::fromStdString(*state.files()[0]->path), a);
    }

    void theFileListSaysItIsLoading() {
        Shown shown;
        auto* list = new FileListPanel(&shown.state, &shown.window);
        QVERIFY(list->isHidden());  // no sets, nothing loading
        QTemporaryDir dir;
        ChartFileActions(&shown.state).loadSharedPathsInBackground({writeFile(dir, "a.s1p", kOnePort)});
        list->refreshNow();  // what the next turn of the event loop shows
        QVERIFY(!list->isHidden());
        QVERIFY(list->findChild<QLabel*>("loadingRow"));
        QTRY_VERIFY(!shown.state.isLoading());
        QTRY_VERIFY(!list->findChild<QLabel*>("loadingRow"));
        QCOMPARE(shown.state.files().size(), std::size_t(1));
    }

    void anUnreadablePathEndsTheRun() {
        Shown shown;
        RFGraphScreenState& state = shown.state;
        QTemporaryDir dir;
        const QString good = writeFile(dir, "good.s1p", kOnePort);
        const QString after = writeFile(dir, "after.s1p", kOnePort);

        ChartFileActions(&state).loadSharedPathsInBackground({good, dir.filePath("missing.s1p"), after});
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(state.files().size(), std::size_t(1));
        QCOMPARE(state.files()[0]->name, std::string("good.s1p"));
    }

    // With a completion, each path loads on its own: one that cannot be read or holds no record
    // stops none of the others, and the completion hears what each gave, in order, after the sets
    // are in and the loading flag is down.
    void eachPathOnItsOwnWithACompletion() {
        Shown shown;
        RFGraphScreenState& state = shown.state;
        QTemporaryDir dir;
        const QString good = writeFile(dir, "good.s1p", kOnePort);
        const QString empty = writeFile(dir, "empty.s1p", "! header only\n");
        const QString after = writeFile(dir, "after.s1p", kOnePort);
        const QString missing = dir.filePath("missing.s1p");

        std::optional<std::vector<SharedPathLoad>> heard;
        bool loadingWhenHeard = true;
        std::size_t setsWhenHeard = 0;
        ChartFileActions(&state).loadSharedPathsInBackground({good, missing, empty, after},
                                                             [&](const std::vector<SharedPathLoad>& loads) {
                                                                 heard = loads;
                                                                 loadingWhenHeard = state.isLoading();
                                                                 setsWhenHeard = state.files().size();
                                                                 return false;
                                                             });
        QVERIFY(state.isLoading());
        QTRY_VERIFY(heard.has_value());
        QVERIFY(!loadingWhenHeard);
        QCOMPARE(setsWhenHeard, std::size_t(2));
        QCOMPARE(state.files()[0]->name, std::string("good.s1p"));
        QCOMPARE(state.files()[1]->name, std::string("after.s1p"));
        const std::vector<SharedPathLoad>& loads = *heard;
        QCOMPARE(loads.size(), std::size_t(4));
        const QStringList order{good, missing, empty, after};
        const std::vector<int> added{1, 0, 0, 1};
        for (std::size_t i = 0; i < loads.size(); ++i) {
            QCOMPARE(loads[i].path, order[static_cast<int>(i)]);
            QCOMPARE(loads[i].added, added[i]);
            QCOMPARE(notLoadedCause(loads[i]).has_value(), added[i] == 0);
        }
        QVERIFY(loads[1].readError.has_value());
        QCOMPARE(notLoadedCause(loads[2]).value_or(""), QString("it holds no complete S-parameter record"));
    }

    // Paths loaded together give what loading each alone gives: the same sets in the same order,
    // the same outcome for each path, and the notices each would show, in order, in one message.
    // Their sets arrive in one update of the chart.
    void pathsLoadedTogetherGiveWhatEachGivesAlone() {
        QTemporaryDir dir;
        const QByteArray amp =
            "# GHz S DB R 50\n1 -12 10 15 80 -30 -20 -9 -30\n2 -11 20 14.5 60 -31 -25 -8 -40\n";
        const QByteArray other = "# MHz S RI R 50\n1000 0.1 0.2 5.6 -0.3 0.03 0.01 0.2 -0.1\n";
        QByteArray quad = "# GHz S RI R 50\n1";
        for (int k = 0; k < 32; ++k) quad += " 0." + QByteArray::number(k + 10);
        const QString zip = dir.filePath("lot.zip");
        QVERIFY(test::ZipBuilder()
                    .add("lot/good.s2p", other.toStdString())
                    .add("lot/bad.s2p", "# GHz S DB R 50\n1 -12 10 gain 80 -30 -20 -9 -30\n")
                    .writeTo(zip.toStdString()));
        const QStringList paths = {
            writeFile(dir, "amp.s2p", amp),
            writeFile(dir, "trunc.s2p", amp + "3 -10 30 14 40\n"),
            writeFile(dir, "word.s2p", "# GHz S DB R 50\n1 -12 10 gain 80 -30 -20 -9 -30\n"),
            dir.filePath("missing.s2p"),
            writeFile(dir, "quad.s2p", quad + "\n"),
            zip,
            writeFile(dir, "other.s2p", other)};

        struct Run {
            Shown shown;
            std::vector<SharedPathLoad> loads;
            QStringList said;
            std::vector<std::size_t> countsSeen;
            Run() {
                QObject::connect(shown.bar, &MessageBar::messageShown,
                                 [this](const QString& t) { said << t; });
                QObject::connect(&shown.state, &RFGraphScreenState::changed,
                                 [this] { countsSeen.push_back(shown.state.files().size()); });
            }
            void load(const QStringList& paths) {
                std::optional<std::vector<SharedPathLoad>> heard;
                ChartFileActions(&shown.state)
                    .loadSharedPathsInBackground(paths, [&](const std::vector<SharedPathLoad>& l) {
                        heard = l;
                        return false;
                    });
                QTRY_VERIFY(heard.has_value());
                loads.insert(loads.end(), heard->begin(), heard->end());
            }
        };
        Run alone;
        for (const QString& p : paths) alone.load({p});
        Run together;
        together.load(paths);

        const auto& sets = together.shown.state.files();
        QCOMPARE(sets.size(), std::size_t(4));  // amp, trunc, the good entry, other
        QCOMPARE(sets.size(), alone.shown.state.files().size());
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const RFFile& a = *alone.shown.state.files()[i];
            QCOMPARE(sets[i]->name, a.name);
            QCOMPARE(sets[i]->path, a.path);
            QCOMPARE(sets[i]->s2pData.size(), a.s2pData.size());
            for (std::size_t k = 0; k < a.s2pData.size(); ++k) {
                QCOMPARE(sets[i]->s2pData[k].freq, a.s2pData[k].freq);
                QVERIFY(sets[i]->s2pData[k].sParams == a.s2pData[k].sParams);
            }
        }
        QCOMPARE(together.loads.size(), std::size_t(paths.size()));
        for (std::size_t i = 0; i < together.loads.size(); ++i) {
            const SharedPathLoad &t = together.loads[i], &a = alone.loads[i];
            QCOMPARE(t.path, paths[static_cast<int>(i)]);
            QCOMPARE(t.added, a.added);
            QCOMPARE(t.readError, a.readError);
            QCOMPARE(t.notRead, a.notRead);
            QCOMPARE(t.entriesNotLoaded, a.entriesNotLoaded);
        }
        QVERIFY(together.loads[3].readError.has_value());
        // One notice for each of trunc, word, quad and the archive.
        QCOMPARE(alone.said.size(), 4);
        // Joined in one notice, bounded as any list is.
        QCOMPARE(together.said, QStringList{boundedLists(alone.said, "\n")});
        // quad's refusal beside the sets that were added: the drop did part of what was asked.
        QCOMPARE(together.shown.bar->currentBackground(), MessageBar::kOrange);
        // No update shows some of the sets without the others.
        for (std::size_t n : together.countsSeen) QVERIFY(n == 0 || n == sets.size());
    }

    // Open SNP with a file the gate refuses: the load ends at once and the message names the cause.
    // A pipe opened for reading would wait for a writer for good, and keep the program alive after
    // its window closed.
    void aPickedFileThatIsRefusedEndsTheLoadWithItsCause() {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe.s2p"),
                      zeros = writeFile(dir, "zeros.s2p", QByteArray(4096, '\0'));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const std::pair<QString, QString> cases[] = {
            {pipe, "Error loading file: pipe.s2p is a named pipe, not a file: it is not read"},
            {zeros, "Error loading file: zeros.s2p holds binary data, not text (a NUL byte at byte 1)"},
        };
        for (const auto& [path, message] : cases) {
            Shown shown;
            FileDialogs::Answers answers;
            answers.openFile = [path = path](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);
            ChartFileActions(&shown.state)._loadFile();
            FileDialogs::setAnswers(nullptr);
            QTRY_VERIFY(!shown.state.isLoading());
            QCOMPARE(shown.bar->currentText(), message);
            QCOMPARE(shown.bar->currentBackground(), MessageBar::kRed);
            QVERIFY(shown.state.files().empty());
        }
    }

    // Open CSV reads as the other opens do: through the files' gate, within the readers' budget and
    // on a worker. Each hostile file is refused with its cause and nothing is loaded; a CSV in the
    // converter's layout still loads.
    void openCsvRefusesHostileFilesWithTheirCauseAndLoadsANormalOne() {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("pipe.csv");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString sparse = dir.filePath("big.csv");
        {
            QFile f(sparse);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64{600} << 20));
        }
        // Ten million rows of one short field within 20 MB of text: a table far larger than its file.
        const QString many = writeFile(dir, "many.csv", "a\n" + QByteArray("1\n").repeated(10'000'000));
        const QString zeros = writeFile(dir, "zeros.csv", QByteArray(4096, '\0'));
        // An export of S11 and S21 alone holds no network: it opens as the table it is, saying why.
        const QString some = writeFile(dir, "s11_s21.csv",
                                       "Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg\n"
                                       "1,-12,-40,15,120\n2,-13,-33,14.75,111\n");
        // Another tool's amplifier export: a quoted heading in MHz, the S21 line of 750 MHz missing and
        // the last line cut short. It loads in MHz, saying what was filled and what was left out.
        const QString cut = writeFile(dir, "amp_cut.csv",
                                      "\"Freq_MHz\",\"PortFrom\",\"PortTo\",\"dB\",\"PhaseDeg\"\n"
                                      "500,1,1,-12,-40\n500,1,2,15,120\n500,2,1,-30,-70\n500,2,2,-9,25\n"
                                      "750,1,1,-13,-33\n750,2,1,-31,-65\n750,2,2,-8,28\n1000,1,1\n");
        // The amplifier headed "dB,Phase": S11 -12 dB, S21 +15 dB, S12 -30 dB, S22 -9 dB.
        const QString phase =
            writeFile(dir, "amp_phase.csv",
                      "Freq_MHz,PortFrom,PortTo,dB,Phase\n"
                      "1000,1,1,-12,-40\n1000,1,2,15,120\n1000,2,1,-30,-70\n1000,2,2,-9,25\n"
                      "3000,1,1,-12,-50\n3000,1,2,15,100\n3000,2,1,-30,-60\n3000,2,2,-9,35\n");
        const QString zip = dir.filePath("bank.zip"), zipAsCsv = dir.filePath("bank.csv");
        QVERIFY(QFile::copy(KORVEX_TEST_DATA "/filter_bank.zip", zip));
        QVERIFY(QFile::copy(KORVEX_TEST_DATA "/filter_bank.zip", zipAsCsv));
        // Files as other tools write them (tests/data/csv/tools): a table from an analyser's frame says
        // why it is one; values no heading names, and R's NA, load saying so.
        const QString tools = KORVEX_TEST_DATA "/csv/tools/";
        const QString unnamed = writeFile(dir, "values.csv",
                                          "Freq_MHz,PortFrom,PortTo,Value1,Value2\n"
                                          "1000,1,1,0.5,0.1\n3000,1,1,0.25,0\n");
        // A table with a reason of its own and a second table after its END: both said.
        const QString framed = writeFile(dir, "receivers.csv",
                                         "BEGIN CH1_DATA\nFreq(Hz),\"A,1\"(REAL),\"A,1\"(IMAG)\n1,2,3\n"
                                         "4,5,6\nEND\nBEGIN CH2_DATA\nFreq(Hz),B\n1,2\nEND\n");
        const std::pair<QString, QString> cases[] = {
            {sparse,
             "Open CSV failed: big.csv (600 MiB) is too large to read: a file may hold at most 512 MiB"},
            {many,
             "Open CSV failed: many.csv (19 MiB) is too large to read: its table would take at least 534 MiB "
             "of memory, more than the 512 MiB one read may build"},
            {zeros, "Open CSV failed: zeros.csv holds binary data, not text (a NUL byte at byte 1)"},
            {zipAsCsv, "Open CSV failed: bank.csv is a zip archive, not text"},
            {pipe, "Open CSV failed: pipe.csv is a named pipe, not a file: it is not read"},
            {KORVEX_TEST_DATA "/csv/amp_long_reIm.csv", "Loaded CSV: amp_long_reIm.csv"},
            {phase, "Loaded CSV: amp_phase.csv"},
            {cut,
             "Loaded CSV: amp_cut.csv (S21 at 750 MHz is missing: read as 0; line 9 at 1000 MHz (3 of 5 "
             "cells) "
             "is cut short: left out)"},
            {some,
             "Loaded CSV: s11_s21.csv as a table, not as S-parameters: its header names 2 of the 4 "
             "S-parameters of a 2-port"},
            {tools + "analyser_export.csv", "Loaded CSV: analyser_export.csv"},
            {tools + "skrf_db.csv", "Loaded CSV: skrf_db.csv"},
            {tools + "numpy_savetxt.csv", "Loaded CSV: numpy_savetxt.csv"},
            {tools + "pandas_to_csv.csv", "Loaded CSV: pandas_to_csv.csv"},
            {tools + "r_write_csv.csv",
             "Loaded CSV: r_write_csv.csv (S11 at 2e+09 Hz is missing: read as 0)"},
            {tools + "analyser_receivers.csv",
             "Loaded CSV: analyser_receivers.csv as a table, not as S-parameters: its header names no "
             "S-parameter columns (such as \"S21_dB,S21_PhaseDeg\")"},
            {unnamed,
             "Loaded CSV: values.csv (its header names no kind of value: \"Value1\" and \"Value2\" read as "
             "the real and imaginary parts)"},
            // numpy's savetxt with no header: every row a row, the table saying it has no heading.
            {tools + "numpy_default.csv",
             "Loaded CSV: numpy_default.csv as a table, not as S-parameters: no line above its rows heads "
             "them with a frequency and S-parameter columns (such as \"Freq(GHz),S11_Re,S11_Im\")"},
            {tools + "analyser_two_tables.csv",
             "Loaded CSV: analyser_two_tables.csv (the table \"BEGIN CH2_DATA\" on line 10, after END, is "
             "not read)"},
            {framed,
             "Loaded CSV: receivers.csv as a table, not as S-parameters: its header names no S-parameter "
             "columns (such as \"S21_dB,S21_PhaseDeg\") (the table \"BEGIN CH2_DATA\" on line 6, after END, "
             "is "
             "not read)"},
            {tools + "csv_excel_na.csv",
             "Loaded CSV: csv_excel_na.csv (S21 at 2000000000.0 Hz is missing: read as 0)"},
        };
        for (const auto& [path, message] : cases) {
            Shown shown;
            FileDialogs::Answers answers;
            answers.openFile = [path = path](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);
            ChartFileActions(&shown.state)._loadCsvFile();
            FileDialogs::setAnswers(nullptr);
            QVERIFY(shown.state.isLoading());  // the read goes on away from the window
            QTRY_VERIFY_WITH_TIMEOUT(!shown.state.isLoading(), 30000);
            QCOMPARE(shown.bar->currentText(), message);
            const bool loads = message.startsWith("Loaded");
            // Refused red; a table in place of S-parameters, or values filled, guessed or left out,
            // orange; a whole load grey.
            const bool said = message.contains(" as a table") || message.endsWith(")");
            QCOMPARE(shown.bar->currentBackground(), !loads ? MessageBar::kRed
                                                     : said ? MessageBar::kOrange
                                                            : MessageBar::kDefault);
            QCOMPARE(shown.state.files().size(), std::size_t(loads ? 1 : 0));
            if (!loads) continue;
            const RFFile& set = *shown.state.files()[0];
            const bool tool = path.startsWith(tools) && !path.endsWith("receivers.csv");
            QCOMPARE(set.isSpreadsheet ? set.tableRows->size() : set.s2pData.size(),
                     std::size_t(tool ? 3 : 2));
            QCOMPARE(set.isSpreadsheet, message.contains(" as a table"));
            // S21 +15 dB at 1 GHz, as each tool wrote it.
            if (tool && !set.isSpreadsheet)
                QVERIFY(std::abs(20 * std::log10(set.s2pData[0].sParams[1].abs()) - 15) < 1e-7);
            if (path == phase) {
                const double db[] = {-12, 15, -30, -9};  // S11, S21, S12, S22 as held
                for (std::size_t k = 0; k < 4; ++k)
                    QVERIFY(std::abs(20 * std::log10(set.s2pData[1].sParams[k].abs()) - db[k]) < 1e-9);
            }
            if (path != cut) continue;
            QCOMPARE(shown.bar->currentBackground(), MessageBar::kOrange);
            QCOMPARE(set.s2pData[1].freq, 0.75);
            QCOMPARE(set.s2pData[1].sParams[1], Complex());  // S21
        }
        // A name typed past the dialog's filter is not read, whatever the file holds.
        const QString typed = dir.filePath("amp.s2p");
        QVERIFY(QFile::copy(KORVEX_TEST_DATA "/csv/amp_long_reIm.csv", typed));
        for (const QString& path : {typed, zip}) {
            Shown shown;
            FileDialogs::Answers answers;
            answers.openFile = [path](const QString&) { return path; };
            FileDialogs::setAnswers(&answers);
            ChartFileActions(&shown.state)._loadCsvFile();
            FileDialogs::setAnswers(nullptr);
            QVERIFY(!shown.state.isLoading());
            QCOMPARE(shown.bar->currentText(),
                     "Not opened: " + QFileInfo(path).fileName() + " (Open CSV opens .csv files only)");
            QCOMPARE(shown.bar->currentBackground(), MessageBar::kRed);
            QVERIFY(shown.state.files().empty());
        }
    }

    // A zip library that cannot be loaded is not an empty archive: the message says which it is. The
    // library is looked up once per process, so the check runs in a child started without it.
    void aZipWithoutItsLibraryNamesTheCause() {
        QTemporaryDir dir;
        const QString zip = writeFile(dir, "two.zip", QByteArray("PK\x03\x04") + QByteArray(60, 'x'));
        if (qEnvironmentVariableIsSet("KORVEX_TEST_BROKEN_ZIP_LIBRARY")) {
            Shown shown;
            QVERIFY(korvex::test::openPicked(shown.state, zip));
            QVERIFY2(
                shown.bar->currentText().startsWith("No S-parameter files read from zip: the zip library ("),
                qPrintable(shown.bar->currentText()));
            QVERIFY(shown.bar->currentText().contains(") cannot be loaded"));
            return;
        }
        // Empty files under the library's names, found first on the library path.
        for (const char* name : {"libzip.so.4", "libzip.so.5"}) writeFile(dir, name, {});
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_LIBRARY_PATH", dir.path());
        env.insert("KORVEX_TEST_BROKEN_ZIP_LIBRARY", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"aZipWithoutItsLibraryNamesTheCause"});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    void aStateGoneBeforeTheReadEndsIsLeftAlone() {
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.s1p", kOnePort);
        {
            RFGraphScreenState state;
            state.attach();
            ChartFileActions(&state).loadSharedPathsInBackground({a});
        }
        // The worker finishes with nobody to hand its sets to; nothing may crash.
        QVERIFY(workersEnded());
        QVERIFY(passTimersOf());
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestChartFileLoading)
#include "tst_chart_file_loading.moc"
