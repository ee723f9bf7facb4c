#include "simulator/tools_tab.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "platform/file_dialogs.h"
#include "simulator/circuit_editor.h"
#include "simulator/match/ideal_match_runner.h"
#include "simulator/match/match_action_buttons.h"
#include "simulator/match/match_setup_dialog.h"
#include "simulator/match/tuning_range_dialog.h"
#include "simulator/simulator_dialogs.h"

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

}  // namespace

ToolsTab::ToolsTab(ToolsTabState* state, std::function<void(RFFilePtr, bool)> onSend, QWidget* parent)
    : QWidget(parent), onSendSimToPlot(std::move(onSend)), state_(state) {
    setObjectName("toolsTab");
    execDialog = [](QDialog& d) { return d.exec(); };
    state_->onSendSimToPlot = [this](RFFilePtr file, bool replaceAll) {
        if (onSendSimToPlot) onSendSimToPlot(std::move(file), replaceAll);
    };

    editor_ = new CircuitEditor(state_);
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
        emit state_->message("No DUT or S-parameter file loaded.", QColor(0xFF323232), 2000);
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
            if (execDialog(d) == QDialog::Accepted) state_->applyValueEdit(d.text());
            return;
        }
        case TileDialog::lineEdit: {
            const std::string id = m.selectedBlockId;
            const auto spec = m.lineEditSpec(id);
            if (!spec) return;
            LineEditDialog d(*spec, this);
            if (execDialog(d) == QDialog::Accepted) state_->applyLineEdit(id, d.texts(), d.tJunction());
            return;
        }
    }
}

void ToolsTab::showPortSelect() {
    const SimulatorModel& m = state_->model();
    const auto device = m._findMainDut();
    if (!device || !device->s2pFile) {
        emit state_->message("No DUT loaded.", QColor(0xFF323232), 2000);
        return;
    }
    const int n = m.devicePortCount();
    if (n < 2) {
        emit state_->message("DUT is 1-Port device.", QColor(0xFF323232), 2000);
        return;
    }
    if (const auto port = showPortSelectDialog(this, n, m.inputPortIndex, m.activeOutputPort))
        state_->changePort(*port);
}

void ToolsTab::pickFileForSelection() {
    const std::string id = state_->model().selectedBlockId;
    const QString path = FileDialogs::openFile(this, "Select S-Parameter File",
                                               {"Touchstone (*.s1p *.s2p *.s3p *.s4p *.s5p *.s6p *.zip)"});
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        emit state_->message("No S-parameter data in " + QFileInfo(path).fileName(), QColor(0xFFF44336),
                             2000);
        return;
    }
    state_->pickFileForBlock(id, QFileInfo(path).fileName(), f.readAll());
}

void ToolsTab::showTransferToPlotDialog() {
    if (state_->model().simPoints.empty()) return;
    SendToPlotDialog d(this);
    if (execDialog(d) != QDialog::Accepted) return;
    state_->sendToPlot(d.name(), d.replaceAll());
}

}  // namespace korvex
