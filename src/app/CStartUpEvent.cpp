#include "app/CStartUpEvent.h"

#include "threading/logging/createLogStream.h"

CStartUpEvent::CStartUpEvent()
    : QEvent(QEvent::Type(kType))
{
}

CStartUpEvent::~CStartUpEvent() = default;

CStartUpEventListener::CStartUpEventListener(QObject* parent)
    : QObject(parent)
{
}

CStartUpEventListener::~CStartUpEventListener() = default;

bool CStartUpEventListener::event(QEvent* event)
{
    if (event && event->type() == QEvent::Type(CStartUpEvent::kType)) {
        KL_DEBUG << "received StartUpEvent ...";
        emit receivedStartUpEvent();
        return true;
    }
    // Queued calls and deferred deletes still reach the object.
    return QObject::event(event);
}
