// Helpers the log writer's tests share: a thread that logs under its own
// name, and the lines of a written log file.
#pragma once

#include <QFile>
#include <QStringList>

#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

class CNamedLogger : public CBasicThread
{
public:
    CNamedLogger(const char* name, int lines)
        : CBasicThread(false, nullptr, name)
        , m_Lines(lines)
    {
    }

protected:
    int runMethod() override
    {
        for (int i = 0; i < m_Lines; ++i)
            KL_WARNING << "line" << i << "of" << getThreadName();
        return 0;
    }

private:
    int m_Lines;
};

inline QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
}

inline int countMatching(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const QString& line : lines)
        if (line.contains(text))
            ++count;
    return count;
}
