#include "CStandInLog.h"

QMutex CStandInLog::s_Mutex;
QStringList CStandInLog::s_Entries;

void CStandInLog::add(const QString& entry)
{
    QMutexLocker lock(&s_Mutex);
    s_Entries << entry;
}

QStringList CStandInLog::entries()
{
    QMutexLocker lock(&s_Mutex);
    return s_Entries;
}

QStringList CStandInLog::entries(const QString& prefix)
{
    QMutexLocker lock(&s_Mutex);
    QStringList result;
    for (const QString& entry : s_Entries)
        if (entry.startsWith(prefix))
            result << entry;
    return result;
}

int CStandInLog::indexOf(const QString& entry)
{
    QMutexLocker lock(&s_Mutex);
    return s_Entries.indexOf(entry);
}

void CStandInLog::clear()
{
    QMutexLocker lock(&s_Mutex);
    s_Entries.clear();
}
