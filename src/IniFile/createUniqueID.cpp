#include "IniFile/createUniqueID.h"

#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>

namespace
{
QMutex s_UniqueIdMutex;
quint32 s_UniqueIdCounter = 0;

quint32 nibble(quint32 value, int k)
{
    // The nibble above the top one of a 32-bit value is 0.
    return k >= 8 ? 0u : (value >> (4 * k)) & 15u;
}

QChar hexDigit(quint32 value)
{
    return QLatin1Char("0123456789ABCDEF"[value & 15u]);
}

QString interleavedNibbles(quint32 value, int pairs)
{
    QString text;
    text.reserve(2 * pairs);
    for (int k = 0; k < pairs; ++k) {
        text.append(hexDigit(nibble(value, k + 1)));
        text.append(hexDigit(nibble(value, k)));
    }
    return text;
}

// 0 .. 2147483647, the range of the pseudo-random numbers the format was made for.
quint32 randomNumber()
{
    return QRandomGenerator::global()->bounded(2147483648u);
}
} // namespace

QString UniqueIDParts::timePart(quint32 milliseconds)
{
    return interleavedNibbles(milliseconds, 8);
}

QString UniqueIDParts::randomPart(quint32 random)
{
    QString text;
    text.reserve(7);
    for (int k = 0; k < 7; ++k)
        text.append(QLatin1Char(static_cast<char>('0' + ((random >> (4 * k)) % 10))));
    return text;
}

QString UniqueIDParts::counterPart(quint32 counter)
{
    return interleavedNibbles(counter, 4);
}

QString createUniqueID()
{
    QMutexLocker lock(&s_UniqueIdMutex);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const quint32 t = static_cast<quint32>(static_cast<quint64>(now.toSecsSinceEpoch()) * 1000u) +
                      static_cast<quint32>(now.time().msec());
    const quint32 r = static_cast<quint32>(static_cast<double>(randomNumber()) / 2147483647.0 * 10000000.0);
    if (s_UniqueIdCounter == 0)
        s_UniqueIdCounter = randomNumber();
    ++s_UniqueIdCounter;
    return (UniqueIDParts::timePart(t) + UniqueIDParts::randomPart(r) + UniqueIDParts::counterPart(s_UniqueIdCounter))
        .toUpper();
}
