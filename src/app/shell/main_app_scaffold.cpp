#include "shell/main_app_scaffold.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "common/explorer_drag_data.h"
#include "common/message_bar.h"
#include "common/saves_under_way.h"
#include "common/shell_icons.h"
#include "common/title_bar.h"
#include "converter/converter_tab.h"
#include "desktop/column/chart_column.h"
#include "desktop/desktop_side_panel.h"
#include "others/new_release_screen.h"
#include "others/others_tab.h"
#include "shell/example_screen.h"
#include "shell/focus_keeper.h"
#include "shell/global_drawer.h"
#include "shell/home_tab.h"
#include "simulator/tools_tab.h"
#include "simulator/tools_tab_state.h"
#include "utils/simulator_link.h"
#include "utils/utils_tab.h"

namespace korvex {

namespace {

// The strip between the side panel and the main area: 4 px of light grey with a centred line.
class Divider : public QWidget {
  public:
    explicit Divider(MainAppScaffold* owner) : QWidget(owner), owner_(owner) {
        setObjectName("sidePanelDivider");
        setFixedWidth(4);
        setCursor(Qt::SplitHCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
        p.fillRect(QRect(width() / 2 - (width() > 1 ? 1 : 0), 0, 1, height()), QColor(0xCC, 0xCC, 0xCC));
    }
    void mousePressEvent(QMouseEvent* e) override { lastX_ = e->globalPosition().x(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const double x = e->globalPosition().x();
        owner_->dragDivider(x - lastX_);
        lastX_ = x;
    }

  private:
    MainAppScaffold* owner_;
    double lastX_ = 0;
};

// The main area: the tab area and its bottom bar. Only drags out of the side panel's explorer are
// its own; drags from other programs pass on to the window.
class MainArea : public QWidget {
  public:
    explicit MainArea(DropRouter& router) : router_(router) {
        setObjectName("mainArea");
        setAcceptDrops(true);
    }

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override {
        const auto payload = ExplorerDragData::fromMimeData(e->mimeData());
        if (!payload) return e->ignore();
        // Taken to follow every move and the leave; the moves decide whether a drop is allowed.
        router_.explorerDragMoved();
        e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        const auto payload = ExplorerDragData::fromMimeData(e->mimeData());
        if (!payload) return e->ignore();
        router_.explorerDragMoved();
        e->setAccepted(DropRouter::explorerAccepts(payload->paths));
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { router_.explorerDragLeft(); }
    void dropEvent(QDropEvent* e) override {
        const auto payload = ExplorerDragData::fromMimeData(e->mimeData());
        if (!payload || !DropRouter::explorerAccepts(payload->paths)) {
            router_.explorerDragLeft();
            return e->ignore();
        }
        e->acceptProposedAction();
        router_.explorerDropped(payload->paths);
    }

  private:
    DropRouter& router_;
};

struct TabLook {
    const char* label;
    ShellIcon icon;
};

constexpr std::array<TabLook, kTabCount> kTabLooks{{
    {"Home", ShellIcon::house},
    {"Plot", ShellIcon::risingChart},
    {"Converter", ShellIcon::twoArrows},
    {"Simulator", ShellIcon::equaliser},
    {"Utils", ShellIcon::calculator},
    {"Others", ShellIcon::threeDots},
}};

QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    return paths;
}

}  // namespace

namespace {

// How long a shown window's tabs wait for its first paint before they are built anyway.
constexpr int kFirstFrameWaitMs = 1000;

}  // namespace

MainAppScaffold::MainAppScaffold(QWidget* parent, const QString& assetRoot)
    : QWidget(parent), assets_(assetRoot), handOffs_(*this, targets_, assets_), dropRouter_(*this, targets_) {
    setObjectName("mainAppScaffold");
    setAcceptDrops(true);
    // Made before anything that saves, which finds it among this page's children.
    saves_ = new SavesUnderWay(this);
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    // The side panel and the Home tab are made in their final parents: a subtree moved under a parent
    // later takes the theme's style again, widget by widget (a tenth of the first frame's work).
    sidePanel_ =
        new DesktopSidePanel([this](const QStringList& paths) { handOffs_.onOpenPaths(paths); }, this);
    targets_.setSidePanel(sidePanel_);
    split->addWidget(sidePanel_);
    divider_ = new Divider(this);
    split->addWidget(divider_);

    auto* main = new MainArea(dropRouter_);
    auto* col = new QVBoxLayout(main);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    body_ = new QStackedWidget;
    body_->setObjectName("tabBody");
    col->addWidget(body_, 1);

    auto* nav = new QWidget;
    nav->setObjectName("bottomNavigationBar");
    nav->setAttribute(Qt::WA_StyledBackground);
    nav->setStyleSheet(
        "#bottomNavigationBar { background: white; border-top: 1px solid #E0E0E0; }"
        "QToolButton { border: none; padding: 4px 12px; color: #616161; font-size: 12px; }"
        "QToolButton:checked { color: #1565C0; font-weight: 700; background: #E3F2FD; border-radius: 12px; }"
        "QToolButton:pressed { background: rgba(255, 193, 7, 115); }");
    auto* navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(8, 4, 8, 4);
    navGroup_ = new QButtonGroup(this);
    navGroup_->setExclusive(true);
    for (int i = 0; i < kTabCount; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QString("navItem%1").arg(i));
        b->setText(kTabLooks[i].label);
        b->setIcon(shellIcon(kTabLooks[i].icon, 24, QColor(0x42, 0x42, 0x42)));
        b->setIconSize(QSize(24, 24));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        navGroup_->addButton(b, i);
        navRow->addStretch(1);
        navRow->addWidget(b);
    }
    navRow->addStretch(1);
    connect(navGroup_, &QButtonGroup::idClicked, this, &MainAppScaffold::selectTab);
    col->addWidget(nav);
    split->addWidget(main, 1);

