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
