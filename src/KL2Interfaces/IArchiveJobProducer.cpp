#include "KL2Interfaces/IArchiveJobProducer.h"

#include <QObject>

#include "KL2Interfaces/IArchiveJobConsumer.h"

QObject* IArchiveJobProducer::getQObject()
{
    return nullptr;
}

bool IArchiveJobProducer::connectConsumer(IArchiveJobConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IArchiveJobProducer::disconnectConsumer(IArchiveJobConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IArchiveJobProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(newArchiveJob(CArchiveJob* )), SLOT(onNewArchiveJob(CArchiveJob* )), Qt::AutoConnection, false},
    };
    return connections;
}
