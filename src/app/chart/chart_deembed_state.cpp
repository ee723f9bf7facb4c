#include "chart/chart_deembed_state.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <string>
#include <utility>

#include "common/background_work.h"
#include "common/message_bar.h"
#include "rf/deembed.h"
#include "rf/read_warnings.h"
#include "rf/renormalize.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

bool isEligible(const RFFilePtr& f) {
    return f && !f->s2pData.empty() && f->s2pData.front().sParams.size() == 4;
}

std::string nativePath(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return {};
    return QFile::encodeName(*path).toStdString();
}

// The file name a fixture's path gives, as the messages name it.
std::string fixtureName(const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName().toStdString();
}

// Why a fixture path cannot enter the computation, by the name rule a fixture row's Browse holds
// it to, or none. Every road to an apply (Browse, a typed path, a configuration's fixture) meets it.
std::optional<QString> fixtureNameRefusal(const std::optional<QString>& path) {
    if (!path || path->isEmpty() || takesName(Intake::fixture, path->toStdString())) return std::nullopt;
    return "Not loaded: " + QFileInfo(*path).fileName() + " (" +
           QString::fromStdString(notTakenCause(Intake::fixture)) + ")";
}

QString appliedMessage(std::size_t processed, const QStringList& leftOutRows,
                       const QStringList& leftAsMeasured, const std::vector<std::string>& endValues,
                       const std::vector<std::string>& renormalized) {
    QString text = QString("De-embedding applied (%1 file(s) processed)").arg(processed);
    // A row the user ticked and gave a fixture must not pass for one that was removed.
    if (!leftOutRows.isEmpty())
        text += "; left out (one fixture per side, the first ticked row with a file): " +
                boundedNames(leftOutRows);
    // A count of processed files alone would pass the others off as de-embedded.
    if (!leftAsMeasured.isEmpty())
        text += QString("; %1 set(s) left as measured (not 2-port): ").arg(leftAsMeasured.size()) +
                boundedNames(leftAsMeasured);
    for (const auto& e : endValues) text += "; " + QString::fromStdString(e);
    if (renormalized.empty()) return text + ".";
    QStringList names;
    for (const auto& r : renormalized) names << QString::fromStdString(r);
    return text + "; renormalised to 50 ohms first: " + boundedNames(names) + ".";
}

// Thrown from the progress callback to stop a worker whose results would be dropped anyway.
struct Superseded {};

}  // namespace

struct ChartDeembedState::Outcome {
    bool superseded = false;
    std::optional<std::size_t> failedSet;
    std::string error;
    std::vector<std::vector<TouchstonePoint>> results;
    // The sets and fixture files referred to other impedances, renormalised to 50 ohms first.
    std::vector<std::string> renormalized;
    // The fixture files the reader warned of, with the warnings.
    std::vector<std::string> warned;
    // For each fixture whose band some set's points lay beyond, how many took its end values.
    std::vector<std::string> endValues;
};

ChartDeembedState::ChartDeembedState(QObject* parent) : QObject(parent) {}

ChartDeembedState::~ChartDeembedState() {
    // A worker still running stops at its next hundredth point.
    current_->store(~std::uint64_t{0});
}

std::uint64_t ChartDeembedState::nextGeneration() {
    ++generation_;
    current_->store(generation_);
    return generation_;
}

void ChartDeembedState::message(StepOutcome outcome, const QString& text) const {
    if (host_.showMessage && attached())
        host_.showMessage(text, MessageBar::outcomeColour(outcome).rgba(),
                          MessageBar::outcomeDurationMs(outcome));
}

void ChartDeembedState::autoScale() const {
    if (host_.autoScaleYAxis) host_.autoScaleYAxis();
}

void ChartDeembedState::clearResults() {
    results_.clear();
    resultIndex_.clear();
}

void ChartDeembedState::indexResults() {
    resultIndex_.clear();
    resultIndex_.reserve(results_.size());
    for (std::size_t i = 0; i < results_.size(); ++i)
        if (const auto owner = results_[i].set.lock()) resultIndex_.emplace(owner.get(), i);
}

