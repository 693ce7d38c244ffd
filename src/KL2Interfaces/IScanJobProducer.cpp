#include "KL2Interfaces/IScanJobProducer.h"

#include <QObject>

#include "KL2Interfaces/IScanJobConsumer.h"

QObject* IScanJobProducer::getQObject()
{
    return nullptr;
}

bool IScanJobProducer::connectConsumer(IScanJobConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IScanJobProducer::disconnectConsumer(IScanJobConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IScanJobProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(newFileSystemScanJob(CFileSystemScanJob *)), SLOT(onNewFileSystemScanJob(CFileSystemScanJob *)), Qt::AutoConnection, false},
    };
    return connections;
}
