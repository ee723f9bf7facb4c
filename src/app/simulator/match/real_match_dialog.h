#pragma once

#include <QDialog>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/library_manager.h"
#include "sim/real_match_command.h"

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace korvex {

// The real-part search's dialog. It starts the search once it is on screen, on a worker with plain
// values in and out, so the window keeps painting; it shows the ideal values, the progress and the
// outcome, and hands back the real result when the user applies it. Closing it mid-run cancels the
// search and nothing is returned.
class RealMatchDialog : public QDialog {
    Q_OBJECT
  public:
    RealMatchDialog(RealMatchPlan plan, const LibraryManager& library, QWidget* parent = nullptr);
    ~RealMatchDialog() override;

    bool isRunning() const { return isRunning_; }
    const QString& status() const { return status_; }
    const std::optional<MatchingResult>& result() const { return result_; }
    // The result handed over without a copy: its simulated points are as long as the device's sweep.
    std::optional<MatchingResult> takeResult() { return std::exchange(result_, std::nullopt); }
    const std::vector<std::string>& missingParts() const { return missing_; }
    // Part files the reader refused, named with the cause, as the dialog lists them.
    const std::vector<std::string>& unreadParts() const { return unread_; }
    // Part files that read with warnings, named with them, as the dialog lists them.
    const std::vector<std::string>& warnedParts() const { return warned_; }

    // Starts the search now instead of after the first frame (used when the dialog is not shown).
    void _startRealMatch();

  signals:
    // The search ended (found, not found or failed) while the dialog was open.
    void searchFinished();
    void statusChanged(const QString& status);

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

  private:
    struct Shared {
        std::atomic<bool> cancel{false};
    };
    void setStatus(const QString& status);
    void rebuild();

    RealMatchPlan plan_;
    const LibraryManager& library_;
    std::shared_ptr<Shared> shared_;
    bool started_ = false;
    bool isRunning_ = false;
    QString status_;
    std::optional<MatchingResult> result_;
    std::vector<std::string> missing_;
    std::vector<std::string> unread_;
    std::vector<std::string> warned_;

    QVBoxLayout* content_ = nullptr;
    QWidget* body_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// The "Real Component Library" dialog: which library parts the real search uses, from the installed
// library's own index.
QString realLibraryInfoText(const LibraryManager& library);
void showRealLibraryInfo(const LibraryManager& library, QWidget* parent);

// The help icon beside "Real": its hint names the part families; a tap shows the library dialog.
class RealInfoButton : public QToolButton {
    Q_OBJECT
  public:
    explicit RealInfoButton(const LibraryManager& library, QWidget* parent = nullptr);

    QString hintText() const;

  protected:
    bool event(QEvent* e) override;

  private:
    const LibraryManager& library_;
    QTimer* hover_;
};

}  // namespace korvex
