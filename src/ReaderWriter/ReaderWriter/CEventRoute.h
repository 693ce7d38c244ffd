#pragma once

#include <QtGlobal>

// Where an incoming event goes by its class code: file, folder and version
// changes to the synchronizer, member changes to whoever follows members.
// Codes of local-only or unknown classes go nowhere.
class CEventRoute
{
public:
    enum ETarget
    {
        eNowhere,
        eSynchronizer,
        eMemberConsumers
    };

    static ETarget forClassCode(quint8 classCode);
};
