#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "dbapi/CFileTreeEntry.h"

// One meta value of a version (a tbl_versionmeta row) with its creator's user name.
class CVersionMetaEntry : public CFileTreeEntry
{
public:
    QString toString() const override;
    quint32 id() const override { return m_ID; }

    quint32 getID() const { return m_ID; }
    void setID(quint32 value) { m_ID = value; }
    quint32 getSpaceID() const { return m_SpaceID; }
    void setSpaceID(quint32 value) { m_SpaceID = value; }
    quint32 getVersionID() const { return m_VersionID; }
    void setVersionID(quint32 value) { m_VersionID = value; }
    QString getType() const { return m_Type; }
    void setType(const QString& value) { m_Type = value; }
    QString getName() const { return m_Name; }
    void setName(const QString& value) { m_Name = value; }
    QString getValue() const { return m_Value; }
    void setValue(const QString& value) { m_Value = value; }
    QDateTime getCreated() const { return m_Created; }
    void setCreated(const QDateTime& value) { m_Created = value; }
    QString getCreatorID() const { return m_CreatorID; }
    void setCreatorID(const QString& value) { m_CreatorID = value; }
    QString getUserName() const { return m_UserName; }
    void setUserName(const QString& value) { m_UserName = value; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& value) { m_GlobalID = value; }

private:
    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    quint32 m_VersionID = 0;
    QString m_Type = QStringLiteral("");
    QString m_Name = QStringLiteral("");
    QString m_Value = QStringLiteral("");
    QDateTime m_Created;
    QString m_CreatorID = QStringLiteral("");
    QString m_UserName = QStringLiteral("");
    QString m_GlobalID = QStringLiteral("");
};
