#include "fsFilter/CFSFileTypes.h"

#include <QSet>

bool CFSFileTypes::getGroups(QStringList& groups)
{
    groups.clear();
    if (m_GroupOfType.isEmpty())
        return false;
    const QList<QString> all = m_GroupOfType.values();
    groups = QSet<QString>(all.cbegin(), all.cend()).values();
    return true;
}

bool CFSFileTypes::getFileTypesOfGroup(const QString& group, QStringList& types)
{
    types.clear();
    for (auto it = m_GroupOfType.cbegin(); it != m_GroupOfType.cend(); ++it) {
        if (it.value() == group)
            types.append(it.key());
    }
    return !types.isEmpty();
}

bool CFSFileTypes::getGroupOfFileType(const QString& type, QString& group)
{
    const auto found = m_GroupOfType.constFind(type);
    if (found == m_GroupOfType.constEnd())
        return false;
    group = found.value();
    return true;
}

bool CFSFileTypes::getAllFileTypes(QStringList& types)
{
    types = m_TypeEntries.keys();
    return !types.isEmpty();
}

bool CFSFileTypes::getExtensions(const QString& type, QStringList& extensions)
{
    extensions.clear();
    const auto found = m_TypeEntries.constFind(type);
    if (found == m_TypeEntries.constEnd())
        return false;
    extensions = found.value();
    return true;
}

bool CFSFileTypes::hasFileType(const QString& type)
{
    return m_TypeEntries.contains(type);
}

bool CFSFileTypes::hasGroup(const QString& group)
{
    for (const QString& value : qAsConst(m_GroupOfType)) {
        if (value == group)
            return true;
    }
    return false;
}

void CFSFileTypes::setExtensions(const QString& type, const QStringList& extensions)
{
    m_TypeEntries.insert(type, extensions);
}

bool CFSFileTypes::addExtensions(const QString& type, const QStringList& extensions)
{
    m_TypeEntries[type] += extensions;
    return true;
}

bool CFSFileTypes::removeFileType(const QString& type)
{
    return m_TypeEntries.remove(type) > 0;
}

void CFSFileTypes::setFileType(const QString& group, const QString& type, const QStringList& extensions)
{
    setGroupOfFileType(type, group);
    setExtensions(type, extensions);
}

bool CFSFileTypes::addFileType(const QString& group, const QString& type, const QStringList& extensions)
{
    const auto found = m_GroupOfType.constFind(type);
    if (found != m_GroupOfType.constEnd() && found.value() != group)
        return false;
    if (found == m_GroupOfType.constEnd())
        m_GroupOfType.insert(type, group);
    return addExtensions(type, extensions);
}

bool CFSFileTypes::removeExtensionsOfGroup(const QString& group)
{
    QStringList types;
    getFileTypesOfGroup(group, types);
    bool removed = false;
    for (const QString& type : qAsConst(types))
        removed = (m_TypeEntries.remove(type) > 0) || removed;
    return removed;
}

void CFSFileTypes::setGroupOfFileType(const QString& type, const QString& group)
{
    m_GroupOfType.insert(type, group);
}

bool CFSFileTypes::removeGroup(const QString& group)
{
    bool removed = false;
    for (auto it = m_GroupOfType.begin(); it != m_GroupOfType.end();) {
        if (it.value() == group) {
            it = m_GroupOfType.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}
