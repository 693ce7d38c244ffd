#include "KL2Interfaces/IArchiveCacheProgressInfoProducer.h"

#include <QObject>

#include "KL2Interfaces/IArchiveCacheProgressInfoConsumer.h"

QObject* IArchiveCacheProgressInfoProducer::getQObject()
{
    return nullptr;
}

bool IArchiveCacheProgressInfoProducer::connectConsumer(IArchiveCacheProgressInfoConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IArchiveCacheProgressInfoProducer::disconnectConsumer(IArchiveCacheProgressInfoConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IArchiveCacheProgressInfoProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(archiveProcessingStarted(void)), SLOT(onArchiveProcessingStarted(void)), Qt::AutoConnection, false},
        {SIGNAL(archiveProcessingFinished(void)), SLOT(onArchiveProcessingFinished(void)), Qt::AutoConnection, false},
        {SIGNAL(checkArchiveStarted(void)), SLOT(onCheckArchiveStarted(void)), Qt::AutoConnection, false},
        {SIGNAL(checkArchiveFinished(void)), SLOT(onCheckArchiveFinished(void)), Qt::AutoConnection, false},
        {SIGNAL(cleanUpFragmentsStarted(void)), SLOT(onCleanUpFragmentsStarted(void)), Qt::AutoConnection, false},
        {SIGNAL(cleanUpFragmentsFinished(void)), SLOT(onCleanUpFragmentsFinished(void)), Qt::AutoConnection, false},
        {SIGNAL(checkArchiveProgress(quint32, quint32, qint64)), SLOT(onCheckArchiveProgress(quint32, quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(cleanUpArchiveCacheStarted(qint64)), SLOT(onCleanUpArchiveCacheStarted(qint64)), Qt::AutoConnection, false},
        {SIGNAL(cleanUpArchiveCacheFinished(qint64)), SLOT(onCleanUpArchiveCacheFinished(qint64)), Qt::AutoConnection, false},
        {SIGNAL(cleanUpArchiveCacheProgress(quint32, quint32, qint64)), SLOT(onCleanUpArchiveCacheProgress(quint32, quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(scanArchiveStarted(quint32)), SLOT(onScanArchiveStarted(quint32)), Qt::AutoConnection, false},
        {SIGNAL(scanArchiveFinished(quint32)), SLOT(onScanArchiveFinished(quint32)), Qt::AutoConnection, false},
        {SIGNAL(moveArchiveStarted(quint32, qint64)), SLOT(onMoveArchiveStarted(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(moveArchiveFinished(quint32, qint64)), SLOT(onMoveArchiveFinished(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(moveArchiveProgress(quint32, quint32, quint32, qint64)), SLOT(onMoveArchiveProgress(quint32, quint32, quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(safeMoveArchiveStarted(quint32, qint64)), SLOT(onSafeMoveArchiveStarted(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(safeMoveArchiveFinished(quint32, qint64)), SLOT(onSafeMoveArchiveFinished(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(safeMoveArchiveProgress(quint32, quint32, quint32, qint64)), SLOT(onSafeMoveArchiveProgress(quint32, quint32, quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(exportArchiveStarted(quint32, qint64)), SLOT(onExportArchiveStarted(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(exportArchiveFinished(quint32, qint64)), SLOT(onExportArchiveFinished(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(exportArchiveProgress(quint32, quint32, quint32, qint64)), SLOT(onExportArchiveProgress(quint32, quint32, quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(importArchiveStarted(quint32, qint64)), SLOT(onImportArchiveStarted(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(importArchiveFinished(quint32, qint64)), SLOT(onImportArchiveFinished(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(importArchiveProgress(quint32, quint32, quint32, qint64)), SLOT(onImportArchiveProgress(quint32, quint32, quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(deleteArchiveStarted(quint32, qint64)), SLOT(onDeleteArchiveStarted(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(deleteArchiveFinished(quint32, qint64)), SLOT(onDeleteArchiveFinished(quint32, qint64)), Qt::AutoConnection, false},
        {SIGNAL(deleteArchiveProgress(quint32, quint32, quint32, qint64)), SLOT(onDeleteArchiveProgress(quint32, quint32, quint32, qint64)), Qt::AutoConnection, false},
    };
    return connections;
}

TArchiveFolderType IArchiveCacheProgressInfoProducer::toArchiveFolderType(quint32 value)
{
    return archiveFolderTypeOf(value);
}

QString IArchiveCacheProgressInfoProducer::archiveFolderName(TArchiveFolderType type)
{
    return archiveFolderTypeName(type);
}
