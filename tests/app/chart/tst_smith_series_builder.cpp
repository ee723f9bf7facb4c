#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart/chart_series.h"
#include "chart/rf_graph_screen_state.h"

using namespace korvex;

namespace {

// A noisy one-port just long enough that its Smith trace is built on a worker.
RFFilePtr noisyOnePort(const std::string& name, std::uint64_t seed) {
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    std::vector<TouchstonePoint> pts;
    constexpr int n = 200'000;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) pts.emplace_back(1.0 + i * 1e-5, SParamList{Complex{next(), next()}});
    return makeRFFile(name, std::move(pts));
}

bool sameTraces(const std::vector<LineSeries>& a, const std::vector<LineSeries>& b) {
    auto same = [](const LineSeries& x, const LineSeries& y) {
        return x.color == y.color && x.width == y.width && x.dash == y.dash &&
               std::equal(x.points.begin(), x.points.end(), y.points.begin(), y.points.end(),
                          [](const ChartPoint& p, const ChartPoint& q) { return p.x == q.x && p.y == q.y; });
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// The chart screen as the builder sees it: it asks for the traces of the state's key whenever the
// key differs from that of the traces it shows, and again when a worker hands traces over.
struct Screen {
    RFGraphScreenState state;
    SmithSeriesBuilder builder;
    struct Job {
        SmithSeriesBuilder::Job work;
        std::function<void(SmithSeriesBuilder::Traces)> done;
    };
    std::vector<Job> jobs;  // every job started, held until the test ends it
    std::vector<LineSeries> shown;
    std::optional<KeyDigest> shownKey;
    bool handedOver = false;

    Screen() {
        builder.setLauncher(
            [this](SmithSeriesBuilder::Job work, std::function<void(SmithSeriesBuilder::Traces)> done) {
                jobs.push_back({std::move(work), std::move(done)});
            });
        // Made once: the jobs read the sets and never change them.
        static const RFFilePtr a = noisyOnePort("a.s1p", 88172645463325252ull);
        static const RFFilePtr b = noisyOnePort("b.s1p", 2463534242ull);
        a->isVisible = b->isVisible = true;
        state.addFile(a);
        state.addFile(b);
    }
    KeyDigest key() const {
        KeyDigest k;
        k.add(state.files()[1]->isVisible ? 1.0 : 2.0);
        return k;
    }
    void rebuild() {
        handedOver = false;
        if (shownKey == key()) return;
        shownKey.reset();
        if (auto traces = builder.traces(state, key(), 800, [this] { handedOver = true; })) {
            shown = std::move(*traces);
            shownKey = key();
        }
    }
    void setSecondVisible(bool visible) {
        state.setFilesVisible({state.files()[1]}, visible);
        rebuild();
    }
};

}  // namespace

class TestSmithSeriesBuilder : public QObject {
    Q_OBJECT
  private slots:
    void jobsEndingInAnyOrderLeaveTheViewsTraces_data() {
        QTest::addColumn<QList<int>>("order");
        // Whether the jobs all end before the screen next asks (their hand-overs arrive in one turn
        // of the event loop), or the screen asks after each.
        QTest::addColumn<bool>("together");
        QList<int> order{0, 1, 2};
        do {
            for (bool together : {false, true}) {
                const QByteArray name = QByteArray::number(order[0]) + QByteArray::number(order[1]) +
                                        QByteArray::number(order[2]) +
                                        (together ? " together" : " one by one");
                QTest::newRow(name.constData()) << order << together;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }

    void jobsEndingInAnyOrderLeaveTheViewsTraces() {
        QFETCH(QList<int>, order);
        QFETCH(bool, together);
        Screen s;
        s.rebuild();                // K1: both sets
        s.setSecondVisible(false);  // K2
        s.setSecondVisible(true);   // K1 again
        QCOMPARE(s.jobs.size(), std::size_t{3});
        QVERIFY(!s.shownKey);

        for (int i : order) {
            auto& job = s.jobs[static_cast<std::size_t>(i)];
            job.done(job.work());
            if (!together && s.handedOver) s.rebuild();
        }
        if (s.handedOver) s.rebuild();
        // A job that has run for the view shown is never run again, and the view's traces are shown.
        QCOMPARE(s.jobs.size(), std::size_t{3});
        QVERIFY(s.shownKey == s.key());
        QVERIFY(sameTraces(s.shown, s.state._buildChartSeries(ChartType::smithChart, 800)));
    }
};

QTEST_MAIN(TestSmithSeriesBuilder)
#include "tst_smith_series_builder.moc"
