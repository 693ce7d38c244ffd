// CDBAPI: the deletion of every row of a space.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/logging/createLogStream.h"

namespace
{
// The members of the space whom no other space knows: kept as members
// without a space. Members of other spaces with no user name or no
// registration server name match nobody, and must not turn "NOT IN" into
// NULL for everyone (which would keep no member at all).
QString userForSpaceDeleteText()
{
    const QString otherSpacesMembers = CDBStatement::select(
        "tbl_user u1", "CONCAT(u1.UserName, '::', u1.RegServerName)",
        "u1.SpaceID != u.SpaceID AND u1.UserName IS NOT NULL AND u1.RegServerName IS NOT NULL");
    const QString condition = QStringLiteral("u.SpaceID = :uSpaceID AND u.UserName != ''  AND u.UserName IS NOT NULL AND "
                                             "CONCAT(u.UserName, '::', u.RegServerName) NOT IN ") +
                              QLatin1Char('(') + otherSpacesMembers + QLatin1Char(')');
    const QString membersToKeep =
        CDBStatement::select(QStringLiteral("tbl_user u"), QStringLiteral("u.ID"), condition, QString(), QString(), QString());
    const QString tables = QStringLiteral("tbl_user u") + QStringLiteral(" , (") + membersToKeep + QStringLiteral(") as x");
    return CDBStatement::update(tables,
                                QStringLiteral("u.SpaceID = 0, u.RegServerUserID = 0, u.GlobalID = '', u.UserType = 0, "
                                               "u.UserStatus = 0"),
                                QStringLiteral("u.ID = x.ID"));
}
} // namespace

QSqlQuery* CDBAPI::getPreparedUpdateUserForSpaceDeleteEntryQuery()
{
    return preparedQuery(eUpdateUserForSpaceDeleteEntryQuery, &userForSpaceDeleteText);
}

bool CDBAPI::deleteSpace(quint32 spaceID)
{
    typedef QSqlQuery* (CDBAPI::*TAccessor)();
    struct TStep
    {
        TAccessor accessor;
        const char* placeholder;
    };
    // The members are parked first, so that the deletion of the space's
    // members takes exactly those that were not kept.
    const TStep steps[] = {
        {&CDBAPI::getPreparedUpdateUserForSpaceDeleteEntryQuery, ":uSpaceID"},
        {&CDBAPI::getPreparedDeleteUsersInSpaceEntryQuery, ":uSpaceID"},
        {&CDBAPI::getPreparedDeleteSpaceEntryQuery, ":sID"},
        {&CDBAPI::getPreparedDeleteFileBySpaceIDEntryQuery, ":fSpaceID"},
        {&CDBAPI::getPreparedDeleteVersionBySpaceIDEntryQuery, ":vSpaceID"},
        {&CDBAPI::getPreparedDeleteParentVersionBySpaceIDEntryQuery, ":pvSpaceID"},
        {&CDBAPI::getPreparedDeleteEventInBySpaceIDEntryQuery, ":einSpaceID"},
        {&CDBAPI::getPreparedDeleteEventOutBySpaceIDEntryQuery, ":eoutSpaceID"},
        {&CDBAPI::getPreparedDeleteTransferDeleteBySpaceIDEntryQuery, ":tdelSpaceID"},
        {&CDBAPI::getPreparedDeleteTransferInBySpaceIDEntryQuery, ":tinSpaceID"},
        {&CDBAPI::getPreparedDeleteTransferOutBySpaceIDEntryQuery, ":toutSpaceID"},
        {&CDBAPI::getPreparedDeleteTransferLoadBySpaceIDEntryQuery, ":tloadSpaceID"},
        {&CDBAPI::getPreparedDeleteDeviceBySpaceIDEntryQuery, ":dSpaceID"},
        {&CDBAPI::getPreparedDeleteHistoryBySpaceIDEntryQuery, ":hSpaceID"},
        {&CDBAPI::getPreparedDeleteHistoryMetaBySpaceIDEntryQuery, ":hmSpaceID"},
        {&CDBAPI::getPreparedDeleteSpaceMetaBySpaceIDEntryQuery, ":smSpaceID"},
        {&CDBAPI::getPreparedDeleteLogPositionBySpaceIDEntryQuery, ":lpSpaceID"},
    };

    const bool ownTransaction = !m_Connection.isInTransaction();
    if (ownTransaction)
        m_Connection.beginTransaction();
    try {
        deleteNotificationMessagesBySpaceID(spaceID);
        for (const TStep& step : steps) {
            QSqlQuery* query = (this->*step.accessor)();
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
        if (ownTransaction)
            m_Connection.commitTransaction();
        return true;
    } catch (...) {
        if (ownTransaction && m_Connection.isInTransaction())
            m_Connection.rollbackTransaction();
        throw;
    }
}
