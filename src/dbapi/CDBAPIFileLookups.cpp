// CDBAPI: lookups of file rows (tbl_file): the live entry at a path, the last
// trashed directory of a name, the IDs behind a global file ID, the
// name-confirmation counter, the content below a directory and the times of
// an entry; and the statements of the waste basket and of one file row.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBLikePattern.h"
#include "dbapi/CDBStatement.h"
#include "threading/logging/quoted.h"
#include "dbapi/raiseDBExceptions.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/logging/createLogStream.h"
#include "dbapi/latin1Text.h"

namespace
{
// Paths and names are never bound as NULL: a null text is the empty one.
QString textValue(const QString& text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedFileEntryQuery()
{
    const bool firstUse = m_Prepared[eFileEntryQuery].lastQuery().isEmpty();
    QSqlQuery* query = preparedQuery(eFileEntryQuery, []() -> QString {
        const QString text = CDBStatement::select(
            "tbl_file", "ID , SpaceID , CreatorID , CurrentVersionID , Name , Path , GlobalID , Created , TrashTime , Flags",
            "ID = :fID AND SpaceID = :fSpaceID");
        KL_DEBUG << quoted(text);
        return text;
    });
    if (firstUse) {
        KL_DEBUG << query->size();
    }
    return query;
}

QSqlQuery* CDBAPI::getPreparedGetTimeStampsForDirQuery()
{
    return preparedQuery(eGetTimeStampsForDirQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Created AS CREATED ",
                                    "ID = :fID AND SpaceID = :fSpaceID AND Flags IN (1, 3, 5, 7)");
    });
}

QSqlQuery* CDBAPI::getPreparedGetTimeStampsForFileQuery()
{
    return preparedQuery(eGetTimeStampsForFileQuery, []() -> QString {
        return CDBStatement::select("tbl_file f, tbl_version v", "f.Created AS CREATED, v.Created AS MODIFIED",
                                    "f.ID = :fID AND f.SpaceID = :fSpaceID AND f.Flags IN (0, 2, 4, 6) AND f.ID = "
                                    "v.FileID AND v.ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedWasteBasketEntries()
{
    return preparedQuery(eWasteBasketEntries, []() -> QString {
        const QString inner = CDBStatement::select(
            QStringLiteral("tbl_file f , tbl_version v LEFT JOIN (tbl_device d ) ON ( v.CreatorID = d.GlobalID AND "
                           "v.SpaceID = d.SpaceID )  LEFT JOIN (tbl_user u ) ON ( d.UserID = u.ID AND d.SpaceID= "
                           "u.SpaceID)"),
            QStringLiteral("f.ID , f.Name , f.Path , v.Created , v.Size , u.UserName , v.VersionNo AS VersionNo , "
                           "f.Flags AS FileFlags , v.Flags AS VersionFlags"),
            "f.SpaceID = :fSpaceID_1 AND v.SpaceID = :vSpaceID AND f.ID = v.FileID AND f.CurrentVersionID = v.ID AND "
            "f.Flags IN (2,6)");
        return CDBStatement::select(QLatin1Char('(') + inner + QStringLiteral(") AS y "),
                                    QStringLiteral("y.ID , y.Name , y.Path , y.Created , y.Size , y.UserName , "
                                                   "y.VersionNo , y.FileFlags , y.VersionFlags"),
                                    QString(), QStringLiteral(" y.ID "), QString(),
                                    QStringLiteral("y.FileFlags DESC, y.Name"));
    });
}

// ---- one entry -----------------------------------------------------------------------------------

bool CDBAPI::isIdenticFileEntry(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                                bool expectDirectory, quint64& fsIDInDB)
{
    QSqlQuery* query = getPreparedIsIdenticFileEntry();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), textValue(path));
    query->bindValue(QStringLiteral(":fName"), textValue(name));
    if (!m_Connection.executeQuery(*query))
        return false;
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

bool CDBAPI::directoryExists(quint32 spaceID, const QString& path, const QString& name, bool locking, quint32& id,
                             QByteArray& globalID)
{
    QSqlQuery* query =
        locking ? getPreparedPathExistingFileEntryFlagsForUpdateQuery() : getPreparedPathExistingFileEntryFlagsQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fName"), textValue(name));
    query->bindValue(QStringLiteral(":fPath"), textValue(path));
    if (!m_Connection.executeQuery(*query))
        return false;
    const int count = m_Connection.rowCount(*query);
    if (count == 0)
        return false;
    if (count == -1)
        raiseCDBAPIException("directoryExists", __FILE__, __LINE__, "rowCount could not be retrieved", -1, -1, nullptr,
                             "Error retrieving row count.");
    if (count > 1)
        raiseCDBAPIException("directoryExists", __FILE__, __LINE__, "more than one path entry found", -1, -1,
                             nullptr, "Unexpected row count.");
    // A live file there is handed out too: the caller learns what blocks the path.
    id = query->value(0).toUInt();
    globalID = query->value(2).toByteArray();
    return (query->value(1).toUInt() & 1u) != 0;
}

bool CDBAPI::getDeletedDirEntryIDs(quint32 spaceID, const QString& path, const QString& name, bool locking,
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

bool CDBAPI::getIDsByGlobalFileID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID,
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

bool CDBAPI::isNameConfirmed(quint32 spaceID, quint32 fileID, quint32& counter)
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

namespace
{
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
} // namespace

bool CDBAPI::getExistingDirContentIDs(quint32 spaceID, const QString& directoryPath, bool locking,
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

bool CDBAPI::getExistingDirContentGlobalIDs(quint32 spaceID, const QString& directoryPath, bool locking,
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

bool CDBAPI::getExistingDirContentPaths(quint32 spaceID, const QString& directoryPath, bool locking,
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

bool CDBAPI::getTimeStampsForDir(quint32 spaceID, quint32 directoryID, QDateTime& created)
{
    QSqlQuery* query = getPreparedGetTimeStampsForDirQuery();
    query->bindValue(QStringLiteral(":fID"), directoryID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
        return false;
    created = dateTimeFromMSecs(query->value(0).toDouble());
    return true;
}

bool CDBAPI::getTimeStampsForFile(quint32 spaceID, quint32 fileID, quint32 versionID, QDateTime& created,
                                  QDateTime& modified)
{
    QSqlQuery* query = getPreparedGetTimeStampsForFileQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
        return false;
    created = dateTimeFromMSecs(query->value(0).toDouble());
    modified = dateTimeFromMSecs(query->value(1).toDouble());
    return true;
}
