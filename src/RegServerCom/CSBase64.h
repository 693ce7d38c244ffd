#pragma once

#include <QByteArray>

// Base64 of the key layer: the standard alphabet with "=" padding; with a
// line length (rounded up to a multiple of 4) lines are joined by CR LF and
// the last line has none. Decoding skips white space.
QByteArray base64Encode(const QByteArray& bytes, int lineLength = 0);
QByteArray base64Decode(const QByteArray& text);
