#include "fsapi/CFSOperations.h"

#include <QDir>
#include <exception>
#include <new>

#include "fsapi/CPathOperations.h"
#include "fsapi/linux/CLinuxFSOperations.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace

CFSOperations::CFSOperations()
    : m_Implementation(new (std::nothrow) CLinuxFSOperations())
{
}

CFSOperations::CFSOperations(IFSOperations* implementation)
    : m_Implementation(implementation)
{
}

CFSOperations::~CFSOperations()
{
    delete m_Implementation;
}

bool CFSOperations::isValidFilePath(const QString& path)
{
    return m_Implementation && m_Implementation->isValidFilePath(nativePath(path));
}

bool CFSOperations::isValidDirectoryPath(const QString& path)
{
    return m_Implementation && m_Implementation->isValidDirectoryPath(nativePath(path));
}

bool CFSOperations::fileExists(const QString& path)
{
    return m_Implementation && m_Implementation->fileExists(nativePath(path));
}

bool CFSOperations::directoryExists(const QString& path)
{
    return m_Implementation && m_Implementation->directoryExists(nativePath(path));
}

bool CFSOperations::safeExchangeFile(const QString& exchangeInFolder, const QString& exchangeOutFolder,
                                     const QString& targetFolder, const QString& exchangeSourceName,
                                     const QString& targetName, const QDateTime& created, const QDateTime& modified)
{
    return internalSafeExchangeFile(nativePath(exchangeInFolder), nativePath(exchangeOutFolder), nativePath(targetFolder),
                                    nativePath(exchangeSourceName), nativePath(targetName), created, modified);
}

bool CFSOperations::copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                             bool overwrite)
{
    return m_Implementation
           && m_Implementation->copyFile(nativePath(source), nativePath(target), createParents, reserved, overwrite);
}

bool CFSOperations::safeCopyFile(const QString& source, const QString& target, const QString& safePath,
                                 bool createParents, bool reserved, bool overwrite)
{
    return m_Implementation
           && m_Implementation->safeCopyFile(nativePath(source), nativePath(target), nativePath(safePath), createParents,
                                             reserved, overwrite);
}

bool CFSOperations::copyDirectory(const QString& source, const QString& target)
{
    return m_Implementation && m_Implementation->copyDirectory(nativePath(source), nativePath(target));
}

bool CFSOperations::createFile(const QString& path, const QDateTime& created, const QDateTime& modified,
                               const QDateTime& accessed, const quint32* attributes)
{
    return m_Implementation && m_Implementation->createFile(nativePath(path), created, modified, accessed, attributes);
}

bool CFSOperations::createDirectory(const QString& path, const QDateTime& created, const QDateTime& modified,
                                    const QDateTime& accessed, const quint32* attributes, bool force)
{
    return m_Implementation
           && m_Implementation->createDirectory(nativePath(path), created, modified, accessed, attributes, force);
}

bool CFSOperations::safeCreateDirectory(const QString& path, const QString& safePath, const QDateTime& created,
                                        const QDateTime& modified, const QDateTime& accessed,
                                        const quint32* attributes, bool force)
{
    return m_Implementation
           && m_Implementation->safeCreateDirectory(nativePath(path), nativePath(safePath), created, modified, accessed,
                                                    attributes, force);
}

bool CFSOperations::renameFile(const QString& source, const QString& target, bool overwrite)
{
    return m_Implementation && m_Implementation->renameFile(nativePath(source), nativePath(target), overwrite);
}

bool CFSOperations::safeRenameFile(const QString& source, const QString& target, const QString& safePath,
                                   bool overwrite)
{
    return m_Implementation
           && m_Implementation->safeRenameFile(nativePath(source), nativePath(target), nativePath(safePath), overwrite);
}

bool CFSOperations::renameDirectory(const QString& source, const QString& target)
{
    return m_Implementation && m_Implementation->renameDirectory(nativePath(source), nativePath(target));
}

bool CFSOperations::safeRenameDirectory(const QString& source, const QString& target, const QString& safePath)
{
    return m_Implementation
           && m_Implementation->safeRenameDirectory(nativePath(source), nativePath(target), nativePath(safePath));
}

bool CFSOperations::moveFile(const QString& source, const QString& target, bool createParents, bool overwrite)
{
    return m_Implementation && m_Implementation->moveFile(nativePath(source), nativePath(target), createParents, overwrite);
}

bool CFSOperations::safeMoveFile(const QString& source, const QString& target, const QString& safePath,
                                 bool createParents, bool overwrite)
{
    return m_Implementation
           && m_Implementation->safeMoveFile(nativePath(source), nativePath(target), nativePath(safePath), createParents,
                                             overwrite);
}

bool CFSOperations::moveDirectory(const QString& source, const QString& target, bool createParents)
{
    return m_Implementation && m_Implementation->moveDirectory(nativePath(source), nativePath(target), createParents);
}

bool CFSOperations::safeMoveDirectory(const QString& source, const QString& target, const QString& safePath,
                                      bool createParents)
{
    return m_Implementation
           && m_Implementation->safeMoveDirectory(nativePath(source), nativePath(target), nativePath(safePath), createParents);
}

bool CFSOperations::deleteFile(const QString& path, bool reserved)
{
    return m_Implementation && m_Implementation->deleteFile(nativePath(path), reserved);
}

