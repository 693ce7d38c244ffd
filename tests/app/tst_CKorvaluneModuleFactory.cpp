#include <QtTest>

#include "app/CKorvaluneModuleFactory.h"
#include "core/IFileSystemFilterModule.h"
#include "fsFilter/CFileSystemFilter.h"
#include "core/IScanTrigger.h"
#include "core/IScannerModule.h"
#include "scanner/CFileSystemScanner.h"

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
};

QTEST_GUILESS_MAIN(tst_CKorvaluneModuleFactory)
#include "tst_CKorvaluneModuleFactory.moc"
