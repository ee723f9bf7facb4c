/*
 * Builds the side column from top to bottom: the instrument section, a divider, the Files header,
 * the explorer, and a hidden host for the Plot and Simulator columns. The section and the explorer
 * are wired back to the panel through callbacks, so everything they say goes through snack to the
 * message bar. setCurrentTab keeps the explorer's tab index and the column visibility in step, and
 * setColumn reruns it after each swap. A double-clicked file reaches _onFileSelected, which checks
 * the name and routes it: the Plot gets the path, the Converter gets a set read on a worker by
 * _readThenHandOver, and the Simulator gets the path to read itself.
 */
#include "desktop/desktop_side_panel.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/background_work.h"
#include "common/message_bar.h"
#include "desktop/desktop_file_explorer.h"
#include "desktop/explorer_icons.h"
#include "desktop/vna_section.h"
#include "platform/settings_store.h"
#include "rf/read_warnings.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/ways_in.h"

namespace korvex {

namespace {

// Tab indices as the window numbers them; any other tab, such as 0, gets no column and opens no
// file on a double click.
constexpr int kPlotTab = 1, kConverterTab = 2, kSimulatorTab = 3;

// A horizontal rule between sections; the panel takes ownership of it when the layout adds it.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #E0E0E0;");
    return line;
}

// A Touchstone file read and parsed away from the interface thread.
struct ReadResult {
    // Null when the read threw; error then holds the exception's text.
    RFFilePtr file;
    QString error;
};

// Runs on the worker thread, so any exception is caught here and turned into error text instead of
// leaving the worker; file stays null in that case.
ReadResult readTouchstone(const QString& path) {
    ReadResult out;
    try {
        // Through the files' gate, read in pieces: a file is checked before it is read whole.
        out.file = std::make_shared<RFFile>(readSharedTouchstonePath(path.toStdString()).file);
        out.file->path = path.toStdString();
    } catch (const std::exception& e) {
        out.error = QString::fromStdString(e.what());
    }
    return out;
}

}  // namespace

DesktopSidePanel::DesktopSidePanel(std::function<void(const QStringList&)> open, QWidget* parent,
                                   VnaService* vna, SettingsStore* settings)
    : QWidget(parent), onOpenPaths(std::move(open)) {
    setObjectName("desktopSidePanel");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#desktopSidePanel { background: #F5F5F5; }");
    // Without a given store the panel makes and owns one, so the explorer, which is handed a
    // reference to it, has a store that lives as long as the panel.
    if (!settings) {
        ownSettings_ = std::make_unique<SettingsStore>();
        settings = ownSettings_.get();
    }

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The sections are made in this panel: its style sheet would otherwise restyle each of them,
    // widget by widget, when the layout moved it here.
    VnaSectionHooks hooks;
    hooks.folder = [this] { return currentFolder(); };
    hooks.refreshExplorer = [this] { refreshExplorer(); };
    hooks.snack = [this](const QString& text, StepOutcome outcome) { snack(text, outcome); };
    hooks.messageBar = [this] { return messageBar_.data(); };
    // With no service given, the process-wide instance is used; the hooks let the section ask for
    // the explorer's folder, relist it after a save and report through this panel.
    vna_ = new VnaSection(vna ? *vna : VnaService::instance(), std::move(hooks), this);
    col->addWidget(vna_);
    col->addWidget(divider());

    auto* header = new QWidget(this);
    header->setObjectName("filesHeader");
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet("#filesHeader { background: #ECEFF1; }");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 4, 8, 4);
    headerRow->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(explorerIconPixmap(ExplorerIcon::folder, 16, explorer_colors::kFolder));
    headerRow->addWidget(icon);
    auto* title = new QLabel("Files");
    title->setStyleSheet("font-weight: 700; color: #212121;");
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    col->addWidget(header);

    explorer_ = new DesktopFileExplorer(*settings, this);
    // The message bar is asked for lazily at each use, so a bar given later through setMessageBar
    // is still found.
    explorer_->state()->onFileSelected = [this](const QString& path) { _onFileSelected(path); };
    explorer_->state()->messageBar = [this] { return messageBar_.data(); };
    connect(explorer_->state(), &DesktopFileExplorerState::message, this,
            [this](const QString& text, StepOutcome outcome) { snack(text, outcome); });
    col->addWidget(explorer_, 1);

    auto* host = new QWidget(this);
    host->setObjectName("sidePanelColumns");
    columnHost_ = new QVBoxLayout(host);
    columnHost_->setContentsMargins(0, 0, 0, 0);
    columnHost_->setSpacing(0);
    // The column takes the height it needs; the explorer above it takes the rest.
    col->addWidget(host, 0);
    // Hidden until a column is placed and its tab is shown; setCurrentTab decides its visibility
    // from then on.
    host->hide();
}

DesktopSidePanel::~DesktopSidePanel() = default;

// The explorer is given the tab too, because a double click's routing depends on it. The host is
// shown only when the tab shown has a column: on tab 2 (Converter), both columns and the host are
// hidden even when both columns are set.
void DesktopSidePanel::setCurrentTab(int index) {
    currentTab_ = index;
    explorer_->state()->tabIndex = index;
    if (plotColumn_) plotColumn_->setVisible(index == kPlotTab);
    if (simColumn_) simColumn_->setVisible(index == kSimulatorTab);
    const bool anyShown = (plotColumn_ && index == kPlotTab) || (simColumn_ && index == kSimulatorTab);
    columnHost_->parentWidget()->setVisible(anyShown);
}

