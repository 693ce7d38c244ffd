#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "fsFilter/IFSFileTypes.h"

// The file-type data: two independent tables keyed by type name, compared
// exactly. A type may have extensions and no group, a group and no
// extensions, or both; a group exists only as some type's group. A group is
// removed completely by removeExtensionsOfGroup followed by removeGroup (the
// first finds the types through the assignments the second deletes). One
// thread at a time; sharing goes through the file-types registry.
class CFSFileTypes : public IFSFileTypes
{
public:
    CFSFileTypes() = default;
    CFSFileTypes(const CFSFileTypes& other) = default;
    CFSFileTypes& operator=(const CFSFileTypes& other) = default;
    ~CFSFileTypes() override = default;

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
    QHash<QString, QString> m_GroupOfType;
    QHash<QString, QStringList> m_TypeEntries;
};
