#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPI.h"

// The database access object of the space model's queries, as far as the
// transfer side asks them: whether an upload is queued, the versions of a
// message package, and the message downloads of one state.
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

    // Whether the upload queue holds a row of the space with that file.
    bool getTransferOutID(quint32 spaceID, const QString& file);
    // Appends the global ids of the space's versions that are LIKE the pattern,
    // ordered by their file's path; answers the number appended.
    int findVersionGlobalIDs(quint32 spaceID, const QString& pattern, QStringList& globalIDs);
    // Appends the message downloads in that state, in row order.
    bool getMessageDownloadsByStatus(int status, QList<TMessageDownload>& downloads);
};
