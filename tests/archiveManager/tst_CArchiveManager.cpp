#include <QtTest>

#include <QTemporaryDir>

#include "CWatchDogFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "archiveManager/CArchiveManager.h"

// The archive's folders below its base: computed from the base until the
// layout is made, remembered from then on.
class tst_CArchiveManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_First;
    QTemporaryDir m_Second;

    QString first() const { return m_First.path() + QLatin1Char('/'); }
    QString second() const { return m_Second.path() + QLatin1Char('/'); }

private slots:
    void initTestCase() { CWatchDogFixture::prepareProcessWithoutGui(); }

    // A base given without its final "/" still has the folders inside it.
    void baseWithoutSlashKeepsTheFoldersInside()
    {
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), m_First.path());
        QCOMPARE(CArchiveManager::getArchiveBasePath(false), first());
        QCOMPARE(CArchiveManager::getArchivPath(true, false), first() + QStringLiteral("archiv/"));
        QCOMPARE(CArchiveManager::getSpacePreArchivPath(17, true, true), first() + QStringLiteral("preArchiv/17/"));
        QVERIFY(QFileInfo(first() + QStringLiteral("preArchiv/17")).isDir());
    }

    void relativeForms_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("archive") << CArchiveManager::getArchivPath(false, false) << "archiv/";
        QTest::newRow("temp lies in the archive") << CArchiveManager::getTempPath(false, false) << "temp/";
        QTest::newRow("update lies in the archive") << CArchiveManager::getUpdatePath(false, false) << "update/";
        QTest::newRow("staging") << CArchiveManager::getSpacePreArchivPath(3, false, false) << "preArchiv/3/";
    }

    void relativeForms()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(relative, expected);
    }

    void blobFolders_data()
    {
        QTest::addColumn<QString>("blob");
        QTest::addColumn<QString>("folder");
        QTest::newRow("two characters") << "cdef09" << "archiv/AB12/CD/";
        QTest::newRow("one character") << "c" << "archiv/AB12/C/";
        QTest::newRow("no name") << "" << "archiv/AB12/";
    }

    void blobFolders()
    {
        QFETCH(QString, blob);
        QFETCH(QString, folder);
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), first());
        QCOMPARE(CArchiveManager::getBlobPath(QStringLiteral("ab12"), blob, true, false), first() + folder);
    }

    // After the layout is made the folders stay where it made them, however
    // the base setting changes, until the layout is made again.
    void layoutIsRememberedUntilMadeAgain()
    {
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), first());
        CArchiveManager::createArchiveFolders();
        for (const char* folder : {"archiv", "archiv/temp", "archiv/update", "preArchiv", "publish",
                                   "restoredVersions", "toDelete", "tmpCompare"})
            QVERIFY2(QFileInfo(first() + QLatin1String(folder)).isDir(), folder);
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), second());
        QCOMPARE(CArchiveManager::getArchivPath(true, false), first() + QStringLiteral("archiv/"));
        QCOMPARE(CArchiveManager::getTempPath(true, false), first() + QStringLiteral("archiv/temp/"));
        QCOMPARE(CArchiveManager::getSpacePreArchivPath(1, true, false), second() + QStringLiteral("preArchiv/1/"));
        CArchiveManager::createArchiveFolders();
        QCOMPARE(CArchiveManager::getArchivPath(true, false), second() + QStringLiteral("archiv/"));
        QVERIFY(QFileInfo(second() + QStringLiteral("tmpCompare")).isDir());
    }

    // The bound the clean-up reads is the one the user chose, also after a restart.
    void cacheBoundIsStoredAndReadBack()
    {
        CArchiveManager* manager = CArchiveManager::instance();
        manager->setCacheSizeLimit(1073741824);
        manager->setCacheEnabled(false);
        QCOMPARE(manager->getCacheSizeLimit(), qint64(1073741824));
        QVERIFY(!manager->isCacheEnabled());
        delete manager;
        CArchiveManager* restarted = CArchiveManager::instance();
        QCOMPARE(restarted->getCacheSizeLimit(), qint64(1073741824));
        QVERIFY(!restarted->isCacheEnabled());
        delete restarted;
        QCOMPARE(CArchiveManager::getArchiveSizeChoices().first(), qint64(-1));
    }
};

QTEST_GUILESS_MAIN(tst_CArchiveManager)
#include "tst_CArchiveManager.moc"
