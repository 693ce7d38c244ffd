#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"

// A file was moved into another folder and got a new name there.
class CEventFileMovedAndRenamed : public CEventFileMoved
{
public:
    static constexpr quint8 kClassType = 7;
    static constexpr int kVersion = 1000;

    explicit CEventFileMovedAndRenamed(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileMovedAndRenamed* clone() const override;

    QString getNewName() const;
    void setNewName(const QString& newName);

protected:
    CEventFileMovedAndRenamed(const CEventFileMovedAndRenamed& other);

    QString m_NewName = QStringLiteral("");
};
