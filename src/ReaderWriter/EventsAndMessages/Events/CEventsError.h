#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The base of the error events for the history: made and used on this machine
// only, never sent and never created from a stream.
class CEventsError : public AEvent
{
    Q_OBJECT

public:
    explicit CEventsError(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override;

    QString getErrorText() const;
    void setErrorText(const QString& errorText);

protected:
    CEventsError(const CEventsError& other);

    QString m_ErrorText = QStringLiteral("");
};
