#pragma once

#include <QString>
#include <QtGlobal>

// The zero-byte stand-in a file has on disk while its content is not there:
// its name, and how one is told from a file of the user's.
class CSyncPlaceholder
{
public:
    static QString nameFor(const QString& name);
    static bool isPlaceholder(const QString& name, qint64 size);
};
