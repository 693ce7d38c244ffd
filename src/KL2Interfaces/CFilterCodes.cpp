#include "KL2Interfaces/CFilterCodes.h"

qint32 CFilterCodes::toFilterType(quint32 value)
{
    const qint32 code = static_cast<qint32>(value);
    if ((code >= 1 && code <= 6) || code == -1 || code == -2)
        return code;
    return 0;
}
