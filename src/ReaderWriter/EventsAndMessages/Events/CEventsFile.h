#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The base of every event about one file, folder or version of a space: the ids
// of what the event is about and of its parent folder, each as the machine-local
// row id and as the global id that all members share. The local ids are cleared
// before an event leaves the machine; the global ids travel.
class CEventsFile : public AEvent
{
    Q_OBJECT

public:
    explicit CEventsFile(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override;
    void clearLocalIDs() override;

    quint32 getLocalID() const;
    void setLocalID(quint32 localID);
    QString getFileId() const;
    void setFileId(const QString& fileId);
    QString getParentId() const;
    void setParentId(const QString& parentId);
    quint32 getParentLocalID() const;
    void setParentLocalID(quint32 parentLocalID);

protected:
    CEventsFile(const CEventsFile& other);

    quint32 m_LocalID = 0;
    QString m_FileId = QStringLiteral("");
    QString m_ParentId = QStringLiteral("");
    quint32 m_ParentLocalID = 0;
};
