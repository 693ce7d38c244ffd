#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "dbapi/CDBEntry.h"
#include "dbapi/CDBHistoryMetaEntry.h"
#include "dbapi/SafeCloneable.h"

// A history item: one tbl_history row with the space's local name, the
// creator's user name, its "MsgTxt" text and its other meta entries. The item
// owns its meta entries; a copy owns copies of them.
class CDBHistoryEntry : public Policy::SafeCloneable<CDBHistoryEntry, CDBEntry>
{
public:
    CDBHistoryEntry() = default;
    CDBHistoryEntry(const CDBHistoryEntry& other);
    CDBHistoryEntry& operator=(const CDBHistoryEntry& other);
    ~CDBHistoryEntry() override;

    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    QString m_CreatorID;
    quint32 m_Type = 0;
    QDateTime m_CreationTime; // UTC
    quint32 m_Flags = 0;
    quint32 m_FileID = 0;
    quint32 m_VersionID = 0;
    QString m_MsgTxt;
    QList<CDBHistoryMetaEntry*> m_MetaEntries;
    QString m_LocalName;
    QString m_UserName;

private:
    void copyMetaEntries(const QList<CDBHistoryMetaEntry*>& entries);
    void deleteMetaEntries();
};
