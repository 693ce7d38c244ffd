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
    explicit CEventsFile(QObject* parent = nullptr)
        : AEvent(parent)
    {
    }

    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override { return refuseGroupClass(); }
    void clearLocalIDs() override;

    quint32 getLocalID() const { return m_LocalID; }
    void setLocalID(quint32 localID) { setLocked(m_LocalID, localID); }
    QString getFileId() const { return m_FileId; }
    void setFileId(const QString& fileId) { setLocked(m_FileId, fileId); }
    QString getParentId() const { return m_ParentId; }
    void setParentId(const QString& parentId) { m_ParentId = parentId; }
    quint32 getParentLocalID() const { return m_ParentLocalID; }
    void setParentLocalID(quint32 parentLocalID) { setLocked(m_ParentLocalID, parentLocalID); }

protected:
    CEventsFile(const CEventsFile& other) = default;
    KL_EVENT_FIELDS

    quint32 m_LocalID = 0;
    QString m_FileId = QStringLiteral("");
    QString m_ParentId = QStringLiteral("");
    quint32 m_ParentLocalID = 0;
};
