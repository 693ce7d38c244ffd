// CDBAPI: single columns of a space row (root path, local name, local member,
// owner, depot data), single reads of it, and the listings of all spaces.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBStatement.h"
#include "threading/logging/quoted.h"
#include "dbapi/runInTransaction.h"
#include "threading/logging/createLogStream.h"
#include "dbapi/latin1Text.h"

namespace
{
// The member row of the space with the global ID. The space row is matched only
// when that member exists, so that an unknown member is a failed row check and
// never a NULL in the column.
QString memberColumnUpdateText(const char* column, const char* condition)
{
    const QString member =
        CDBStatement::subSelect("tbl_user", "ID", "GlobalID = :uGlobalID AND SpaceID = :uSpaceID");
    const QString memberExists =
        CDBStatement::subSelect("tbl_user", "ID", "GlobalID = :uGlobalID_1 AND SpaceID = :uSpaceID_1");
    return CDBStatement::update(QStringLiteral("tbl_space"), QLatin1String(column) + QStringLiteral(" = ") + member,
                                QLatin1String(condition) + QStringLiteral(" AND EXISTS ") + memberExists);
}

// The six server statistics of a space, NULL where the space has none.
QString spacesEntryTables()
{
    static const char* const names[] = {"SPACE_STATUS",       "DEPOT_ID",         "DEPOT_TRAFFIC_LIMIT",
                                        "DEPOT_TRAFFIC_USED", "DEPOT_DISC_LIMIT", "DEPOT_DISC_USED"};
    QString tables = QStringLiteral("tbl_space s");
    int alias = 1;
    for (const char* name : names) {
        tables += QStringLiteral(" LEFT JOIN ( tbl_spacemeta sm%1 ) ON (\ts.ID = sm%1.SpaceID AND sm%1.Type = "
                                 "'KL2_INTERNAL_HOST' AND sm%1.Name = '%2')")
                      .arg(alias++)
                      .arg(QLatin1String(name));
    }
    return tables + QStringLiteral(", tbl_file f , tbl_user u");
}

} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedUpdateUserInTblSpaceQuery()
{
    return preparedQuery(eUpdateUserInTblSpaceQuery,
                         []() -> QString { return memberColumnUpdateText("LocalUser", "ID = :sID"); });
}

QSqlQuery* CDBAPI::getPreparedUpdateOwnerInTblSpaceQuery()
{
    return preparedQuery(eUpdateOwnerInTblSpaceQuery,
                         []() -> QString { return memberColumnUpdateText("SpaceOwner", "ID = :sID AND SpaceOwner = 0 "); });
}

QSqlQuery* CDBAPI::getPreparedSpaceIDsEntryQuery()
{
    return preparedQuery(eSpaceIDsEntryQuery, []() -> QString {
        return CDBStatement::select("tbl_space s , tbl_file f", "s.ID",
                                    "s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/'");
    });
}

QSqlQuery* CDBAPI::getPreparedSpacesEntryQuery()
{
    return preparedQuery(eSpacesEntryQuery, []() -> QString {
        return CDBStatement::select(
            spacesEntryTables(),
            QStringLiteral(
                "s.ID , s.SpaceName , s.OriginalName , s.LocalName , s.URL , s.GlobalID , s.LocalUser , s.SpaceRoot "
                ", s.SpaceOwner , s.LogPosition , s.PollInterval , s.Priority , s.SpaceKey , s.SpacePassword , "
                "s.SpaceVersion , s.SpaceType , s.LastSuccess , s.LastFailure , s.TransferEnabled , "
                "s.DownloadContent , s.SyncStatus , s.SpaceStatus , s.SpaceError , s.Deleted , s.DepotType , "
                "s.RestoreID , s.DepotUserName , s.DepotPassword , s.DepotGlobalID , s.VersionCount , f.ID , "
                "u.UserType , sm1.Value , sm2.Value , sm3.Value , sm4.Value , sm5.Value , sm6.Value"),
            "s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/' AND u.ID = s.LocalUser", nullptr, nullptr,
            "s.Priority ASC , s.ID DESC ");
    });
}

// ---- setters -------------------------------------------------------------------------------------

