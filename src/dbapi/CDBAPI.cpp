// CDBAPI: the operations that span tables: a space row with its root entry,
// the deletion of a space, a member with his profile, the version number a
// returning version gets, the resolution of a conflict and the counters of a
// space.
#include "dbapi/CDBAPI.h"

#include <cstring>
#include <memory>

#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBStatementCatalogue.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/latin1Text.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
struct TStatementEntry
{
    const char* name;
    QSqlQuery* (*accessor)(CDBAPI&);
};

struct TListStatementEntry
{
    const char* name;
    CDBPreparedStatement* (*accessor)(CDBAPI&);
};

#define KL_DBAPI_PLAIN_ENTRY(name) {"getPrepared" #name, [](CDBAPI& api) { return api.getPrepared##name(); }},
const TStatementEntry s_Statements[] = {
    KL_DBAPI_FILE_ROW_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_FILE_CHANGE_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_VERSION_ROW_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_VERSION_STATE_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_VERSION_TREE_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_MEMBER_ROW_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_EVENT_QUEUE_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_TRANSFER_QUEUE_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_SPACE_ROW_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_MESSAGE_ROW_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_SPACE_COUNT_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
    KL_DBAPI_LISTING_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
};
#undef KL_DBAPI_PLAIN_ENTRY

#define KL_DBAPI_LIST_ENTRY(name) {"getPrepared" #name, [](CDBAPI& api) { return api.getPrepared##name(); }},
const TListStatementEntry s_ListStatements[] = {
    KL_DBAPI_FILE_CHANGE_LIST_STATEMENTS(KL_DBAPI_LIST_ENTRY)
    KL_DBAPI_EVENT_QUEUE_LIST_STATEMENTS(KL_DBAPI_LIST_ENTRY)
    KL_DBAPI_MESSAGE_ROW_LIST_STATEMENTS(KL_DBAPI_LIST_ENTRY)
};
#undef KL_DBAPI_LIST_ENTRY
} // namespace

CDBAPI::CDBAPI(const QString& name, const QString& databaseName)
    : CDBAPIFrame(name, databaseName)
{
}

CDBAPI::CDBAPI(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings)
    : CDBAPIFrame(name, databaseName, settings)
{
}

CDBAPI::~CDBAPI()
{
    CDBAPI::cleanUpRessources();
}

void CDBAPI::cleanUpRessources()
{
    clearStatements();
}

QStringList CDBAPI::statementNames()
{
    QStringList names;
    for (const TStatementEntry& entry : s_Statements)
        names.append(QLatin1String(entry.name));
    for (const TListStatementEntry& entry : s_ListStatements)
        names.append(QLatin1String(entry.name));
    return names;
}

QString CDBAPI::listAllStatements()
{
    QString listing;
    for (const TStatementEntry& entry : s_Statements) {
        const QSqlQuery* statement = entry.accessor(*this);
        listing += QLatin1String(entry.name) + QStringLiteral(":\n\t") + statement->lastQuery() + QLatin1Char('\n');
    }
    for (const TListStatementEntry& entry : s_ListStatements) {
        const CDBPreparedStatement* statement = entry.accessor(*this);
        listing += QLatin1String(entry.name) + QStringLiteral(":\n\t") + statement->getQuery() + QLatin1Char('\n');
    }
    return listing;
}

QString CDBAPI::listPreparedStatements()
{
    // One line per catalogue entry whose statement this object has: the
    // label, the statement's text (a list statement's with its last bound
    // values) and a line feed. Entries of statements not built into the
    // object are left out.
    QString listing;
    const int count = CDBStatementCatalogue::size();
    for (int index = 0; index < count; ++index) {
        const QByteArray accessor = "getPrepared" + CDBStatementCatalogue::statementName(index).toLatin1();
        QString text;
        bool found = false;
        for (const TStatementEntry& entry : s_Statements) {
            if (accessor == entry.name) {
                text = entry.accessor(*this)->lastQuery();
                found = true;
                break;
            }
        }
        for (const TListStatementEntry& entry : s_ListStatements) {
            if (found)
                break;
            if (accessor == entry.name) {
                text = entry.accessor(*this)->executedQuery();
                found = true;
            }
        }
        if (found)
            listing += CDBStatementCatalogue::label(index) + text + QLatin1Char('\n');
    }
    return listing;
}

