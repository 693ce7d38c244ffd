#pragma once

#include <QtGlobal>

// The module supervisor's record of one socket-API peer (one API configuration).
class CWatchDogPeer
{
public:
    enum TPeerState
    {
        eNotRunning = 0,
        eAborted = 1,
        eStarted = 2
    };

    CWatchDogPeer();
    explicit CWatchDogPeer(quint32 peerID);
    virtual ~CWatchDogPeer();

    quint32 m_PeerID;
    int m_State;
};
