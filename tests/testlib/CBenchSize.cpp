#include "CBenchSize.h"

#include <QByteArray>
#include <QString>

bool CBenchSize::isShort()
{
    return !qEnvironmentVariableIsEmpty(kShortVariable) && qgetenv(kShortVariable) != "0";
}

qint64 CBenchSize::get(const char* variable, qint64 full, qint64 brief)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(variable).toLongLong(&ok);
    if (ok && value > 0)
        return value;
    return pick(full, brief);
}
