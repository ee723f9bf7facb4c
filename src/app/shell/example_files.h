#pragma once

#include <QHash>
#include <QString>

#include "rf/rf_file.h"

namespace korvex {

// The example files installed with the program, relative to the folder that holds "assets".
namespace example_assets {
inline const QString kB71Duplexer = "assets/examples/B71_Dux_B.S3P";
inline const QString kLbAntenna = "assets/examples/ANT_858_928.S1P";
inline const QString kTwoPortLine = "assets/examples/1610_2690.S2P";
inline const QString kWifiBpf = "assets/examples/WiFi_BPF.s2p";
}  // namespace example_assets

// The installed assets, read whole as text and kept once read. The root is the folder that holds
// "assets": beside the executable unless another is given (tests).
class AssetStore {
  public:
    explicit AssetStore(QString root = {});

    const QString& root() const { return root_; }
    // The text of the asset at the relative path. Throws korvex::Error when it cannot be read.
    const std::string& text(const QString& assetPath);

  private:
    QString root_;
    QHash<QString, std::string> texts_;
};

// Reads an example asset with the shared Touchstone reader into a record named by the part of the
// path after its last "/", holding the installed file's path. Throws korvex::Error when the asset cannot be
// read, is not Touchstone text, or holds no data.
RFFilePtr loadExampleFile(AssetStore& assets, const QString& assetPath);

}  // namespace korvex
