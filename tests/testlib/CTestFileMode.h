#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// The permission bits of a file or folder as the system keeps them (0700,
// 0600 ...), -1 when there is nothing at the path. Links are not followed.
class CTestFileMode
{
public:
    static int of(const QString& path)
    {
        struct stat status;
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return -1;
        return int(status.st_mode & 07777);
    }
};
