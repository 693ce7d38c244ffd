#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was moved into another folder under its name.
class CEventFileMoved : public CEventsFile
{
public:
    KL_EVENT_CLASS(CEventFileMoved)

    explicit CEventFileMoved(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    // The target folder's path and name, ending with "/".
    QString getNewPath() const { return locked(m_NewPath); }
    void setNewPath(const QString& newPath) { setLocked(m_NewPath, newPath); }
    QString getTargetParentFileId() const { return locked(m_TargetParentFileId); }
    void setTargetParentFileId(const QString& targetParentFileId)
    {
        setLocked(m_TargetParentFileId, targetParentFileId);
    }
    quint32 getTargetParentLocalID() const { return locked(m_TargetParentLocalID); }
    void setTargetParentLocalID(quint32 targetParentLocalID) { setLocked(m_TargetParentLocalID, targetParentLocalID); }

protected:
    CEventFileMoved(const CEventFileMoved& other) = default;
    KL_EVENT_FIELDS

    QString m_NewPath = QStringLiteral("");
    QString m_TargetParentFileId = QStringLiteral("");
    quint32 m_TargetParentLocalID = 0;
};
