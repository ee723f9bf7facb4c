#pragma once

#include <QByteArray>

namespace korvex {

// Puts `utf8` on the clipboard as plain text in the form other programs ask for, so that serving a
// paste converts nothing on the window's thread. On X11 a large text is sent to the program that
// pastes it by a worker, a piece at a time, while the window goes on answering: the toolkit would
// send it from the window's thread in pieces of up to 16 MB, each holding the window while the
// server takes it.
void putTextOnClipboard(QByteArray utf8);

// Puts a picture, already encoded as PNG, on the clipboard as "image/png", the one form offered:
// a paste then hands over these bytes and encodes nothing on the window's thread (offered as a
// picture, the toolkit encodes it again for every paste). A large picture is sent on X11 by a
// worker, as a large text is. Answers whether the clipboard took it.
bool putPngOnClipboard(QByteArray png);

}  // namespace korvex
