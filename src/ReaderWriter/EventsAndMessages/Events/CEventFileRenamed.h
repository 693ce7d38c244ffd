#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file got a new name in its folder.
class CEventFileRenamed : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileRenamed)

    explicit CEventFileRenamed(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QString getNewFileName() const { return locked(m_NewFileName); }
    void setNewFileName(const QString& newFileName) { setLocked(m_NewFileName, newFileName); }

protected:
    CEventFileRenamed(const CEventFileRenamed& other) = default;
    KL_EVENT_FIELDS

    QString m_NewFileName = QStringLiteral("");
};
