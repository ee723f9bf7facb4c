/*
 * Builds one chart tab's side-panel column and routes a dropped configuration file into it. The
 * two factory functions fill ChartColumnSetup for the Plot and Simulator tabs. The constructor
 * turns that setup into a graph list, a configuration row and a plot settings panel, stacked with
 * dividers, and hands the row a ColumnBinding plus callbacks that reach back into the list and the
 * column's message line. Selecting an entry in the list feeds the settings panel, and a settings
 * change refreshes the list. loadConfigFile goes through the row's readFile, so a drop meets the
 * same refusals as the row's own Cfg. Load.
 */
#include "desktop/column/chart_column.h"

#include <QFrame>
#include <QVBoxLayout>

#include "chart/rf_graph_screen_state.h"
#include "desktop/column/cfg_menu_panel.h"
#include "desktop/column/graph_list_panel.h"
#include "desktop/column/plot_settings_panel.h"
#include "platform/settings_store.h"

namespace korvex {

namespace {

// A one-pixel horizontal rule placed between the column's panels.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet("color: #CFD8DC;");
    line->setFixedHeight(1);
    return line;
}

}  // namespace

ChartColumnSetup ChartColumnSetup::plot(RFGraphScreenState* chart) {
    ChartColumnSetup s;
    s.chart = chart;
    return s;
}

ChartColumnSetup ChartColumnSetup::simulator(RFGraphScreenState* chart,
                                             std::function<std::function<nlohmann::json()>()> getSnapshot,
                                             std::function<void(SimulatorSnapshot)> applySnapshot,
                                             std::function<bool(const RFFile&)> givesBack) {
    ChartColumnSetup s;
    s.chart = chart;
    // These values tell the Simulator column apart: its files use ".pcfs" and remember their last
    // path under their own key, apart from the Plot column's.
    s.title = "Graph List (Sim)";
    s.extension = ".pcfs";
    s.pathKey = "korvex_sim_cfg_last_path";
    s.titleSuffix = "(Sim)";
    s.getSimSnapshot = std::move(getSnapshot);
    s.applySimSnapshot = std::move(applySnapshot);
    // The simulator state gives back the device and what the circuit computes from it, and its
    // load shows nothing else: a save names every other set, read from a file or not.
    s.keptOtherwise = std::move(givesBack);
    return s;
}

ChartColumn::ChartColumn(ChartColumnSetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)) {
    // With no store given, the column owns one for as long as it lives. The row gets the same
    // pointer, so the row's remembered path and loadConfigFile's setString write to one store.
    if (!setup_.settings) {
        ownStore_ = std::make_unique<SettingsStore>();
        setup_.settings = ownStore_.get();
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    list_ = new GraphListPanel(setup_.chart, setup_.title);
    list_->snack = [this](const QString& t) { say(t); };
    settings_ = new PlotSettingsPanel(setup_.chart, setup_.titleSuffix);

    CfgMenuPanel::Setup row;
    // Must run after list_ is created above: binding() copies list_ into the row, and called
    // earlier it would copy an unset pointer.
    row.binding = binding();
    row.extension = setup_.extension;
    row.pathKey = setup_.pathKey;
    row.onBeforeSave = [this] { list_->saveCurrentMarkers(); };
    row.onSync = [this](QWidget* context) { list_->syncSelected(context); };
    row.getFolder = setup_.getFolder;
    row.onSaved = setup_.onSaved;
    row.snack = [this](const QString& t, StepOutcome outcome) { say(t, outcome); };
    row.settings = setup_.settings;
    row_ = new CfgMenuPanel(std::move(row));

    root->addWidget(divider());
    root->addWidget(list_);
    root->addWidget(divider());
    root->addWidget(row_);
    root->addWidget(divider());
    root->addWidget(settings_);

    // The list's selection drives the settings panel, and every settings change redraws the list.
    connect(list_, &GraphListPanel::entrySelected, settings_, &PlotSettingsPanel::setSelectedEntry);
    connect(settings_, &PlotSettingsPanel::changed, list_, &GraphListPanel::refresh);
}

ChartColumn::~ChartColumn() = default;

ColumnBinding ChartColumn::binding() {
    return {setup_.chart, list_, setup_.getSimSnapshot, setup_.applySimSnapshot, setup_.keptOtherwise, this};
}

void ChartColumn::say(const QString& text, StepOutcome outcome) const {
    // Said whether or not the column is shown: a load left running while the user went to another
    // tab still tells what it did, on the window's message line over whatever tab is shown.
    if (setup_.snack) setup_.snack(text, outcome);
}

void ChartColumn::loadConfigFile(const QString& path, std::function<void(bool)> done) {
    // The reader follows the extension only: ".pcfs", as the simulator factory sets, picks
    // simLoader; any other extension picks plotLoader.
    const ConfigReader reader =
        setup_.extension == ".pcfs" ? ConfigReader::simLoader : ConfigReader::plotLoader;
    const ConfigReaderRules& rules = rulesFor(reader);
    // The read ends in a later turn, so the callback checks through self that the column still
    // exists before touching it.
    QPointer<ChartColumn> self(this);
    row_->readFile(reader, path, [self, path, &rules, done](const ConfigReadResult& r) {
        using Outcome = ConfigReadResult::Outcome;
        // A refused read gets no message here; only applied and failed reads are reported.
        if (self && r.outcome == Outcome::applied) {
            self->setup_.settings->setString(QString::fromStdString(rules.pathKey), path);
            self->row_->setExternalPath(path);
            // For example, success prefix + "a.pcf" + "; " + note; outcomeOf marks it partial when
            // the note is non-empty and done when it is empty.
            self->say(QString::fromStdString(rules.successPrefix) + fileNameOf(path) + noteText(r),
                      outcomeOf(r));
        } else if (self && r.outcome == Outcome::failed) {
            self->say(QString::fromStdString(rules.failurePrefix) + QString::fromStdString(r.error),
                      StepOutcome::refused);
        }
        // done hears true only when the file was applied and the column still exists; a column
        // destroyed meanwhile gives false even for an applied read.
        if (done) done(self && r.outcome == Outcome::applied);
    });
}

}  // namespace korvex
