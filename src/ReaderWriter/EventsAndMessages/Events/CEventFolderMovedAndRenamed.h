#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"

// A folder was moved and got a new name at once.
class CEventFolderMovedAndRenamed : public CEventFolderMoved
{
public:
    static constexpr quint8 kClassType = 12;
    static constexpr int kVersion = 1000;

    explicit CEventFolderMovedAndRenamed(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFolderMovedAndRenamed* clone() const override;

    QString getNewName() const;
    void setNewName(const QString& newName);

protected:
    CEventFolderMovedAndRenamed(const CEventFolderMovedAndRenamed& other);

    QString m_NewName = QStringLiteral("");
};