namespace
{
const quint32 s_InvitedByEmail = 1;

const quint32 s_InvitedByRegServer = 2;

const char* const s_ProfileType = "KL_USERPROFILE";

const char* const s_ProfileName = "Email";

const char* const s_StoreForwardType = "KL_STOREFORWARD";

const char* const s_StoreForwardName = "SFEmail";

const char* const s_InternalType = "KL2_INTERNAL";

struct TCounterNames
{
    const char* count;
    const char* size;
};

const TCounterNames s_LiveFiles = {"SPACE_FILE_COUNT", "SPACE_SUM_FILESYSTEM"};

const TCounterNames s_TrashedFiles = {"SPACE_DELETED_FILE_COUNT", "SPACE_DELETED_SUM_FILESIZE"};

CDBSpaceMetaEntry counterEntry(quint32 spaceID, const char* name, const QString& value)
{
    CDBSpaceMetaEntry entry;
    entry.m_SpaceID = spaceID;
    entry.m_Type = QByteArray(s_InternalType);
    entry.m_Name = QByteArray(name);
    entry.m_Value = value;
    return entry;
}

// A device or root ID of nothing but zeros: the root entry has no creator.
const char* const s_RootCreatorID = "00000000000000000000000000000000";

// Spaces made from here on are at least of this version.
const quint32 s_MinimumSpaceVersion = 1000;

double milliseconds(const QDateTime& time)
{
    return static_cast<double>(time.toMSecsSinceEpoch());
}
} // namespace

// The stored pair is written count first, size second, and only together, so
// that a stored count always belongs to the stored size.
template <class TCount, class TSum>
static bool refreshSpaceCounters(CDBAPI& api, quint32 spaceID, const TCounterNames& names, TCount countFiles,
                                 TSum sumSizes, quint32& fileCount, quint64& size)
{
    const QString type = QLatin1String(s_InternalType);
    QString stored;
    fileCount = api.getSpaceMetaEntryValue(spaceID, type, QLatin1String(names.count), stored) ? stored.toUInt() : 0;
    size = 0;
    const quint32 current = static_cast<quint32>(qMax(0, (api.*countFiles)(spaceID)));
    if (current == fileCount) {
        if (api.getSpaceMetaEntryValue(spaceID, type, QLatin1String(names.size), stored)) {
            size = stored.toULongLong();
            return true;
        }
    } else {
        api.updateSpaceMetaEntry(counterEntry(spaceID, names.count, QString::number(current)));
        fileCount = current;
        size = (api.*sumSizes)(spaceID);
    }
    api.updateSpaceMetaEntry(counterEntry(spaceID, names.size, QString::number(size)));
    return true;
}

// ---- conflicts -----------------------------------------------------------------------------------

bool CDBAPI::resolveConflict(quint32 spaceID, quint32 fileID, const QList<quint32>& versionIDs)
{
    return runInTransaction(m_Connection, [&]() {
        if (!isFileConflicted(spaceID, fileID, true))
            return false;
        QList<quint32> conflicted;
        if (!getConflictedVersions(spaceID, fileID, conflicted, true))
            return true;
        bool result = true;
        for (const quint32 versionID : versionIDs) {
            if (!conflicted.contains(versionID))
                continue;
            result = setParentVersionEntryResolved(spaceID, fileID, versionID);
            conflicted.removeAll(versionID);
        }
        QList<quint32> remaining;
        if (getConflictedVersions(spaceID, fileID, remaining, true)) {
            QStringList ids;
            for (const quint32 id : qAsConst(remaining))
                ids << QString::number(id);
            KL_WARNING << "still existing conflicts" << QStringLiteral("(%1)").arg(ids.join(QStringLiteral(", ")));
            return result;
        }
        result = unsetConflicted(spaceID, fileID);
        KL_WARNING << "unsetConflicted:" << (result ? "true" : "false");
        return result;
    });
}

// ---- storing members -----------------------------------------------------------------------------

