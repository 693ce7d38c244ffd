#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPI.h"

class CSpaceEntry;

// The database access object of the space model's queries, as far as the
// transfer side and the start-up steps ask them: whether an upload is queued,
// the versions of a message package, the message downloads of one state, the
// spaces and their single-column changes.
class CDBSpaceModelAPI : public CDBAPI
{
public:
    // One row of the message-download queue.
    struct TMessageDownload
    {
        quint32 rowID = 0;
        quint32 spaceID = 0;
        QString file;
    };

    explicit CDBSpaceModelAPI(const QString& name);
    CDBSpaceModelAPI(const QString& name, const CDBConnectionSettings& settings);
    ~CDBSpaceModelAPI() override;

    void cleanUpRessources() override;

    // Whether the upload queue holds a row of the space with that file.
    bool getTransferOutID(quint32 spaceID, const QString& file);
    // Appends the global ids of the space's versions that are LIKE the pattern,
    // ordered by their file's path; answers the number appended.
    int findVersionGlobalIDs(quint32 spaceID, const QString& pattern, QStringList& globalIDs);
    // Appends the message downloads in that state, in row order.
    bool getMessageDownloadsByStatus(int status, QList<TMessageDownload>& downloads);

    // Every space with its root entry and the local user's member row, lowest
    // Priority first, then newest first; the caller owns the records appended.
    // The number appended.
    int getSpaces(QList<CSpaceEntry*>& spaces);
    // Every space with its root entry, without the local user's rights.
    int getSpacesWithoutUserInfo(QList<CSpaceEntry*>& spaces);
    // True when exactly one row was changed (a row that already holds the value counts).
    bool setSpaceStatus(quint32 spaceID, quint32 status);
    bool setSpaceError(quint32 spaceID, quint32 error);
    // True when the statement ran.
    bool setTransferEnabled(quint32 spaceID, bool enabled);

private:
    int readSpaces(QSqlQuery& query, QList<CSpaceEntry*>& spaces, bool withUserRights);
    bool updateSpaceColumn(QSqlQuery& query, const QString& column, quint32 spaceID, quint32 value);

    QSqlQuery m_SpacesQuery;
    QSqlQuery m_SpacesWithoutUserInfoQuery;
    QSqlQuery m_SetSpaceStatusQuery;
    QSqlQuery m_SetSpaceErrorQuery;
    QSqlQuery m_SetTransferEnabledQuery;
};
