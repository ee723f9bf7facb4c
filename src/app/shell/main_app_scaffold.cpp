#include "shell/main_app_scaffold.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen.h"
#include "chart/rf_graph_screen_state.h"
#include "common/message_bar.h"
#include "converter/converter_tab.h"
#include "desktop/desktop_side_panel.h"
#include "others/others_tab.h"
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

// How a tab shows in the bottom navigation bar: its label and the line drawing of its icon on a
// 24 x 24 grid.
struct TabLook {
    const char* label;
    void (*drawIcon)(QPainter& p);
};

constexpr std::array<TabLook, MainAppScaffold::kTabCount> kTabLooks{{
    {"Home",  // house
     [](QPainter& p) {
         p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(12, 4), QPointF(20, 12)}));
         p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(6, 20), QPointF(18, 20), QPointF(18, 11)}));
     }},
    {"Plot",  // rising line chart
     [](QPainter& p) {
         p.drawPolyline(QPolygonF({QPointF(3, 3), QPointF(3, 21), QPointF(21, 21)}));
         p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(11, 11), QPointF(14, 14), QPointF(20, 6)}));
     }},
    {"Converter",  // two opposed arrows
     [](QPainter& p) {
         p.drawLine(QPointF(4, 8), QPointF(20, 8)), p.drawLine(QPointF(16, 4), QPointF(20, 8));
         p.drawLine(QPointF(16, 12), QPointF(20, 8));
         p.drawLine(QPointF(4, 16), QPointF(20, 16)), p.drawLine(QPointF(8, 12), QPointF(4, 16));
         p.drawLine(QPointF(8, 20), QPointF(4, 16));
     }},
    {"Simulator",  // graphic equaliser
     [](QPainter& p) {
         for (int i = 0; i < 4; ++i) {
             const double x = 5 + i * 4.7;
             p.drawLine(QPointF(x, 4), QPointF(x, 20));
             const double knob = 7 + (i * 5) % 11;
             p.drawLine(QPointF(x - 2, knob), QPointF(x + 2, knob));
         }
     }},
    {"Utils",  // calculator
     [](QPainter& p) {
         p.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
         p.drawLine(QPointF(8, 7), QPointF(16, 7));
         for (int r = 0; r < 2; ++r)
             for (int c = 0; c < 3; ++c) p.drawPoint(QPointF(8.5 + c * 3.5, 12 + r * 4));
     }},
    {"Others",  // three dots
     [](QPainter& p) {
         p.setBrush(QColor(0x42, 0x42, 0x42));
         for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(5 + i * 7, 12), 1.5, 1.5);
     }},
}};

QIcon tabIcon(const TabLook& look) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    p.setPen(QPen(QColor(0x42, 0x42, 0x42), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    look.drawIcon(p);
    return QIcon(pm);
}

}  // namespace

MainAppScaffold::MainAppScaffold(QWidget* parent) : QWidget(parent) {
    setObjectName("mainAppScaffold");
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    sidePanel_ = new DesktopSidePanel([this](const QStringList& paths) {
        selectTab(plotTab);
        afterNextFrame([this, paths] {
            if (graphState_) ChartFileActions(graphState_).loadSharedPathsInBackground(paths);
        });
    });
    split->addWidget(sidePanel_);
    divider_ = new Divider(this);
    split->addWidget(divider_);

    auto* main = new QWidget;
    main->setObjectName("mainArea");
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
        b->setIcon(tabIcon(kTabLooks[i]));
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

    registerTab(homeTab,
                new HomeTab([this](int i) { selectTab(i); },
                            [this] {
                                selectTab(othersTab);
                                afterNextFrame([this] {
                                    if (othersState_) othersState_->showVideoClips();
                                });
                            }),
                nullptr);

    messageBar_ = new MessageBar(this);

    // The other tabs and their states come after the first frame, as the Home tab shows at once.
    QTimer::singleShot(0, this, [this] { completeFirstFrame(); });
    refresh();
}

void MainAppScaffold::afterNextFrame(std::function<void()> fn) {
    QTimer::singleShot(0, this, std::move(fn));
}

void MainAppScaffold::registerTab(Tab tab, QWidget* view, TabState* state) {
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
    plot.onLoadToSimulator = [this](RFFilePtr file) {
        if (toolsState_) toolsState_->loadSnpFileFromPlot(file);
        selectTab(simulatorTab);
    };
    plot.onSendToConverter = [this](std::vector<RFFilePtr> files) {
        if (converterState_) converterState_->receiveFilesFromPlot(files);
        selectTab(converterTab);
    };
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
    // A calculated circuit goes to the Simulator after the switch, once its tab has been laid out.
    utilsState_->onSendToSimulator = [this](std::vector<CircuitBlock> blocks, SimulatorInsertionMode mode,
                                            std::optional<calc::SubstrateData> substrate) {
        selectTab(simulatorTab);
        afterNextFrame([this, blocks = std::move(blocks), mode, substrate = std::move(substrate)] {
            if (toolsState_) toolsState_->loadCircuitFromUtils(blocks, mode, substrate);
        });
    };
    othersState_ = new OthersTabState(this);

    registerTab(plotTab, new RFGraphScreen(graphState_), graphState_);
    registerTab(converterTab,
                new ConverterTab(converterState_,
                                 [this](std::vector<RFFilePtr> files) {
                                     if (!graphState_) return;
                                     for (auto& f : files) graphState_->addFile(f);
                                     selectTab(plotTab);
                                 }),
                converterState_);
    registerTab(simulatorTab,
                new ToolsTab(toolsState_,
                             [this](RFFilePtr file, bool replaceAll) {
                                 if (!graphState_ || !file) return;
                                 graphState_->loadSimulationData(file->s2pData, replaceAll, file->s2pHeader,
                                                                 file->name);
                                 selectTab(plotTab);
                                 afterNextFrame([this] {
                                     if (graphState_) graphState_->resetFitView();
                                 });
                             }),
                toolsState_);
    registerTab(utilsTab, new UtilsTab(utilsState_), utilsState_);
    OthersTabCallbacks cb;
    cb.onPlot = [this](RFFilePtr file) {
        if (graphState_) {
            graphState_->setMagnitudeDbMode();
            graphState_->addFile(file);
        }
        selectTab(plotTab);
    };
    auto simExample = [this](RFFilePtr) {
        if (graphState_) graphState_->setMagnitudeDbMode();
        selectTab(simulatorTab);
    };
    cb.onSimIdeal = simExample;
    cb.onSimWifiBpf = simExample;
    cb.onSimS1pLb = simExample;
    cb.onSimZ2pe = [this] { selectTab(simulatorTab); };
    cb.onDuplexerSummary = [this] {
        selectTab(converterTab);
        afterNextFrame([this] {
            if (converterState_) converterState_->runDuplexerSummaryExample();
        });
    };
    registerTab(othersTab, new OthersTab(othersState_, cb), othersState_);
    refresh();
}

QWidget* MainAppScaffold::shownTab() const {
    return body_->currentWidget();
}

void MainAppScaffold::selectTab(int index) {
    if (index < 0 || index >= kTabCount) return;
    currentTab_ = index;
    refresh();
    emit currentTabChanged(index);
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
