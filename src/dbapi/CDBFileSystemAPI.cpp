#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "dbapi/raiseDBExceptions.h"


CDBFileSystemAPI::CDBFileSystemAPI(const QString& name)
    : CDBAPIFrame(name, QString()), CDBAPI(name, QString()), CDBFileSystemFailures(name)
{
}

CDBFileSystemAPI::CDBFileSystemAPI(const QString& name, const QString& databaseName)
    : CDBAPIFrame(name, databaseName), CDBAPI(name, databaseName), CDBFileSystemFailures(name)
{
}

CDBFileSystemAPI::CDBFileSystemAPI(const QString& name, const CDBConnectionSettings& settings)
    : CDBAPIFrame(name, QString(), settings), CDBAPI(name, QString(), settings), CDBFileSystemFailures(name)
{
}

CDBFileSystemAPI::~CDBFileSystemAPI() = default;

// ---- shared steps ------------------------------------------------------------------------------

void CDBFileSystemAPI::releaseEvents(QList<AEvent*>& events)
{
    for (AEvent* event : qAsConst(events))
        IGuardedEmit::releaseConnection(event);
    events.clear();
}

void CDBFileSystemAPI::raiseConcurrentDuplicate(const char* origin, int line, const CException* cause) const
{
    raiseOperationFailure(origin, __FILE__, line, 30, 301, "Concurrent duplicate insertion.", cause);
}

void CDBFileSystemAPI::checkSingleEntryAfterInsert(const char* origin, quint32 spaceID, const QString& path,
                                                   const QString& name, bool directory, quint32& id)
{
    try {
        if (directory)
            directoryExists(spaceID, path, name, id, true);
        else
            fileExists(spaceID, path, name, id, true);
    } catch (Exceptions::CDBAPIException* failure) {
        if (failure->getPrimaryErrorCode() == 20 && failure->getSecondaryErrorCode() == 203) {
            try {
                raiseConcurrentDuplicate(origin, __LINE__, failure);
            } catch (...) {
                delete failure;
                throw;
            }
        }
        // Any other failure of the check says nothing about a second row.
        delete failure;
    }
}

void CDBFileSystemAPI::checkSingleVersionNumber(const char* origin, quint32 spaceID, quint32 fileID)
{
    if (findMultipleVersionNumbers(spaceID, fileID))
        raiseConcurrentDuplicate(origin, __LINE__, nullptr);
}

bool CDBFileSystemAPI::storeOutgoingEvent(quint32 spaceID, AEvent* event)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    quint32 eventID = 0;
    const bool stored = insertEventOut(spaceID, bytes, eventID, 1);
    event->setEventID(eventID);
    return stored;
}

bool CDBFileSystemAPI::queueOutgoingEvent(quint32 spaceID, AEvent* event, QList<AEvent*>& events)
{
    events.append(event);
    return storeOutgoingEvent(spaceID, event);
}

void CDBFileSystemAPI::setArchiverFields(CEventsFile* event, const QByteArray& creatorID, quint32 spaceID,
                                         quint32 localID, quint32 parentLocalID)
{
    // The creator id as the events carry it: the text up to the first zero byte.
    event->setUserId(QString::fromLatin1(creatorID.constData()));
    event->setLocalID(localID);
    event->setSpaceID(spaceID);
    event->setGlobalSpaceID(globalSpaceID(spaceID));
    event->setParentLocalID(parentLocalID);
    event->setCreatorType(AEvent::eCreatorArchiver);
}

QString CDBFileSystemAPI::globalSpaceID(quint32 spaceID) const
{
    QString globalID;
    CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalID);
    return globalID;
}

quint32 CDBFileSystemAPI::incomingSpaceID(const AEvent* event) const
{
    quint32 spaceID = event->getSpaceID();
    CExternalSpaceController::instance()->getSpaceIDByGlobalID(event->getGlobalSpaceID(), spaceID);
    return spaceID;
}

// ---- existence queries -------------------------------------------------------------------------

bool CDBFileSystemAPI::readPlace(const char* origin, quint32 spaceID, const QString& path, const QString& name,
                                 bool extended, bool locking, quint32& id, quint32& flags, QString& storedName,
                                 quint64& fsID, quint32& currentVersionInFSID)
{
    QSqlQuery* query = extended ? (locking ? getPreparedPathExistsExForUpdateQuery() : getPreparedPathExistsExQuery())
                                : (locking ? getPreparedPathExistingFileEntryFlagsForUpdateQuery()
                                           : getPreparedPathExistingFileEntryFlagsQuery());
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), FileSystemRecords::text(path));
    query->bindValue(QStringLiteral(":fName"), FileSystemRecords::text(name));
    if (!executeExistenceCheck(*query, origin, __FILE__, __LINE__))
        return false;
    id = query->value(0).toUInt();
    flags = query->value(1).toUInt();
    if (extended) {
        storedName = query->value(2).toString();
        fsID = query->value(3).toULongLong();
        currentVersionInFSID = query->value(4).toUInt();
    }
    return true;
}

