// CDBFileRowsAPI: reads of file rows (tbl_file): the existence checks by
// global ID, the entries by local ID, path and global ID, the content below a
// directory, the equalize and waste-basket listings.
#include "dbapi/CDBFileRowsAPI.h"

#include "dbapi/CDBApiFileEntryInfo.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBLikePattern.h"
#include "dbapi/latin1Text.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/exceptionFrame.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/logging/createLogStream.h"

namespace
{
// Paths and names are never bound as NULL: a null text is the empty one.
QString textValue(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Runs a content statement: the rows of the space whose Path begins with the
// directory path, the path's wildcards standing for themselves.
bool runDirContent(CDBConnection& connection, QSqlQuery* query, quint32 spaceID, const QString& directoryPath)
{
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), CDBLikePattern::prefix(directoryPath));
    if (!connection.executeQuery(*query))
        return false;
    return connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow);
}

void readFileEntry(const QSqlQuery& query, CDBFileEntryInfo& entry)
{
    entry.m_ID = query.value(0);
    entry.m_SpaceID = query.value(1);
    entry.m_CurrentVersionID = query.value(2);
    entry.m_CurrentVersionInFSID = query.value(3);
    entry.m_Created = query.value(4);
    entry.m_TrashTime = query.value(5);
    entry.m_Flags = query.value(6);
    entry.m_FSID = query.value(7);
    entry.m_NameConfirmed = query.value(8);
    entry.m_Permissions = query.value(9);
    entry.m_CreatorID = query.value(10);
    entry.m_GlobalID = query.value(11);
    entry.m_Path = query.value(12);
    entry.m_Name = query.value(13);
}
} // namespace

CDBFileRowsAPI::CDBFileRowsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- one entry -----------------------------------------------------------------------------------

bool CDBFileRowsAPI::isIdenticFileEntry(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                                        bool expectDirectory, quint64& fsIDInDB)
{
    QSqlQuery* query = getPreparedIsIdenticFileEntry();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), textValue(path));
    query->bindValue(QStringLiteral(":fName"), textValue(name));
    executeRead(*query, "isIdenticFileEntry", __FILE__, __LINE__);
    const int count = m_Connection.rowCount(*query);
    if (count == 0) {
        const QByteArray details = QStringLiteral("[%1]\nQuery: %2")
                                       .arg(m_Connection.getConnectionName(), m_Connection.getLastQuery())
                                       .toLocal8Bit();
        throw new Exceptions::CDBFileSystemException(
            "isIdenticFileEntry", __FILE__, __LINE__, details.constData(), CCallStack(), nullptr, -1, -1,
            expectDirectory ? "Directory does not exist in Database" : "File does not exist in Database");
    }
    if (count == -1)
        raiseOperationFailure("isIdenticFileEntry", __FILE__, __LINE__, 10, 104, "Error retrieving row count.");
    if (count > 1)
        raiseOperationFailure("isIdenticFileEntry", __FILE__, __LINE__, 20, 203, "Multiple entries found.");
    const quint32 flags = query->value(1).toUInt();
    fsIDInDB = query->value(0).toULongLong();
    const bool isDirectory = (flags & 1u) != 0;
    if (isDirectory == expectDirectory && fsIDInDB == fsID)
        return true;
    KL_DEBUG << "fsIDInDB, fsID:" << fsIDInDB << fsID;
    return false;
}

bool CDBFileRowsAPI::directoryExists(quint32 spaceID, const QString& path, const QString& name, bool locking,
                                     quint32& id, QByteArray& globalID)
{
    QSqlQuery* query =
        locking ? getPreparedPathExistingFileEntryFlagsForUpdateQuery() : getPreparedPathExistingFileEntryFlagsQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fName"), textValue(name));
    query->bindValue(QStringLiteral(":fPath"), textValue(path));
    executeRead(*query, "directoryExists", __FILE__, __LINE__);
    const int count = m_Connection.rowCount(*query);
    if (count == 0)
        return false;
    if (count == -1)
        raiseCDBAPIException("directoryExists", __FILE__, __LINE__, "rowCount could not be retrieved", -1, -1, nullptr,
                             "Error retrieving row count.");
    if (count > 1)
        raiseCDBAPIException("directoryExists", __FILE__, __LINE__, "more than one path entry found", -1, -1, nullptr,
                             "Unexpected row count.");
    // A live file there is handed out too: the caller learns what blocks the path.
    id = query->value(0).toUInt();
    globalID = query->value(2).toByteArray();
    return (query->value(1).toUInt() & 1u) != 0;
}