const ChartDeembedState::SetResult* ChartDeembedState::resultOf(const RFFile& set) const {
    // Every redraw asks for each set: a scan of all results per set held the window for seconds at
    // thousands of sets.
    const auto it = resultIndex_.find(&set);
    if (it == resultIndex_.end()) return nullptr;
    const SetResult& r = results_[it->second];
    // A set freed since the apply may have left its address to a new one, which has no results.
    return r.set.expired() ? nullptr : &r;
}

const ChartDeembedState::SetResult* ChartDeembedState::shownResultOf(const RFFile& set) const {
    if (!deembedEnabled_ || !deembedApplied_) return nullptr;
    return resultOf(set);
}

const std::vector<TouchstonePoint>* ChartDeembedState::shownPointsFor(const RFFile& set) const {
    const SetResult* r = shownResultOf(set);
    return r ? r->points.get() : nullptr;
}

ChartDeembedState::SharedPoints ChartDeembedState::sharedShownPointsFor(const RFFile& set) const {
    const SetResult* r = shownResultOf(set);
    return r ? r->points : nullptr;
}

void ChartDeembedState::refuse(const QString& text) {
    const bool hadResults = deembedApplied_ || !results_.empty();
    clearResults();
    deembedApplied_ = false;
    if (hadResults) {
        emit changed();
        autoScale();
    }
    message(StepOutcome::refused, text);
}

void ChartDeembedState::_applyDeembed(const std::optional<QString>& inputPath,
                                      const std::optional<QString>& outputPath, bool flipInput,
                                      bool flipOutput, Done done) {
    applyPaths(inputPath, outputPath, flipInput, flipOutput, {}, std::move(done));
}

void ChartDeembedState::applyPaths(const std::optional<QString>& inputPath,
                                   const std::optional<QString>& outputPath, bool flipInput, bool flipOutput,
                                   QStringList leftOut, Done done) {
    static const std::vector<RFFilePtr> kNone;
    const std::vector<RFFilePtr>& files = host_.files ? host_.files() : kNone;
    if (files.empty()) {
        if (done) done();
        return;
    }
    std::vector<RFFilePtr> sets;
    QStringList leftAsMeasured;
    for (const auto& f : files) {
        if (isEligible(f))
            sets.push_back(f);
        else if (f)
            leftAsMeasured << QString::fromStdString(f->name);
    }
    if (sets.empty()) {
        message(StepOutcome::refused, "No 2-port S2P files loaded (require 4 S-parameters).");
        if (done) done();
        return;
    }
    for (const auto& path : {inputPath, outputPath})
        if (const auto refusal = fixtureNameRefusal(path)) {
            // A newer request supersedes an apply still running, as any other apply does.
            nextGeneration();
            running_.reset();
            refuse(*refusal);
            if (done) done();
            return;
        }

    const std::uint64_t gen = nextGeneration();
    running_ = gen;
    // The worker shares the sets' points instead of a copy made here: a record's points are never
    // changed once it is made (a changed set is a new record), and copying a long sweep on the
    // interface thread held the window. Names and the rest of a record, which the window may change
    // while the worker runs, stay here.
    std::vector<std::shared_ptr<const std::vector<TouchstonePoint>>> points;
    std::vector<std::weak_ptr<RFFile>> owners;
    std::vector<QString> names;
    std::vector<std::vector<double>> references;
    std::vector<std::string> renormalizedSets;
    points.reserve(sets.size());
    for (const auto& s : sets) {
        points.emplace_back(s, &s->s2pData);
        owners.push_back(s);
        names.push_back(QString::fromStdString(s->name));
        references.push_back(s->referenceImpedances);
        if (!allReferredTo(s->referenceImpedances))
            renormalizedSets.push_back(s->name + " (" + referenceText(s->referenceImpedances) + ")");
    }
    const std::string in = nativePath(inputPath);
    const std::string out = nativePath(outputPath);
    auto current = current_;
    // The outcome comes in a later turn; it belongs to the step that asked for the apply (a click on
    // Apply, a configuration's load), and is said in that step's notice.
    std::function<void(const std::function<void()>&)> inStep = [](const std::function<void()>& fn) { fn(); };
    if (host_.laterPartOfStep) inStep = host_.laterPartOfStep();

    auto work = [points = std::move(points), references = std::move(references),
                 renormalizedSets = std::move(renormalizedSets), in, out, flipInput, flipOutput, gen,
                 current]() {
        Outcome o;
        DeembedService::Renormalized fixtures;  // the same files for every set: named once
        std::vector<std::string> warned;
        DeembedService::FixtureFills filled;  // summed over the sets
        const DeembedService::Progress progress = [&](std::size_t) {
            if (current->load() != gen) throw Superseded{};
        };
        for (std::size_t i = 0; i < points.size(); ++i) {
            try {
                fixtures.clear();
                warned.clear();
                DeembedService::FixtureFills setFilled;
                o.results.push_back(DeembedService::apply(*points[i], flipInput, flipOutput, in, out,
                                                          progress, references[i], &fixtures, &warned,
                                                          &setFilled));
                if (i == 0) {
                    filled = setFilled;
                } else {
                    filled.input += setFilled.input;
                    filled.output += setFilled.output;
                }
            } catch (const Superseded&) {
                o.superseded = true;
                return o;
            } catch (const std::exception& e) {
                o.failedSet = i;
                o.error = e.what();
                return o;
            }
        }
        o.renormalized = std::move(renormalizedSets);
        o.renormalized.insert(o.renormalized.end(), fixtures.begin(), fixtures.end());
        o.warned = std::move(warned);
        for (const auto& [fill, path] : {std::pair{filled.input, in}, std::pair{filled.output, out}})
            if (auto text = endValueText(fill, fixtureName(path)); !text.empty())
                o.endValues.push_back(std::move(text));
        return o;
    };

    runInBackground(
        this, std::move(work),
        [this, gen, owners = std::move(owners), names = std::move(names),
         leftAsMeasured = std::move(leftAsMeasured), leftOut = std::move(leftOut), inputPath, outputPath,
         flipInput, flipOutput, done = std::move(done), inStep = std::move(inStep)](Outcome o) mutable {
            inStep([&] {
                applied(gen, o, owners, names, leftAsMeasured, leftOut, inputPath, outputPath, flipInput,
                        flipOutput);
            });
            if (done) done();
            settleLater();
        });
}

