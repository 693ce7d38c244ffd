#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_space. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBSpaceEntry : public Policy::SafeCloneable<CDBSpaceEntry, CDBEntry>
{
public:
    CDBSpaceEntry();
    CDBSpaceEntry(const CDBSpaceEntry& other) = default;
    CDBSpaceEntry& operator=(const CDBSpaceEntry& other) = default;
    ~CDBSpaceEntry() override;

    QVariant m_ID;
    QVariant m_LocalUser;
    QVariant m_SpaceOwner;
    QVariant m_PollInterval;
    QVariant m_Priority;
    QVariant m_SpaceVersion;
    QVariant m_LastSuccess;
    QVariant m_LastFailure;
    QVariant m_TransferEnabled;
    QVariant m_DownloadContent;
    QVariant m_SyncStatus;
    QVariant m_SpaceStatus;
    QVariant m_SpaceError;
    QVariant m_Deleted;
    QVariant m_VersionCount;
    QVariant m_DepotType;
    QVariant m_RestoreID;
    QVariant m_SpaceType;
    QVariant m_SpacePassword;
    QVariant m_GlobalID;
    QVariant m_MarkerID;
    QVariant m_DepotGlobalID;
    QVariant m_URL;
    QVariant m_LogPosition;
    QVariant m_SpaceName;
    QVariant m_OriginalName;
    QVariant m_LocalName;
    QVariant m_SpaceRoot;
    QVariant m_SpaceKey;
    QVariant m_DepotUserName;
    QVariant m_DepotPassword;
};
