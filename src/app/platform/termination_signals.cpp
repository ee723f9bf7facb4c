#include "platform/termination_signals.h"

#include <QObject>
#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#endif

namespace korvex {

#if defined(Q_OS_UNIX)

namespace {

// The end written to by the handler; read through a notifier on the interface thread. A handler
// may only make async-signal-safe calls: one write of one byte, and nothing of Qt.
int signalWriteEnd = -1;

void handleTermination(int) {
    const int saved = errno;
    const char byte = 1;
    // A full socket already holds a request that will be read: this one may be lost.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

void onTerminationSignals(QObject* context, std::function<void()> ask) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    // Neither end blocks: the handler must never wait, and the reader drains what is there.
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    signalWriteEnd = ends[0];
    auto* notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [readEnd = ends[1], ask = std::move(ask)] {
                         char bytes[16];
                         while (::read(readEnd, bytes, sizeof bytes) > 0) {
                         }
                         ask();
                     });
    struct sigaction action {};
    action.sa_handler = handleTermination;
    sigemptyset(&action.sa_mask);
    // Calls under way in the program's threads go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal the program was started to ignore (SIGHUP under nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

#else

void onTerminationSignals(QObject*, std::function<void()>) {}

#endif

}  // namespace korvex
