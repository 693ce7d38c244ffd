#include "ReaderWriter/ReaderWriter/CEventRoute.h"

CEventRoute::ETarget CEventRoute::forClassCode(quint8 classCode)
{
    if ((classCode >= 1 && classCode <= 12) || classCode == 16 || (classCode >= 20 && classCode <= 26))
        return eSynchronizer;
    switch (classCode) {
    case 59:
    case 62:
    case 69:
    case 76:
        return eSynchronizer;
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 64:
    case 66:
    case 72:
        return eMemberConsumers;
    default:
        return eNowhere;
    }
}
