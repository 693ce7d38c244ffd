#pragma once

#include <QString>
#include <cstring>

// The system's text for an error number, as the log lines and messages show it.
inline QString fsErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