void CDBAPI::setSpaceRootPath(quint32 spaceID, const QString& rootPath)
{
    QSqlQuery* query = getPreparedSetSpaceRootByID();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sSpaceRoot"), rootPath);
    if (!m_Connection.executeQuery(*query))
        return;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("setSpaceRootPath", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
}

void CDBAPI::setSpaceLocalName(quint32 spaceID, const QString& localName)
{
    QSqlQuery* query = getPreparedSetSpaceLocalNameQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sLocalName"), localName);
    if (!m_Connection.executeQuery(*query))
        return;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("setSpaceLocalName", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
}

namespace
{
void bindMemberColumnUpdate(QSqlQuery* query, quint32 spaceID, const QString& userGlobalID)
{
    query->bindValue(QStringLiteral(":uGlobalID"), userGlobalID);
    query->bindValue(QStringLiteral(":uGlobalID_1"), userGlobalID);
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":uSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":sID"), spaceID);
}
} // namespace

bool CDBAPI::updateUserInTblSpace(quint32 spaceID, const QString& userGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* query = getPreparedUpdateUserInTblSpaceQuery();
        bindMemberColumnUpdate(query, spaceID, userGlobalID);
        return executeChange(*query, CDBConnection::eExactlyOneRow, "updateUserInTblSpace", __FILE__, __LINE__);
    });
}

bool CDBAPI::updateOwnerInTblSpace(quint32 spaceID, const QString& userGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* query = getPreparedUpdateOwnerInTblSpaceQuery();
        bindMemberColumnUpdate(query, spaceID, userGlobalID);
        return executeChange(*query, CDBConnection::eExactlyOneRow, "updateOwnerInTblSpace", __FILE__, __LINE__);
    });
}

bool CDBAPI::updateSpaceDepotData(quint32 spaceID, const QString& url, quint32 depotType,
                                  const QByteArray& depotUserName, const QByteArray& depotPassword,
                                  const QByteArray& depotGlobalID)
{
    QSqlQuery* query = getPreparedUpdateSpaceDepotDataQuery();
    // Neither line names the depot user or the password.
    KL_DEBUG << quoted(url) << depotType << quoted(latin1Text(depotGlobalID));
    CDBSpaceEntry space;
    space.m_ID = spaceID;
    space.m_URL = url;
    space.m_DepotType = depotType;
    space.m_DepotUserName = depotUserName;
    space.m_DepotPassword = depotPassword;
    space.m_DepotGlobalID = latin1Text(depotGlobalID);
    query->bindValue(QStringLiteral(":sID"), space.m_ID);
    query->bindValue(QStringLiteral(":sURL"), space.m_URL);
    query->bindValue(QStringLiteral(":sDepotType"), space.m_DepotType);
    query->bindValue(QStringLiteral(":sDepotUserName"), space.m_DepotUserName);
    query->bindValue(QStringLiteral(":sDepotPassword"), space.m_DepotPassword);
    query->bindValue(QStringLiteral(":sDepotGlobalID"), space.m_DepotGlobalID);
    KL_DEBUG << quoted(query->lastQuery());
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.numRowsAffected(*query) == 1;
}

// ---- single reads --------------------------------------------------------------------------------

bool CDBAPI::getLogPosition(quint32 spaceID, QString& logPosition)
{
    logPosition = QString(QLatin1String(""));
    QSqlQuery* query = getPreparedGetSpaceLogPositionQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    const int count = m_Connection.rowCount(*query);
    if (count >= 1 && query->isValid())
        logPosition = query->value(0).toString();
    return count == 1;
}

QString CDBAPI::getGlobalUserIDBySpaceID(quint32 spaceID)
{
    QSqlQuery* query = getPreparedGlobalUserIDBySpaceIDQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    if (m_Connection.executeQuery(*query) && query->first())
        return query->value(0).toString();
    return QString(QLatin1String(""));
}

QString CDBAPI::getSpaceDataForTransfer(quint32 spaceID)
{
    QSqlQuery* query = getPreparedSpaceDataForTransfer();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    if (m_Connection.executeQuery(*query) && query->first())
        return query->value(7).toString();
    return QString(QLatin1String(""));
}
