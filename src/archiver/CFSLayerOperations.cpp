#include "archiver/CFSLayerOperations.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

bool CFSLayerOperations::getFSID(const QString& path, quint64& fsID)
{
    if (isInvalid())
        return false;
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    const QByteArray localPath = QFile::encodeName(QDir::toNativeSeparators(path));
    struct stat status;
    if (::lstat(localPath.constData(), &status) != 0) {
        const int error = errno;
        KL_CRITICAL << "failed to examine" << quoted(path) << error << std::strerror(error);
        return false;
    }
    fsID = quint64(status.st_ino);
    return true;
}
