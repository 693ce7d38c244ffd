// CDBAPI: the creation of a space row with its root entry, and the lookup of
// an existing space row.
#include "dbapi/CDBAPI.h"

#include <cstring>

#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/raiseDBExceptions.h"
#include "dbapi/runInTransaction.h"
#include "dbapi/latin1Text.h"

namespace
{
// A device or root ID of nothing but zeros: the root entry has no creator.
const char* const s_RootCreatorID = "00000000000000000000000000000000";
// Spaces made from here on are at least of this version.
const quint32 s_MinimumSpaceVersion = 1000;

double milliseconds(const QDateTime& time)
{
    return static_cast<double>(time.toMSecsSinceEpoch());
}
} // namespace

bool CDBAPI::createSpaceWithRoot(const QString& spaceName, const QString& originalName, const QString& localName,
                                 const QString& url, const QByteArray& globalID, const QString& spaceRoot,
                                 const QByteArray& rootGlobalID, const QByteArray& spaceKey, quint32 depotType,
                                 const QByteArray& depotGlobalID, const QByteArray& depotUserName,
                                 const QByteArray& depotPassword, quint32& spaceID, quint32& rootFileID,
                                 quint32 spaceVersion, quint32 syncStatus, quint32 pollInterval, qint32 priority,
                                 const QString& markerID, quint32 versionCount, quint32 downloadContent)
{
    return runInTransaction(m_Connection, [&]() {
        // One moment for the space row and its root entry.
        const QDateTime created = QDateTime::currentDateTime().toUTC();
        if (!createSpace(spaceID, spaceName, originalName, localName, url, globalID, 0, spaceRoot, 0, pollInterval,
                         priority, spaceKey, qMax(spaceVersion, s_MinimumSpaceVersion), created, created, depotType,
                         1, depotGlobalID, depotUserName, depotPassword, 1, downloadContent, syncStatus, 0, 0, 0,
                         markerID, versionCount))
            return false;
        return createRoot(spaceID, rootGlobalID, created, rootFileID);
    });
}

bool CDBAPI::createSpace(quint32& spaceID, const QString& spaceName, const QString& originalName,
                         const QString& localName, const QString& url, const QByteArray& globalID, quint32 localUser,
                         const QString& spaceRoot, quint32 spaceOwner, quint32 pollInterval, qint32 priority,
                         const QByteArray& spaceKey, quint32 spaceVersion, const QDateTime& lastSuccess,
                         const QDateTime& lastFailure, quint32 depotType, quint64 restoreID,
                         const QByteArray& depotGlobalID, const QByteArray& depotUserName,
                         const QByteArray& depotPassword, quint32 transferEnabled, quint32 downloadContent,
                         quint32 syncStatus, quint32 spaceStatus, quint32 spaceError, quint32 deleted,
                         const QString& markerID, quint32 versionCount)
{
    return runInTransaction(m_Connection, [&]() {
        quint32 existing = 0;
        if (spaceExists(spaceName, spaceRoot, url, globalID, existing, true)) {
            const QByteArray details = QStringLiteral("[%1]\nSpace %3 %4 %5")
                                           .arg(m_Connection.getConnectionName(), spaceName, originalName, url)
                                           .toLocal8Bit();
            raiseCDBAPIException("createSpace", __FILE__, __LINE__, details.constData(), -1, -1, nullptr,
                                 "Space already exists in Database");
        }
        CDBSpaceEntry space;
        space.m_SpaceName = spaceName;
        space.m_OriginalName = originalName;
        space.m_LocalName = localName;
        space.m_URL = url;
        space.m_GlobalID = globalID;
        space.m_LocalUser = localUser;
        space.m_SpaceRoot = spaceRoot;
        space.m_SpaceOwner = spaceOwner;
        space.m_PollInterval = pollInterval;
        space.m_Priority = priority;
        space.m_SpaceKey = spaceKey;
        space.m_SpaceVersion = spaceVersion;
        space.m_LastSuccess = lastSuccess;
        space.m_LastFailure = lastFailure;
        space.m_TransferEnabled = transferEnabled;
        space.m_DownloadContent = downloadContent;
        space.m_SyncStatus = syncStatus;
        space.m_SpaceStatus = spaceStatus;
        space.m_SpaceError = spaceError;
        space.m_Deleted = deleted;
        space.m_MarkerID = markerID;
        space.m_VersionCount = versionCount;
        space.m_DepotType = depotType;
        space.m_RestoreID = restoreID;
        space.m_DepotGlobalID = latin1Text(depotGlobalID);
        space.m_DepotUserName = depotUserName;
        space.m_DepotPassword = depotPassword;
        return insertSpace(space, spaceID);
    });
}

bool CDBAPI::createRoot(quint32 spaceID, const QByteArray& rootGlobalID, const QDateTime& created,
                        quint32& rootFileID)
{
    rootFileID = 0;
    return runInTransaction(m_Connection, [&]() {
        const QString rootPath(QLatin1String(""));
        const QString rootName = QStringLiteral("/");
        quint32 existingID = 0;
        QByteArray existingGlobalID;
        // Locks the root entries there are; a second one makes this fail before the insert.
        directoryExists(spaceID, rootPath, rootName, true, existingID, existingGlobalID);

        CDBFileEntryInfo root;
        root.m_SpaceID = spaceID;
        root.m_Path = rootPath;
        root.m_Name = rootName;
        root.m_Flags = 1u;
        root.m_NameConfirmed = 0u;
        root.m_FSID = quint64(0);
        root.m_CreatorID = QByteArray(s_RootCreatorID);
        root.m_GlobalID = rootGlobalID;
        root.m_Created = milliseconds(created);
        bool result = insertFileEntry(root, rootFileID);

        // A concurrent writer's root entry shows only now, beside this one.
        try {
            result = directoryExists(spaceID, rootPath, rootName, true, rootFileID, existingGlobalID);
        } catch (Exceptions::CDBAPIException* reread) {
            const bool twoRoots = reread->getSubException() &&
                                  std::strcmp(reread->getSubException(), "Unexpected row count.") == 0;
            if (twoRoots) {
                try {
                    raiseOperationFailure("createRoot", __FILE__, __LINE__, 30, 301,
                                          "Concurrent duplicate insertion.", reread);
                } catch (...) {
                    delete reread;
                    throw;
                }
            }
            delete reread;
        }
        return result;
    });
}

bool CDBAPI::spaceExists(const QString& spaceName, const QString& spaceRoot, const QString& url,
                         const QByteArray& globalID, quint32& spaceID, bool locking)
{
    CDBSpaceEntry space;
    space.m_SpaceName = spaceName;
    space.m_SpaceRoot = spaceRoot;
    space.m_URL = url;
    space.m_GlobalID = globalID;
    QSqlQuery* query = locking ? getPreparedSpaceExistsForUpdate() : getPreparedSpaceExists();
    query->bindValue(QStringLiteral(":sSpaceName"), space.m_SpaceName);
    query->bindValue(QStringLiteral(":sSpaceRoot"), space.m_SpaceRoot);
    query->bindValue(QStringLiteral(":sGlobalID"), space.m_GlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, "spaceExists", __LINE__))
        return false;
    if (!query->isValid())
        return false;
    spaceID = query->value(0).toUInt();
    return true;
}
