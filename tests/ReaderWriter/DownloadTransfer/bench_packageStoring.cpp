#include <QtTest>

#include "CBenchSize.h"
#include "CMessagePackageBuilder.h"
#include "CTestDatabase.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/DownloadTransfer/CDownLoadMessageListener.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "cryptography/CEncryptionSettings.h"

// Prints how many packages of 1,000 events the download listener reads, stores
// and announces per second on a real database; asserts nothing about timing.
class bench_packageStoring : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("DEV-A"));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void packagesOfAThousandEventsPerSecond()
    {
        const int packages = int(CBenchSize::pick(5, 2));
        const int eventsPerPackage = int(CBenchSize::pick(1000, 50));
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray key;
        CExternalSpaceController::TSpaceData space;
        space.globalID = QStringLiteral("GS1");
        const QString folder = CGlobalData::instance()->getTransferInPath(true) + QStringLiteral("1/");
        QDir().mkpath(folder);
        for (int p = 0; p < packages; ++p) {
            CMessagePackageBuilder package(QStringLiteral("DEV-B"), QStringLiteral("PKG%1").arg(p));
            for (int i = 0; i < eventsPerPackage; ++i) {
                AEvent* event = (i % 2) ? static_cast<AEvent*>(new CEventFileRenamed()) : new CEventFolderCreated();
                event->setCreatorDeviceId(QStringLiteral("DEV-B"));
                event->setFileInfo(new CEventFileInfo());
                package.add(event);
            }
            const QByteArray file = package.build([&](const QByteArray& plain) {
                QByteArray blob;
                QByteArray iv;
                qint64 size = 0;
                converter.arrayToBlob(plain, blob, key, iv, size, true);
                return blob;
            });
            QFile out(folder + package.m_PackageID);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
            QVERIFY(m_Database.runSql(
                QStringLiteral("INSERT INTO kl2.tbl_transferin (ID, SpaceID, File, Status) VALUES (%1, 1, '%2', 42)")
                    .arg(p + 1)
                    .arg(package.m_PackageID)));
        }
        space.spaceKey = key;
        CExternalSpaceController::instance()->setSpace(1, space);
        // The sender is a device of the space.
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 2, 'DEV-B')")));
        CDownLoadMessageListener listener;
        QElapsedTimer timer;
        timer.start();
        for (int p = 0; p < packages; ++p)
            listener.onNewMessageFile(p + 1, 1, QStringLiteral("PKG%1").arg(p), false);
        const qint64 ms = qMax<qint64>(1, timer.elapsed());
        QString stored;
        m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin"), &stored);
        QCOMPARE(stored.trimmed().toInt(), packages * eventsPerPackage);
        qInfo("packages of %d events stored per second: %.2f (%lld events per second)", eventsPerPackage,
              packages * 1000.0 / ms, packages * eventsPerPackage * 1000LL / ms);
    }
};

QTEST_GUILESS_MAIN(bench_packageStoring)
#include "bench_packageStoring.moc"
