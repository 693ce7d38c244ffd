#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "dbapi/CDBLikePattern.h"
#include "fsapi/CPathOperations.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr qint32 kFromDatabase = 1;

QDateTime rowTime(const QVariant& value)
{
    return value.isNull() ? QDateTime() : dateTimeFromMSecs(value.toDouble());
}

// The server's order of the compare listings is not what the scan pairs by:
// the records are sorted after reading with the comparator the disk's records
// are sorted with. The server still sorts, and it sorts a text column by a
// key of max_sort_length bytes (1024 unless set) however short the text: for
// a large space, most of the listing's time on the server. Short keys leave
// the order of the identities as it is, and the records' own sort settles
// the rest. The session's value is set back afterwards, so that no other
// statement of the connection sorts by the short keys.
class TShortSortKeys
{
public:
    explicit TShortSortKeys(CDBConnection& connection)
        : m_Connection(connection)
    {
        if (CDBConnection::driverName(connection.getConnectionType()) != QLatin1String("QMYSQL"))
            return;
        m_Set = run(QStringLiteral("SET SESSION max_sort_length = 64"));
    }
    ~TShortSortKeys()
    {
        if (m_Set && !run(QStringLiteral("SET SESSION max_sort_length = DEFAULT"))) {
            KL_CRITICAL << "could not reset the sort key length of connection"
                        << quoted(m_Connection.getConnectionName());
        }
    }
    TShortSortKeys(const TShortSortKeys&) = delete;
    TShortSortKeys& operator=(const TShortSortKeys&) = delete;

private:
    // Not one of the connection's counted statements: a failure costs only time.
    bool run(const QString& text)
    {
        QSqlQuery query(m_Connection.getConnection());
        if (query.exec(text))
            return true;
        KL_WARNING << quoted(text) << "failed:" << quoted(query.lastError().text());
        return false;
    }

    CDBConnection& m_Connection;
    bool m_Set = false;
};
} // namespace

bool CDBFileSystemAPI::getAllFilesForEqualize(quint32 spaceID, QList<CKLFileInfo>& files)
{
    if (!files.isEmpty())
        klThrowAssert("files.isEmpty()", __FILE__, __LINE__);
    try {
        QSqlQuery* query = getPreparedGetAllFilesForEqualize();
        query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        const TShortSortKeys shortKeys(m_Connection);
        if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getAllFilesForEqualize", __FILE__, __LINE__))
            return false;
        files.reserve(query->size());
        do {
            const quint32 versionFlags = query->value(7).toUInt();
            files.append(CKLFileInfo((versionFlags & 4u) != 0, false, query->value(2).toString(),
                                     query->value(1).toString(), rowTime(query->value(0)), rowTime(query->value(4)),
                                     query->value(8).toByteArray(), query->value(3).toLongLong(),
                                     query->value(5).toUInt(), query->value(6).toUInt(), kFromDatabase,
                                     query->value(9).toULongLong()));
        } while (query->next());
        sortFileInfoList(files, CKLFileInfo::eSortFSIDNamePath);
        return true;
    } catch (...) {
        files.clear();
        throw;
    }
}

bool CDBFileSystemAPI::getAllDirsForEqualize(quint32 spaceID, QList<CKLFileInfo>& dirs)
{
    if (!dirs.isEmpty())
        klThrowAssert("dirs.isEmpty()", __FILE__, __LINE__);
    try {
        QSqlQuery* query = getPreparedGetAllDirectoriesForEqualize();
        query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        const TShortSortKeys shortKeys(m_Connection);
        if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getAllDirsForEqualize", __FILE__, __LINE__))
            return false;
        dirs.reserve(query->size());
        do {
            const QDateTime created = rowTime(query->value(0));
            dirs.append(CKLFileInfo(false, true, query->value(2).toString(), query->value(1).toString(), created,
                                    created, QByteArray(), 0, query->value(3).toUInt(), 0, kFromDatabase,
                                    query->value(4).toULongLong()));
        } while (query->next());
        sortFileInfoList(dirs, CKLFileInfo::eSortFSIDNamePath);
        return true;
    } catch (...) {
        dirs.clear();
        throw;
    }
}

bool CDBFileSystemAPI::getNonCurrentDirContentInFS(quint32 spaceID, const QString& directoryPath,
                                                   QList<CKLFileInfo>& dirs, QList<CKLFileInfo>& files)
{
    return runInTransaction(m_Connection, [&]() {
        // A directory named "a_b" must not take in the content of "aXb".
        const QString pattern = CDBLikePattern::prefix(directoryPath);
        QSqlQuery* dirQuery = getPreparedGetNonCurrentDirContentInFSDirs();
        dirQuery->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        dirQuery->bindValue(QStringLiteral(":fPath"), pattern);
        if (executeYesNoSelect(*dirQuery, CDBConnection::eAtLeastOneRow, "getNonCurrentDirContentInFS",
                               __FILE__, __LINE__)) {
            do {
                const QDateTime created = rowTime(dirQuery->value(3));
                dirs.append(CKLFileInfo(false, true, dirQuery->value(1).toString(), dirQuery->value(2).toString(),
                                        created, created, QByteArray(), 0, dirQuery->value(0).toUInt(), 0,
                                        kFromDatabase, 0));
            } while (dirQuery->next());
        }
        QSqlQuery* fileQuery = getPreparedGetNonCurrentDirContentInFSFiles();
        fileQuery->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        fileQuery->bindValue(QStringLiteral(":fPath"), pattern);
        if (!m_Connection.executeQuery(*fileQuery))
            return false;
        if (m_Connection.checkSelectResult(*fileQuery, CDBConnection::eAtLeastOneRow)) {
            do {
                const quint32 versionFlags = fileQuery->value(8).toUInt();
                files.append(CKLFileInfo((versionFlags & 4u) != 0, false, fileQuery->value(1).toString(),
                                         fileQuery->value(2).toString(), rowTime(fileQuery->value(3)),
                                         rowTime(fileQuery->value(7)), QByteArray(), fileQuery->value(6).toLongLong(),
                                         fileQuery->value(0).toUInt(), fileQuery->value(5).toUInt(), kFromDatabase,
                                         0));
            } while (fileQuery->next());
        }
        return true;
    });
}

bool CDBFileSystemAPI::resetCurrentVersionInFSID(quint32 spaceID, const QString& spaceRootPath,
                                                 const QStringList& paths)
{
    return runInTransaction(m_Connection, eRollBackOnFalse, [&]() {
        for (const QString& absolutePath : paths) {
            const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absolutePath, false, true);
            QString parentPath;
            QString name;
            if (!CPathOperations::splitPath(relative, parentPath, name, false, true)) {
                KL_CRITICAL << "could not split pathAndName!" << quoted(relative);
                return false;
            }
            quint32 id = 0;
            bool isDirectory = false;
            if (!pathExists(spaceID, parentPath, name, id, isDirectory, false)) {
                KL_WARNING << "path:" << quoted(parentPath) << "name:" << quoted(name) << "does not exist";
                continue;
            }
            if (!setCurrentVersionInFS(spaceID, id, 0)) {
                KL_CRITICAL << "failed to reset currentVersionInFS flag in db for file" << quoted(absolutePath);
                return false;
            }
        }
        return !paths.isEmpty();
    });
}