    HomeTabActions home;
    home.onSelectTab = [this](int i) { handOffs_.onSelectTab(i); };
    home.onB71DuplexerPlot = [this] { handOffs_._runExampleB7Dux(); };
    home.on2PortMatching = [this] { handOffs_._runExample2PortMatching(); };
    home.onAntennaMatching = [this] { handOffs_._runExampleLBAntennaS1P(); };
    home.onZ2peMatching = [this] { handOffs_._runExample2PortMatchingZ2PE(); };
    home.onBandPassMatching = [this] { handOffs_._runExampleWiFiBPF(); };
    home.onDuplexerSummary = [this] { handOffs_._runExampleDuplexerSummary(); };
    home.onShowVideoClips = [this] { handOffs_.onShowVideoClips(); };
    home.onOpenNewRelease = [](QWidget* page) { NewReleaseScreen::open(page); };
    home_ = new HomeTab(std::move(home), body_);
    home_->titleBar()->setActions(getGlobalAppBarActions());
    registerTab(homeTab, home_, nullptr);

    messageBar_ = new MessageBar(this);
    sidePanel_->setMessageBar(messageBar_);

    // The other tabs and their states come after the first frame, as the Home tab shows at once. A
    // shown window is painted only once the window system has exposed it, which is after the first
    // turn of the event loop: the tabs wait for that paint, or for a window that stays unpainted.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || painted_) {
            completeFirstFrame();
            return;
        }
        QTimer::singleShot(kFirstFrameWaitMs, this, [this] { completeFirstFrame(); });
    });
    refresh();
    // The window starts with the focus on the Home tab: left to the toolkit it would go to the first
    // field of the tab chain, the side panel's instrument address.
    new FocusKeeper(this, [this] { return shownTab(); });
    home_->setFocus(Qt::OtherFocusReason);
}

void MainAppScaffold::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (painted_) return;
    painted_ = true;
    // Queued behind this paint, which reaches the screen before the event loop turns again.
    QTimer::singleShot(0, this, [this] { completeFirstFrame(); });
}

MainAppScaffold::~MainAppScaffold() = default;

void MainAppScaffold::afterNextFrame(std::function<void()> fn) {
    // What a step leaves for the next frame is still that step: its notices join the step's own.
    frameQueue_.push_back(inCurrentStep(messageBar_, std::move(fn)));
    if (frameFlushScheduled_) return;
    frameFlushScheduled_ = true;
    // One flush for everything registered in this frame, in registration order; what those calls
    // register waits for the frame after.
    QTimer::singleShot(0, this, [this] {
        frameFlushScheduled_ = false;
        auto due = std::move(frameQueue_);
        frameQueue_.clear();
        for (auto& f : due) f();
    });
}

void MainAppScaffold::showFailure(const QString& text) {
    messageBar_->showOutcome(StepOutcome::refused, text);
}

void MainAppScaffold::showNotice(const QString& text) {
    messageBar_->showOutcome(StepOutcome::partial, text);
}

