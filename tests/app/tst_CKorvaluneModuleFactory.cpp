#include <QtTest>

#include <memory>

#include "app/CKorvaluneModuleFactory.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "app/spaces/CSpaceDeleter.h"
#include "app/spaces/CSpaceDeleterThread.h"
#include "core/ISpaceDeleter.h"
#include "core/IFileSystemFilterModule.h"
#include "fsFilter/CFileSystemFilter.h"
#include "core/IScanTrigger.h"
#include "core/IScannerModule.h"
#include "scanner/CFileSystemScanner.h"
#include "app/CGenerateArchiveJob.h"
#include "archiver/CFileSystemArchiver.h"
#include "core/IArchiveJobGenerator.h"
#include "core/IArchiverModule.h"
#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "core/ISpaceQuery.h"
#include "archiveManager/CArchiveManager.h"
#include "core/IArchiveManagerModule.h"

// The program's module factory hands the supervisor the modules that exist.
class tst_CKorvaluneModuleFactory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Program;

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(m_Program.path())); }

    void fileSystemFilter()
    {
        CKorvaluneModuleFactory factory;
        IFileSystemFilterModule* filter = factory.getFileSystemFilter();
        QVERIFY(filter);
        QCOMPARE(filter, static_cast<IFileSystemFilterModule*>(CFileSystemFilter::instance()));
        QCOMPARE(factory.getFileSystemFilter(), filter);
        QVERIFY(filter->loadSpaceFilter(1, m_Program.path()));
        QVERIFY(filter->getFSFilterInfoProducer());
    }

    // The supervisor starts its watchers on the spaces the space list holds;
    // a disabled or deleted one is not active.
    void spaceQuery()
    {
        CExternalSpaceController* spaces = CExternalSpaceController::instance();
        CExternalSpaceController::TSpaceData usable;
        usable.globalID = QStringLiteral("G5");
        usable.rootPath = QStringLiteral("/s/five/");
        usable.rights = 1024;
        CExternalSpaceController::TSpaceData deleted = usable;
        deleted.deleted = true;
        CExternalSpaceController::TSpaceData disabled = usable;
        disabled.disabled = true;
        disabled.syncState = 1;
        spaces->setSpace(5, usable);
        spaces->setSpace(6, deleted);
        spaces->setSpace(7, disabled);

        CKorvaluneModuleFactory factory;
        ISpaceQuery* query = factory.getSpaceQuery();
        QVERIFY(query);
        QList<quint32> ids;
        QStringList roots;
        QStringList globalIDs;
        QVERIFY(query->getActiveSpaces(ids, roots, globalIDs));
        QCOMPARE(ids, QList<quint32>{5});
        QCOMPARE(roots, QStringList{"/s/five/"});
        QCOMPARE(query->getAllSpaceIDs(), (QList<quint32>{5, 6, 7}));
        CRightMap::ERightFlags rights = CRightMap::ERightFlags(0);
        QVERIFY(query->getRightsForSpace(5, rights));
        QCOMPARE(quint32(rights), 1024u);
        quint32 value = 0;
        QVERIFY(query->getDeletedForSpace(6, value));
        QCOMPARE(value, 1u);
        QVERIFY(query->getSpaceSyncStateForSpace(7, value));
        QCOMPARE(value, 1u);
        QVERIFY(!query->getDeletedForSpace(8, value));
        for (quint32 id : {5u, 6u, 7u})
            spaces->removeSpace(id);
    }

    // The supervisor observes the space roots through the one observer, and
    // the core deletes spaces with a new deleter on a new run-once thread.
    void spaceServices()
    {
        CKorvaluneModuleFactory factory;
        QCOMPARE(factory.getSpaceObserver(), static_cast<ISpaceObserverModule*>(CFSSpaceObserver::instance()));
        std::unique_ptr<ISpaceDeleter> deleter(factory.createSpaceDeleter());
        QVERIFY(dynamic_cast<CSpaceDeleter*>(deleter.get()));
        std::unique_ptr<CBasicThread> thread(factory.createSpaceDeleterThread());
        QVERIFY(qobject_cast<CSpaceDeleterThread*>(thread.get()));
        QCOMPARE(thread->getThreadName(), QStringLiteral("CSpaceDeleterThread"));
        QVERIFY(!thread->usesEventLoop());
    }

    // The scanner is one process-wide module; every trigger is a new object
    // the supervisor owns, attached to the scanner as a producer.
    void scannerAndTrigger()
    {
        CKorvaluneModuleFactory factory;
        IScannerModule* scanner = factory.getScanner();
        QVERIFY(scanner);
        QCOMPARE(scanner, static_cast<IScannerModule*>(CFileSystemScanner::instance()));
        QVERIFY(scanner->getScanJobConsumer());
        QScopedPointer<IScanTrigger> first(factory.createScanTrigger());
        QScopedPointer<IScanTrigger> second(factory.createScanTrigger());
        QVERIFY(first && second && first.data() != second.data());
        QVERIFY(scanner->registerScanJobProducer(first->getScanJobProducer()));
        QVERIFY(scanner->unregisterScanJobProducer(first->getScanJobProducer()));
    }

    // The archiver is one process-wide module, and the generator of forced
    // jobs is joined to its queues like any other producer of jobs.
    void archiverAndGenerator()
    {
        CKorvaluneModuleFactory factory;
        IArchiverModule* archiver = factory.getArchiver();
        QCOMPARE(archiver, static_cast<IArchiverModule*>(CFileSystemArchiver::instance()));
        QVERIFY(archiver->getArchiveJobConsumer());
        IArchiveJobGenerator* generator = factory.getArchiveJobGenerator();
        QCOMPARE(generator, static_cast<IArchiveJobGenerator*>(CGenerateArchiveJob::instance()));
        QVERIFY(generator->getArchiveJobProducer()->connectConsumer(archiver->getArchiveJobConsumer()));
        QVERIFY(generator->getArchiveJobProducer()->disconnectConsumer(archiver->getArchiveJobConsumer()));
    }

    // The supervisor drives the archive manager through its start and end
    // signals and hears its status and access requests.
    void archiveManager()
    {
        CKorvaluneModuleFactory factory;
        IArchiveManagerModule* manager = factory.getArchiveManager();
        QVERIFY(manager);
        QCOMPARE(manager, static_cast<IArchiveManagerModule*>(CArchiveManager::instance()));
        QObject* object = manager->getQObject();
        QVERIFY(object->metaObject()->indexOfSlot("startUp()") >= 0);
        QVERIFY(object->metaObject()->indexOfSlot("shutDown()") >= 0);
        QVERIFY(manager->getStatusInfoProducer());
        QVERIFY(manager->getArchiveManagerStatusProducer());
    }
};

QTEST_GUILESS_MAIN(tst_CKorvaluneModuleFactory)
#include "tst_CKorvaluneModuleFactory.moc"
