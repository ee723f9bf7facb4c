#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rf/rf_file.h"
#include "rf/step_outcome.h"

namespace korvex {

// One fixture row of the de-embedding panel.
struct DeembedPortEntry {
    QString path;
    bool flip = true;
    bool enabled = false;
};

// The chart's de-embedding: which fixtures were applied, and the de-embedded points of every
// two-port set. Results belong to the data set record itself, never to its name or path, so two
// sets of the same name never share them and a replaced set never shows the old ones.
//
// Every apply, clear, restore and reset takes a new generation number. The computation runs on a
// worker that shares the sets' points, so the window stays responsive during long sweeps; an apply
// whose generation is no longer the newest when it finishes (a newer apply started, or the state
// was cleared, restored or reset meanwhile) drops its results and its messages, so the applied
// mark is never shown over raw data.
class ChartDeembedState : public QObject {
    Q_OBJECT
  public:
    // What the chart screen provides.
    struct Host {
        std::function<const std::vector<RFFilePtr>&()> files;
        std::function<bool()> isAttached;
        std::function<void(const QString& text, std::uint32_t background, int ms)> showMessage;
        std::function<void()> autoScaleYAxis;
        // What runs a later part of the step now under way (laterPartOfStep in common/message_bar.h):
        // an apply's outcome is said in the step that asked for it.
        std::function<std::function<void(const std::function<void()>&)>()> laterPartOfStep;
    };
    using Done = std::function<void()>;

    explicit ChartDeembedState(QObject* parent = nullptr);
    ~ChartDeembedState() override;

    void setHost(Host host) { host_ = std::move(host); }

    // ---- what the top control row, the panel and the configuration snapshot read
    bool deembedEnabled() const { return deembedEnabled_; }
    bool deembedApplied() const { return deembedApplied_; }
    bool deembedResetWarning() const { return deembedResetWarning_; }
    const QString& deembedInputPath() const { return deembedInputPath_; }
    const QString& deembedOutputPath() const { return deembedOutputPath_; }
    bool deembedFlipInput() const { return deembedFlipInput_; }
    bool deembedFlipOutput() const { return deembedFlipOutput_; }

    // The stored results: one entry per set that took part in the last apply. The points are
    // shared with the workers that build the chart's traces from them: an apply replaces them
    // whole, never in place.
    using SharedPoints = std::shared_ptr<const std::vector<TouchstonePoint>>;
    struct SetResult {
        std::weak_ptr<RFFile> set;
        SharedPoints points;
    };
    const std::vector<SetResult>& results() const { return results_; }

    // The de-embedded points of a set while they are shown (switch on, results applied, the set
    // has results of its own); null otherwise.
    const std::vector<TouchstonePoint>* shownPointsFor(const RFFile& set) const;
    // The same points, for a worker to keep while it reads them.
    SharedPoints sharedShownPointsFor(const RFFile& set) const;
    std::size_t resultCount() const { return results_.size(); }

    std::uint64_t generation() const { return generation_; }
    // An apply of the newest generation is still running.
    bool isApplying() const { return running_ && *running_ == generation_; }

    // A re-run that is to come (a configuration's, after its load): the chart counts as about to
    // change until the last copy of the returned mark goes, once the re-run has started or will not.
    std::shared_ptr<void> markRerunDue();
    bool isSettled() const { return rerunsDue_ == 0 && !isApplying(); }
    // Runs `fn` in a later turn once no apply runs and no re-run is due: what is written then is
    // what the chart will show.
    void whenSettled(std::function<void()> fn);

    // ---- operations; `done` runs when the apply has ended, whatever its outcome
    void _applyDeembed(const std::optional<QString>& inputPath, const std::optional<QString>& outputPath,
                       bool flipInput, bool flipOutput, Done done = {});
    void _applyDeembedMulti(const std::vector<DeembedPortEntry>& inputEntries,
                            const std::vector<DeembedPortEntry>& outputEntries, Done done = {});
    void _clearDeembed();
    void reapplyDeembed(Done done = {});
    void restoreDeembedState(bool enabled, bool flipInput, bool flipOutput, const QString& inputPath,
                             const QString& outputPath);
    // The switch of the top control row; applied results are rescaled to after the next frame.
    void setDeembedEnabled(bool on);
    // A data set was added: applied results, and an apply still running, are dropped. Returns
    // whether anything was reset (the caller then warns the user). The caller redraws.
    bool resetForNewFile();
    // Every data set was removed: results, an apply still running and the display switch are
    // dropped, so that nothing de-embedded is offered over the next sets. The fixture paths stay for
    // the panel. The caller redraws.
    void resetForNoData();

  signals:
    void changed();

  private:
    struct Outcome;

    // The apply itself; `leftOut` names the panel's ticked rows with a fixture that did not take
    // part ("In P2 b.s2p"), said with the outcome.
    void applyPaths(const std::optional<QString>& inputPath, const std::optional<QString>& outputPath,
                    bool flipInput, bool flipOutput, QStringList leftOut, Done done);
    // Takes what the apply of generation `gen` gave: its results stored and its outcome said, unless
    // a newer request superseded it or the state was removed meanwhile.
    void applied(std::uint64_t gen, Outcome& o, const std::vector<std::weak_ptr<RFFile>>& owners,
                 const std::vector<QString>& names, const QStringList& leftAsMeasured,
                 const QStringList& leftOut, const std::optional<QString>& inputPath,
                 const std::optional<QString>& outputPath, bool flipInput, bool flipOutput);
    // A refused apply: results made with other fixtures than the ones asked for are dropped, so
    // that they are never passed off as this request's answer, and the cause is said.
    void refuse(const QString& text);
    std::uint64_t nextGeneration();
    bool attached() const { return !host_.isAttached || host_.isAttached(); }
    // A step's outcome in the colour and for the time every road gives it (MessageBar::showOutcome).
    void message(StepOutcome outcome, const QString& text) const;
    void autoScale() const;
    void clearResults();
    // Makes the look-up of each set's results anew from `results_`.
    void indexResults();
    const SetResult* resultOf(const RFFile& set) const;
    const SetResult* shownResultOf(const RFFile& set) const;

    Host host_;
    bool deembedEnabled_ = false;
    bool deembedApplied_ = false;
    bool deembedResetWarning_ = false;
    QString deembedInputPath_;
    QString deembedOutputPath_;
    bool deembedFlipInput_ = true;
    bool deembedFlipOutput_ = true;
    std::uint64_t generation_ = 0;
    // Read by running workers to notice that their generation is out of date.
    std::shared_ptr<std::atomic<std::uint64_t>> current_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::optional<std::uint64_t> running_;
    int rerunsDue_ = 0;
    std::vector<std::function<void()>> waiting_;
    // Hands the chart to those waiting for it, once it has settled.
    void settleLater();
    std::vector<SetResult> results_;
    // Each set's place in `results_`, by the record itself: sets read from one zip share a path.
    std::unordered_map<const RFFile*, std::size_t> resultIndex_;
};

}  // namespace korvex
