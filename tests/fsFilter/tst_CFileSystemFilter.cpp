#include <QtTest>

#include <QThread>

#include "CMessageCapture.h"
#include "KL2Interfaces/IFSFilterInfoConsumer.h"
#include "fsFilter/CFSFilterConfig.h"
#include "fsFilter/CFSPlatformFilter.h"
#include "fsFilter/CFileSystemFilter.h"

namespace
{
// A listener in the main thread that notes in which thread each report arrives.
class CFilterListener : public QObject, public IFSFilterInfoConsumer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }
    QList<quint32> m_Types;
    QList<QThread*> m_Threads;

public slots:
    void onPathFiltered(const quint32, const QString, const QString, const quint32 type) override
    {
        m_Types.append(type);
        m_Threads.append(QThread::currentThread());
    }
    void onPathInvalid(const quint32, const QString, const QString) override {}
};

void resetRegistry()
{
    delete CFileSystemFilter::instance();
    delete CFSFilterConfig::instance();
}
} // namespace

// The per-space filter registry and where it finds the default filter file.
class tst_CFileSystemFilter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Program;

private slots:
    void initTestCase() { QVERIFY(QDir::setCurrent(m_Program.path())); }
    void cleanup() { resetRegistry(); }

    void config()
    {
        CFSFilterConfig* config = CFSFilterConfig::instance();
        QCOMPARE(config->getBaseFolder(), QDir::currentPath() + QLatin1Char('/'));
        QCOMPARE(config->getFilterFolder(false), QStringLiteral("fsConfig/filter/"));
        QCOMPARE(config->getDefaultFilterFile(false), QStringLiteral("fsConfig/filter/default.ini"));
        QCOMPARE(config->getDefaultFilterFile(true), m_Program.path() + QStringLiteral("/fsConfig/filter/default.ini"));
        QCOMPARE(config->getSpaceFilterFile(5, true), config->getDefaultFilterFile(true));
    }

    void withoutFilterFile()
    {
        CMessageCapture capture;
        CFSFilter* filter = CFileSystemFilter::instance()->getDefaultFilter();
        QVERIFY(capture.contains(QStringLiteral("Error loading file system filter file:")));
        QVERIFY(capture.contains(QStringLiteral("failed to load default filter file ...")));
        CFSFilter builtIn;
        QCOMPARE(filter->getAllFileExcludes(), builtIn.getAllFileExcludes());
        QCOMPARE(filter->getAllModuleOptions(), builtIn.getAllModuleOptions());
        QVERIFY(dynamic_cast<CFSPlatformFilter*>(filter));
    }

    void withFilterFile()
    {
        QVERIFY(QDir().mkpath(QStringLiteral("fsConfig/filter")));
        QSettings file(QStringLiteral("fsConfig/filter/default.ini"), QSettings::IniFormat);
        file.setValue("files/excludes/1/file", "local.tmp");
        file.setValue("files/excludes/1/modules", 1);
        file.setValue("files/excludes/1/type", 5);
        file.setValue("files/excludes/size", 1);
        file.sync();
        CMessageCapture capture;
        CFileSystemFilter* registry = CFileSystemFilter::instance();
        QVERIFY(!capture.contains(QStringLiteral("failed to load default filter file")));
        QVERIFY(registry->loadSpaceFilter(4, QStringLiteral("/home/u/Space")));
        qint32 type = 0;
        QVERIFY(registry->getSpaceFilter(4)->isExcludedInSpace(CFSFilter::eWatcher, "/home/u/Space", "/home/u/Space/a",
                                                               "local.tmp", false, type));
        QCOMPARE(type, 5);
        QVERIFY(QFile::remove(QStringLiteral("fsConfig/filter/default.ini")));
    }

    void unknownSpace()
    {
        CFileSystemFilter* registry = CFileSystemFilter::instance();
        CMessageCapture capture;
        for (int call = 0; call < 2; ++call)
            QCOMPARE(registry->getSpaceFilter(99), registry->getDefaultFilter());
        QCOMPARE(capture.matching(QStringLiteral("no space filter found for spaceID 99")).size(), 2);
        QCOMPARE(capture.matching(QStringLiteral("using default filter ...")).size(), 2);
        QCOMPARE(registry->getDefaultFilter()->getSpaceID(), 0u);
    }

    // Modules keep the pointer: a second registration changes the content of
    // the same object.
    void registeringAgainKeepsTheObject()
    {
        CFileSystemFilter* registry = CFileSystemFilter::instance();
        QVERIFY(registry->loadSpaceFilter(3, QStringLiteral("/old")));
        CFSFilter* kept = registry->getSpaceFilter(3);
        kept->addFileExclude(CFSFilter::eWatcher, 5, QStringLiteral("stale"));
        QVERIFY(registry->loadSpaceFilter(3, QStringLiteral("/new")));
        QCOMPARE(registry->getSpaceFilter(3), kept);
        QCOMPARE(kept->getSpaceRootPath(), QStringLiteral("/new"));
        QCOMPARE(kept->getSpaceID(), 3u);
        QCOMPARE(kept->getFileExcludes(CFSFilter::eWatcher).size(), 6);
        QVERIFY(!registry->addSpaceFilter(3, nullptr));
        QVERIFY(registry->removeSpaceFilter(3));
        QVERIFY(!registry->removeSpaceFilter(3));
    }

    // A check in a worker thread reaches a listener of the registry in the
    // main thread, queued.
    void reportsReachListenersInTheMainThread()
    {
        CFileSystemFilter* registry = CFileSystemFilter::instance();
        QVERIFY(registry->loadSpaceFilter(8, QStringLiteral("/home/u/Space")));
        CFilterListener listener;
        QVERIFY(registry->getFSFilterInfoProducer()->connectConsumer(&listener));
        CFSFilter* filter = registry->getSpaceFilter(8);
        QThread* worker = QThread::create([filter] {
            qint32 type = 0;
            filter->isExcludedInSpace(CFSFilter::eArchiver, "/home/u/Space", "/home/u/Space/.Trash", "x", false, type);
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(listener.m_Types.size(), 1);
        QCOMPARE(listener.m_Types.first(), 2u);
        QCOMPARE(listener.m_Threads.first(), QThread::currentThread());
        QVERIFY(registry->getFSFilterInfoProducer()->disconnectConsumer(&listener));
    }

    void isTheSupervisorsFilterModule()
    {
        IFileSystemFilterModule* module = CFileSystemFilter::instance();
        QVERIFY(module->loadSpaceFilter(12, QStringLiteral("/s")));
        QCOMPARE(CFileSystemFilter::instance()->getSpaceFilter(12)->getSpaceRootPath(), QStringLiteral("/s"));
        QCOMPARE(module->getFSFilterInfoProducer()->getQObject(), static_cast<QObject*>(CFileSystemFilter::instance()));
    }
};

QTEST_GUILESS_MAIN(tst_CFileSystemFilter)
#include "tst_CFileSystemFilter.moc"
