#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "dbapi/CFileTreeEntry.h"

// One row of a folder view or of the waste basket; `id` is its file row id.
class CPathEntry : public CFileTreeEntry
{
public:
    CPathEntry() = default;
    CPathEntry(const CPathEntry&) = default;
    // Takes over every field of the other row, so that a view refreshes the
    // row object it already holds for a file id.
    CPathEntry& operator=(const CPathEntry& other);

    QString toString() const override;
    quint32 id() const override { return m_ID; }

    QString getName() const { return m_Name; }
    void setName(const QString& value) { m_Name = value; }
    // 0 for a folder.
    quint64 getSize() const { return m_Size; }
    void setSize(quint64 value) { m_Size = value; }
    QString getPath() const { return m_Path; }
    void setPath(const QString& value) { m_Path = value; }
    QString getCreator() const { return m_Creator; }
    void setCreator(const QString& value) { m_Creator = value; }
    QDateTime getModifyTime() const { return m_ModifyTime; }
    void setModifyTime(const QDateTime& value) { m_ModifyTime = value; }
    bool isConflicted() const { return m_Conflicted; }
    void setConflicted(bool value) { m_Conflicted = value; }
    void setID(quint32 value) { m_ID = value; }
    bool isFile() const { return m_IsFile; }
    void setIsFile(bool value) { m_IsFile = value; }
    qint32 getVersionNumber() const { return m_VersionNumber; }
    void setVersionNumber(qint32 value) { m_VersionNumber = value; }
    bool isArchived() const { return m_Archived; }
    void setArchived(bool value) { m_Archived = value; }
    quint32 getCurrentVersionID() const { return m_CurrentVersionID; }
    void setCurrentVersionID(quint32 value) { m_CurrentVersionID = value; }
    quint32 getCurrentInFSVersionID() const { return m_CurrentInFSVersionID; }
    void setCurrentInFSVersionID(quint32 value) { m_CurrentInFSVersionID = value; }

private:
    QString m_Name = QStringLiteral("");
    quint64 m_Size = 0;
    QString m_Path = QStringLiteral("");
    QString m_Creator = QStringLiteral("");
    QDateTime m_ModifyTime;
    bool m_Conflicted = false;
    quint32 m_ID = 0;
    bool m_IsFile = false;
    qint32 m_VersionNumber = 0;
    bool m_Archived = false;
    quint32 m_CurrentVersionID = 0;
    quint32 m_CurrentInFSVersionID = 0;
};
