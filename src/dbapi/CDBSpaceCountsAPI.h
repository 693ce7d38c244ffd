#pragma once

#include "dbapi/CDBAPIFrame.h"

// The statements of CDBSpaceCountsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_SPACE_COUNT_STATEMENTS(X)                                                                             \
    X(SpaceFileCountQuery)                                                                                             \
    X(SpaceDirCountQuery)                                                                                              \
    X(SpaceDeletedFileCountQuery)                                                                                      \
    X(SumSpaceDeletedFileSizeQuery)                                                                                    \
    X(SumSpaceSizeQuery)                                                                                               \
    X(SumAllSpaceSizeQuery)                                                                                            \
    X(SumFileSystemSizeQuery)

// The counts and sizes of a space, read from its file and version rows.
class CDBSpaceCountsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_SPACE_COUNT_STATEMENTS)

    // ---- all counts at once --------------------------------------------------------------------------
    bool getSpaceCountsAndSizes(quint32 spaceID, qint32& dirCount, qint32& fileCount, quint64& spaceSize,
                                quint64& fileSystemSize);

    // ---- counts and sizes ----------------------------------------------------------------------------
    qint32 getSpaceFileCount(quint32 spaceID);
    qint32 getSpaceDirCount(quint32 spaceID);
    qint32 getSpaceDeletedFileCount(quint32 spaceID);
    quint64 sumSpaceDeletedFileSize(quint32 spaceID);
    quint64 sumSpaceSize(quint32 spaceID);
    quint64 sumAllSpaceSize();
    quint64 sumFileSystemSize(quint32 spaceID);

protected:
    CDBSpaceCountsAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_SPACE_COUNT_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
