// CDBVersionTreeAPI: the version tree (tbl_parentversion), the meta rows of
// versions (tbl_versionmeta) and files (tbl_filemeta): parent links and their
// resolved mark, conflicted versions and leaves, comments and publications.
#include "dbapi/CDBVersionTreeAPI.h"

#include "dbapi/CDBParentVersionEntry.h"
#include "dbapi/CDBVersionMetaEntry.h"

namespace
{
const quint32 s_ResolvedFlag = 1;

void readVersionMetaEntry(const QSqlQuery& query, CDBVersionMetaEntry& entry)
{
    entry.m_ID = query.value(0);
    entry.m_SpaceID = query.value(1);
    entry.m_VersionID = query.value(2);
    entry.m_FileID = query.value(3);
    entry.m_Created = query.value(4);
    entry.m_CreatorID = query.value(5);
    entry.m_GlobalID = query.value(6);
    entry.m_Type = query.value(7);
    entry.m_Name = query.value(8);
    entry.m_Value = query.value(9);
}

bool deleteByFile(CDBConnection& connection, QSqlQuery* query, const char* spacePlaceholder, quint32 spaceID,
                  const char* filePlaceholder, quint32 fileID)
{
    query->bindValue(QLatin1String(spacePlaceholder), spaceID);
    if (filePlaceholder)
        query->bindValue(QLatin1String(filePlaceholder), fileID);
    if (!connection.executeQuery(*query))
        return false;
    return connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}
} // namespace

CDBVersionTreeAPI::CDBVersionTreeAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- marks ---------------------------------------------------------------------------------------

bool CDBVersionTreeAPI::setParentVersionEntryResolved(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedSetParentVersionEntryFlagByIDQuery();
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvVersionID"), versionID);
    query->bindValue(QStringLiteral(":pvFlags"), s_ResolvedFlag);
    query->bindValue(QStringLiteral(":pvFlags_1"), s_ResolvedFlag);
    return executeChange(*query, CDBConnection::eAtLeastOneRow, "setParentVersionEntryResolved", __FILE__, __LINE__);
}

// ---- version meta rows ---------------------------------------------------------------------------

bool CDBVersionTreeAPI::insertVersionMetaEntry(const CDBVersionMetaEntry& entry, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertVersionMetaEntryQuery();
    // The ID stays NULL: the database assigns it.
    query->bindValue(QStringLiteral(":vmID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":vmSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":vmVersionID"), entry.m_VersionID);
    query->bindValue(QStringLiteral(":vmFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":vmType"), entry.m_Type);
    query->bindValue(QStringLiteral(":vmName"), entry.m_Name);
    query->bindValue(QStringLiteral(":vmValue"), entry.m_Value);
    query->bindValue(QStringLiteral(":vmCreated"), entry.m_Created);
    query->bindValue(QStringLiteral(":vmCreatorID"), entry.m_CreatorID);
    query->bindValue(QStringLiteral(":fmGlobalID"), entry.m_GlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    m_Connection.lastInsertID(*query, newID);
    return true;
}

bool CDBVersionTreeAPI::deleteVersionMetaEntryByGlobalID(quint32 spaceID, const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedDeleteVersionMetaEntryByGlobalIDQuery();
    query->bindValue(QStringLiteral(":vmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fmGlobalID"), globalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteVersionMetaEntryByGlobalID", __FILE__, __LINE__,
                         203, "No or multiple entries found.");
}

bool CDBVersionTreeAPI::getVersionMetaEntryByGlobalID(const QByteArray& globalID, CDBVersionMetaEntry& entry)
{
    QSqlQuery* query = getPreparedGetVersionMetaEntryByGlobalID();
    query->bindValue(QStringLiteral(":fmGlobalID"), globalID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getVersionMetaEntryByGlobalID", __FILE__, __LINE__))
        return false;
    readVersionMetaEntry(*query, entry);
    return true;
}

bool CDBVersionTreeAPI::versionMetaEntryExists(const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedGetVersionMetaEntryByGlobalID();
    query->bindValue(QStringLiteral(":fmGlobalID"), globalID);
    return executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "versionMetaEntryExists", __FILE__, __LINE__);
}

bool CDBVersionTreeAPI::getPublishedVersionMetaEntryByFileAndSpaceID(const CDBVersionMetaEntry& probe,
                                                                     QList<CDBVersionMetaEntry>& entries)
{
    QSqlQuery* query = getPreparedGetPublishedVersionMetaEntryByFileAndSpaceID();
    query->bindValue(QStringLiteral(":vmSpaceID"), probe.m_SpaceID);
    query->bindValue(QStringLiteral(":vmFileID"), probe.m_FileID);
    query->bindValue(QStringLiteral(":vmType"), probe.m_Type);
    query->bindValue(QStringLiteral(":vmName"), probe.m_Name);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    entries.clear();
    do {
        CDBVersionMetaEntry entry;
        entry.m_ID = query->value(0);
        entry.m_SpaceID = query->value(1);
        entry.m_VersionID = query->value(2);
        entry.m_FileID = query->value(3);
        entries.append(entry);
    } while (query->next());
    return true;
}

bool CDBVersionTreeAPI::getVersionMetaEntrysByGlobalID(const QByteArray& versionGlobalID,
                                                       QList<CDBVersionMetaEntry>& entries)
{
    QSqlQuery* query = getPreparedGetVersionMetaEntrysByGlobalID();
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    entries.clear();
    do {
        CDBVersionMetaEntry entry;
        readVersionMetaEntry(*query, entry);
        entries.append(entry);
    } while (query->next());
    return true;
}

// ---- version tree --------------------------------------------------------------------------------

bool CDBVersionTreeAPI::getConflictedGlobalVersionIDsByID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs)
{
    QSqlQuery* query = getPreparedGetConflictedGlobalVersionIDsByID();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvSpaceID_1"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    globalIDs.clear();
    do {
        globalIDs.append(query->value(0).toByteArray());
    } while (query->next());
    return true;
}

bool CDBVersionTreeAPI::readVersionIDList(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs)
{
    static const char* const suffixes[] = {"", "_1", "_2", "_3", "_4", "_5"};
    for (const char* suffix : suffixes) {
        query->bindValue(QStringLiteral(":pvSpaceID") + QLatin1String(suffix), spaceID);
        query->bindValue(QStringLiteral(":pvFileID") + QLatin1String(suffix), fileID);
    }
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "readVersionIDList", __FILE__, __LINE__))
        return false;
    do {
        const quint32 id = query->value(0).toUInt();
        if (!versionIDs.contains(id))
            versionIDs.append(id);
    } while (query->next());
    return true;
}

