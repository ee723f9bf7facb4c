#include "simulator/tools_tab.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "library/library_lookup.h"
#include "library/library_manager.h"
#include "platform/file_dialogs.h"
#include "rf/number_text.h"
#include "rf/ways_in.h"
#include "sim/circuit_values.h"
#include "sim/real_parts.h"
#include "simulator/circuit_editor.h"
#include "simulator/match/ideal_match_runner.h"
#include "simulator/match/match_action_buttons.h"
#include "simulator/match/match_setup_dialog.h"
#include "simulator/match/real_match_dialog.h"
#include "simulator/match/real_match_runner.h"
#include "simulator/match/tuning_range_dialog.h"
#include "simulator/setup_dialogs.h"
#include "simulator/simulator_dialogs.h"

#include <QCoreApplication>

namespace korvex {

namespace {

QPushButton* topButton(const QString& text, const QColor& background, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setFixedHeight(26);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString("QPushButton { background: %1; border: 1px solid #616161; border-radius: 6px;"
                             " font-weight: 700; font-size: 11px; padding: 0 8px; }"
                             "QPushButton:pressed { background: rgba(255, 193, 7, 115); }")
                         .arg(background.name()));
    return b;
}

// The exit icon: a box open at its right with an arrow leaving it.
QIcon exitIcon(const QColor& color) {
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF box[] = {{22, 8}, {6, 8}, {6, 32}, {22, 32}};
    p.drawPolyline(box, 4);
    p.drawLine(QPointF(14, 20), QPointF(34, 20));
    const QPointF head[] = {{27, 13}, {34, 20}, {27, 27}};
    p.drawPolyline(head, 3);
    return QIcon(pm);
}

// Runs an editing dialog whose "Apply" is `apply(refusal)`: a refusal keeps the dialog open, with
// what was typed, and shows why. A dialog accepted other than through "Apply" is applied once it has
// closed, its refusal then going to the message bar.
void runApplying(const std::function<int(QDialog&)>& exec, ApplyingDialog& d,
                 const std::function<bool(QString*)>& apply) {
    bool done = false;
    d.setApply([&]() -> std::optional<QString> {
        QString why;
        done = apply(&why) || why.isEmpty();
        if (done) return std::nullopt;
        return why;
    });
    if (exec(d) == QDialog::Accepted && !done) apply(nullptr);
}

}  // namespace

