#include "core/CWatchDogPeer.h"

#include "threading/assertions/assertion.h"

CWatchDogPeer::CWatchDogPeer()
    : CWatchDogPeer(0)
{
    // Only containers that need a default value construct one.
    criticalAssert("false", __FILE__, __LINE__);
}

CWatchDogPeer::CWatchDogPeer(quint32 peerID)
    : m_PeerID(peerID)
    , m_State(eNotRunning)
{
}

CWatchDogPeer::~CWatchDogPeer() = default;
