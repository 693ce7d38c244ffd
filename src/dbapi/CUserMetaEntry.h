#pragma once

#include <QString>
#include <QtGlobal>

#include "dbapi/CFileTreeEntry.h"

// One profile value of a member (a tbl_usermeta row).
class CUserMetaEntry : public CFileTreeEntry
{
public:
    QString toString() const override;
    quint32 id() const override { return m_ID; }

    quint32 getID() const { return m_ID; }
    void setID(quint32 value) { m_ID = value; }
    quint32 getUserID() const { return m_UserID; }
    void setUserID(quint32 value) { m_UserID = value; }
    quint32 getSpaceID() const { return m_SpaceID; }
    void setSpaceID(quint32 value) { m_SpaceID = value; }
    QString getType() const { return m_Type; }
    void setType(const QString& value) { m_Type = value; }
    QString getName() const { return m_Name; }
    void setName(const QString& value) { m_Name = value; }
    QString getValue() const { return m_Value; }
    void setValue(const QString& value) { m_Value = value; }

private:
    quint32 m_ID = 0;
    quint32 m_UserID = 0;
    quint32 m_SpaceID = 0;
    QString m_Type = QStringLiteral("");
    QString m_Name = QStringLiteral("");
    QString m_Value = QStringLiteral("");
};
