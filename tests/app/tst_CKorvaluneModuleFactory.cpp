#include <QtTest>

#include "app/CKorvaluneModuleFactory.h"
#include "core/IFileSystemFilterModule.h"
#include "fsFilter/CFileSystemFilter.h"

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
};

QTEST_GUILESS_MAIN(tst_CKorvaluneModuleFactory)
#include "tst_CKorvaluneModuleFactory.moc"
