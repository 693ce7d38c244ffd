#pragma once

#include <QObject>

#include "threading/CSingleton.h"

// Relays the process-wide requests to synchronise now, their completion, and
// the request for a new balanced registration-server address between objects
// that do not know each other.
class CSwitchBoard : public QObject, public CSingleton<CSwitchBoard>
{
    Q_OBJECT

public:
    CSwitchBoard();

signals:
    void doSyncNow(bool);
    void doSyncNowDone();
    void doGetNewBalancedRegServerURL();
};
