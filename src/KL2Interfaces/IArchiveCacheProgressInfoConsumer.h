#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "KL2Interfaces/TArchiveFolderType.h"

class QObject;
class IArchiveCacheProgressInfoProducer;

// Progress of the archive cache worker's operations.
// The implementing class declares its overrides of these slots in its slots section.
class IArchiveCacheProgressInfoConsumer
{
public:
    IArchiveCacheProgressInfoConsumer() = default;
    virtual ~IArchiveCacheProgressInfoConsumer() = default;

    virtual void onArchiveProcessingStarted() = 0;
    virtual void onArchiveProcessingFinished() = 0;
    virtual void onCheckArchiveStarted() = 0;
    virtual void onCheckArchiveFinished() = 0;
    virtual void onCleanUpFragmentsStarted() = 0;
    virtual void onCleanUpFragmentsFinished() = 0;
    virtual void onCheckArchiveProgress(quint32 total, quint32 actual, qint64 bytes) = 0;
    virtual void onCleanUpArchiveCacheStarted(qint64 archiveSize) = 0;
    virtual void onCleanUpArchiveCacheFinished(qint64 archiveSize) = 0;
    virtual void onCleanUpArchiveCacheProgress(quint32 total, quint32 actual, qint64 bytes) = 0;
    virtual void onScanArchiveStarted(quint32 type) = 0;
    virtual void onScanArchiveFinished(quint32 type) = 0;
    virtual void onMoveArchiveStarted(quint32 type, qint64 size) = 0;
    virtual void onMoveArchiveFinished(quint32 type, qint64 size) = 0;
    virtual void onMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) = 0;
    virtual void onSafeMoveArchiveStarted(quint32 type, qint64 size) = 0;
    virtual void onSafeMoveArchiveFinished(quint32 type, qint64 size) = 0;
    virtual void onSafeMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) = 0;
    virtual void onExportArchiveStarted(quint32 type, qint64 size) = 0;
    virtual void onExportArchiveFinished(quint32 type, qint64 size) = 0;
    virtual void onExportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) = 0;
    virtual void onImportArchiveStarted(quint32 type, qint64 size) = 0;
    virtual void onImportArchiveFinished(quint32 type, qint64 size) = 0;
    virtual void onImportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) = 0;
    virtual void onDeleteArchiveStarted(quint32 type, qint64 size) = 0;
    virtual void onDeleteArchiveFinished(quint32 type, qint64 size) = 0;
    virtual void onDeleteArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IArchiveCacheProgressInfoProducer* producer);
    virtual bool disconnectProducer(IArchiveCacheProgressInfoProducer* producer);
    static TArchiveFolderType toArchiveFolderType(quint32 value);
    static QString archiveFolderName(TArchiveFolderType type);

protected:
    QList<IArchiveCacheProgressInfoProducer*> m_Producers;
};
