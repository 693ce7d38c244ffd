#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <cerrno>
#include <cstring>

#include "fsapi/FileSystemExceptions.h"
#include "fsapi/linux/CLinuxFSOperations.h"

// The Linux operations, of which the N-th call of a chosen operation fails:
// it returns false (with errno set as a failing system call would) or throws.
// Tests run as root here, so refused permissions cannot be made by file modes.
class CFailingFSOperations : public CLinuxFSOperations
{
public:
    enum TFailure
    {
        eReturnFalse,
        eThrow
    };

    // call counts from 1; 0 makes every call fail. Several calls of one
    // operation may fail, each in its own way.
    void failOn(const QString& operation, int call, TFailure failure, int error = EXDEV)
    {
        m_Plan[operation].insert(call, {failure, error});
    }
    int calls(const QString& operation) const { return m_Calls.value(operation); }

    bool moveFile(const QString& source, const QString& target, bool createParents, bool overwrite) override
    {
        if (shouldFail("moveFile"))
            return fail("moveFile");
        return CLinuxFSOperations::moveFile(source, target, createParents, overwrite);
    }
    bool moveDirectory(const QString& source, const QString& target, bool createParents) override
    {
        if (shouldFail("moveDirectory"))
            return fail("moveDirectory");
        return CLinuxFSOperations::moveDirectory(source, target, createParents);
    }
    bool deleteFile(const QString& path, bool reserved) override
    {
        if (shouldFail("deleteFile"))
            return fail("deleteFile");
        return CLinuxFSOperations::deleteFile(path, reserved);
    }
    bool deleteDirectory(const QString& path, bool recursive) override
    {
        if (shouldFail("deleteDirectory"))
            return fail("deleteDirectory");
        return CLinuxFSOperations::deleteDirectory(path, recursive);
    }
    bool setTimeStamps(const QString& path, const QDateTime& created, const QDateTime& modified,
                       const QDateTime& accessed, bool reserved) override
    {
        if (shouldFail("setTimeStamps"))
            return fail("setTimeStamps");
        return CLinuxFSOperations::setTimeStamps(path, created, modified, accessed, reserved);
    }
    bool copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                  bool overwrite) override
    {
        if (shouldFail("copyFile"))
            return fail("copyFile");
        return CLinuxFSOperations::copyFile(source, target, createParents, reserved, overwrite);
    }

    bool canListDirectory(const QString& path, QString& reason) override
    {
        if (shouldFail("canListDirectory")) {
            fail("canListDirectory");
            reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return CLinuxFSOperations::canListDirectory(path, reason);
    }

private:
    bool shouldFail(const QString& operation)
    {
        const int call = ++m_Calls[operation];
        const QHash<int, QPair<TFailure, int>> plan = m_Plan.value(operation);
        if (plan.contains(call))
            m_Current = plan.value(call);
        else if (plan.contains(0))
            m_Current = plan.value(0);
        else
            return false;
        return true;
    }
    bool fail(const char* operation)
    {
        if (m_Current.first == eThrow)
            throw new Exceptions::FileSystemException(operation, __FILE__, __LINE__, "injected failure",
                                                      CCallStack());
        errno = m_Current.second;
        return false;
    }

    QHash<QString, QHash<int, QPair<TFailure, int>>> m_Plan;
    QHash<QString, int> m_Calls;
    QPair<TFailure, int> m_Current{eReturnFalse, 0};
};
