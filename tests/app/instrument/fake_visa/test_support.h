#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <QFuture>
#include <QLibrary>
#include <QString>
#include <QStringList>
#include <QTest>

#include "instrument/vna_clock.h"
#include "sim_analyser.h"

namespace korvex::test {

// Records the waits of the command chains instead of sleeping them, and shortens time-outs by a
// factor that a test may change while it runs.
class TestClock : public VnaClock {
  public:
    void sleep(std::chrono::milliseconds duration, const std::atomic<bool>&) override {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(static_cast<int>(duration.count()));
    }
    std::chrono::milliseconds timeout(std::chrono::milliseconds nominal) const override {
        return std::chrono::milliseconds(static_cast<long long>(nominal.count() * timeoutScale.load()));
    }
    std::vector<int> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        sleeps_.clear();
    }

    std::atomic<double> timeoutScale{1.0};

  private:
    mutable std::mutex mutex_;
    std::vector<int> sleeps_;
};

// The simulated analyser behind the fake VISA library that the service loads.
inline SimAnalyser& fakeVisaAnalyser() {
    static QLibrary library(KORVEX_FAKE_VISA);
    using Fn = SimAnalyser* (*)();
    auto fn = reinterpret_cast<Fn>(library.resolve("korvexFakeVisaAnalyser"));
    Q_ASSERT(fn);
    return *fn();
}

inline void setFakeVisaAddress(long gpib) {
    static QLibrary library(KORVEX_FAKE_VISA);
    using Fn = void (*)(long);
    reinterpret_cast<Fn>(library.resolve("korvexFakeVisaSetAddress"))(gpib);
}

// Runs the event loop until the operation has finished, for at most `ms`; false when it has not.
template <typename T>
bool settle(const QFuture<T>& future, int ms = 20000) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, ms);
}

inline QStringList toList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return list;
}

inline std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace korvex::test
