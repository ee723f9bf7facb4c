#pragma once

#include <functional>

class QObject;

namespace korvex {

// Runs `ask` on the thread of `context` each time the process is asked to end by a signal (SIGTERM,
// SIGINT, SIGHUP), instead of the signal ending it at once: a save cut short that way leaves its
// temporary file beside the target for good. Installed once, at start-up; a signal the program was
// started to ignore stays ignored. Where there are no such signals it does nothing.
void onTerminationSignals(QObject* context, std::function<void()> ask);

}  // namespace korvex
