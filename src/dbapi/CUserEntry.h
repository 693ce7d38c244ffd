#pragma once

#include <QString>
#include <QtGlobal>

#include "KL2DataModules/CRightMap.h"
#include "dbapi/CFileTreeEntry.h"

// One member of a space (a tbl_user row); its space is the base's space id.
class CUserEntry : public CFileTreeEntry
{
public:
    CUserEntry();

    QString toString() const override;
    quint32 id() const override { return static_cast<quint32>(m_ID); }

    qint32 getID() const { return m_ID; }
    void setID(qint32 value) { m_ID = value; }
    quint32 getRegServerUserID() const { return m_RegServerUserID; }
    void setRegServerUserID(quint32 value) { m_RegServerUserID = value; }
    CRightMap::ERightFlags getRights() const { return m_Rights; }
    void setRights(CRightMap::ERightFlags value) { m_Rights = value; }
    // 0 active, 1 not registered, 2 invited, 3 declined, 4 left, 5 kicked,
    // 10 to 12 active with the last log-in within 24 h, 72 h, longer ago.
    qint32 getStatus() const { return m_Status; }
    void setStatus(qint32 value) { m_Status = value; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& value) { m_GlobalID = value; }
    QString getRegServerName() const { return m_RegServerName; }
    void setRegServerName(const QString& value) { m_RegServerName = value; }
    QString getUserName() const { return m_UserName; }
    void setUserName(const QString& value) { m_UserName = value; }
    bool isLocal() const { return m_Local; }
    void setLocal(bool value) { m_Local = value; }

private:
    qint32 m_ID = 0;
    quint32 m_RegServerUserID = 0;
    CRightMap::ERightFlags m_Rights = CRightMap::eNoRights;
    qint32 m_Status = 0;
    QString m_GlobalID = QStringLiteral("");
    QString m_RegServerName = QStringLiteral("");
    QString m_UserName = QStringLiteral("");
    bool m_Local = false;
};
