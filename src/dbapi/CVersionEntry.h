#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "dbapi/CFileTreeEntry.h"

// One version of a file as the version view shows it, with the numbers of
// its display parents and of the version it was cloned from.
class CVersionEntry : public CFileTreeEntry
{
public:
    QString toString() const override;
    quint32 id() const override { return m_ID; }

    quint32 getID() const { return m_ID; }
    void setID(quint32 value) { m_ID = value; }
    quint32 getSpaceID() const { return m_SpaceID; }
    void setSpaceID(quint32 value) { m_SpaceID = value; }
    quint32 getFileID() const { return m_FileID; }
    void setFileID(quint32 value) { m_FileID = value; }
    QString getCreatorID() const { return m_CreatorID; }
    void setCreatorID(const QString& value) { m_CreatorID = value; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& value) { m_GlobalID = value; }
    double getCreated() const { return m_Created; }
    void setCreated(double value) { m_Created = value; }
    quint64 getSize() const { return m_Size; }
    void setSize(quint64 value) { m_Size = value; }
    qint32 getVersionNumber() const { return m_VersionNumber; }
    void setVersionNumber(qint32 value) { m_VersionNumber = value; }
    // Bit 2 deleted, bit 8 content held in the local archive.
    quint32 getFlags() const { return m_Flags; }
    void setFlags(quint32 value) { m_Flags = value; }
    double getAddedToSpace() const { return m_AddedToSpace; }
    void setAddedToSpace(double value) { m_AddedToSpace = value; }
    QString getUserName() const { return m_UserName; }
    void setUserName(const QString& value) { m_UserName = value; }
    // Highest first.
    QList<qint32> getParentVersionNumbers() const { return m_ParentVersionNumbers; }
    void setParentVersionNumbers(const QList<qint32>& value) { m_ParentVersionNumbers = value; }
    qint32 getClonedFromVersionNumber() const { return m_ClonedFromVersionNumber; }
    void setClonedFromVersionNumber(qint32 value) { m_ClonedFromVersionNumber = value; }
    quint32 getCurrentVersionID() const { return m_CurrentVersionID; }
    void setCurrentVersionID(quint32 value) { m_CurrentVersionID = value; }
    quint32 getCurrentVersionInFSID() const { return m_CurrentVersionInFSID; }
    void setCurrentVersionInFSID(quint32 value) { m_CurrentVersionInFSID = value; }

private:
    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    quint32 m_FileID = 0;
    QString m_CreatorID = QStringLiteral("");
    QString m_GlobalID = QStringLiteral("");
    double m_Created = 0;
    quint64 m_Size = 0;
    qint32 m_VersionNumber = 0;
    quint32 m_Flags = 0;
    double m_AddedToSpace = 0;
    QString m_UserName;
    QList<qint32> m_ParentVersionNumbers;
    qint32 m_ClonedFromVersionNumber = 0;
    quint32 m_CurrentVersionID = 0;
    quint32 m_CurrentVersionInFSID = 0;
};
