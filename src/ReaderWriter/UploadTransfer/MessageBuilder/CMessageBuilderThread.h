#pragma once

#include <QAtomicInteger>

#include "threading/threads/CBasicThread.h"

// One builder pass per start: runs the builder handed to startThread over
// the space set before, then ends.
class CMessageBuilderThread : public CBasicThread
{
    Q_OBJECT

public:
    CMessageBuilderThread();

    void setSpaceID(quint32 spaceID) { m_SpaceID.storeRelease(spaceID); }
    quint32 getSpaceID() const { return m_SpaceID.loadAcquire(); }

protected:
    int runMethod() override;

private:
    QAtomicInteger<quint32> m_SpaceID {0};
};
