#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"

// A folder was moved and got a new name at once.
class CEventFolderMovedAndRenamed : public CEventFolderMoved
{
public:
    KL_EVENT_CLASS(CEventFolderMovedAndRenamed)

    explicit CEventFolderMovedAndRenamed(QObject* parent = nullptr)
        : CEventFolderMoved(parent)
    {
    }

    QString getNewName() const { return locked(m_NewName); }
    void setNewName(const QString& newName) { setLocked(m_NewName, newName); }

protected:
    CEventFolderMovedAndRenamed(const CEventFolderMovedAndRenamed& other) = default;
    KL_EVENT_FIELDS

    QString m_NewName = QStringLiteral("");
};
