#pragma once

#include "others/screen_parts.h"

namespace korvex {

// The release notes over the whole window, closed by its "Back" button.
class NewReleaseScreen : public FullWindowScreen {
    Q_OBJECT
  public:
    static NewReleaseScreen* open(QWidget* from);
    explicit NewReleaseScreen(QWidget* from);
};

}  // namespace korvex
