#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "dbapi/CDBAPIFrame.h"

class CDBApiFileEntryInfo;
class CDBApiVersionEntry;

// The statements of CDBListingsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_LISTING_STATEMENTS(X)                                                                                 \
    X(GetFileVersionsByGlobalID)                                                                                       \
    X(GetFileVersionByGlobalID)                                                                                        \
    X(GetFileVersionsByPath)                                                                                           \
    X(GetCurrentFileVersionByPath)                                                                                     \
    X(GetDirContentDirByPath)                                                                                          \
    X(GetDirByGlobalID)                                                                                                \
    X(GetALLDirsByGlobalSpaceID)                                                                                       \
    X(GetFileByGlobalID)                                                                                               \
    X(GetParentVersionEntryInfoByVersionID)                                                                            \
    X(GetVersionToDeleteByVersionLimit)

// The listings of the local socket API: files, directories and versions named
// by the global IDs of space, file and version, or by path.
class CDBListingsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_LISTING_STATEMENTS)

    // ---- listings ------------------------------------------------------------------------------------
    bool getFileVersionsByGlobalID(const QByteArray& fileGlobalID, const QByteArray& spaceGlobalID,
                                   QList<CDBApiVersionEntry>& versions);
    bool getFileVersionByGlobalID(const QByteArray& versionGlobalID, const QByteArray& fileGlobalID,
                                  const QByteArray& spaceGlobalID, CDBApiVersionEntry& version);
    bool getFileVersionsByPath(const QByteArray& spaceGlobalID, const QString& path, bool currentOnly,
                               QList<CDBApiVersionEntry>& versions);
    bool getDirContentDirsByPath(const QByteArray& spaceGlobalID, const QString& path,
                                 QList<CDBApiFileEntryInfo>& dirs);
    bool getDirByGlobalID(const QByteArray& spaceGlobalID, const QByteArray& dirGlobalID, CDBApiFileEntryInfo& dir);
    bool getAllDirsByGlobalSpaceID(const QByteArray& spaceGlobalID, QList<CDBApiFileEntryInfo>& dirs);
    bool getFileByGlobalID(const QByteArray& fileGlobalID, const QByteArray& spaceGlobalID, CDBApiFileEntryInfo& file);
    bool getParentVersionEntryInfoByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID,
                                              quint32& clonedVersionID, QList<quint32>& parentIDs,
                                              QList<quint32>& displayParentIDs);
    bool getVersionToDeleteByVersionLimit(quint32 spaceID, quint32 fileID, QByteArray& versionGlobalID);

protected:
    CDBListingsAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_LISTING_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
