#pragma once

#include <QMutex>
#include <QStringList>

// The calls the stand-in modules received, in order, from every thread.
class CStandInLog
{
public:
    static void add(const QString& entry);
    static QStringList entries();
    // Entries that start with the prefix, in order.
    static QStringList entries(const QString& prefix);
    static int indexOf(const QString& entry);
    static void clear();

private:
    static QMutex s_Mutex;
    static QStringList s_Entries;
};
