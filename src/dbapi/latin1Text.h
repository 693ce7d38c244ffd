#pragma once

#include <QByteArray>
#include <QString>

// A fixed-width text column read as bytes: the text ends at its first zero byte.
inline QString latin1Text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
}
