#include <QApplication>
#include <QFileInfo>
#include <thread>

#ifdef KORVEX_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "common/theme.h"
#include "common/title_bar.h"
#include "platform/termination_signals.h"
#include "shell/main_window.h"

namespace {

// With no session bus in reach, libdbus autolaunches one: the toolkit's bus thread forks this process
// while the first window is being built. The fork marks every page copy-on-write, and building the
// window then pays a page fault for each page it writes, about a tenth of the whole start. A bus
// started that way carries nothing this program could talk to (no desktop portal, no accessibility
// registry), so none is started; a running session bus is used as before.
void keepFromAutolaunchingABus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime + "/bus")).exists()) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace

int main(int argc, char** argv) {
    // The font configuration is read while the toolkit connects to the display: the first text laid
    // out would otherwise read it on this thread, in the middle of building the first frame.
    keepFromAutolaunchingABus();  // before any second thread could read the environment
    std::thread fonts;
#ifdef KORVEX_HAS_FONTCONFIG
    fonts = std::thread([] { FcInit(); });
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvex");
    QApplication::setOrganizationName("Korvex");
    korvex::preloadProgramIcon();
    korvex::applyTheme(app);
    if (fonts.joinable()) fonts.join();
    korvex::MainWindow window;
    korvex::onTerminationSignals(&window, [&window] { window.endAtTheSystemsRequest(); });
    window.show();
    return QApplication::exec();
}
