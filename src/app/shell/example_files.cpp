#include "shell/example_files.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

namespace korvex {

AssetStore::AssetStore(QString root)
    : root_(root.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(root)) {}

const std::string& AssetStore::text(const QString& assetPath) {
    auto it = texts_.find(assetPath);
    if (it == texts_.end())
        it = texts_.insert(assetPath,
                           textFromFileBytes(readFileBytes((root_ + "/" + assetPath).toStdString())));
    return it.value();
}

RFFilePtr loadExampleFile(AssetStore& assets, const QString& assetPath) {
    const std::string name = assetPath.mid(assetPath.lastIndexOf('/') + 1).toStdString();
    const std::string& text = assets.text(assetPath);
    RFFile file;
    try {
        file = readCheckedSharedTouchstone(name, text);
    } catch (const Error& e) {
        throw Error(name + " cannot be read: " + e.what());
    }
    file.name = name;
    // The example is a file installed beside the program: a configuration lists it by its path and
    // Cfg. Load reads it again as the chart's other files.
    file.path = QFileInfo(assets.root() + "/" + assetPath).absoluteFilePath().toStdString();
    return makeRFFile(std::move(file));
}

}  // namespace korvex