bool CDBFileRowsAPI::getDeletedDirEntryIDs(quint32 spaceID, const QString& path, const QString& name, bool locking,
                                           quint32& id, QByteArray& globalID)
{
    QSqlQuery* query = locking ? getPreparedDirDeletedFileIDsForUpdateQuery() : getPreparedDirDeletedFileIDsQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fName"), textValue(name));
    query->bindValue(QStringLiteral(":fPath"), textValue(path));
    if (!executeSingleRowSelect(*query, "getDeletedDirEntryIDs", __FILE__, __LINE__))
        return false;
    id = query->value(0).toUInt();
    globalID = query->value(1).toByteArray();
    return true;
}

bool CDBFileRowsAPI::getIDsByGlobalFileID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID,
                                          quint32& fileID, QByteArray& versionGlobalID)
{
    QSqlQuery* query = getPreparedGetIDsByGlobalFileIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    if (!executeSingleRowSelect(*query, "getIDsByGlobalFileID", __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    fileID = query->value(1).toUInt();
    versionGlobalID = query->value(2).toString().toUtf8();
    return true;
}

bool CDBFileRowsAPI::isNameConfirmed(quint32 spaceID, quint32 fileID, quint32& counter)
{
    QSqlQuery* query = getPreparedGetNameConfirmedCountQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "isNameConfirmed", __FILE__, __LINE__))
        return false;
    counter = query->value(0).toUInt();
    return counter == 0;
}

// ---- content below a directory -------------------------------------------------------------------

bool CDBFileRowsAPI::getExistingDirContentIDs(quint32 spaceID, const QString& directoryPath, bool locking,
                                              QList<quint32>& ids)
{
    QSqlQuery* query =
        locking ? getPreparedExistingDirContentIDsForUpdateQuery() : getPreparedExistingDirContentIDsQuery();
    if (!runDirContent(m_Connection, query, spaceID, directoryPath))
        return false;
    do {
        ids.append(query->value(0).toUInt());
    } while (query->next());
    return true;
}

bool CDBFileRowsAPI::getExistingDirContentGlobalIDs(quint32 spaceID, const QString& directoryPath, bool locking,
                                                    QStringList& globalIDs)
{
    QSqlQuery* query = locking ? getPreparedExistingDirContentGlobalIDsForUpdateQuery()
                               : getPreparedExistingDirContentGlobalIDsQuery();
    if (!runDirContent(m_Connection, query, spaceID, directoryPath))
        return false;
    do {
        globalIDs.append(latin1Text(query->value(0).toByteArray()));
    } while (query->next());
    return true;
}

bool CDBFileRowsAPI::getExistingDirContentPaths(quint32 spaceID, const QString& directoryPath, bool locking,
                                                QStringList& paths)
{
    QSqlQuery* query =
        locking ? getPreparedExistingDirContentPathsForUpdateQuery() : getPreparedExistingDirContentPathsQuery();
    if (!runDirContent(m_Connection, query, spaceID, directoryPath))
        return false;
    do {
        paths.append(query->value(0).toString());
    } while (query->next());
    return true;
}

// ---- times ---------------------------------------------------------------------------------------

bool CDBFileRowsAPI::getTimeStampsForDir(quint32 spaceID, quint32 directoryID, QDateTime& created)
{
    QSqlQuery* query = getPreparedGetTimeStampsForDirQuery();
    query->bindValue(QStringLiteral(":fID"), directoryID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getTimeStampsForDir", __FILE__, __LINE__))
        return false;
    created = dateTimeFromMSecs(query->value(0).toDouble());
    return true;
}

bool CDBFileRowsAPI::getTimeStampsForFile(quint32 spaceID, quint32 fileID, quint32 versionID, QDateTime& created,
                                          QDateTime& modified)
{
    QSqlQuery* query = getPreparedGetTimeStampsForFileQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getTimeStampsForFile", __FILE__, __LINE__))
        return false;
    created = dateTimeFromMSecs(query->value(0).toDouble());
    modified = dateTimeFromMSecs(query->value(1).toDouble());
    return true;
}

// ---- existence checks ----------------------------------------------------------------------------

bool CDBFileRowsAPI::globalFileIDExists(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                                        bool& isTrashed, bool forUpdate)
{
    QString path;
    QString name;
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    return readFileIDFlags("globalFileIDExists", spaceID, globalID, fileID, isFolder, isTrashed, path, name,
                           currentVersionID, currentVersionInFSID, forUpdate);
}

bool CDBFileRowsAPI::globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                                          bool& isTrashed, QString& path, QString& name, bool forUpdate)
{
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    return readFileIDFlags("globalFileIDExistsEx", spaceID, globalID, fileID, isFolder, isTrashed, path, name,
                           currentVersionID, currentVersionInFSID, forUpdate);
}

