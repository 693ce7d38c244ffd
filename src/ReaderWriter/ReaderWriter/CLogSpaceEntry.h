#pragma once

#include <QString>

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"

// One polled space of a server: where its log was read to and what the
// current cycle knows of it. Copied freely; id 0 marks "not found".
class CLogSpaceEntry
{
public:
    CLogSpaceEntry() = default;
    CLogSpaceEntry(quint32 spaceID, const QString& logPosition, const CTransferUrl2& transferURL);
    virtual ~CLogSpaceEntry();
    CLogSpaceEntry(const CLogSpaceEntry&) = default;
    CLogSpaceEntry& operator=(const CLogSpaceEntry&) = default;

    CTransferUrl2 getTransferURL() const { return m_TransferURL; }
    void setLogPosition(const QString& position) { m_LogPosition = position; }

    quint32 m_SpaceID = 0;
    QString m_LogPosition;
    CTransferUrl2 m_TransferURL;
    bool m_PollAgain = true;
    bool m_Disabled = false;
    bool m_Failed = false;
    quint32 m_DepotID = 0;
    qint32 m_ServerStatus = 0;
};
