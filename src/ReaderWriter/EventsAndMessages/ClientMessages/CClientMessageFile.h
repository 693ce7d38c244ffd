#pragma once

#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"

// The family base of the file, folder and version messages. It is never written itself: asked for
// its class code it reports the programming error and answers 0, a code no reader accepts.
class CClientMessageFile : public AClientMessage
{
    Q_OBJECT

public:
    CClientMessageFile(const QString& globalId, int number, quint32 relatedSpace, QObject* parent = nullptr);
    explicit CClientMessageFile(QObject* parent = nullptr);
    CClientMessageFile(const CClientMessageFile& other);

    quint8 getClassType() const override;
};
