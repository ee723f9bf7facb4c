#pragma once

#include <QFutureWatcher>
#include <QtConcurrent>

#include "converter/converter_tab.h"

namespace korvex {

template <class T>
void ConverterTabState::background(std::function<T()> work, std::function<void(T)> done) {
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        T value = watcher->result();
        watcher->deleteLater();
        done(std::move(value));
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace korvex
