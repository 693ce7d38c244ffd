#include "ReaderWriter/HostServerCom/CSlotManager.h"

#include <QMutexLocker>

#include "threading/logging/createLogStream.h"

CSlotManager::CSlotManager() = default;

CSlotManager::~CSlotManager() = default;

void CSlotManager::setMaxSlots(uint connections)
{
    QMutexLocker lock(&m_Mutex);
    m_Capacity = qint32(connections) - 1;
}

int CSlotManager::getFreeSlotCount() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Capacity - m_ActiveIDs.size();
}

int CSlotManager::getActiveSlotCount() const
{
    QMutexLocker lock(&m_Mutex);
    return m_ActiveIDs.size() - (m_ActiveIDs.contains(0) ? 1 : 0);
}

QSet<quint64> CSlotManager::getActiveIDs() const
{
    QMutexLocker lock(&m_Mutex);
    return m_ActiveIDs;
}

void CSlotManager::clear()
{
    QMutexLocker lock(&m_Mutex);
    m_ActiveIDs.clear();
}

void CSlotManager::getSlot(quint64 id)
{
    QMutexLocker lock(&m_Mutex);
    if (!m_ActiveIDs.contains(id)) {
        m_ActiveIDs.insert(id);
        return;
    }
    if (id != 0) {
        KL_CRITICAL << "ID " << id << " already exists: " << m_ActiveIDs;
    }
}

bool CSlotManager::getSlotIfFree(quint64 id)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << m_ActiveIDs;
    if (!m_ActiveIDs.contains(id)) {
        if (getFreeSlotCount() > 0) {
            m_ActiveIDs.insert(id);
            return true;
        }
        return false;
    }
    if (id != 0) {
        KL_CRITICAL << "ID " << id << " already exists: " << m_ActiveIDs;
        return false;
    }
    return getFreeSlotCount() >= 0;
}

void CSlotManager::releaseSlot(quint64 id)
{
    QMutexLocker lock(&m_Mutex);
    if (m_ActiveIDs.remove(id)) {
        emit activeSlotCountChanged();
        return;
    }
    if (id != 0) {
        KL_CRITICAL << "ID " << id << " does not exists: " << m_ActiveIDs;
    }
}