bool CDBFileRowsAPI::globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                                          bool& isTrashed, QString& path, QString& name, quint32& currentVersionID,
                                          quint32& currentVersionInFSID, bool forUpdate)
{
    return readFileIDFlags("globalFileIDExistsEx", spaceID, globalID, fileID, isFolder, isTrashed, path, name,
                           currentVersionID, currentVersionInFSID, forUpdate);
}

bool CDBFileRowsAPI::readFileIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& fileID,
                                     bool& isFolder, bool& isTrashed, QString& path, QString& name,
                                     quint32& currentVersionID, quint32& currentVersionInFSID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetFileIDFlagsByGlobalIDForUpdateQuery() : getPreparedGetFileIDFlagsByGlobalIDQuery();
    CDBFileEntryInfo entry;
    entry.m_SpaceID = spaceID;
    entry.m_GlobalID = globalID;
    query->bindValue(QStringLiteral(":fSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), entry.m_GlobalID);
    if (!executeExistenceCheck(*query, origin, __FILE__, __LINE__)) {
        isFolder = false;
        isTrashed = false;
        currentVersionID = 0;
        currentVersionInFSID = 0;
        return false;
    }
    const quint32 flags = query->value(1).toUInt();
    fileID = query->value(0).toUInt();
    isFolder = (flags & 1u) != 0;
    isTrashed = ((flags >> 1) & 1u) != 0;
    path = query->value(2).toString();
    name = query->value(3).toString();
    currentVersionID = query->value(4).toUInt();
    currentVersionInFSID = query->value(5).toUInt();
    return true;
}

// ---- single-row reads ----------------------------------------------------------------------------

bool CDBFileRowsAPI::getRootFileEntryInfo(quint32 spaceID, quint32& rootID, QByteArray& rootGlobalID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetRootFileEntryInfoForUpdateQuery() : getPreparedGetRootFileEntryInfoQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    if (!executeSingleRowSelect(*query, "getRootFileEntryInfo", __FILE__, __LINE__))
        return false;
    rootID = query->value(0).toUInt();
    rootGlobalID = query->value(1).toByteArray();
    return true;
}

bool CDBFileRowsAPI::getFileEntryInfoByID(quint32 spaceID, quint32 fileID, QString& path, QString& name,
                                          QByteArray& creatorID, QDateTime& created, QByteArray& globalID,
                                          quint32& currentVersionID, quint32& currentVersionInFSID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetFileEntryInfoByIDForUpdateQuery() : getPreparedGetFileEntryInfoByIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "getFileEntryInfoByID", __FILE__, __LINE__))
        return false;
    globalID = query->value(0).toByteArray();
    path = query->value(1).toString();
    name = query->value(2).toString();
    creatorID = query->value(3).toByteArray();
    created = dateTimeFromMSecs(query->value(4).toDouble());
    currentVersionID = query->value(5).toUInt();
    currentVersionInFSID = query->value(6).toUInt();
    return true;
}

bool CDBFileRowsAPI::getFileNameByGlobalFileID(quint32 spaceID, const QByteArray& globalFileID, QString& name)
{
    QSqlQuery* query = getPreparedGetFileEntryInfoByGlobalIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), globalFileID);
    if (!executeSingleRowSelect(*query, "getFileNameByGlobalFileID", __FILE__, __LINE__))
        return false;
    name = query->value(2).toString();
    return true;
}