ToolsTab::ToolsTab(ToolsTabState* state, std::function<void(RFFilePtr, bool)> onSend, QWidget* parent)
    : QWidget(parent), onSendSimToPlot(std::move(onSend)), state_(state) {
    setObjectName("toolsTab");
    execDialog = [](QDialog& d) { return d.exec(); };
    state_->onSendSimToPlot = [this](RFFilePtr file, bool replaceAll) {
        if (onSendSimToPlot) onSendSimToPlot(std::move(file), replaceAll);
    };

    // The installed library, read once per process; look-ups see it as soon as it has loaded.
    LibraryManager& library = LibraryManager::instance();
    if (!library.loaded())
        library.loadIndex(
            (QCoreApplication::applicationDirPath() + "/assets/library/index.json").toStdString());
    static const LibraryLookup lookup(library);
    state_->setLibrary(&lookup);

    onOpenCircuit = [this] { openCircuit(); };
    onSaveCircuit = [this] { saveCircuit(); };
    onLibrarySelector = [this] { showLibrarySelector(); };
    onZ2peDialog = [this] {
        const CircuitBlock* b = state_->model()._getBlockById(state_->model().selectedBlockId);
        showZ2peDialog(b && b->type == BlockType::s2p ? b : nullptr);
    };

    editor_ = new CircuitEditor(state_);
    editor_->palette()->onSetup = [this] { showSetupDialog(); };
    editor_->palette()->onDrift = [this] { showDriftDialog(); };
    editor_->palette()->onZ2pe = [this] { showZ2peDialog(nullptr); };
    editor_->palette()->onRealInfo = [this] { showRealLibraryInfo(LibraryManager::instance(), this); };
    editor_->strip()->onDoubleTap = [this](int position, double y) {
        openTileDialog(state_->doubleTapTile(position, y));
    };

    auto* top = new QWidget;
    top->setObjectName("simTopButtons");
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(6);
    auto* open = topButton("Open Circuit", QColor(0xE3, 0xF2, 0xFD), "openCircuitButton");
    auto* save = topButton("Save Circuit", QColor(0xFF, 0xE0, 0xB2), "saveCircuitButton");
    auto* clear = topButton("Clear", QColor(0xFF, 0xCD, 0xD2), "clearCircuitButton");
    connect(open, &QPushButton::clicked, this, [this] {
        if (onOpenCircuit) onOpenCircuit();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (onSaveCircuit) onSaveCircuit();
    });
    connect(clear, &QPushButton::clicked, this, [this] { state_->clearAllBlocks(); });
    tl->addWidget(open);
    tl->addWidget(save);
    tl->addWidget(clear);

    auto* send = new QToolButton;
    send->setObjectName("sendToPlotButton");
    send->setIcon(exitIcon(QColor(0x19, 0x76, 0xD2)));
    send->setIconSize(QSize(20, 20));
    send->setAutoRaise(true);
    send->setToolTip("Send Result to Plot Tab");
    connect(send, &QToolButton::clicked, this, [this] { showTransferToPlotDialog(); });

    matchRunner_ = new IdealMatchRunner(state_, this);
    {
        QPointer<ToolsTab> self(this);
        matchRunner_->isShown = [self] { return !self.isNull(); };
    }
    state_->runIdealMatch = [runner = QPointer<IdealMatchRunner>(matchRunner_)] {
        if (runner) runner->run();
    };
    matchButtons_ = new MatchActionButtons(state_);
    matchButtons_->onIdeal = [this] { matchRunner_->run(); };
    realRunner_ = new RealMatchRunner(state_, library, this);
    {
        QPointer<ToolsTab> self(this);
        realRunner_->isShown = [self] { return !self.isNull(); };
    }
    realRunner_->execDialog = [this](QDialog& d) { return execDialog ? execDialog(d) : d.exec(); };
    matchButtons_->onReal = [this] { realRunner_->run(); };
    matchButtons_->onRange = [this] { showTuningRangeDialog(); };
    matchButtons_->onConfig = [this] { showMatchSetupDialog(); };

    ToolsTabState::Chrome chrome;
    chrome.header = editor_;
    chrome.topButtons = top;
    chrome.extraTopRowWidgets = {send};
    chrome.actionButtons = matchButtons_;
    state_->setChrome(chrome);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    screen_ = new RFGraphScreen(state_->chartState());
    l->addWidget(screen_);
}

void ToolsTab::showMatchSetupDialog() {
    RFGraphScreenState* chart = state_->chartState();
    auto working = MatchSetupWorking::open(state_->model(), chart ? chart->loadedFilePortCount() : 0,
                                           chart ? chart->markerOutPorts() : std::map<int, int>{},
                                           chart ? chart->markerBWs() : std::map<int, double>{});
    if (!working) {
        state_->showOutcome(StepOutcome::refused, "No DUT or S-parameter file loaded.");
        return;
    }
    MatchSetupDialog d(state_->model(), std::move(*working), this);
    const int result = execDialog ? execDialog(d) : d.exec();
    if (result == QDialog::Accepted || d.result() == QDialog::Accepted) emit state_->changed();
}

void ToolsTab::showTuningRangeDialog() {
    TuningRangeDialog d(state_->model(), this);
    if (execDialog)
        execDialog(d);
    else
        d.exec();
}

void ToolsTab::openTileDialog(TileDialog dialog) {
    SimulatorModel& m = state_->model();
    switch (dialog) {
        case TileDialog::none:
            return;
        case TileDialog::portSelect:
            showPortSelect();
            return;
        case TileDialog::pickFile:
            pickFileForSelection();
            return;
        case TileDialog::z2pe:
            if (onZ2peDialog) onZ2peDialog();
            return;
        case TileDialog::librarySelector:
            if (onLibrarySelector) onLibrarySelector();
            return;
        case TileDialog::valueEdit: {
            const auto spec = m.valueEditSpec();
            if (!spec) return;
            ValueEditDialog d(*spec, this);
            runApplying(execDialog, d, [&](QString* why) { return state_->applyValueEdit(d.text(), why); });
            return;
        }
        case TileDialog::lineEdit: {
            const std::string id = m.selectedBlockId;
            const auto spec = m.lineEditSpec(id);
            if (!spec) return;
            LineEditDialog d(*spec, this);
            runApplying(execDialog, d, [&](QString* why) {
                return state_->applyLineEdit(id, d.texts(), d.tJunction(), why);
            });
            return;
        }
    }
}

