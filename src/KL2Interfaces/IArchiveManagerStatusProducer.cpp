#include "KL2Interfaces/IArchiveManagerStatusProducer.h"

#include <QObject>

#include "KL2Interfaces/IArchiveManagerStatusConsumer.h"

QObject* IArchiveManagerStatusProducer::getQObject()
{
    return nullptr;
}

bool IArchiveManagerStatusProducer::connectConsumer(IArchiveManagerStatusConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IArchiveManagerStatusProducer::disconnectConsumer(IArchiveManagerStatusConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IArchiveManagerStatusProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(doStopArchiveAccess()), SLOT(onStopArchiveAccess()), Qt::QueuedConnection, false},
        {SIGNAL(doStartArchiveAccess()), SLOT(onStartArchiveAccess()), Qt::QueuedConnection, false},
        {SIGNAL(doAbortStopArchiveAccess()), SLOT(onStopArchiveAccessAborted()), Qt::QueuedConnection, false},
        {SIGNAL(doStoppedArchiveAccess()), SLOT(onStoppedArchiveAccess()), Qt::AutoConnection, true},
    };
    return connections;
}
