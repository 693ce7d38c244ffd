#pragma once

#include <QString>

// A statement, name or value in double quotes, as the log lines of the
// database layer show them.
inline QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
