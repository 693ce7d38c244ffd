#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was taken out of the trash back into a folder.
class CEventFileUndeleted : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileUndeleted)

    explicit CEventFileUndeleted(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QString getNewPath() const { return locked(m_NewPath); }
    void setNewPath(const QString& newPath) { setLocked(m_NewPath, newPath); }
    QString getNewName() const { return locked(m_NewName); }
    void setNewName(const QString& newName) { setLocked(m_NewName, newName); }
    QString getTargetParentFileId() const { return locked(m_TargetParentFileId); }
    void setTargetParentFileId(const QString& targetParentFileId)
    {
        setLocked(m_TargetParentFileId, targetParentFileId);
    }
    quint32 getTargetParentLocalID() const { return locked(m_TargetParentLocalID); }
    void setTargetParentLocalID(quint32 targetParentLocalID) { setLocked(m_TargetParentLocalID, targetParentLocalID); }

protected:
    CEventFileUndeleted(const CEventFileUndeleted& other) = default;
    KL_EVENT_FIELDS

    QString m_NewPath = QStringLiteral("");
    QString m_NewName = QStringLiteral("");
    QString m_TargetParentFileId = QStringLiteral("");
    quint32 m_TargetParentLocalID = 0;
};
