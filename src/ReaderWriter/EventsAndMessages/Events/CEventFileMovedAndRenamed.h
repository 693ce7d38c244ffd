#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"

// A file was moved into another folder and got a new name there.
class CEventFileMovedAndRenamed : public CEventFileMoved
{
public:
    KL_EVENT_CLASS(CEventFileMovedAndRenamed)

    explicit CEventFileMovedAndRenamed(QObject* parent = nullptr)
        : CEventFileMoved(parent)
    {
    }

    QString getNewName() const { return locked(m_NewName); }
    void setNewName(const QString& newName) { setLocked(m_NewName, newName); }

protected:
    CEventFileMovedAndRenamed(const CEventFileMovedAndRenamed& other) = default;
    KL_EVENT_FIELDS

    QString m_NewName = QStringLiteral("");
};