void ChartDeembedState::applied(std::uint64_t gen, Outcome& o,
                                const std::vector<std::weak_ptr<RFFile>>& owners,
                                const std::vector<QString>& names, const QStringList& leftAsMeasured,
                                const QStringList& leftOut, const std::optional<QString>& inputPath,
                                const std::optional<QString>& outputPath, bool flipInput, bool flipOutput) {
    if (running_ == gen) running_.reset();
    const bool current = gen == generation_ && !o.superseded;
    if (current && o.failedSet) {
        refuse(
            QString("De-embedding error [%1]: %2").arg(names[*o.failedSet], QString::fromStdString(o.error)));
    } else if (current && attached()) {
        clearResults();
        for (std::size_t i = 0; i < o.results.size(); ++i)
            results_.push_back(
                {owners[i], std::make_shared<const std::vector<TouchstonePoint>>(std::move(o.results[i]))});
        indexResults();
        deembedApplied_ = true;
        deembedResetWarning_ = false;
        deembedInputPath_ = inputPath.value_or(QString());
        deembedOutputPath_ = outputPath.value_or(QString());
        deembedFlipInput_ = flipInput;
        deembedFlipOutput_ = flipOutput;
        emit changed();
        autoScale();
        // A notice beyond the plain success stays long enough to be read.
        const bool plain = leftOut.isEmpty() && leftAsMeasured.isEmpty() && o.renormalized.empty() &&
                           o.warned.empty() && o.endValues.empty();
        QString text = appliedMessage(results_.size(), leftOut, leftAsMeasured, o.endValues, o.renormalized);
        if (!o.warned.empty())
            text.insert(text.size() - 1, QString::fromStdString(warnedFilesNote(o.warned)));
        message(plain ? StepOutcome::done : StepOutcome::partial, text);
    }
}

