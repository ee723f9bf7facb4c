// Loading files off the interface thread: the chart says it is loading until the sets arrive,
// the sets arrive in order, and an unreadable path ends the run as the synchronous load does.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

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
