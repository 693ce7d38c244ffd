#pragma once

#include <QByteArray>
#include <QString>

// The rolling key code of a host-server session: every byte of the decoded
// account password is combined with the byte of the server's last next code
// (XOR, or the shared substitute byte where both are equal), and the MD5 of
// the result is sent as upper-case hexadecimal. nextCode holds the decoded
// bytes; password is the hexadecimal password text of the depot address.
// Empty when the next code is shorter than the decoded password.
QByteArray calculateKeyCode(const QByteArray& nextCode, const QString& password);