bool CDBFileRowsAPI::isFileConflicted(quint32 spaceID, quint32 fileID, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetFileFlagsByIDForUpdateQuery() : getPreparedGetFileFlagsByIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeExistenceCheck(*query, "isFileConflicted", __FILE__, __LINE__))
        return false;
    return (query->value(0).toUInt() & 4u) != 0;
}

bool CDBFileRowsAPI::getFileEntryByLocalID(quint32 spaceID, quint32 fileID, CDBFileEntryInfo& entry)
{
    const CFailureLog failure =
        CFailureLog::headline(QStringLiteral("Failed to getFileEntryByLocalID failed.")).describedBelow();
    return logAndRethrow(failure, [&]() {
        QSqlQuery* query = getPreparedGetFileEntryByLocalIDQuery();
        query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":fID"), fileID);
        if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getFileEntryByLocalID", __FILE__, __LINE__))
            return false;
        readFileEntry(*query, entry);
        return true;
    });
}

bool CDBFileRowsAPI::getFileEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBFileEntryInfo& entry)
{
    const CFailureLog failure =
        CFailureLog::headline(QStringLiteral("Failed to getFileEntryByGlobalID failed.")).describedBelow();
    return logAndRethrow(failure, [&]() {
        QSqlQuery* query = getPreparedGetFileEntryByGlobalIDQuery();
        query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":fGlobalID"), globalID);
        if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getFileEntryByGlobalID", __FILE__, __LINE__))
            return false;
        readFileEntry(*query, entry);
        return true;
    });
}

bool CDBFileRowsAPI::getCurrentVersionInFSEntryInfo(quint32 spaceID, quint32 fileID, quint32& versionID, qint64& size,
                                                    QDateTime& created, QByteArray& creatorID, QByteArray& globalID,
                                                    QByteArray& fingerprint)
{
    QSqlQuery* query = getPreparedGetCurrentVersionInFSEntryInfoForUpdateQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getCurrentVersionInFSEntryInfo",
                            __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    size = query->value(1).toLongLong();
    created = dateTimeFromMSecs(query->value(2).toDouble());
    creatorID = query->value(3).toByteArray();
    globalID = query->value(4).toByteArray();
    fingerprint = query->value(5).toByteArray();
    return true;
}

bool CDBFileRowsAPI::getCurrentVersionID(quint32 spaceID, quint32 fileID, quint32& versionID, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetCurrentVersionIDByFileIDForUpdateQuery()
                                 : getPreparedGetCurrentVersionIDByFileIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "getCurrentVersionID", __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    return true;
}

bool CDBFileRowsAPI::getDirContentFilesByPath(const QByteArray& spaceGlobalID, const QString& path,
                                              QList<CDBApiFileEntryInfo>& entries)
{
    QSqlQuery* query = getPreparedGetDirContentFilesByPath();
    query->bindValue(QStringLiteral(":sGlobalID_2"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fPath"), path);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    entries.clear();
    do {
        CDBApiFileEntryInfo entry;
        entry.m_ID = query->value(0);
        entry.m_SpaceID = query->value(1);
        entry.m_GlobalID = query->value(2);
        entry.m_GlobalSpaceID = query->value(3);
        entry.m_CurrentVersionGlobalID = query->value(4);
        entry.m_CurrentVersionInFSGlobalID = query->value(5);
        entry.m_Path = query->value(6);
        entry.m_Name = query->value(7);
        entry.m_CreatorID = query->value(8);
        entry.m_Created = query->value(9);
        entry.m_TrashTime = query->value(10);
        entry.m_Flags = query->value(11);
        entries.append(entry);
    } while (query->next());
    return true;
}

// ---- current version and version on disk ---------------------------------------------------------

bool CDBFileRowsAPI::getTrashedFiles(quint32 spaceID, QList<quint32>& fileIDs)
{
    fileIDs.clear();
    QSqlQuery* query = getPreparedTrashedFilesQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    while (query->next())
        fileIDs.append(query->value(0).toUInt());
    return true;
}

bool CDBFileRowsAPI::getCurrentVersionID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID,
                                         bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetCurrentVersionIDByGlobalFileIDForUpdateQuery()
                                 : getPreparedGetCurrentVersionIDByGlobalFileIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    if (!executeSingleRowSelect(*query, "getCurrentVersionID", __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    return true;
}
