#include "desktop/column/cfg_menu_panel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QStandardPaths>

#include "chart/rf_graph_screen_state.h"
#include "common/background_work.h"
#include "common/message_bar.h"
#include "common/saves_under_way.h"
#include "desktop/column/column_widgets.h"
#include "platform/file_dialogs.h"
#include "platform/file_writer.h"
#include "platform/settings_store.h"

namespace korvex {

CfgMenuPanel::CfgMenuPanel(Setup setup, QWidget* parent) : QWidget(parent), s_(std::move(setup)) {
    files_.setMaxThreadCount(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    const std::pair<const char*, void (CfgMenuPanel::*)()> buttons[] = {{"Cfg. Load", &CfgMenuPanel::load},
                                                                        {"Save", &CfgMenuPanel::save},
                                                                        {"Save As", &CfgMenuPanel::saveAs},
                                                                        {"Sync", &CfgMenuPanel::sync}};
    for (auto [label, action] : buttons) {
        QPushButton* b = panelButton(label);
        b->setFixedHeight(24);
        b->setStyleSheet(b->styleSheet() + "QPushButton { font-size: 11pt; }");
        row->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, action);
    }
    loadLastPath();
}

void CfgMenuPanel::say(const QString& text, StepOutcome outcome) const {
    if (s_.snack) s_.snack(text, outcome);
}

void CfgMenuPanel::loadLastPath() {
    if (!s_.settings) return;
    SettingsKeyValues store(*s_.settings);
    if (auto p = loadRememberedPath(store, s_.pathKey.toStdString(), s_.extension.toStdString()))
        lastPath_ = QString::fromStdString(*p);
    lastPathLoaded_ = true;
}

void CfgMenuPanel::setExternalPath(const QString& path) {
    if (path.isEmpty()) return;
    lastPath_ = path;
    lastPathLoaded_ = true;
}

void CfgMenuPanel::rememberPath(const QString& path) {
    if (s_.settings) s_.settings->setString(s_.pathKey, path);
}

QString CfgMenuPanel::defaultPath() const {
    const QString name = QString::fromStdString(defaultConfigFileName(s_.extension.toStdString()));
    const QString folder = s_.getFolder ? s_.getFolder() : QString();
    if (!folder.isEmpty()) return QDir(folder).filePath(name);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? name : QDir(documents).filePath(name);
}

bool CfgMenuPanel::refusedWhileLoading(const QString& refusedText, const QString& action,
                                       bool chartLoadsToo) const {
    QStringList names = loading_;
    const RFGraphScreenState* chart = s_.binding.chart;
    if (chartLoadsToo && chart && chart->isLoading()) {
        const QStringList files = chart->loadingNames();
        names += files.isEmpty() ? QStringList{"a file"} : files;
    }
    if (names.isEmpty()) return false;
    const QString what = names.size() == 1 || !loading_.isEmpty()
                             ? names.front() + " is"
                             : QString("%1 and %2 more files are").arg(names.front()).arg(names.size() - 1);
    say(refusedText + what + " still loading; " + action + " once it has loaded", StepOutcome::refused);
    return true;
}

bool CfgMenuPanel::refusedWhileSaving(const QString& refusedText) const {
    // A save still waiting for a load or a de-embedding takes the tab as it is when the wait ends: a
    // configuration loaded meanwhile would be written under the name of the one that was saved.
    if (!saveWaits_) return false;
    say(refusedText + "a save is still under way; load once it has ended", StepOutcome::refused);
    return true;
}

MessageBar* CfgMenuPanel::messageBar() const {
    return s_.binding.chart ? s_.binding.chart->messageBar() : nullptr;
}

void CfgMenuPanel::sayUnderWay() const {
    // Up until the save says how it ended, however long it waits for a load or a de-embedding.
    if (MessageBar* bar = messageBar())
        bar->showUnderWay(QString::fromUtf8("Saving\u2026"), 600000);
    else
        say(QString::fromUtf8("Saving\u2026"));
}

void CfgMenuPanel::writeWhenSettled(std::function<void()> write) {
    RFGraphScreenState* chart = s_.binding.chart;
    ChartDeembedState* deembed = chart ? chart->deembedState() : nullptr;
    // A set still being read (Open CSV, Open SNP, a drop) is written with the others once it is in,
    // and so is what the de-embedding makes of it.
    const bool loading = chart && chart->isLoading();
    if (!loading && (!deembed || deembed->isSettled())) return write();
    QPointer<CfgMenuPanel> self(this);
    // However long it waits, the save ends the step of its click.
    auto again =
        inCurrentStep(messageBar(), [self, write = std::move(write), hold = SavesUnderWay::holdFor(this)] {
            if (!self) return;
            // A load begun while the save waited has cleared the tab: a half-loaded tab is never written.
            if (self->refusedWhileLoading("Save refused: ", "save")) {
                self->saving_ = self->saveWaits_ = false;
                return;
            }
            self->writeWhenSettled(write);
        });
    if (loading)
        chart->whenLoaded(std::move(again));
    else
        deembed->whenSettled(std::move(again));
}

void CfgMenuPanel::save() {
    if (saving_ || refusedWhileLoading("Save refused: ", "save")) return;
    saving_ = true;
    if (s_.onBeforeSave) s_.onBeforeSave();
    sayUnderWay();
    if (!lastPathLoaded_) loadLastPath();
    // The file the row names at the click: a configuration loaded while the save waits names another.
    const QString target = lastPath_.value_or(defaultPath());
    saveWaits_ = true;
    writeWhenSettled([this, target] { writeAndReport(target, "Saved \u2713  ", "Save failed: "); });
}

void CfgMenuPanel::writeAndReport(const QString& target, const QString& savedText,
                                  const QString& failedText) {
    // The content is taken as it is at the click; its text, megabytes with a Simulator's device, is
    // made and written on the row's worker. The window does not close under the save.
    saveWaits_ = false;
    ConfigSnapshot snapshot;
    try {
        snapshot = takeConfigSnapshot(s_.binding);
    } catch (const std::exception& e) {
        say(failedText + QString::fromStdString(e.what()), StepOutcome::refused);
        saving_ = false;
        return;
    }
    const QString notKept = QString::fromStdString(snapshot.notKept);
    SavesUnderWay::Hold hold = SavesUnderWay::holdFor(this);
    auto write = catching([snapshot = std::move(snapshot), target] {
        return writeWholeFile(target, encodeConfigDocument(snapshot));
    });
    auto report = [this, target, savedText, failedText, notKept, hold](const Caught<QString>& written) {
        const QString error = written.error.isEmpty() ? written.value : written.error;
        if (error.isEmpty()) {
            // The written file becomes the row's file, here and after a restart.
            rememberPath(target);
            lastPath_ = target;
            lastPathLoaded_ = true;
            // A file that will not give back every set on the chart says which it leaves out, and is
            // never announced with the mark of a whole save.
            if (notKept.isEmpty())
                say(savedText + fileNameOf(target));
            else
                say(fileNameOf(target) + " saved; " + notKept, StepOutcome::partial);
            if (s_.onSaved) s_.onSaved();
        } else {
            hold.failed();
            say(failedText + error, StepOutcome::refused);
        }
        saving_ = false;
    };
    runInBackground(this, &files_, std::move(write), inCurrentStep(messageBar(), std::move(report)));
}

void CfgMenuPanel::saveAs() {
    if (saving_ || refusedWhileLoading("Save As refused: ", "save")) return;
    if (s_.onBeforeSave) s_.onBeforeSave();
    QPointer<CfgMenuPanel> self(this);
    const QString suggested = lastPath_
                                  ? fileNameOf(*lastPath_)
                                  : QString::fromStdString(defaultConfigFileName(s_.extension.toStdString()));
    const QString ext = s_.extension.mid(1);
    const QString path = FileDialogs::saveFile(this, "Save Korvex Config", suggested,
                                               QString("%1 (*.%2)").arg(ext.toUpper(), ext));
    if (!self || path.isEmpty() || refusedWhileLoading("Save As refused: ", "save")) return;
    saving_ = saveWaits_ = true;
    sayUnderWay();
    writeWhenSettled([this, path] { writeAndReport(path, "Saved As \u2713  ", "Save As failed: "); });
}

void CfgMenuPanel::load() {
    // One load of the tab at a time: a second would add its sets to the first's, under its markers.
    const QString refusedPrefix = QString::fromStdString(rulesFor(ConfigReader::row).refusedPrefix);
    if (refusedWhileLoading(refusedPrefix, "load", true) || refusedWhileSaving(refusedPrefix)) return;
    QPointer<CfgMenuPanel> self(this);
    const QString ext = s_.extension.mid(1);
    const QString path =
        FileDialogs::openFile(this, "Load Korvex Config", {QString("%1 (*.%2)").arg(ext.toUpper(), ext)});
    if (!self || path.isEmpty()) return;
    readFile(ConfigReader::row, path, [self, path](const ConfigReadResult& r) {
        // A load refused while another ran has said why.
        if (!self || r.outcome == ConfigReadResult::Outcome::refused) return;
        if (r.outcome != ConfigReadResult::Outcome::applied) {
            self->say("Load failed: " + QString::fromStdString(r.error), StepOutcome::refused);
            return;
        }
        self->lastPath_ = path;
        self->lastPathLoaded_ = true;
        self->rememberPath(path);
        self->say("Loaded: " + fileNameOf(path) + noteText(r), outcomeOf(r));
    });
}

void CfgMenuPanel::readFile(ConfigReader reader, const QString& path,
                            std::function<void(const ConfigReadResult&)> done) {
    const QString refusedPrefix = QString::fromStdString(rulesFor(reader).refusedPrefix);
    if (refusedWhileLoading(refusedPrefix, "load", true)) {
        if (done) done({ConfigReadResult::Outcome::refused, {}, {}});
        return;
    }
    if (refusedWhileSaving(refusedPrefix)) {
        if (done) done({ConfigReadResult::Outcome::refused, {}, {}});
        return;
    }
    const QString name = fileNameOf(path);
    loading_ << name;
    QPointer<CfgMenuPanel> self(this);
    readConfigFile(
        reader, path, s_.binding, this,
        [self, name, done = std::move(done)](const ConfigReadResult& r) {
            if (self) self->loading_.removeOne(name);
            if (done) done(r);
        },
        &files_);
}

void CfgMenuPanel::sync() {
    if (s_.onSync) s_.onSync(this);
}

}  // namespace korvex