bool CDBVersionTreeAPI::getConflictedVersions(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs,
                                              bool plainRead)
{
    return readVersionIDList(plainRead ? getPreparedGetConflictedVersionsQuery()
                                       : getPreparedGetConflictedVersionsForUpdateQuery(),
                             spaceID, fileID, versionIDs);
}

bool CDBVersionTreeAPI::getVersionTreeLeafNodes(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs,
                                                bool forUpdate)
{
    return readVersionIDList(forUpdate ? getPreparedGetVersionTreeLeafNodesForUpdateQuery()
                                       : getPreparedGetVersionTreeLeafNodesQuery(),
                             spaceID, fileID, versionIDs);
}

// ---- parent versions and meta rows ---------------------------------------------------------------

bool CDBVersionTreeAPI::insertParentVersionEntry(const CDBParentVersionEntry& entry, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertParentVersionEntryQuery();
    query->bindValue(QStringLiteral(":pvID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":pvSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":pvFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":pvVersionID"), entry.m_VersionID);
    query->bindValue(QStringLiteral(":pvParentID"), entry.m_ParentID);
    query->bindValue(QStringLiteral(":pvFlags"), entry.m_Flags);
    query->bindValue(QStringLiteral(":pvDisplayParentID"), entry.m_DisplayParentID);
    query->bindValue(QStringLiteral(":pvClonedVersionID"), entry.m_ClonedVersionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    m_Connection.lastInsertID(*query, newID);
    return true;
}

bool CDBVersionTreeAPI::deleteParentVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteParentVersionEntryQuery();
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBVersionTreeAPI::deleteParentVersionEntry(const CDBParentVersionEntry& entry, qint32& rowsAffected)
{
    QSqlQuery* query = getPreparedDeleteParentVersionEntryQuery();
    query->bindValue(QStringLiteral(":pvSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":pvFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":pvVersionID"), entry.m_VersionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    rowsAffected = m_Connection.numRowsAffected(*query);
    return true;
}

bool CDBVersionTreeAPI::deleteParentVersionEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByFile(m_Connection, getPreparedDeleteParentVersionEntriesByFileIDQuery(), ":pvSpaceID", spaceID,
                        ":pvFileID", fileID);
}

bool CDBVersionTreeAPI::deleteVersionMetaEntries(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteVersionMetaEntriesQuery();
    query->bindValue(QStringLiteral(":vmVersionID"), versionID);
    return deleteByFile(m_Connection, query, ":vmSpaceID", spaceID, ":vmFileID", fileID);
}

bool CDBVersionTreeAPI::deleteVersionMetaEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByFile(m_Connection, getPreparedDeleteVersionMetaEntriesByFileIDQuery(), ":vmSpaceID", spaceID,
                        ":vmFileID", fileID);
}

bool CDBVersionTreeAPI::deleteFileMetaEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByFile(m_Connection, getPreparedDeleteFileMetaEntriesByFileIDQuery(), ":fmSpaceID", spaceID,
                        ":fmFileID", fileID);
}

bool CDBVersionTreeAPI::deleteAllVersionMetaEntries(quint32 spaceID)
{
    return deleteByFile(m_Connection, getPreparedDeleteAllVersionMetaEntriesQuery(), ":vmSpaceID", spaceID, nullptr, 0);
}

bool CDBVersionTreeAPI::deleteAllFileMetaEntries(quint32 spaceID)
{
    return deleteByFile(m_Connection, getPreparedDeleteAllFileMetaEntriesQuery(), ":fmSpaceID", spaceID, nullptr, 0);
}
