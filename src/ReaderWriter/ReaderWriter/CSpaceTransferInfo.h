#pragma once

#include <QString>

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"

// What the job manager remembers of a space to address its transfers.
struct CSpaceTransferInfo
{
    quint32 spaceID = 0;
    CTransferUrl2 transferURL;
    bool transferEnabled = false;
    QString globalID;
};
