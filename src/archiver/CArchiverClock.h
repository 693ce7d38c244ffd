#pragma once

#include <QDateTime>
#include <functional>

// The archiver's idea of "now" in UTC. The delays of unfinished files run to a
// minute; tests put their own clock here instead of waiting for it.
class CArchiverClock
{
public:
    using TSource = std::function<QDateTime()>;

    static QDateTime currentDateTimeUtc();
    // An empty source goes back to the system clock.
    static void setSource(const TSource& source);
};
