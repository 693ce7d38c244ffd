#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "core/IArchiveJobGenerator.h"
#include "fsapi/CFSOperations.h"
#include "threading/CSingleton.h"

class CArchiveJob;
class CDBFileSystemAPI;

// Turns a change the system already knows of, named by space, folder and
// name, into an archive job, as if the watcher had found it: the way to
// archive a file on request.
class CGenerateArchiveJob : public QObject,
                            public IArchiveJobProducer,
                            public IArchiveJobGenerator,
                            public CSingleton<CGenerateArchiveJob>
{
    Q_OBJECT
    friend class CSingleton<CGenerateArchiveJob>;

public:
    static constexpr quint32 kCreator = 8192;

    ~CGenerateArchiveJob() override;

    QObject* getQObject() override;
    IArchiveJobProducer* getArchiveJobProducer() override { return this; }

signals:
    void newArchiveJob(CArchiveJob* job);

public slots:
    void onDirectoryCreated(quint32 spaceID, const QString& path, const QString& name,
                            const QDateTime& timeStamp = QDateTime::currentDateTimeUtc(),
                            bool isScanAfterFailure = false, quint64 fsID = 0);
    void onDirectoryMovedCreated(quint32 spaceID, const QString& path, const QString& name,
                                 const QDateTime& timeStamp = QDateTime::currentDateTimeUtc(),
                                 bool isScanAfterFailure = false, quint64 fsID = 0);
    void onDirectoryDeleted(quint32 spaceID, const QString& path, const QString& name,
                            const QDateTime& timeStamp = QDateTime::currentDateTimeUtc(),
                            bool isScanAfterFailure = false);
    void onDiretoryMovedAndOrRenamed(quint32 spaceID, const QString& sourcePath, const QString& targetPath,
                                     const QString& sourceName, const QString& targetName,
                                     bool isScanAfterFailure = false, quint64 fsID = 0);
    void onFileCreated(quint32 spaceID, const QString& path, const QString& name,
                       const QDateTime& timeStamp = QDateTime::currentDateTimeUtc(), bool force = false,
                       bool isScanAfterFailure = false, quint64 fsID = 0);
    void onFileVersionCreated(quint32 spaceID, const QString& path, const QString& name,
                              const QDateTime& timeStamp = QDateTime::currentDateTimeUtc(), bool force = false,
                              bool isScanAfterFailure = false, quint64 recordedFSID = 0, quint64 fsID = 0);
    void onFileDeleted(quint32 spaceID, const QString& path, const QString& name,
                       const QDateTime& timeStamp = QDateTime::currentDateTimeUtc(), bool isScanAfterFailure = false);
    void onFileMovedAndOrRenamed(quint32 spaceID, const QString& sourcePath, const QString& targetPath,
                                 const QString& sourceName, const QString& targetName, bool isScanAfterFailure = false,
                                 quint64 fsID = 0);

protected:
    CGenerateArchiveJob();

private:
    quint64 lookUpFSID(quint32 spaceID, const QString& path, const QString& name);
    CDBFileSystemAPI* getDBFileSystemAPI();
    void emitJob(CArchiveJob* job, bool isScanAfterFailure);
    void movedAndOrRenamed(bool directory, quint32 spaceID, const QString& sourcePath, const QString& targetPath,
                           const QString& sourceName, const QString& targetName, bool isScanAfterFailure,
                           quint64 fsID);

    CDBFileSystemAPI* m_DBFileSystemAPI;
    CFSOperations m_FSOperations;
    QMutex m_Mutex;
};
