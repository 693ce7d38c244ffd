#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include "KL2Interfaces/ISpaceObserverNotificationProducer.h"
#include "core/ISpaceObserverModule.h"
#include "system/linux/CFSSpaceObserverLinuxPrivate.h"
#include "threading/CSingleton.h"

class CDBAPI;
class CFileSystemFilter;
class IFSOperations;

// The register of the root folders of the spaces the system works on: which
// root belongs to a space, whether it is still on disk, and, when it has gone,
// whether the platform can find it again. Workers ask it before they touch a
// space's content, so that a renamed, moved or unmounted root is never read
// as a folder whose files were all deleted.
//
// Any thread may call it. The lock is not recursive: a consumer slot that
// runs directly in the emitting thread must not call back into the observer.
class CFSSpaceObserver : public QObject,
                         public ISpaceObserverNotificationProducer,
                         public ISpaceObserverModule,
                         public CSingleton<CFSSpaceObserver>
{
    Q_OBJECT
    friend class CSingleton<CFSSpaceObserver>;

public:
    ~CFSSpaceObserver() override;

    QObject* getQObject() override;

    bool getSpaceRootPathByID(quint32 spaceID, QString& rootPath) const;
    bool spaceRootPathExists(quint32 spaceID);
    bool spaceRootPathExists(const QString& rootPath);
    // rootPath: in the last known root, out the root the platform found.
    // The database object of the caller's thread is tried first.
    bool refreshSpaceRootPath(quint32 spaceID, QString& rootPath, CDBAPI* dbapi);
    bool refreshSpaceRootPath(const QString& oldRootPath, QString& newRootPath, CDBAPI* dbapi);

    bool registerSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer) override;
    bool unregisterSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer) override;

    // For tests: the disk is asked through these operations from now on
    // (taken over), so that a volume that goes away can be played.
    void setFSOperations(IFSOperations* operations);
    // For tests: the platform part that searches lost roots (taken over;
    // null restores the built-in one).
    void setPlatformPart(CFSSpaceObserverLinuxPrivate* platformPart);

public slots:
    bool addSpace(quint32 spaceID, const QString& rootPath) override;
    bool removeSpace(quint32 spaceID) override;

signals:
    void spaceRootPathChanged(quint32 spaceID, QString newSpaceRootPath, QString oldSpaceRootPath);
    void spaceRootPathLost(quint32 spaceID, QString lostSpaceRootPath);
    void invalidSpaceRootPath(quint32 spaceID, QString spaceRootPath);

private:
    CFSSpaceObserver();

    IFSOperations* getFSOperations();
    CDBAPI* getDBAPI();
    CFSSpaceObserverLinuxPrivate& platformPart();
    // Under the write lock.
    bool isValidSpaceRootPath(const QString& rootPath) const;
    bool storeRootPath(quint32 spaceID, const QString& rootPath, CDBAPI* dbapi);
    // Steps after the platform part was asked, under the write lock.
    bool refreshLocked(quint32 spaceID, const QString& oldRootPath, QString& rootPath, CDBAPI* dbapi);

    mutable QReadWriteLock m_Lock;
    QMutex m_CreationMutex;
    IFSOperations* m_FSOperations = nullptr;
    CDBAPI* m_DBAPI = nullptr;
    QMap<quint32, QString> m_SpaceRootPaths;
    CFSSpaceObserverLinuxPrivate m_Private;
    CFSSpaceObserverLinuxPrivate* m_TestPrivate = nullptr;
    CFileSystemFilter* m_FileSystemFilter;
};
