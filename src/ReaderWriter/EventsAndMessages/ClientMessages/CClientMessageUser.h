#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"

// The family base of the member messages. It is never written itself: asked for
// its class code it reports the programming error and answers 0, a code no reader accepts.
class CClientMessageUser : public AClientMessage
{
public:
    CClientMessageUser(const QString& globalId, int number, quint32 relatedSpace, QObject* parent = nullptr);
    explicit CClientMessageUser(QObject* parent = nullptr);
    CClientMessageUser(const CClientMessageUser& other);

    quint8 getClassType() const override;
};