bool CDBAPI::storeUserData(const CDBUserEntry& user, const QString& email, const QString& storeForwardToClear,
                           const QString& storeForwardToStore, bool ownerIsSet, quint32& userID)
{
    // Every step needs the one before: meta rows written after a member row
    // that was not written would belong to whatever member the ID names.
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = user.m_SpaceID.toUInt();
        quint32 metaID = 0;
        if (userExists(user, email, storeForwardToClear, storeForwardToStore, userID, true)) {
            if (!updateUserEntry(user, userID))
                return false;
            if (!storeForwardToClear.isEmpty() &&
                !setUserMetaEntry(userID, spaceID, QLatin1String(s_StoreForwardType), QLatin1String(s_StoreForwardName),
                                  QString(), metaID))
                return false;
            if (!email.isEmpty() && !setUserMetaEntry(userID, spaceID, QLatin1String(s_ProfileType),
                                                      QLatin1String(s_ProfileName), email, metaID))
                return false;
            return user.m_GlobalID.toByteArray().isEmpty() ? updateUserStatusByUserName(user)
                                                           : updateUserStatusByGlobalID(user);
        }
        if (!deleteZeroSpaceUsers(user) || !insertUserEntry(user, userID))
            return false;
        if (!email.isEmpty() && !setUserMetaEntry(userID, spaceID, QLatin1String(s_ProfileType),
                                                  QLatin1String(s_ProfileName), email, metaID))
            return false;
        if (!storeForwardToStore.isEmpty() &&
            !setUserMetaEntry(userID, spaceID, QLatin1String(s_StoreForwardType), QLatin1String(s_StoreForwardName),
                              storeForwardToStore, metaID))
            return false;
        if (!ownerIsSet && !ownerExists(spaceID))
            return updateOwnerInTblSpace(spaceID, latin1Text(user.m_GlobalID.toByteArray()));
        return true;
    });
}

bool CDBAPI::inviteUserByRegServer(quint32 spaceID, const QString& userName, const QString& regServerName,
                                   quint32 userType, quint32& userID)
{
    CDBUserEntry user;
    user.m_SpaceID = spaceID;
    user.m_UserName = userName;
    user.m_RegServerName = regServerName;
    user.m_UserType = userType;
    user.m_UserStatus = s_InvitedByRegServer;
    return storeUserData(user, QString(), QString(), QString(), true, userID);
}

bool CDBAPI::inviteUserByEmail(quint32 spaceID, const QString& email, const QString& regServerName, quint32 userType,
                               quint32& userID)
{
    CDBUserEntry user;
    user.m_SpaceID = spaceID;
    user.m_UserName = QString(QLatin1String(""));
    user.m_RegServerName = regServerName;
    user.m_UserType = userType;
    user.m_UserStatus = s_InvitedByEmail;
    return storeUserData(user, QString(), QString(), email, true, userID);
}

// ---- space counters ------------------------------------------------------------------------------

bool CDBAPI::getSpaceDetails(quint32 spaceID, quint32& fileCount, quint64& size)
{
    // The pair is one change: a count stored without its size would be taken for a valid cache.
    return runInTransaction(m_Connection, [&]() {
        return refreshSpaceCounters(*this, spaceID, s_LiveFiles, &CDBAPI::getSpaceFileCount,
                                    &CDBAPI::sumFileSystemSize, fileCount, size);
    });
}

bool CDBAPI::getSpaceTrashDetails(quint32 spaceID, quint32& fileCount, quint64& size)
{
    return runInTransaction(m_Connection, [&]() {
        return refreshSpaceCounters(*this, spaceID, s_TrashedFiles, &CDBAPI::getSpaceDeletedFileCount,
                                    &CDBAPI::sumSpaceDeletedFileSize, fileCount, size);
    });
}

// ---- space creation ------------------------------------------------------------------------------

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
                         priority, spaceKey, qMax(spaceVersion, s_MinimumSpaceVersion), created, created, depotType, 1,
                         depotGlobalID, depotUserName, depotPassword, 1, downloadContent, syncStatus, 0, 0, 0, markerID,
                         versionCount))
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

bool CDBAPI::createRoot(quint32 spaceID, const QByteArray& rootGlobalID, const QDateTime& created, quint32& rootFileID)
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
            // The new failure carries a copy of it as its cause.
            const std::unique_ptr<Exceptions::CDBAPIException> owned(reread);
            const bool twoRoots =
                reread->getSubException() && std::strcmp(reread->getSubException(), "Unexpected row count.") == 0;
            if (twoRoots)
                raiseOperationFailure("createRoot", __FILE__, __LINE__, 30, 301, "Concurrent duplicate insertion.",
                                      reread);
        }
        return result;
    });
}

