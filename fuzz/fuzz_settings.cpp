// The settings file as the store reads it: JSON of its own, or else the INI file of earlier
// versions. Whatever it read, a change is saved and read back by a fresh store of the same file.
#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "platform/settings_store.h"

namespace {

// Keys the seeds use; a mutation keeps some of them.
const char* const kKeys[] = {"lastDir", "recentFiles", "General/lastDir", "a", "b/c"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    static QTemporaryDir folder;
    static unsigned long long counter = 0;
    if (!folder.isValid()) std::terminate();
    // A new name each time: the INI reader keeps what it read of a file by its name and time stamp.
    const QString path = folder.filePath(QString("settings_%1.json").arg(++counter));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(reinterpret_cast<const char*>(data),
                                                     static_cast<qint64>(size)) != static_cast<qint64>(size))
            std::terminate();
    }
    {
        SettingsStore store(path);
        for (const char* key : kKeys) {
            const auto one = store.getString(key);
            const QStringList list = store.getStringList(key);
            // A single text reads as a list of itself.
            if (one && list != QStringList{*one}) std::terminate();
        }
        store.setString("fuzz", "value");
        store.setStringList("fuzzList", {"x", ""});
    }
    SettingsStore again(path);
    if (again.getString("fuzz") != QString("value")) std::terminate();
    if (again.getStringList("fuzzList") != QStringList({"x", ""})) std::terminate();
    QFile::remove(path);
    return 0;
}
