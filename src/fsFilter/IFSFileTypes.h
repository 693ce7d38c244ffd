#pragma once

#include <QString>
#include <QStringList>

// Named file types, each with a list of extensions and at most one group.
// Lists of types or groups come in no defined order; a type's extension list
// keeps its order.
class IFSFileTypes
{
public:
    virtual ~IFSFileTypes() = default;

    // The distinct groups that hold a type; false when no type has a group.
    virtual bool getGroups(QStringList& groups) = 0;
    virtual bool getFileTypesOfGroup(const QString& group, QStringList& types) = 0;
    // False, leaving group untouched, when the type has none.
    virtual bool getGroupOfFileType(const QString& type, QString& group) = 0;
    // Every type that has an extension list.
    virtual bool getAllFileTypes(QStringList& types) = 0;
    virtual bool getExtensions(const QString& type, QStringList& extensions) = 0;
    // Whether the type has an extension list (its group is not consulted).
    virtual bool hasFileType(const QString& type) = 0;
    virtual bool hasGroup(const QString& group) = 0;
    virtual void setExtensions(const QString& type, const QStringList& extensions) = 0;
    // Appends without a duplicate check; always true.
    virtual bool addExtensions(const QString& type, const QStringList& extensions) = 0;
    // Removes the extension list; the group stays.
    virtual bool removeFileType(const QString& type) = 0;
    // Sets the type's group and replaces its extension list.
    virtual void setFileType(const QString& group, const QString& type, const QStringList& extensions) = 0;
    // Appends to a type of that group (or of none yet, which then joins it);
    // false and nothing changed for a type of another group.
    virtual bool addFileType(const QString& group, const QString& type, const QStringList& extensions) = 0;
    // Removes the extension lists of the group's types; their groups stay.
    virtual bool removeExtensionsOfGroup(const QString& group) = 0;
    virtual void setGroupOfFileType(const QString& type, const QString& group) = 0;
    // Removes the group from all its types; their extension lists stay.
    virtual bool removeGroup(const QString& group) = 0;
};
