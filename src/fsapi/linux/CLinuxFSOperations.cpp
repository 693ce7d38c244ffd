#include "fsapi/linux/CLinuxFSOperations.h"

#include <sys/stat.h>

#include "fsapi/FileSystemExceptions.h"
#include "threading/logging/createLogStream.h"

bool CLinuxFSOperations::fileExists(const QString& path)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    const QByteArray localPath = path.toLocal8Bit();
    struct stat status;
    if (::lstat(localPath.constData(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode)) {
        const QByteArray message = (path + QStringLiteral(" is a directory")).toLatin1();
        KL_THROW(Exceptions::FileSystemException, message.constData(), nullptr, -1, -1,
                 "Specified path is not a file");
    }
    return true;
}
