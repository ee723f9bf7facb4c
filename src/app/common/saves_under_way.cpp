/*
 * Counts the saves under way on one tracker and says when the last of them ends. begin raises the
 * count and hands out a Hold whose copies share one Entry. When the last copy goes, on any thread,
 * the Entry queues end on the tracker, but only if the tracker still exists, and passes the failed
 * flag along. end gathers failures until the count reaches zero, then emits allEnded once and
 * clears them.
 */
#include "common/saves_under_way.h"

#include <atomic>

namespace korvex {

struct SavesUnderWay::Hold::Entry {
    QPointer<SavesUnderWay> tracker;
    std::atomic<bool> failed{false};

    ~Entry() {
        // Queued: the save that lets go is often still saying how it ended, and a window waiting for
        // it closes only after that.
        if (SavesUnderWay* t = tracker.data())
            QMetaObject::invokeMethod(
                t, [t, failed = failed.load()] { t->end(failed); }, Qt::QueuedConnection);
    }
};

SavesUnderWay::SavesUnderWay(QObject* parent) : QObject(parent) {}

void SavesUnderWay::Hold::failed() const {
    if (entry_) entry_->failed = true;
}

SavesUnderWay::Hold SavesUnderWay::begin() {
    ++count_;
    Hold hold;
    hold.entry_ = std::make_shared<Hold::Entry>();
    hold.entry_->tracker = this;
    return hold;
}

void SavesUnderWay::end(bool failed) {
    failedSinceIdle_ = failedSinceIdle_ || failed;
    // Only the end that brings the count to zero emits; a count that falls below zero is set back
    // to zero.
    if (--count_ > 0) return;
    count_ = 0;
    const bool anyFailed = failedSinceIdle_;
    failedSinceIdle_ = false;
    emit allEnded(anyFailed);
}

// Nearest first: each ancestor is searched through its direct children only, so a tracker deeper
// in a sibling is never found.
SavesUnderWay* SavesUnderWay::of(const QObject* member) {
    for (const QObject* o = member; o; o = o->parent())
        if (auto* tracker = o->findChild<SavesUnderWay*>(QString(), Qt::FindDirectChildrenOnly)) return tracker;
    return nullptr;
}

SavesUnderWay::Hold SavesUnderWay::holdFor(const QObject* member) {
    SavesUnderWay* tracker = of(member);
    // An empty hold has no Entry, so failed() does nothing on it and letting it go queues nothing.
    return tracker ? tracker->begin() : Hold();
}

}  // namespace korvex
