#include <QApplication>
#include <thread>

#ifdef KORVEX_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "common/theme.h"
#include "common/title_bar.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    // The font configuration is read while the toolkit connects to the display: the first text laid
    // out would otherwise read it on this thread, in the middle of building the first frame.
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
    window.show();
    return QApplication::exec();
}
