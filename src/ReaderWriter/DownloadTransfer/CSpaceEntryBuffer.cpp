#include "ReaderWriter/DownloadTransfer/CSpaceEntryBuffer.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace
{
QMutex& decisionsMutex()
{
    static QMutex mutex;
    return mutex;
}

QMap<quint32, bool>& decisions()
{
    static QMap<quint32, bool> table;
    return table;
}
} // namespace

CSpaceEntryBuffer::CSpaceEntryBuffer(const QByteArray& markerID, const QString& userName, const QString& regServerName)
    : m_MarkerID(markerID)
    , m_UserName(userName)
    , m_RegServerName(regServerName)
{
}

bool CSpaceEntryBuffer::isOwnAccount(const QString& name, const QString& regServerName) const
{
    if (name.compare(m_UserName, Qt::CaseInsensitive) != 0)
        return false;
    // Equal user names on two registration servers are two accounts.
    return regServerName.isEmpty() || m_RegServerName.isEmpty()
           || regServerName.compare(m_RegServerName, Qt::CaseInsensitive) == 0;
}

void CSpaceEntryBuffer::onUserInvited(const QString& name, const QString& regServerName, unsigned int rights)
{
    if (!isOwnAccount(name, regServerName))
        return;
    m_NotAllowed = false;
    m_Rights = rights;
}

void CSpaceEntryBuffer::onUserJoined(const QString& name, const QString& regServerName, const QByteArray& globalUserID)
{
    if (!isOwnAccount(name, regServerName))
        return;
    m_NotAllowed = false;
    m_Data = globalUserID;
}

void CSpaceEntryBuffer::onUserKicked(const QString& name, const QString& regServerName)
{
    if (!isOwnAccount(name, regServerName))
        return;
    m_NotAllowed = true;
}

void CSpaceEntryBuffer::onUserRightsChanged(const QString& name, const QString& regServerName, unsigned int rights)
{
    if (!isOwnAccount(name, regServerName))
        return;
    m_Rights = rights;
}

bool CSpaceEntryBuffer::checkMarker(const QByteArray& markerID, unsigned int& rights, bool& allowed,
                                    QByteArray& data) const
{
    if (m_Rights != 0)
        rights = m_Rights;
    allowed = !m_NotAllowed;
    data = m_Data;
    return m_MarkerID == markerID;
}

bool CSpaceEntryBuffer::getDecision(quint32 spaceID, bool& joined)
{
    QMutexLocker locker(&decisionsMutex());
    const auto it = decisions().constFind(spaceID);
    if (it == decisions().constEnd())
        return false;
    joined = it.value();
    return true;
}

void CSpaceEntryBuffer::recordDecision(quint32 spaceID, bool joined)
{
    QMutexLocker locker(&decisionsMutex());
    if (!decisions().contains(spaceID))
        decisions().insert(spaceID, joined);
}
