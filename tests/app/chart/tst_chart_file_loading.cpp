// Loading files off the interface thread: the chart says it is loading until the sets arrive,
// the sets arrive in order, and an unreadable path ends the run as the synchronous load does.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <optional>
#include <vector>

#include "chart/chart_file_actions.h"
#include "chart/file_list_panel.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"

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
    Shown() {
        state.setMessageBar(new MessageBar(&window));
        state.setDialogParent(&window);
        state.attach();
    }
};

const QByteArray kOnePort = "# GHz S RI R 50\n1.0 0.1 0.2\n2.0 0.3 0.4\n";

}  // namespace

class TestChartFileLoading : public QObject {
    Q_OBJECT
  private slots:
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

    // With a completion, each path loads on its own: one that cannot be read or whose text the check
    // refuses stops none of the others, and the completion hears what each gave, in order, after
    // the sets are in and the loading flag is down. The check runs off the interface thread.
    void eachPathOnItsOwnWithACompletion() {
        Shown shown;
        RFGraphScreenState& state = shown.state;
        QTemporaryDir dir;
        const QString good = writeFile(dir, "good.s1p", kOnePort);
        const QString refused = writeFile(dir, "refused.s1p", "! not wanted\n" + kOnePort);
        const QString empty = writeFile(dir, "empty.s1p", "! header only\n");
        const QString after = writeFile(dir, "after.s1p", kOnePort);
        const QString missing = dir.filePath("missing.s1p");

        std::atomic<bool> checkedOnWorker{true};
        QThread* const interface = QThread::currentThread();
        std::optional<std::vector<SharedPathLoad>> heard;
        bool loadingWhenHeard = true;
        std::size_t setsWhenHeard = 0;
        ChartFileActions(&state).loadSharedPathsInBackground(
            {good, missing, refused, empty, after},
            [&](const std::string& text) -> std::optional<QString> {
                if (QThread::currentThread() == interface) checkedOnWorker = false;
                if (text.find("! not wanted") != std::string::npos) return QString("not wanted");
                return std::nullopt;
            },
            [&](const std::vector<SharedPathLoad>& loads) {
                heard = loads;
                loadingWhenHeard = state.isLoading();
                setsWhenHeard = state.files().size();
            });
        QVERIFY(state.isLoading());
        QTRY_VERIFY(heard.has_value());
        QVERIFY(checkedOnWorker);
        QVERIFY(!loadingWhenHeard);
        QCOMPARE(setsWhenHeard, std::size_t(2));
        QCOMPARE(state.files()[0]->name, std::string("good.s1p"));
        QCOMPARE(state.files()[1]->name, std::string("after.s1p"));
        const std::vector<SharedPathLoad>& loads = *heard;
        QCOMPARE(loads.size(), std::size_t(5));
        const QStringList order{good, missing, refused, empty, after};
        const std::vector<int> added{1, 0, 0, 0, 1};
        for (std::size_t i = 0; i < loads.size(); ++i) {
            QCOMPARE(loads[i].path, order[static_cast<int>(i)]);
            QCOMPARE(loads[i].added, added[i]);
            QCOMPARE(loads[i].refused.has_value(), i == 2);
        }
        QCOMPARE(*loads[2].refused, QString("not wanted"));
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
        QTest::qWait(200);
    }
};

}  // namespace korvex

QTEST_MAIN(korvex::TestChartFileLoading)
#include "tst_chart_file_loading.moc"
