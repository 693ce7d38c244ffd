#include "archiver/CArchiverClock.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{
QMutex& sourceMutex()
{
    static QMutex mutex;
    return mutex;
}

CArchiverClock::TSource& source()
{
    static CArchiverClock::TSource clock;
    return clock;
}
} // namespace

QDateTime CArchiverClock::currentDateTimeUtc()
{
    QMutexLocker locker(&sourceMutex());
    if (source())
        return source()().toUTC();
    return QDateTime::currentDateTimeUtc();
}

void CArchiverClock::setSource(const TSource& clock)
{
    QMutexLocker locker(&sourceMutex());
    source() = clock;
}
