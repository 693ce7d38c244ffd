#pragma once

#include <QString>
#include <QtGlobal>

#include "dbapi/CFileTreeEntry.h"

// One tbl_file row.
class CFileEntry : public CFileTreeEntry
{
public:
    QString toString() const override;
    quint32 id() const override { return m_ID; }

    quint32 getID() const { return m_ID; }
    void setID(quint32 value) { m_ID = value; }
    quint32 getSpaceID() const { return m_SpaceID; }
    void setSpaceID(quint32 value) { m_SpaceID = value; }
    QString getCreatorID() const { return m_CreatorID; }
    void setCreatorID(const QString& value) { m_CreatorID = value; }
    quint32 getCurrentVersionID() const { return m_CurrentVersionID; }
    void setCurrentVersionID(quint32 value) { m_CurrentVersionID = value; }
    QString getName() const { return m_Name; }
    void setName(const QString& value) { m_Name = value; }
    // The path of the folder that holds the entry, within the space.
    QString getPath() const { return m_Path; }
    void setPath(const QString& value) { m_Path = value; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& value) { m_GlobalID = value; }
    double getCreated() const { return m_Created; }
    void setCreated(double value) { m_Created = value; }
    double getTrashTime() const { return m_TrashTime; }
    void setTrashTime(double value) { m_TrashTime = value; }
    // Bit 1 directory, 2 in the waste basket, 4 conflicted.
    quint32 getFlags() const { return m_Flags; }
    void setFlags(quint32 value) { m_Flags = value; }

private:
    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    QString m_CreatorID = QStringLiteral("");
    quint32 m_CurrentVersionID = 0;
    QString m_Name = QStringLiteral("");
    QString m_Path = QStringLiteral("");
    QString m_GlobalID = QStringLiteral("");
    double m_Created = 0;
    double m_TrashTime = 0;
    quint32 m_Flags = 0;
};
