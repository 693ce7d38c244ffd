#include "dbapi/CDBFileSystemFailures.h"

#include <QByteArray>

#include "KL2DataModules/CExternalSpaceController.h"
#include "dbapi/CDBFileSystemException.h"
#include "fsapi/CPathOperations.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CDBFileSystemFailures::CDBFileSystemFailures(const QString& ownerName) : m_OwnerName(ownerName)
{
}

QString CDBFileSystemFailures::failureText(const char* pattern, const QString& first, const QString& second) const
{
    const QString text = QLatin1String(pattern);
    if (text.contains(QLatin1String("%3")))
        return text.arg(first, second, m_OwnerName);
    return text.arg(first, m_OwnerName);
}

void CDBFileSystemFailures::raiseFileSystemFailure(const char* origin, int line, const QString& message,
                                                   const char* details) const
{
    const QByteArray text = message.toLatin1();
    throw new Exceptions::CDBFileSystemException(origin, __FILE__, line, text.constData(), CCallStack(), nullptr, -1,
                                                 -1, details);
}

void CDBFileSystemFailures::raiseDirectoryExists(const char* origin, int line, const QString& path,
                                                 const QString& name) const
{
    const QByteArray text = failureText("Error: Directory %1%2 already exists. [%3]", path, name).toLatin1();
    throw new Exceptions::CDBDirectoryExists(origin, __FILE__, line, text.constData(), CCallStack(), nullptr, -1,
                                             -1, nullptr);
}

void CDBFileSystemFailures::raiseExistingVersion(const char* origin, quint32 versionID, quint32 currentVersionID,
                                                 quint32 currentVersionInFSID, const QString& path,
                                                 const QString& name) const
{
    if (versionID != currentVersionID) {
        KL_WARNING << "Version allready exists in database, but is not currentInDB --> skip !!!";
    } else if (versionID == currentVersionInFSID) {
        KL_WARNING << "Version allready exists in database, is currentInDB and currentInFS --> skip !!!";
    } else {
        KL_WARNING << "Version allready exists in database, is currentInDB but not currentInFS --> exchange Blob !!!";
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File version %1%2 is not yet exchanged. [%3]", path, name),
                               "The specified Version is not yet exchanged");
    }
    raiseFileSystemFailure(origin, __LINE__, failureText("Error: File version %1%2 already exists. [%3]", path, name),
                           "The specified Version already exists in Database");
}

void CDBFileSystemFailures::splitDirectoryPath(const char* origin, const QString& path, QString& parentPath,
                                               QString& parentName) const
{
    if (!CPathOperations::splitPath(path, parentPath, parentName, false, true))
        raiseFileSystemFailure(origin, __LINE__, failureText("Error splitting path %1. [%2]", path), nullptr);
}

void CDBFileSystemFailures::checkIncomingName(const char* origin, quint32 spaceID, const QString& path,
                                              const QString& name) const
{
    // The name becomes a path on this disk once the synchronizer applies the
    // change: "..", "/" or NUL from another member would lead it elsewhere.
    if (CSafePathComponent::isPlainName(name)) {
        QString root;
        CExternalSpaceController::instance()->getSpaceRootPathForSpace(spaceID, root);
        if (!CPathOperations::isPathTooLong(root, path, name, false))
            return;
    }
    KL_CRITICAL << origin << "refused name from incoming event" << quoted(path) << quoted(name);
    raiseFileSystemFailure(origin, __LINE__, failureText("Error creating path %1%2. [%3]", path, name),
                           "The specified Name is not valid");
}
