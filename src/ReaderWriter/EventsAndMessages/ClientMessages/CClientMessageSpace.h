#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"

// The family base of the space messages. It is never written itself: asked for
// its class code it reports the programming error and answers 0, a code no reader accepts.
class CClientMessageSpace : public AClientMessage
{
public:
    CClientMessageSpace(const QString& globalId, int number, quint32 relatedSpace, QObject* parent = nullptr);
    explicit CClientMessageSpace(QObject* parent = nullptr);
    CClientMessageSpace(const CClientMessageSpace& other);

    quint8 getClassType() const override;
};
