// The local deletion of a space: exactly its rows, folders and meta files go,
// nothing of a space with a similar name, root or id; a run can be stopped
// between steps and resumed; paths made from outside names stay inside
// their folders.

#include <QtTest>

#include <functional>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CSpaceCookieFile.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "app/spaces/CSpaceDeleter.h"
#include "app/spaces/CSpaceDeleterThread.h"
#include "archiveManager/CArchiveManager.h"
#include "fsapi/CFSOperations.h"

namespace
{
constexpr quint32 kSpace = 7;
constexpr quint32 kOther = 17;
const QString kDevice = QStringLiteral("DEVICE-OWN");

// Tables whose rows belong to a space by their SpaceID, with the columns a row needs.
const QStringList kSpaceTables = {
    "tbl_file (SpaceID, Name, Path) VALUES (%1, 'a.txt', '/')",
    "tbl_version (SpaceID, FileID) VALUES (%1, 1)",
    "tbl_parentversion (SpaceID, FileID) VALUES (%1, 1)",
    "tbl_versionmeta (SpaceID) VALUES (%1)",
    "tbl_filemeta (SpaceID, FileID) VALUES (%1, 1)",
    "tbl_usermeta (UserID, SpaceID) VALUES (1, %1)",
    "tbl_device (SpaceID) VALUES (%1)",
    "tbl_spacemeta (SpaceID) VALUES (%1)",
    "tbl_eventin (SpaceID) VALUES (%1)",
    "tbl_eventout (SpaceID) VALUES (%1)",
    "tbl_transferin (SpaceID, File, Status) VALUES (%1, 'f', 0)",
    "tbl_transferout (SpaceID) VALUES (%1)",
    "tbl_transferload (SpaceID, GlobalID) VALUES (%1, 'g')",
    "tbl_transferdelete (SpaceID) VALUES (%1)",
    "tbl_logposition (SpaceID) VALUES (%1)",
    "tbl_notificationmessage (SpaceID) VALUES (%1)",
    "tbl_history (SpaceID) VALUES (%1)",
};

// Removal of folders fails as on a folder the user cannot change.
class CStubbornFolders : public CFSOperations
{
public:
    bool deleteDirectory(const QString&, bool) override { return false; }
};

void writeFile(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("contents");
}
} // namespace

