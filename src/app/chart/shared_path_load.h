#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvex {

// What loading one shared path into the chart gave: why it was refused before it was read, or how
// many data sets it added.
struct SharedPathLoad {
    QString path;
    std::optional<QString> refused;
    int added = 0;
};
// A look at a path before it is read, on the worker: the reason to refuse it, or nothing.
using SharedPathCheck = std::function<std::optional<QString>(const QString& path)>;
// Told on the interface thread, once every path is done, what each gave, in the order given.
using SharedLoadDone = std::function<void(const std::vector<SharedPathLoad>& loads)>;

}  // namespace korvex