ExampleScreen* MainAppScaffold::makeExampleScreen(const OthersTabCallbacks& callbacks,
                                                  std::function<void()> onClose) {
    auto* screen = new ExampleScreen(callbacks, std::move(onClose), assets_);
    screen->titleBar()->setActions(getGlobalAppBarActions());
    return screen;
}

void MainAppScaffold::registerTab(ShellTab tab, QWidget* view, TabState* state) {
    tabs_[tab] = {view, state};
    body_->addWidget(view);
}

void MainAppScaffold::completeFirstFrame() {
    if (firstFrameDone_) return;
    firstFrameDone_ = true;

    RFGraphScreenConfig plot;
    plot.title = "S-Parameter Plot";
    plot.markerButtonLabel = "Single Mkr";
    plot.showFileButtons = true;
    plot.toolsMode = false;
    plot.hideMarkerTableButtons = false;
    // The Plot tab's chart keeps the default circuit: no blocks, no Z2P_E block, and the substrate
    // 4.4 / 0.5 mm / 0.035 mm / 5.8e7 S/m / 0.02 / 1 mm that its matching trace never uses.
    plot.onLoadToSimulator = [this](RFFilePtr file) { handOffs_.onLoadToSimulator(std::move(file)); };
    plot.onSendToConverter = [this](std::vector<RFFilePtr> files) { handOffs_.onSendToConverter(files); };
    graphState_ = new RFGraphScreenState(plot, this);
    graphState_->setMessageBar(messageBar_);
    converterState_ = new ConverterTabState(this);
    toolsState_ = new ToolsTabState(this);
    toolsState_->chartState()->setMessageBar(messageBar_);
    connect(toolsState_, &ToolsTabState::message, messageBar_,
            [this](const QString& text, const QColor& background, int ms) {
                messageBar_->showMessage(text, background, ms);
            });
    utilsState_ = new UtilsTabState(this);
    utilsState_->onSendToSimulator = [this](std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                            std::optional<calc::SubstrateData> substrate) {
        handOffs_.onSendToSimulator(std::move(blocks), mode, std::move(substrate));
    };
    othersState_ = new OthersTabState(this);
    targets_.setStates(graphState_, toolsState_, converterState_, othersState_);
    // The explorer's files reach the Converter and Simulator tabs through the tab table, as every
    // other hand-off does.
    sidePanel_->toConverter = [this](RFFilePtr file) {
        if (!targets_.hasConverter()) return false;
        targets_.receiveFilesFromPlot({std::move(file)});
        return true;
    };
    sidePanel_->toSimulator = [this](const QString& path) {
        if (!targets_.hasSimulator()) return false;
        dropRouter_.explorerOpenedOnSimulator(path);
        return true;
    };
    // The Plot and Simulator columns of the side panel: each bound to its tab's chart, reading and
    // writing its configuration files in the folder the explorer shows.
    for (ChartColumnSetup setup :
         {ChartColumnSetup::plot(graphState_),
          ChartColumnSetup::simulator(
              toolsState_->chartState(),
              [tools = QPointer<ToolsTabState>(toolsState_)]() -> std::function<nlohmann::json()> {
                  if (!tools) return [] { return nlohmann::json::object(); };
                  return [make = tools->simulatorSnapshotLater()] { return nlohmann::json(make()); };
              },
              [tools = QPointer<ToolsTabState>(toolsState_)](SimulatorSnapshot snapshot) {
                  if (tools) tools->applySimulatorSnapshot(std::move(snapshot));
              },
              [tools = QPointer<ToolsTabState>(toolsState_)](const RFFile& set) {
                  return tools && tools->snapshotGivesBack(set);
              })}) {
        const bool plot = setup.extension == ".pcf";
        setup.getFolder = [panel = sidePanel_] { return panel->currentFolder(); };
        setup.onSaved = [panel = sidePanel_] { panel->refreshExplorer(); };
        setup.snack = [panel = sidePanel_](const QString& text, StepOutcome outcome) {
            panel->snack(text, outcome);
        };
        auto* column = new ChartColumn(std::move(setup));
        sidePanel_->setColumn(plot ? plotTab : simulatorTab, column);
        (plot ? sidePanel_->configLoader : sidePanel_->simConfigLoader) =
            [column = QPointer<ChartColumn>(column)](const QString& path, std::function<void(bool)> done) {
                if (column)
                    column->loadConfigFile(path, std::move(done));
                else
                    done(false);
            };
    }

    // Every tab's title bar acts alike: the icon asks for a demo topic, "Menu" opens the drawer.
    const TitleBarActions bar = getGlobalAppBarActions();
    auto* plotView = new RFGraphScreen(graphState_);
    plotView->titleBar()->setActions(bar);
    registerTab(plotTab, plotView, graphState_);
    auto* converter =
        new ConverterTab(converterState_, [this](std::vector<RFFilePtr> files, const QString& notSent) {
            handOffs_.onSendToPlot(files, notSent);
        });
    converter->titleBar()->setActions(bar);
    registerTab(converterTab, converter, converterState_);
    auto* tools = new ToolsTab(toolsState_, [this](RFFilePtr file, bool replaceAll) {
        handOffs_.onSendSimToPlot(std::move(file), replaceAll);
    });
    tools->screen()->titleBar()->setActions(bar);
    registerTab(simulatorTab, tools, toolsState_);
    auto* utils = new UtilsTab(utilsState_);
    utils->titleBar()->setActions(bar);
    registerTab(utilsTab, utils, utilsState_);
    OthersTabCallbacks cb;
    cb.onPlot = [this](RFFilePtr f) { handOffs_.onPlot(std::move(f)); };
    cb.onSimIdeal = [this](RFFilePtr f) { handOffs_.onSimIdeal(std::move(f)); };
    cb.onSimZ2pe = [this] { handOffs_.onSimZ2pe(); };
    cb.onSimWifiBpf = [this](RFFilePtr f) { handOffs_.onSimWifiBpf(std::move(f)); };
    cb.onSimS1pLb = [this](RFFilePtr f) { handOffs_.onSimS1pLb(std::move(f)); };
    cb.onDuplexerSummary = [this] { handOffs_.onDuplexerSummary(); };
    auto* others = new OthersTab(othersState_, cb);
    others->setTitleBarActions(bar);
    others->examplesScreenFactory = [this](const OthersTabCallbacks& callbacks,
                                           std::function<void()> onClose) -> QWidget* {
        return makeExampleScreen(callbacks, std::move(onClose));
    };
    registerTab(othersTab, others, othersState_);
    refresh();
}