bool CFSOperations::safeDeleteFile(const QString& path, const QString& safePath, bool reserved)
{
    return m_Implementation && m_Implementation->safeDeleteFile(nativePath(path), nativePath(safePath), reserved);
}

bool CFSOperations::deleteDirectory(const QString& path, bool recursive)
{
    return m_Implementation && m_Implementation->deleteDirectory(nativePath(path), recursive);
}

bool CFSOperations::safeDeleteDirectory(const QString& path, const QString& safePath, bool recursive)
{
    return m_Implementation && m_Implementation->safeDeleteDirectory(nativePath(path), nativePath(safePath), recursive);
}

bool CFSOperations::cleanDirectory(const QString& path, bool recursive)
{
    return m_Implementation && m_Implementation->cleanDirectory(nativePath(path), recursive);
}

bool CFSOperations::safeCleanDirectory(const QString& path, const QString& safePath, bool recursive)
{
    return m_Implementation && m_Implementation->safeCleanDirectory(nativePath(path), nativePath(safePath), recursive);
}

bool CFSOperations::setTimeStamps(const QString& path, const QDateTime& created, const QDateTime& modified,
                                  const QDateTime& accessed, bool reserved)
{
    return m_Implementation && m_Implementation->setTimeStamps(nativePath(path), created, modified, accessed, reserved);
}

bool CFSOperations::safeSetTimeStamps(const QString& path, const QString& safePath, const QDateTime& created,
                                      const QDateTime& modified, const QDateTime& accessed, bool isDirectory)
{
    return m_Implementation
           && m_Implementation->safeSetTimeStamps(nativePath(path), nativePath(safePath), created, modified, accessed,
                                                  isDirectory);
}

bool CFSOperations::setAttributes(const QString& path, const quint32* attributes)
{
    return m_Implementation && m_Implementation->setAttributes(nativePath(path), attributes);
}

bool CFSOperations::removeAttributes(const QString& path, const quint32* attributes)
{
    return m_Implementation && m_Implementation->removeAttributes(nativePath(path), attributes);
}

bool CFSOperations::getFSID(const QString& path, quint64& id)
{
    return m_Implementation && m_Implementation->getFSID(nativePath(path), id);
}

bool CFSOperations::getEntryStatus(const QString& path, quint64& id, qint64& size, QDateTime& modified,
                                   bool& isDirectory)
{
    return m_Implementation && m_Implementation->getEntryStatus(nativePath(path), id, size, modified, isDirectory);
}

bool CFSOperations::isSymbolicLink(const QString& path)
{
    return m_Implementation && m_Implementation->isSymbolicLink(path);
}

bool CFSOperations::canListDirectory(const QString& path, QString& reason)
{
    if (!m_Implementation) {
        reason = QStringLiteral("no file-system operations");
        return false;
    }
    return m_Implementation->canListDirectory(nativePath(path), reason);
}

bool CFSOperations::internalSafeExchangeFile(const QString& exchangeInFolder, const QString& exchangeOutFolder,
                                             const QString& targetFolder, const QString& exchangeSourceName,
                                             const QString& targetName, const QDateTime& /*created*/,
                                             const QDateTime& /*modified*/)
{
    if (!m_Implementation)
        return false;
    if (exchangeInFolder.isEmpty() || exchangeOutFolder.isEmpty() || targetFolder.isEmpty()
        || exchangeSourceName.isEmpty() || targetName.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        KL_CRITICAL << "XChgIn:" << quoted(exchangeInFolder) << "XChgOut:" << quoted(exchangeOutFolder)
                    << "XChgSrcName:" << quoted(exchangeSourceName);
        KL_CRITICAL << "OriginalPath:" << quoted(targetFolder) << "OriginalName:" << quoted(targetName);
        return false;
    }
    IFSOperations& operations = *m_Implementation;
    const QString target = CPathOperations::buildPath(targetFolder, targetName, QString(), true, false);
    const QString incoming = CPathOperations::buildPath(exchangeInFolder, exchangeSourceName, QString(), true, false);
    const QString parked = CPathOperations::buildPath(exchangeOutFolder, exchangeSourceName, QString(), true, false);
    const QString marker = CPathOperations::buildPath(target, QString(), QStringLiteral("korvalune"), true, false);
    return logAndRethrow(CFailureLog("internalSafeExchangeFile failed").describedBelow(), [&] {
        const bool markerExisted = operations.fileExists(marker);
        bool result = false;
        if (operations.fileExists(target)) {
            if (!operations.moveFile(target, parked, false, true))
                return false;
            bool placed = false;
            try {
                placed = operations.moveFile(incoming, target, false, true);
            } catch (CException*) {
                // The old content goes back before the failure is passed on.
                catchAndLog(QStringLiteral("restore ") + quoted(target),
                            [&] { operations.moveFile(parked, target, false, true); });
                throw;
            }
            if (!placed) {
                operations.moveFile(parked, target, false, true);
                return false;
            }
            result = operations.deleteFile(parked, false);
        } else {
            result = operations.moveFile(incoming, target, false, true);
        }
        if (markerExisted && result && operations.fileExists(marker))
            result = operations.deleteFile(marker, false);
        return result;
    });
}
