#pragma once

#include <QByteArray>

namespace korvex {

// Puts `utf8` on the clipboard as plain text in the form other programs ask for, so that serving a
// paste converts nothing on the window's thread. On X11 a large text is sent to the program that
// pastes it by a worker, a piece at a time, while the window goes on answering: the toolkit would
// send it from the window's thread in pieces of up to 16 MB, each holding the window while the
// server takes it.
void putTextOnClipboard(QByteArray utf8);

}  // namespace korvex
