#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/logging/createLogStream.h"

bool CDBFileSystemAPI::deleteVersionRows(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    deleteVersionMetaEntries(spaceID, fileID, versionID);
    deleteParentVersionEntry(spaceID, fileID, versionID);
    return deleteVersionEntry(spaceID, fileID, versionID);
}

bool CDBFileSystemAPI::deleteFileFinally(const CEventFileDeletedFinally* event, QStringList& serverDeletes)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        KL_DEBUG << event->getFileId();
        TGlobalRow file;
        if (!findGlobalRow(spaceID, event->getFileId(), file))
            raiseFileSystemFailure("deleteFileFinally", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]",
                                               info.getFilePath(),
                                               info.getFileName()),
                                   "File does not exist in Database");
        const bool byUser = event->getCreatorType() == AEvent::eCreatorUserInterface;
        QList<QByteArray> named;
        for (const QString& id : event->getGlobalVersionIDs())
            named.append(id.toLatin1());
        QList<QByteArray> inDatabase;
        QList<QByteArray> deleted;
        getAllVersionGlobalIDsByFileID(spaceID, file.id, inDatabase, true);
        getAllDeletedVersionGlobalIDsByFileID(spaceID, file.id, deleted, true);
        QList<quint32> conflictedBefore;
        const bool wasConflicted = getConflictedVersions(spaceID, file.id, conflictedBefore, true);
        KL_DEBUG << inDatabase;
        KL_DEBUG << named;

        // Server copies of deleted versions were queued when they were deleted.
        const auto queueServerDelete = [&](const QByteArray& id) {
            if (deleted.contains(id))
                return;
            serverDeletes.append(QString::fromLatin1(id));
            addTransferDelete(spaceID, id, false);
        };

        if (named == inDatabase) {
            deleteTransferLoadEntriesByFileID(spaceID, file.id);
            deleteTransferOutEntriesByFileID(spaceID, file.id);
            if (byUser) {
                deleteNotificationMessagesByFileID(spaceID, file.id);
                for (const QByteArray& id : qAsConst(named))
                    queueServerDelete(id);
            }
            deleteVersionMetaEntriesByFileID(spaceID, file.id);
            deleteParentVersionEntriesByFileID(spaceID, file.id);
            deleteVersionEntriesByFileID(spaceID, file.id);
            resetHistoryEntriesByFileID(spaceID, file.id);
            deleteFileMetaEntriesByFileID(spaceID, file.id);
            return deleteFileEntryByFileID(spaceID, file.id);
        }

        QList<QByteArray> remaining = inDatabase;
        for (const QByteArray& id : qAsConst(named)) {
            remaining.removeAll(id);
            quint32 versionID = 0;
            if (!globalVersionIDExists(spaceID, id, versionID, true)) {
                KL_CRITICAL << "globalVersionID to delete finally not found" << id;
                continue;
            }
            deleteTransferLoadEntry(spaceID, id);
            deleteTransferOutEntry(spaceID, id);
            if (byUser) {
                deleteNotificationMessagesByFileID(spaceID, file.id);
                queueServerDelete(id);
            }
            deleteVersionRows(spaceID, file.id, versionID);
            resetHistoryEntriesByVersionID(spaceID, file.id, versionID);
        }
        deleteFileMetaEntriesByFileID(spaceID, file.id);
        if (remaining == deleted) {
            for (const QByteArray& id : qAsConst(deleted)) {
                quint32 versionID = 0;
                if (globalVersionIDExists(spaceID, id, versionID, true))
                    deleteVersionRows(spaceID, file.id, versionID);
            }
            resetHistoryEntriesByFileID(spaceID, file.id);
            return deleteFileEntryByFileID(spaceID, file.id);
        }
        bool result = renumberVersions(spaceID, file.id);
        QList<quint32> conflictedAfter;
        if (wasConflicted && !getConflictedVersions(spaceID, file.id, conflictedAfter, true))
            result = unsetConflicted(spaceID, file.id);
        return result;
    });
}

bool CDBFileSystemAPI::deleteVersionFinally(const CEventVersionDeleted* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString eventName = info.getFileName();
        const QByteArray versionGlobalID = event->getFileId().toLatin1();
        const QString missingVersion = failureText("Error: File version %1%2 does not exists. [%3]", eventPath, eventName);
        quint32 versionID = 0;
        qint32 versionNo = 0;
        if (!globalVersionIDExistsEx(spaceID, versionGlobalID, versionID, versionNo, false))
            raiseFileSystemFailure("deleteVersionFinally", __LINE__, missingVersion,
                                   "The specified Version does not exist in Database");
        deleteTransferLoadEntry(spaceID, versionGlobalID);
        deleteTransferOutEntry(spaceID, versionGlobalID);
        if (event->getCreatorType() == AEvent::eCreatorUserInterface) {
            deleteNotificationMessagesByVersionID(spaceID, versionID);
            addTransferDelete(spaceID, versionGlobalID, false);
        }
        QByteArray fileGlobalID;
        try {
            getGlobalFileIDByVersionID(spaceID, versionID, fileGlobalID);
        } catch (Exceptions::CDBAPIException* failure) {
            delete failure;
            raiseFileSystemFailure("deleteVersionFinally", __LINE__, missingVersion,
                                   "The specified Version does not exist in Database");
        }
        TGlobalRow file;
        if (!findGlobalRow(spaceID, QString::fromLatin1(fileGlobalID), file))
            raiseFileSystemFailure("deleteVersionFinally", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                                   "File does not exist in Database");
        resetHistoryEntriesByVersionID(spaceID, file.id, versionID);
        KL_DEBUG << spaceID << versionID;
        setVersionFlags(spaceID, versionID, 1);
        setVersionTrashTime(spaceID, versionID, QDateTime::currentDateTimeUtc());
        return setVersionDeleterID(spaceID, versionID, event->getCreatorDeviceId().toLatin1());
    });
}
