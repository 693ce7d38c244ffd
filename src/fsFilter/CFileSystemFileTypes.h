#pragma once

#include <QReadWriteLock>

#include "fsFilter/IFSFileTypes.h"
#include "threading/CSingleton.h"

class CFSFileTypes;

// The process-wide file types: loaded once from "default.ini" in the current
// folder when first used, then queried under the read lock and changed under
// the write lock from any thread. Without data (a failed load) every query
// answers false and every change is ignored.
class CFileSystemFileTypes : public IFSFileTypes, public CSingleton<CFileSystemFileTypes>
{
    friend class CSingleton<CFileSystemFileTypes>;

public:
    ~CFileSystemFileTypes() override;

    bool initialize();

    bool getGroups(QStringList& groups) override;
    bool getFileTypesOfGroup(const QString& group, QStringList& types) override;
    bool getGroupOfFileType(const QString& type, QString& group) override;
    bool getAllFileTypes(QStringList& types) override;
    bool getExtensions(const QString& type, QStringList& extensions) override;
    bool hasFileType(const QString& type) override;
    bool hasGroup(const QString& group) override;
    void setExtensions(const QString& type, const QStringList& extensions) override;
    bool addExtensions(const QString& type, const QStringList& extensions) override;
    bool removeFileType(const QString& type) override;
    void setFileType(const QString& group, const QString& type, const QStringList& extensions) override;
    bool addFileType(const QString& group, const QString& type, const QStringList& extensions) override;
    bool removeExtensionsOfGroup(const QString& group) override;
    void setGroupOfFileType(const QString& type, const QString& group) override;
    bool removeGroup(const QString& group) override;

private:
    CFileSystemFileTypes();

    QReadWriteLock m_Lock;
    CFSFileTypes* m_FileTypes;
};
