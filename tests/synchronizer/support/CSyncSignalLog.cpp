#include "CSyncSignalLog.h"

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "archiver/CFileSystemScanJob.h"
#include "synchronizer/CFSJobSynchronizer.h"

void CSyncSignalLog::attach(CFSJobSynchronizer* job)
{
    entries.clear();
    connect(job, &CFSJobSynchronizer::newHistoryEvent, this, [this](AEvent* event) {
        entries << QStringLiteral("history:%1").arg(event->getClassType());
        IGuardedEmit::releaseConnection(event);
    });
    connect(job, &CFSJobSynchronizer::newEvent, this, [this](AEvent* event) {
        entries << QStringLiteral("newEvent:%1").arg(event->getClassType());
        IGuardedEmit::releaseConnection(event);
    });
    connect(job, &CFSJobSynchronizer::refreshDBPathInfo, this,
            [this](quint32, const QString& path) { entries << QStringLiteral("refresh:") + path; });
    connect(job, &CFSJobSynchronizer::refreshTrash, this,
            [this](quint32, int count, quint64) { entries << QStringLiteral("trash:%1").arg(count); });
    connect(job, &CFSJobSynchronizer::newFileSystemScanJob, this, [this](CFileSystemScanJob* scanJob) {
        entries << QStringLiteral("scan");
        IGuardedEmit::releaseConnection(scanJob);
    });
    connect(job, &CFSJobSynchronizer::fileEventSkipped, this,
            [this](quint32, quint32, quint8, const QString&, const QString&, CBlobConverter::TConvertError error) {
                entries << QStringLiteral("skipped:%1").arg(int(error));
            });
    connect(job, &CFSJobSynchronizer::fileEventDelayed, this,
            [this](quint32, quint32, quint8, const QString&, const QString&, CBlobConverter::TConvertError error) {
                entries << QStringLiteral("delayed:%1").arg(int(error));
            });
}

QStringList CSyncSignalLog::like(const QString& prefix) const
{
    QStringList found;
    for (const QString& entry : entries) {
        if (entry.startsWith(prefix))
            found << entry;
    }
    return found;
}
