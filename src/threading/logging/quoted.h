#pragma once

#include <QString>

// A name or a path in double quotes, as the log lines show them, so that
// leading or trailing blanks stay visible.
inline QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
