// Stopping and restarting every module's archive access around archive
// maintenance, and the archive cache's progress reports.

#include <QThread>

#include "KL2Interfaces/CModuleTypes.h"
#include "core/CWatchDog.h"
#include "core/IArchiverModule.h"
#include "core/AReaderWriterMain.h"
#include "core/IScannerModule.h"
#include "core/ISynchronizerModule.h"
#include "core/IWatcherModule.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

void CWatchDog::onStopArchiveAccess()
{
    QMutexLocker lock(&m_Mutex);
    if (m_ArchiveAccessStopping)
        return;
    m_ArchiveAccessStopping = true;
    m_ArchiveAccessStopAborted = false;

    KL_DEBUG << "Oberflaeche reseten";
    emit doResetSpaces();
    for (const quint32 id : getSpaceIDs()) {
        KL_DEBUG << "Deaktiviere Space " << id;
        if (m_Fsscanner)
            m_Fsscanner->deactivateSpace(id);
        if (m_Fsarchiver)
            m_Fsarchiver->deactivateSpace(id);
        if (m_Fssynchronizer)
            m_Fssynchronizer->deactivateSpace(id);
        if (m_FsWatcher)
            m_FsWatcher->shutDownWatcher(id);
    }
    KL_DEBUG << "RW aus";
    emit endRW();
    takeDownReaderWriter("waiting for RW-Shutdown", true);

    // No limit: only all spaces down or the archive manager's abort end the wait.
    forever {
        bool allDown = true;
        {
            QMutexLocker guard(&m_SpacesMutex);
            for (const TSpacePointer& space : m_Spaces) {
                if (!space->isRWDown(spaceQuery(), presentModules()))
                    allDown = false;
                KL_DEBUG << space->toLogString();
            }
        }
        if (allDown)
            break;
        KL_DEBUG << "waiting for shutdown ...";
        processEventsFor(m_WaitTimes.eventProcessingMs);
        if (m_ArchiveAccessStopAborted)
            break;
        // The reports come from other threads: spinning would only fill the log.
        QThread::msleep(m_WaitTimes.passPauseMs);
    }

    if (!m_ArchiveAccessStopAborted) {
        KL_DEBUG << "all down!";
        emit doStoppedArchiveAccess();
        m_ArchiveAccessStopping = false;
        if (m_ArchiveAccessStartPending) {
            m_ArchiveAccessStartPending = false;
            onStartArchiveAccess();
        }
    } else {
        KL_CRITICAL << "stop archive access aborted ...";
        m_ArchiveAccessStopping = false;
        if (m_ArchiveAccessStartPending) {
            onStartArchiveAccess();
            m_ArchiveAccessStartPending = false;
        }
    }
}

void CWatchDog::onStartArchiveAccess()
{
    QMutexLocker lock(&m_Mutex);
    if (m_ArchiveAccessStopping) {
        m_ArchiveAccessStartPending = true;
        return;
    }
    if (m_ArchiveAccessStarting)
        return;
    m_ArchiveAccessStarting = true;
    m_ArchiveAccessStopAborted = false;

    const QList<quint32> ids = getSpaceIDs();
    KL_DEBUG << "current thread" << QThread::currentThread() << "spaces" << ids.size();
    for (const quint32 id : ids) {
        KL_DEBUG << "Aktiviere Space " << id;
        if (m_Fsscanner)
            m_Fsscanner->activateSpace(id);
        if (m_Fsarchiver)
            m_Fsarchiver->activateSpace(id);
        if (m_Fssynchronizer)
            m_Fssynchronizer->activateSpace(id);
        if (m_FsWatcher)
            m_FsWatcher->startUpWatcher(id);
    }
    if (m_ReaderWriterMain) {
        KL_DEBUG << "current thread" << QThread::currentThread() << "reader/writer main object's thread"
                 << m_ReaderWriterMain->thread();
        m_ReaderWriterThread->startThread(m_ReaderWriterMain, CBasicThread::eInheritPriority);
    }
    m_ArchiveAccessStarting = false;
}

void CWatchDog::onStopArchiveAccessAborted()
{
    // Runs inside the event processing of a stop, in the same thread.
    m_ArchiveAccessStopAborted = true;
}

void CWatchDog::onArchiveProcessingStarted()
{
    KL_DEBUG << "";
}

void CWatchDog::onArchiveProcessingFinished()
{
    KL_DEBUG << "";
}

void CWatchDog::onCheckArchiveStarted()
{
    KL_DEBUG << "";
}

void CWatchDog::onCheckArchiveFinished()
{
    KL_DEBUG << "";
}

void CWatchDog::onCleanUpFragmentsStarted()
{
    KL_DEBUG << "";
}

void CWatchDog::onCleanUpFragmentsFinished()
{
    KL_DEBUG << "";
}

void CWatchDog::onCheckArchiveProgress(quint32, quint32, qint64) {}

void CWatchDog::onCleanUpArchiveCacheStarted(qint64 archiveSize)
{
    KL_DEBUG << "ArchiveSize:" << archiveSize;
}

void CWatchDog::onCleanUpArchiveCacheFinished(qint64 archiveSize)
{
    KL_DEBUG << "ArchiveSize:" << archiveSize;
}

void CWatchDog::onCleanUpArchiveCacheProgress(quint32, quint32, qint64) {}

void CWatchDog::onScanArchiveStarted(quint32 type)
{
    KL_DEBUG << "type" << type;
}

void CWatchDog::onScanArchiveFinished(quint32 type)
{
    KL_DEBUG << "type" << type;
}

// Every archive step's start and end are logged under the handler's own
// name, which tells the steps apart in the log: hence a macro that spells the
// three handlers of a step out, not a shared function that would log under
// its own name.
#define KL_ARCHIVE_STEP_HANDLERS(step)                                         \
    void CWatchDog::on##step##Started(quint32 type, qint64 size)              \
    {                                                                          \
        KL_DEBUG << "Size:" << size << "type" << type;                        \
    }                                                                          \
                                                                               \
    void CWatchDog::on##step##Finished(quint32 type, qint64 size)             \
    {                                                                          \
        KL_DEBUG << "Size:" << size << "type" << type;                        \
    }                                                                          \
                                                                               \
    void CWatchDog::on##step##Progress(quint32, quint32, quint32, qint64) {}

KL_ARCHIVE_STEP_HANDLERS(MoveArchive)
KL_ARCHIVE_STEP_HANDLERS(SafeMoveArchive)
KL_ARCHIVE_STEP_HANDLERS(ExportArchive)
KL_ARCHIVE_STEP_HANDLERS(ImportArchive)
KL_ARCHIVE_STEP_HANDLERS(DeleteArchive)

#undef KL_ARCHIVE_STEP_HANDLERS
