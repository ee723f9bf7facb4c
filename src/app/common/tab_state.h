#pragma once

#include <QObject>

namespace korvex {

// What every tab's state offers the main window: one change signal for its view, and a chance to
// take the window's back request for a step inside the tab (closing a tool, a calculator or a
// sub-screen) before the window itself returns to the Home tab.
class TabState : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Steps back inside the tab when it has somewhere to step back to. Returns false when the tab
    // is at its top level and the window should handle the request itself.
    virtual bool stepBack() { return false; }

  signals:
    void changed();
};

}  // namespace korvex