void ToolsTab::showPortSelect() {
    const SimulatorModel& m = state_->model();
    const auto device = m._findMainDut();
    if (!device || !device->s2pFile) {
        state_->showOutcome(StepOutcome::refused, "No DUT loaded.");
        return;
    }
    const int n = m.devicePortCount();
    if (n < 2) {
        state_->showOutcome(StepOutcome::refused, "DUT is 1-Port device.");
        return;
    }
    if (const auto port = showPortSelectDialog(this, n, m.inputPortIndex, m.activeOutputPort))
        state_->changePort(*port);
}

void ToolsTab::pickFileForSelection() {
    const std::string id = state_->model().selectedBlockId;
    const QString path =
        FileDialogs::openFile(this, "Select S-Parameter File",
                              {QString::fromStdString(dialogFilter(Intake::simulatorPick, "Touchstone"))});
    if (path.isEmpty()) return;
    // A name typed past the dialog's filter is named, not read.
    if (!takesName(Intake::simulatorPick, path.toStdString())) {
        state_->showOutcome(StepOutcome::refused,
                            "Not loaded: " + QFileInfo(path).fileName() + " (" +
                                QString::fromStdString(notTakenCause(Intake::simulatorPick)) + ")");
        return;
    }
    state_->pickPathForBlock(id, path);
}

void ToolsTab::showTransferToPlotDialog() {
    if (state_->model().simPoints.empty()) return;
    SendToPlotDialog d(this);
    if (execDialog(d) != QDialog::Accepted) return;
    state_->sendToPlot(d.name(), d.replaceAll());
}

// ---------------------------------------------------------------- circuit files and dialogs

void ToolsTab::saveCircuit() {
    const QString path =
        FileDialogs::saveFile(this, "Save Circuit (.json)", "my_circuit.json", "JSON (*.json)");
    if (path.isEmpty()) return;
    state_->saveCircuitTo(path);
}

void ToolsTab::openCircuit() {
    if (state_->isOpeningCircuit()) return;
    const QString path = FileDialogs::openFile(this, "Open Circuit", {"JSON (*.json)"});
    if (path.isEmpty()) return;
    state_->openCircuitFile(path);
}

void ToolsTab::showLibrarySelector() {
    SimulatorModel& m = state_->model();
    const std::string id = m.selectedBlockId;
    const CircuitBlock* b = m._getBlockById(id);
    if (!b) return;
    const bool second = b->isComposite() && m.selectedPart == 1;
    const bool inductors = partLetter(b->type, !second) == 'L';
    const LibraryManager& library = LibraryManager::instance();
    std::vector<ComponentDef> parts = library.partsOfType(inductors ? "L" : "C");
    if (parts.empty()) {
        state_->showOutcome(StepOutcome::refused, "No library data available.");
        return;
    }
    LibrarySelectorDialog d(QString::fromStdString(library.vendorLabel()), inductors, std::move(parts),
                            second ? b->value2 : b->value, this);
    if (execDialog(d) != QDialog::Accepted || !d.chosen()) return;
    state_->choosePart(id, second, *d.chosen());
}

void ToolsTab::showSetupDialog() {
    SimulatorModel& m = state_->model();
    // The first marker becomes the tune frequency only when the circuit's rule takes it: a tune
    // frequency it refuses would make the next saved circuit one that does not open again.
    if (const auto& markers = state_->chartState()->markers(); !markers.empty()) {
        if (const auto refusal =
                valueRefusal([&] { checkTuneFrequency(markers.front(), "The first marker"); }))
            state_->showOutcome(StepOutcome::refused,
                                QString::fromStdString(*refusal + "; the tune frequency stays " +
                                                       toShortString(m.tuneFreq) + " GHz"));
        else
            m.tuneFreq = markers.front();
    }
    m._calculatePhysical();
    SimulationSetupDialog d(m, this);
    if (execDialog(d) == QDialog::Accepted) state_->applySetup(d.sweepNote());
}

void ToolsTab::showDriftDialog() {
    if (state_->driftRefusal()) return;
    DriftSetupDialog d(state_->model(), this);
    if (execDialog(d) == QDialog::Accepted) state_->runDriftAnalysis();
}

void ToolsTab::showZ2peDialog(const CircuitBlock* editing) {
    Z2peDialog d(state_, editing, this);
    execDialog(d);
}

}  // namespace korvex
