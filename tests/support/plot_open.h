#pragma once

#include <QString>
#include <QtTest>

#include "chart/chart_file_actions.h"
#include "chart/rf_graph_screen_state.h"
#include "platform/file_dialogs.h"

namespace korvex::test {

// The Plot's Open SNP as a user takes it: the dialog answers `path` and the read on the worker runs
// to its end. False when the read did not end (the state must be attached, as a shown chart is).
inline bool openPicked(RFGraphScreenState& state, const QString& path) {
    FileDialogs::Answers answers;
    answers.openFile = [&](const QString&) { return path; };
    FileDialogs::setAnswers(&answers);
    ChartFileActions(&state)._loadFile();
    FileDialogs::setAnswers(nullptr);
    return QTest::qWaitFor([&] { return !state.isLoading(); }, 20000);
}

}  // namespace korvex::test