void ChartDeembedState::_applyDeembedMulti(const std::vector<DeembedPortEntry>& inputEntries,
                                           const std::vector<DeembedPortEntry>& outputEntries, Done done) {
    // One fixture per side reaches the computation: the first ticked row with a path. The other
    // ticked rows with a path are named with the outcome.
    QStringList leftOut;
    auto pick = [&leftOut](const std::vector<DeembedPortEntry>& entries, const char* side) {
        std::optional<DeembedPortEntry> picked;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const DeembedPortEntry& e = entries[i];
            if (!e.enabled || e.path.isEmpty()) continue;
            if (!picked)
                picked = e;
            else
                leftOut << QString("%1%2 %3").arg(side).arg(i + 1).arg(QFileInfo(e.path).fileName());
        }
        return picked.value_or(DeembedPortEntry{});
    };
    const DeembedPortEntry in = pick(inputEntries, "In P");
    const DeembedPortEntry out = pick(outputEntries, "Out P");
    auto pathOf = [](const DeembedPortEntry& e) -> std::optional<QString> {
        if (e.enabled && !e.path.isEmpty()) return e.path;
        return std::nullopt;
    };
    applyPaths(pathOf(in), pathOf(out), in.flip, out.flip, std::move(leftOut), std::move(done));
}

void ChartDeembedState::_clearDeembed() {
    nextGeneration();
    deembedApplied_ = false;
    deembedResetWarning_ = false;
    deembedInputPath_.clear();
    deembedOutputPath_.clear();
    clearResults();
    emit changed();
    autoScale();
}

void ChartDeembedState::reapplyDeembed(Done done) {
    if (!deembedEnabled_ || (deembedInputPath_.isEmpty() && deembedOutputPath_.isEmpty())) {
        if (done) done();
        return;
    }
    auto orNone = [](const QString& p) -> std::optional<QString> {
        if (p.isEmpty()) return std::nullopt;
        return p;
    };
    _applyDeembed(orNone(deembedInputPath_), orNone(deembedOutputPath_), deembedFlipInput_,
                  deembedFlipOutput_, std::move(done));
}

std::shared_ptr<void> ChartDeembedState::markRerunDue() {
    ++rerunsDue_;
    QPointer<ChartDeembedState> self(this);
    return std::shared_ptr<void>(nullptr, [self](void*) {
        if (!self) return;
        --self->rerunsDue_;
        self->settleLater();
    });
}

void ChartDeembedState::whenSettled(std::function<void()> fn) {
    waiting_.push_back(std::move(fn));
    settleLater();
}

void ChartDeembedState::settleLater() {
    // In a turn of its own: a mark goes, and an apply ends, in the middle of other work.
    QTimer::singleShot(0, this, [this] {
        if (rerunsDue_ > 0 || isApplying() || waiting_.empty()) return;
        for (auto& fn : std::exchange(waiting_, {})) fn();
    });
}

void ChartDeembedState::restoreDeembedState(bool enabled, bool flipInput, bool flipOutput,
                                            const QString& inputPath, const QString& outputPath) {
    nextGeneration();
    deembedEnabled_ = enabled;
    deembedInputPath_ = inputPath;
    deembedOutputPath_ = outputPath;
    deembedFlipInput_ = flipInput;
    deembedFlipOutput_ = flipOutput;
    deembedApplied_ = false;
    deembedResetWarning_ = false;
    clearResults();
    emit changed();
}

void ChartDeembedState::setDeembedEnabled(bool on) {
    deembedEnabled_ = on;
    emit changed();
    if (!deembedApplied_) return;
    QTimer::singleShot(0, this, [this] {
        if (attached()) autoScale();
    });
}

bool ChartDeembedState::resetForNewFile() {
    if (!deembedApplied_ && !isApplying()) return false;
    nextGeneration();
    running_.reset();
    deembedApplied_ = false;
    deembedResetWarning_ = true;
    clearResults();
    return true;
}

void ChartDeembedState::resetForNoData() {
    nextGeneration();
    running_.reset();
    deembedEnabled_ = false;
    deembedApplied_ = false;
    deembedResetWarning_ = false;
    clearResults();
}

}  // namespace korvex