// ---- space deletion ------------------------------------------------------------------------------

bool CDBAPI::deleteSpace(quint32 spaceID)
{
    typedef QSqlQuery* (*TAccessor)(CDBAPI&);
    struct TStep
    {
        TAccessor accessor;
        const char* placeholder;
    };
    // The members are parked first, so that the deletion of the space's
    // members takes exactly those that were not kept.
    const TStep steps[] = {
        {[](CDBAPI& api) { return api.getPreparedUpdateUserForSpaceDeleteEntryQuery(); }, ":uSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteUsersInSpaceEntryQuery(); }, ":uSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteSpaceEntryQuery(); }, ":sID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteFileBySpaceIDEntryQuery(); }, ":fSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteVersionBySpaceIDEntryQuery(); }, ":vSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteParentVersionBySpaceIDEntryQuery(); }, ":pvSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteEventInBySpaceIDEntryQuery(); }, ":einSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteEventOutBySpaceIDEntryQuery(); }, ":eoutSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteTransferDeleteBySpaceIDEntryQuery(); }, ":tdelSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteTransferInBySpaceIDEntryQuery(); }, ":tinSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteTransferOutBySpaceIDEntryQuery(); }, ":toutSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteTransferLoadBySpaceIDEntryQuery(); }, ":tloadSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteDeviceBySpaceIDEntryQuery(); }, ":dSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteHistoryBySpaceIDEntryQuery(); }, ":hSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteHistoryMetaBySpaceIDEntryQuery(); }, ":hmSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteSpaceMetaBySpaceIDEntryQuery(); }, ":smSpaceID"},
        {[](CDBAPI& api) { return api.getPreparedDeleteLogPositionBySpaceIDEntryQuery(); }, ":lpSpaceID"},
    };

    return runInTransaction(m_Connection, [&]() {
        deleteNotificationMessagesBySpaceID(spaceID);
        for (const TStep& step : steps) {
            QSqlQuery* query = step.accessor(*this);
            query->bindValue(QLatin1String(step.placeholder), spaceID);
            if (!m_Connection.executeQuery(*query)) {
                KL_CRITICAL;
                raiseCDataBaseError("deleteSpace", __FILE__, __LINE__, "error deleting space entries ...", -1, -1,
                                    nullptr);
            }
        }
        deleteAllFileMetaEntries(spaceID);
        deleteAllVersionMetaEntries(spaceID);
        deleteAllUserMetaEntriesBySpaceID(spaceID);
        return true;
    });
}

// ---- version numbers -----------------------------------------------------------------------------

bool CDBAPI::setVersionNumber(quint32 spaceID, const QByteArray& fileGlobalID, const QByteArray& versionGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        quint32 fileID = 0;
        bool isFolder = false;
        bool isTrashed = false;
        if (!globalFileIDExists(spaceID, fileGlobalID, fileID, isFolder, isTrashed, true))
            return false;
        quint32 versionID = 0;
        qint32 versionNo = 0;
        if (!globalVersionIDExistsEx(spaceID, versionGlobalID, versionID, versionNo, true))
            return false;
        if (versionNo >= 0) {
            KL_WARNING << "skipped, version for file allready synced (fid, vid, vno)"
                       << quoted(QString::fromLatin1(fileGlobalID)) << quoted(QString::fromLatin1(versionGlobalID))
                       << versionNo;
            return true;
        }
        // The file's largest signed number; the version's own negative number
        // stands when the file has no synchronized version.
        qint32 last = versionNo;
        quint32 lastID = 0;
        QDateTime created;
        qint64 size = 0;
        getLastSynchronizedVersion(spaceID, fileGlobalID, lastID, last, created, size);
        // A confirmed version is numbered 1 or more, whatever unconfirmed ones the file has.
        const qint32 number = last < 0 ? 1 : last + 1;
        const bool result = updateVersionNoByGlobalVersionID(spaceID, versionGlobalID, number);
        if (findMultipleVersionNumbers(spaceID, fileID))
            raiseOperationFailure("setVersionNumber", __FILE__, __LINE__, 30, 301, "Concurrent duplicate insertion.");
        return result;
    });
}
