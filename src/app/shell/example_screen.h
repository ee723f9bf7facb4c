#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "others/others_tab.h"

class QLabel;
class QVBoxLayout;

namespace korvex {

class AssetStore;
class TitleBar;

// The examples screen of the Others tab: the six installed examples as rows. A row with a file
// reads and parses it, hands the record on and closes the screen; a failure keeps the screen open
// with the error above the rows. While one load runs every row is disabled, so a second tap starts
// nothing.
class ExampleScreen : public QWidget {
    Q_OBJECT
  public:
    ExampleScreen(OthersTabCallbacks callbacks, std::function<void()> onClose, AssetStore& assets,
                  QWidget* parent = nullptr);

    OthersTabCallbacks callbacks;
    std::function<void()> onClose;

    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorText() const { return errorText_; }

    // Starts loading one example; the record is handed on by the action key.
    void _loadExample(const QString& assetPath, const QString& actionKey);
    void _runZ2PEExample();
    void _runDuplexerSummary();
    void _close();

    TitleBar* titleBar() const { return titleBar_; }

  private:
    struct Row;
    void rebuildRows();

    AssetStore& assets_;
    bool isLoading_ = false;
    std::optional<QString> errorText_;
    QLabel* error_;
    QVBoxLayout* rows_;
    TitleBar* titleBar_;
};

}  // namespace korvex