void DesktopSidePanel::setColumn(int tab, QWidget* column) {
    // Only tabs 1 and 3 take a column; for any other tab the call does nothing and the widget
    // stays with the caller.
    if (tab != kPlotTab && tab != kSimulatorTab) return;
    QPointer<QWidget>& slot = tab == kPlotTab ? plotColumn_ : simColumn_;
    // Setting the same widget again does nothing, which keeps it from being deleted as the old
    // column.
    if (slot == column) return;
    // The old column is deleted later rather than at once, since it may still be handling an
    // event; a null column only clears the slot.
    if (slot) slot->deleteLater();
    slot = column;
    if (column) {
        columnHost_->addWidget(column);
        // Keep the Plot column above the Simulator column whatever the order they came in.
        if (plotColumn_) columnHost_->insertWidget(0, plotColumn_);
    }
    // Rerun so the new column gets its visibility at once, without waiting for a tab change.
    setCurrentTab(currentTab_);
}

QWidget* DesktopSidePanel::column(int tab) const {
    return tab == kPlotTab ? plotColumn_.data() : tab == kSimulatorTab ? simColumn_.data() : nullptr;
}

// Without a loader, done is still called once with false, so a caller waiting for an answer gets
// one; a null done is allowed.
void DesktopSidePanel::loadConfigFile(const QString& path, std::function<void(bool)> done) {
    if (configLoader)
        configLoader(path, std::move(done));
    else if (done)
        done(false);
}

// Same rule as loadConfigFile, for the Simulator's loader.
void DesktopSidePanel::loadSimConfigFile(const QString& path, std::function<void(bool)> done) {
    if (simConfigLoader)
        simConfigLoader(path, std::move(done));
    else if (done)
        done(false);
}

// Empty until the explorer's first listing sets its folder.
QString DesktopSidePanel::currentFolder() const {
    return explorer_->state()->currentPath();
}

void DesktopSidePanel::refreshExplorer() {
    // Skipped while no folder is shown yet, so no listing of an empty path is started.
    if (!currentFolder().isEmpty()) explorer_->state()->refresh();
}

// messageShown is emitted even when no bar is set, so followers see every message.
void DesktopSidePanel::snack(const QString& text, StepOutcome outcome) {
    if (messageBar_) messageBar_->showOutcome(outcome, text);
    emit messageShown(text);
}

// The same name rule that explorerFileIcon uses to give a row the chart icon.
bool DesktopSidePanel::_isSnpFile(const QString& path) {
    return takesName(Intake::explorerOpen, path.toStdString());
}

// On tabs other than Plot, Converter and Simulator, a double click is ignored without a word. On
// those three tabs, a name the rule does not take is refused as "Not opened: <name> (<the rule's
// cause>)".
void DesktopSidePanel::_onFileSelected(const QString& path) {
    if (currentTab_ != kPlotTab && currentTab_ != kConverterTab && currentTab_ != kSimulatorTab) return;
    if (!_isSnpFile(path))
        return snack("Not opened: " + QFileInfo(path).fileName() + " (" +
                         QString::fromStdString(notTakenCause(Intake::explorerOpen)) + ")",
                     StepOutcome::refused);
    switch (currentTab_) {
        case kPlotTab:
            if (onOpenPaths) onOpenPaths({path});
            break;
        case kConverterTab:
            _loadSnpToConverter(path);
            break;
        case kSimulatorTab:
            _loadSnpToSimulator(path);
            break;
    }
}

// The file's name is taken now, before the worker starts. The result comes back on this thread
// through inCurrentStep, so what it says joins the message of the step that started the read. A
// failed read is refused as refusal followed by notLoadedFileText(name, cause), and handOver is
// not called.
void DesktopSidePanel::_readThenHandOver(const QString& path, const QString& refusal,
                                         std::function<void(RFFilePtr)> handOver) {
    runInBackground(
        this, [path] { return readTouchstone(path); },
        inCurrentStep(messageBar_, [this, refusal, name = QFileInfo(path).fileName().toStdString(),
                                    handOver = std::move(handOver)](ReadResult read) {
            if (!read.file)
                return snack(
                    refusal + QString::fromStdString(notLoadedFileText(name, read.error.toStdString())),
                    StepOutcome::refused);
            handOver(read.file);
        }));
}

// A missing converter callback and one that answers false are both refused. A set loaded with
// warnings is reported as partial; one without warnings says nothing here.
void DesktopSidePanel::_loadSnpToConverter(const QString& path) {
    _readThenHandOver(path, "Cannot load file: ", [this](const RFFilePtr& file) {
        // A hand-over that cannot happen is said, never passed over as done.
        if (!toConverter || !toConverter(file))
            return snack("Cannot load file: the Converter tab is not ready", StepOutcome::refused);
        // What the reader warned of is said where the file was opened, as the Plot says it.
        if (!file->readWarnings.empty())
            snack("Loaded " + QString::fromStdString(file->name + readWarningsNote(file->readWarnings)) + ".",
                  StepOutcome::partial);
    });
}

// The Simulator reads the path itself, so no worker read happens here; only a missing or refusing
// Simulator is reported.
void DesktopSidePanel::_loadSnpToSimulator(const QString& path) {
    if (!toSimulator || !toSimulator(path))
        snack("Cannot load to Simulator: the Simulator tab is not ready", StepOutcome::refused);
}

}  // namespace korvex
