// The payload of a drag onto the explorer, the tabs or the de-embedding rows: any program may offer
// one under the explorer's type. What is read must carry usable paths only and travel unchanged
// through the program's own encoding.
#include <QDir>
#include <QMimeData>
#include <exception>
#include <memory>

#include "common/explorer_drag_data.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvex;
    QMimeData offered;
    offered.setData(ExplorerDragData::kMimeType,
                    QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const auto payload = ExplorerDragData::fromMimeData(&offered);
    if (!payload) return 0;
    for (const QString& p : payload->paths)
        if (p.contains(QChar(0)) || !QDir::isAbsolutePath(p) || p.startsWith(u':')) std::terminate();
    const std::unique_ptr<QMimeData> own(payload->toMimeData());
    const auto again = ExplorerDragData::fromMimeData(own.get());
    if (!again || again->paths != payload->paths || again->sourceDir != payload->sourceDir) std::terminate();
    return 0;
}
