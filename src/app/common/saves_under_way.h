#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

namespace korvex {

// The saves still under way in the window, so that the window does not close under one: a save
// whose texts are made and written on a worker takes a hold when it starts and lets it go once it
// has said how it ended. The window's one tracker is a child of its scaffold; a save finds it from
// any object of the window (SavesUnderWay::holdFor), and outside a window takes an empty hold.
class SavesUnderWay : public QObject {
    Q_OBJECT
  public:
    explicit SavesUnderWay(QObject* parent = nullptr);

    // One save under way. Copies are the same save; it ends when the last copy goes, on any thread.
    class Hold {
      public:
        Hold() = default;
        // The save did not write all it was asked to: a window waiting to close stays open, so that
        // what the save says of it is read.
        void failed() const;

      private:
        friend class SavesUnderWay;
        struct Entry;
        std::shared_ptr<Entry> entry_;
    };

    Hold begin();
    bool any() const { return count_ > 0; }

    // The tracker of the window `member` belongs to (its own or an ancestor's child), or null.
    static SavesUnderWay* of(const QObject* member);
    // A hold on that tracker; an empty hold when there is none.
    static Hold holdFor(const QObject* member);

  signals:
    // The last save under way has ended; `failed` when one of those that ended since the tracker was
    // last idle did not write all it was asked to.
    void allEnded(bool failed);

  private:
    void end(bool failed);

    int count_ = 0;
    bool failedSinceIdle_ = false;
};

}  // namespace korvex
