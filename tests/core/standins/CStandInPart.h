#pragma once

#include <QObject>

#include "IniFile/CBlobConverter.h"
#include "KL2Interfaces/IArchiveJobConsumer.h"
#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IFSFilterInfoProducer.h"
#include "KL2Interfaces/IFSNotificationConsumer.h"
#include "KL2Interfaces/IFSRuleEngineJobProducer.h"
#include "KL2Interfaces/IScanJobConsumer.h"
#include "KL2Interfaces/IScanJobProducer.h"

class CArchiveJob;
class CFSNotification;
class CFSRuleEngineJob;
class CFileSystemScanJob;

// One producer or consumer part of a stand-in module, named after its owner
// ("scanner.scanJobs"), so that the call log shows which part went where.
class CStandInPart : public QObject,
                     public IScanJobConsumer,
                     public IArchiveJobConsumer,
                     public IFSNotificationConsumer,
                     public IScanJobProducer,
                     public IArchiveJobProducer,
                     public IFSRuleEngineJobProducer,
                     public IFSFilterInfoProducer
{
    Q_OBJECT

public:
    explicit CStandInPart(const QString& name, QObject* parent = nullptr);

    QObject* getQObject() override { return this; }

public slots:
    void onNewFileSystemScanJob(CFileSystemScanJob* job) override;
    void onNewArchiveJob(CArchiveJob* job) override;
    void onNewFSNotification(CFSNotification* notification) override;

signals:
    void newFileSystemScanJob(CFileSystemScanJob* job);
    void newArchiveJob(CArchiveJob* job);
    void newFSRuleEngineJob(CFSRuleEngineJob* job);
    void pathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type);
    void pathInvalid(const quint32 spaceID, const QString path, const QString name);
};

// The log name of a part or of the supervisor behind an interface.
QString partName(QObject* object);

// The log name of the part behind an interface pointer, "null" for none.
template <class TPart>
QString partNameOf(TPart* part)
{
    return part ? partName(part->getQObject()) : QStringLiteral("null");
}
