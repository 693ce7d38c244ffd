#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The base of the error events for the history: made and used on this machine
// only, never sent and never created from a stream.
class CEventsError : public AEvent
{
    Q_OBJECT

public:
    explicit CEventsError(QObject* parent = nullptr)
        : AEvent(parent)
    {
    }

    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override { return refuseGroupClass(); }

    QString getErrorText() const { return m_ErrorText; }
    void setErrorText(const QString& errorText) { m_ErrorText = errorText; }

protected:
    CEventsError(const CEventsError& other) = default;
    KL_EVENT_FIELDS

    QString m_ErrorText = QStringLiteral("");
};