class tst_CSpaceDeleter : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QString m_Disk;
    QString m_Default;
    QString m_Root;
    QString m_OtherRoot;
    QString m_Outside;

    QString tableName(const QString& insert) const { return insert.section(QLatin1Char(' '), 0, 0); }

    // The number of rows of the space in every table, as one text.
    QString rowsOf(quint32 id) const
    {
        QString sql = QStringLiteral("SELECT CONCAT_WS(',', (SELECT COUNT(*) FROM kl2.tbl_space WHERE ID = %1)").arg(id);
        for (const QString& insert : kSpaceTables)
            sql += QStringLiteral(", (SELECT COUNT(*) FROM kl2.%1 WHERE SpaceID = %2)").arg(tableName(insert)).arg(id);
        return single(m_Database, sql + QLatin1Char(')'));
    }

    void addSpaceRows(quint32 id, const QString& name, const QString& globalID, const QString& rootPath)
    {
        QString sql = QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID, SpaceRoot) VALUES "
                                     "(%1, '%2', '%3', '%4');")
                          .arg(id)
                          .arg(name, globalID, rootPath);
        for (const QString& insert : kSpaceTables)
            sql += QStringLiteral("INSERT INTO kl2.") + insert.arg(id) + QLatin1Char(';');
        QVERIFY(m_Database.runSql(sql));
        CExternalSpaceController::TSpaceData data;
        data.globalID = globalID;
        data.spaceKey = "key";
        data.rootPath = rootPath;
        data.spaceURL = QStringLiteral("davs://depot.example/dav/%1").arg(globalID);
        CExternalSpaceController::instance()->setSpace(id, data);
    }

    void addFolders(quint32 id, const QString& globalID, const QString& rootPath)
    {
        writeFile(rootPath + QStringLiteral("report.txt"));
        writeFile(rootPath + QStringLiteral(".korvalune/xchangeIn/part"));
        writeFile(CArchiveManager::getArchivPath(true, true) + globalID + QStringLiteral("/AB/blob"));
        writeFile(CArchiveManager::getSpacePreArchivPath(id, true, true) + QStringLiteral("staged"));
        writeFile(CGlobalData::instance()->getTransferInFolder(id, true) + QStringLiteral("in"));
        writeFile(CGlobalData::instance()->getTransferOutFolder(id, true) + QStringLiteral("out"));
    }

    void writeCookies(const QString& rootPath, const QStringList& devices, const QString& globalID)
    {
        CSpaceCookieFile cookies(rootPath + QStringLiteral(".korvalune/.korvalune.spacecookie"));
        int n = 0;
        quint32 id = 0;
        for (const QString& device : devices) {
            CSpaceCookie cookie;
            cookie.setID(++id);
            cookie.setGlobalDeviceID(device);
            cookie.setGlobalSpaceID(device == kDevice ? globalID : globalID + QString::number(++n));
            cookie.setCreated(QDateTime::currentDateTimeUtc());
            QVERIFY(cookies.addCookie(cookie));
        }
        QVERIFY(cookies.saveFile());
    }

    int cookieCount(const QString& rootPath)
    {
        CSpaceCookieFile cookies(rootPath + QStringLiteral(".korvalune/.korvalune.spacecookie"));
        return cookies.loadFile() ? cookies.getCookieCount() : -1;
    }

    // Runs the prepared deleter on its own thread and waits for its end.
    void run(CSpaceDeleter& deleter, QList<QVariantList>& finished)
    {
        CSpaceDeleterThread thread;
        QSignalSpy spy(&deleter, &CSpaceDeleter::finished);
        QVERIFY(thread.startThread(&deleter));
        QVERIFY(spy.wait(20000) || spy.count() == 1);
        QVERIFY(thread.wait(20000));
        QCOMPARE(deleter.thread(), QThread::currentThread());
        QCOMPARE(spy.count(), 1);
        finished = spy;
    }

    void otherSpaceUntouched()
    {
        QVERIFY(QFileInfo::exists(m_OtherRoot + QStringLiteral("report.txt")));
        QVERIFY(QFileInfo::exists(m_OtherRoot + QStringLiteral(".korvalune/xchangeIn/part")));
        QCOMPARE(cookieCount(m_OtherRoot), 1);
        QVERIFY(QFileInfo::exists(CArchiveManager::getArchivPath(true, false) + QStringLiteral("GIDSEVENB/AB/blob")));
        QVERIFY(QFileInfo::exists(CArchiveManager::getSpacePreArchivPath(kOther, true, false) + QStringLiteral("staged")));
        QVERIFY(QFileInfo::exists(CGlobalData::instance()->getTransferInFolder(kOther, true) + QStringLiteral("in")));
        QVERIFY(QFileInfo::exists(CGlobalData::instance()->getTransferOutFolder(kOther, true) + QStringLiteral("out")));
        QCOMPARE(rowsOf(kOther), QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"));
        QVERIFY(QFileInfo::exists(m_Outside + QStringLiteral("keep.txt")));
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Home.path()));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CGlobalData::instance()->setGlobalDeviceID(kDevice);
        m_Disk = m_Home.path() + QStringLiteral("/disk/");
        m_Default = m_Disk + QStringLiteral("default/");
        CIniFileSettings::instance()->setDefaultSpacesFolder(m_Default);
    }

    void cleanupTestCase() { m_Database.stop(); }

    // Space 7 "Projects" lies outside the default spaces folder, which links
    // to it; space 17 "Projects2" lies inside it, its root and its global id
    // beginning like those of space 7.
    void init()
    {
        CSpaceDeleter::setUserQuestions(CSpaceDeleter::TUserQuestions());
        QVERIFY(m_Database.clearTables());
        QDir(m_Disk).removeRecursively();
        QDir(CGlobalData::instance()->getDataPath()).removeRecursively();
        QDir(CGlobalData::instance()->getUserDataPath() + QStringLiteral("transferIn")).removeRecursively();
        QDir(CGlobalData::instance()->getUserDataPath() + QStringLiteral("transferOut")).removeRecursively();
        QVERIFY(QDir().mkpath(m_Default));
        m_Root = m_Disk + QStringLiteral("elsewhere/Projects/");
        m_OtherRoot = m_Default + QStringLiteral("Projects2/");
        m_Outside = m_Disk + QStringLiteral("outside/");
        addSpaceRows(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root);
        addSpaceRows(kOther, QStringLiteral("Projects2"), QStringLiteral("GIDSEVENB"), m_OtherRoot);
        addFolders(kSpace, QStringLiteral("GIDSEVEN"), m_Root);
        addFolders(kOther, QStringLiteral("GIDSEVENB"), m_OtherRoot);
        writeCookies(m_Root, {kDevice}, QStringLiteral("GIDSEVEN"));
        writeCookies(m_OtherRoot, {kDevice}, QStringLiteral("GIDSEVENB"));
        QVERIFY(QFile::link(QDir::cleanPath(m_Root), m_Default + QStringLiteral("Projects")));
        // A link inside the space to a folder of the user's elsewhere.
        writeFile(m_Outside + QStringLiteral("keep.txt"));
        QVERIFY(QFile::link(QDir::cleanPath(m_Outside), m_Root + QStringLiteral("linked")));
    }

    void removesExactlyTheSpace_data()
    {
        QTest::addColumn<bool>("deleteFolder");
        QTest::newRow("with the space folder") << true;
        QTest::newRow("only the meta folder") << false;
    }

    void removesExactlyTheSpace()
    {
        QFETCH(bool, deleteFolder);
        const QString rowsBefore = rowsOf(kOther);
        CSpaceDeleter deleter;
        QSignalSpy progress(&deleter, &CSpaceDeleter::progress);
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, deleteFolder,
                              true, false, true);
        QList<QVariantList> finished;
        run(deleter, finished);
        QCOMPARE(finished.first(), QVariantList({kSpace, 1u, QStringLiteral("Projects"), QString()}));
        QCOMPARE(progress.count(), int(CSpaceDeleter::eStepCount));
        QCOMPARE(progress.last(), QVariantList({kSpace, int(CSpaceDeleter::eDatabase), int(CSpaceDeleter::eStepCount)}));

        QCOMPARE(QFileInfo::exists(m_Root), !deleteFolder);
        QCOMPARE(QFileInfo::exists(m_Root + QStringLiteral("report.txt")), !deleteFolder);
        QVERIFY(!QFileInfo::exists(m_Root + QStringLiteral(".korvalune")));
        QVERIFY(!QFileInfo(m_Default + QStringLiteral("Projects")).isSymLink());
        QVERIFY(!QFileInfo::exists(CArchiveManager::getArchivPath(true, false) + QStringLiteral("GIDSEVEN")));
        QVERIFY(!QFileInfo::exists(CArchiveManager::getSpacePreArchivPath(kSpace, true, false)));
        QVERIFY(!QFileInfo::exists(CGlobalData::instance()->getUserDataPath() + QStringLiteral("transferIn/7")));
        QVERIFY(!QFileInfo::exists(CGlobalData::instance()->getUserDataPath() + QStringLiteral("transferOut/7")));
        QCOMPARE(rowsOf(kSpace), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
        QCOMPARE(rowsOf(kOther), rowsBefore);
        otherSpaceUntouched();
    }

    // Stopped after the space folder went, the run leaves the archive and the
    // rows; started again it finds the done steps done and finishes.
    void stopAndResume()
    {
        CSpaceDeleter deleter;
        connect(&deleter, &CSpaceDeleter::progress, &deleter,
                [&deleter](quint32, int step, int) {
                    if (step == CSpaceDeleter::eSpaceFolder)
                        deleter.requestStop();
                },
                Qt::DirectConnection);
        QSignalSpy stopped(&deleter, &CSpaceDeleter::stopped);
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, true, true,
                              false, true);
        QList<QVariantList> finished;
        run(deleter, finished);
        QCOMPARE(finished.first().at(1).toUInt(), 0u);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.first(), QVariantList({kSpace, QStringLiteral("Projects"), int(CSpaceDeleter::eArchive)}));
        QVERIFY(!QFileInfo::exists(m_Root));
        QVERIFY(QFileInfo::exists(CArchiveManager::getArchivPath(true, false) + QStringLiteral("GIDSEVEN/AB/blob")));
        QCOMPARE(rowsOf(kSpace), QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"));

        disconnect(&deleter, &CSpaceDeleter::progress, &deleter, nullptr);
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, true, true,
                              false, true);
        run(deleter, finished);
        QCOMPARE(finished.first(), QVariantList({kSpace, 1u, QStringLiteral("Projects"), QString()}));
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!QFileInfo::exists(CArchiveManager::getArchivPath(true, false) + QStringLiteral("GIDSEVEN")));
        QCOMPARE(rowsOf(kSpace), QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
        otherSpaceUntouched();
    }

    // A space the model no longer knows gives no archive folder and no root:
    // neither the archive nor any folder of another space is touched.
    void unknownSpaceKeepsEverythingElse()
    {
        CExternalSpaceController::instance()->removeSpace(kSpace);
        CSpaceDeleter deleter;
        CMessageCapture log;
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, true, true,
                              false, false);
        QList<QVariantList> finished;
        run(deleter, finished);
        QCOMPARE(finished.first().at(1).toUInt(), 0u);
        QVERIFY(log.contains(QStringLiteral("the archive is left as it is")));
        QVERIFY(QFileInfo::exists(CArchiveManager::getArchivPath(true, false) + QStringLiteral("GIDSEVEN/AB/blob")));
        QVERIFY(QFileInfo::exists(m_Root + QStringLiteral("report.txt")));
        otherSpaceUntouched();
    }

    void deleteOnServerHandsBackTheDepot()
    {
        CSpaceDeleter deleter;
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, true, true,
                              true, true);
        QList<QVariantList> finished;
        run(deleter, finished);
        QCOMPARE(finished.first(), QVariantList({kSpace, 4712u, QStringLiteral("Projects"),
                                                 QStringLiteral("davs://depot.example/dav/GIDSEVEN")}));
        QCOMPARE(rowsOf(kSpace), QStringLiteral("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"));
        otherSpaceUntouched();
    }

    // A folder that resists removal waits in the delayed-delete folder.
    void resistingFolderMovesAside()
    {
        CSpaceDeleter deleter;
        deleter.setFileOperations(new CStubbornFolders());
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, true, false,
                              false, false);
        QVERIFY(deleter.deleteSpaceInFS(m_Root));
        QVERIFY(!QFileInfo::exists(m_Root));
        QVERIFY(QFileInfo(CArchiveManager::getToDeletePath(true, false) + QStringLiteral("Projects")).isDir());
        otherSpaceUntouched();
        deleter.cleanUpFolderToDelete();
        QVERIFY(QDir(CArchiveManager::getToDeletePath(true, false)).isEmpty());
    }

    void pathsStayInside_data()
    {
        QTest::addColumn<QString>("spaceName");
        QTest::addColumn<QString>("target");
        QTest::newRow("plain") << "Projects" << "Projects/";
        QTest::newRow("blanks and umlauts") << "Grüße 2024" << "Grüße 2024/";
        QTest::newRow("climbing") << "../x" << ".._x/";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("empty") << "" << "";
    }

    void pathsStayInside()
    {
        QFETCH(QString, spaceName);
        QFETCH(QString, target);
        const QString expected = target.isEmpty() ? QString() : CArchiveManager::getToDeletePath(true, false) + target;
        QCOMPARE(CSpaceDeleter::delayedDeleteTargetOf(spaceName), expected);
    }

    void archiveFolderOf_data()
    {
        QTest::addColumn<QString>("globalID");
        QTest::addColumn<bool>("named");
        QTest::newRow("an id") << "0000016A2B3C4D5E1234567ABCDEF01" << true;
        QTest::newRow("empty names the whole archive") << "" << false;
        QTest::newRow("climbing") << ".." << false;
        QTest::newRow("with a separator") << "a/b" << false;
    }

    void archiveFolderOf()
    {
        QFETCH(QString, globalID);
        QFETCH(bool, named);
        const QString folder = CSpaceDeleter::archiveFolderOf(globalID);
        QCOMPARE(folder.isEmpty(), !named);
        if (named)
            QCOMPARE(folder, CArchiveManager::getArchivPath(true, false) + globalID);
    }

    void spaceFolderPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a space folder") << "/data/Projects/" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "Projects/" << false;
        QTest::newRow("the file-system root") << "/" << false;
    }

    void spaceFolderPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(CSpaceDeleter::isSpaceFolderPath(path), valid);
        QVERIFY(!CSpaceDeleter::isSpaceFolderPath(QDir::homePath()));
        QVERIFY(!CSpaceDeleter::isSpaceFolderPath(m_Default));
    }

    // Cookies of other installations keep the folder unless the user wants it
    // gone; this installation's cookie leaves the file when the folder stays.
    void cookies_data()
    {
        QTest::addColumn<bool>("others");
        QTest::addColumn<bool>("deleteFolder");
        QTest::addColumn<int>("answer"); // -1: no GUI
        QTest::addColumn<bool>("folderStays");
        QTest::addColumn<bool>("metaStays");
        QTest::addColumn<int>("cookiesLeft");
        QTest::addColumn<int>("questions");

        QTest::newRow("only ours") << false << false << 1 << true << false << -1 << 0;
        QTest::newRow("others, user keeps the folder") << true << true << 0 << true << true << 1 << 2;
        QTest::newRow("others, user deletes the folder") << true << true << 1 << false << false << -1 << 1;
        QTest::newRow("others, no GUI") << true << true << -1 << true << true << 1 << 0;
        QTest::newRow("others, folder not asked for") << true << false << 1 << true << true << 1 << 1;
    }

    void cookies()
    {
        QFETCH(bool, others);
        QFETCH(bool, deleteFolder);
        QFETCH(int, answer);
        QFETCH(bool, folderStays);
        QFETCH(bool, metaStays);
        QFETCH(int, cookiesLeft);
        QFETCH(int, questions);
        if (others)
            writeCookies(m_Root, {kDevice, QStringLiteral("DEVICE-B")}, QStringLiteral("GIDSEVEN"));
        int asked = 0;
        if (answer >= 0) {
            CSpaceDeleter::setUserQuestions([&asked, answer](CSpaceDeleter::EQuestion) {
                ++asked;
                return answer == 1;
            });
        }
        CSpaceDeleter deleter;
        deleter.prepareDelete(kSpace, QStringLiteral("Projects"), QStringLiteral("GIDSEVEN"), m_Root, deleteFolder,
                              true, false, false);
        QCOMPARE(asked, questions);
        QList<QVariantList> finished;
        run(deleter, finished);
        QCOMPARE(QFileInfo::exists(m_Root + QStringLiteral("report.txt")), folderStays);
        QCOMPARE(QFileInfo::exists(m_Root + QStringLiteral(".korvalune")), metaStays);
        QCOMPARE(cookieCount(m_Root), cookiesLeft);
        otherSpaceUntouched();
    }
};

QTEST_GUILESS_MAIN(tst_CSpaceDeleter)
#include "tst_CSpaceDeleter.moc"