QWidget* MainAppScaffold::shownTab() const {
    return body_->currentWidget();
}

void MainAppScaffold::selectTab(int index) {
    if (index < 0 || index >= kTabCount) return;
    currentTab_ = index;
    refresh();
}

void MainAppScaffold::dragDivider(double dx) {
    sidePanelWidth_ = std::clamp(sidePanelWidth_ + dx, kSidePanelMin, kSidePanelMax);
    refresh();
}

bool MainAppScaffold::handleBackRequest() {
    if (currentTab_ == homeTab) return true;
    TabState* state = tabs_[currentTab_].state;
    if (!state || !state->stepBack()) selectTab(homeTab);
    return false;
}

void MainAppScaffold::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Back)) {
        handleBackRequest();
        return;
    }
    QWidget::keyPressEvent(e);
}

void MainAppScaffold::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::BackButton) {
        handleBackRequest();
        return;
    }
    QWidget::mousePressEvent(e);
}

void MainAppScaffold::dragEnterEvent(QDragEnterEvent* e) {
    // Drags inside the program are the explorer's, taken by the tab area alone.
    if (ExplorerDragData::fromMimeData(e->mimeData()) || !e->mimeData()->hasUrls()) return e->ignore();
    e->acceptProposedAction();
    dropRouter_.osDragEntered();
}

void MainAppScaffold::dragLeaveEvent(QDragLeaveEvent*) {
    dropRouter_.osDragExited();
}

void MainAppScaffold::dropEvent(QDropEvent* e) {
    if (ExplorerDragData::fromMimeData(e->mimeData())) return e->ignore();
    e->acceptProposedAction();
    dropRouter_.osDropped(localPaths(e->mimeData()));
}

void MainAppScaffold::refresh() {
    sidePanel_->setFixedWidth(static_cast<int>(std::lround(sidePanelWidth_)));
    sidePanel_->setCurrentTab(currentTab_);
    // Until the first frame only the Home tab exists, whatever tab was chosen.
    QWidget* shown =
        firstFrameDone_ && tabs_[currentTab_].view ? tabs_[currentTab_].view : tabs_[homeTab].view;
    body_->setCurrentWidget(shown);
    if (auto* b = navGroup_->button(currentTab_)) b->setChecked(true);
}

}  // namespace korvex
