#include "core/CWatchDogSpace.h"

#include <QStringList>

#include "KL2Interfaces/CModuleTypes.h"
#include "core/ISpaceQuery.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CWatchDogSpace::CWatchDogSpace()
    : CWatchDogSpace(0)
{
    // Only containers that need a default value construct one; a real record
    // always knows its space.
    criticalAssert("false", __FILE__, __LINE__);
}

CWatchDogSpace::CWatchDogSpace(quint32 spaceID)
    : m_LockedBy(0)
    , m_SpaceID(spaceID)
    , m_State(kInactive)
    , m_Modules(0)
{
}

CWatchDogSpace::CWatchDogSpace(const CWatchDogSpace& other)
    : m_LockedBy(other.m_LockedBy)
    , m_SpaceID(other.m_SpaceID)
    , m_State(other.m_State)
    , m_Modules(other.m_Modules)
{
}

CWatchDogSpace::~CWatchDogSpace() = default;

bool CWatchDogSpace::needsWatcher(ISpaceQuery* query, bool& known, bool logDetails) const
{
    known = false;
    quint32 syncState = 0;
    quint32 deleted = 0;
    CRightMap::ERightFlags rights = CRightMap::ERightFlags(0);
    if (!query || !query->getSpaceSyncStateForSpace(m_SpaceID, syncState)) {
        KL_CRITICAL << "Could not get SyncState for Space " << m_SpaceID;
        return false;
    }
    if (!query->getDeletedForSpace(m_SpaceID, deleted)) {
        KL_CRITICAL << "Could not get Deleted for Space " << m_SpaceID;
        return false;
    }
    if (!query->getRightsForSpace(m_SpaceID, rights)) {
        KL_CRITICAL << "Could not get local user rights for Space " << m_SpaceID;
        return false;
    }
    known = true;
    const qint32 fileChange = qint32(rights) & CRightMap::eFileChange;
    const bool checkWatcher = syncState != 1 && deleted == 0 && fileChange != 0;
    if (logDetails) {
        KL_DEBUG << "SpaceID:" << m_SpaceID << "syncState:" << syncState << "deleted:" << deleted
                 << "eFileChange:" << fileChange << "checkWatcher:" << (checkWatcher ? "true" : "false");
    }
    return checkWatcher;
}

bool CWatchDogSpace::isActive(ISpaceQuery* query, quint32 presentModules) const
{
    bool known = false;
    const bool checkWatcher = needsWatcher(query, known, false);
    if (!known)
        return false;
    quint32 required = kReadyModules & presentModules;
    if (checkWatcher)
        required |= CModuleTypes::eWatcher & presentModules;
    return (m_Modules & required) == required;
}

bool CWatchDogSpace::isRWDown(ISpaceQuery* query, quint32 presentModules) const
{
    bool known = false;
    const bool checkWatcher = needsWatcher(query, known, true);
    if (!known)
        return false;
    const quint32 required = kRWDownModules & presentModules;
    if ((m_Modules & required) != required)
        return false;
    if (m_Modules & CModuleTypes::eReaderWriter)
        return false;
    return !(checkWatcher && (m_Modules & CModuleTypes::eWatcher));
}

QString CWatchDogSpace::toLogString() const
{
    QStringList names;
    for (quint32 bit = 1; bit != 0 && bit <= m_Modules; bit <<= 1) {
        if (m_Modules & bit) {
            names << QLatin1Char('"') + CModuleTypes::moduleTypeName(CModuleTypes::toModuleType(bit)) +
                         QLatin1Char('"');
        }
    }
    QString text = QStringLiteral("%1:(%2)").arg(m_SpaceID).arg(names.join(QStringLiteral(", ")));
    if (m_LockedBy != 0) {
        text += QStringLiteral(" locked: ") +
                CModuleTypes::moduleTypeName(CModuleTypes::toModuleType(quint32(m_LockedBy)));
    }
    return text;
}