bool CDBFileSystemAPI::readPlaceKind(const char* origin, quint32 spaceID, const QString& path, const QString& name,
                                     bool locking, quint32& id, quint32& flags)
{
    QString unusedName;
    quint64 unusedFSID = 0;
    quint32 unusedVersion = 0;
    return readPlace(origin, spaceID, path, name, false, locking, id, flags, unusedName, unusedFSID, unusedVersion);
}

void CDBFileSystemAPI::refuseOtherKind(const char* origin, const QString& path, const QString& name, quint32 flags,
                                       bool directory)
{
    const bool isDirectory = (flags & 1u) != 0;
    if (directory && !isDirectory)
        raiseFileSystemFailure(origin, __LINE__, failureText("Error: Directory %1%2 is a file. [%3]", path, name),
                               "The specified Directory is a File in Database");
    if (!directory && isDirectory)
        raiseFileSystemFailure(origin, __LINE__, failureText("Error: File %1%2 is a directory. [%3]", path, name),
                               "The specified File is a Directory in Database");
}

bool CDBFileSystemAPI::pathExists(quint32 spaceID, const QString& path, const QString& name, quint32& id,
                                  bool& isDirectory, bool locking)
{
    quint32 rowID = 0;
    quint32 flags = 0;
    if (!readPlaceKind("pathExists", spaceID, path, name, locking, rowID, flags))
        return false;
    id = rowID;
    isDirectory = (flags & 1u) != 0;
    return true;
}

bool CDBFileSystemAPI::directoryExists(quint32 spaceID, const QString& path, const QString& name, quint32& id,
                                       bool locking)
{
    quint32 rowID = 0;
    quint32 flags = 0;
    if (!readPlaceKind("directoryExists", spaceID, path, name, locking, rowID, flags))
        return false;
    refuseOtherKind("directoryExists", path, name, flags, true);
    id = rowID;
    return true;
}

bool CDBFileSystemAPI::fileExists(quint32 spaceID, const QString& path, const QString& name, quint32& id,
                                  bool locking)
{
    quint32 rowID = 0;
    quint32 flags = 0;
    if (!readPlaceKind("fileExists", spaceID, path, name, locking, rowID, flags))
        return false;
    refuseOtherKind("fileExists", path, name, flags, false);
    id = rowID;
    return true;
}

bool CDBFileSystemAPI::pathExistsEx(quint32 spaceID, const QString& path, const QString& name, QString& storedName,
                                    quint64& fsID, quint32& id, bool& isDirectory, quint32& currentVersionInFSID,
                                    bool locking)
{
    quint32 flags = 0;
    storedName.clear();
    fsID = 0;
    id = 0;
    isDirectory = false;
    currentVersionInFSID = 0;
    if (!readPlace("pathExistsEx", spaceID, path, name, true, locking, id, flags, storedName, fsID,
                   currentVersionInFSID))
        return false;
    isDirectory = (flags & 1u) != 0;
    return true;
}

bool CDBFileSystemAPI::directoryExistsEx(quint32 spaceID, const QString& path, const QString& name,
                                         QString& storedName, quint64& fsID, quint32& id,
                                         quint32& currentVersionInFSID, bool locking)
{
    quint32 flags = 0;
    storedName.clear();
    fsID = 0;
    id = 0;
    currentVersionInFSID = 0;
    if (!readPlace("directoryExistsEx", spaceID, path, name, true, locking, id, flags, storedName, fsID,
                   currentVersionInFSID))
        return false;
    refuseOtherKind("directoryExistsEx", path, name, flags, true);
    return true;
}

bool CDBFileSystemAPI::fileExistsEx(quint32 spaceID, const QString& path, const QString& name, QString& storedName,
                                    quint64& fsID, quint32& id, quint32& currentVersionInFSID, bool locking)
{
    quint32 flags = 0;
    storedName.clear();
    fsID = 0;
    id = 0;
    currentVersionInFSID = 0;
    if (!readPlace("fileExistsEx", spaceID, path, name, true, locking, id, flags, storedName, fsID,
                   currentVersionInFSID))
        return false;
    refuseOtherKind("fileExistsEx", path, name, flags, false);
    return true;
}
