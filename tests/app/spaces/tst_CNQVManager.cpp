// Recovery files: every field reads back, each space keeps its own file,
// another installation reads them, and files of older forms and of a former
// key still read and are written again under the current key.

#include <QtTest>

#include <memory>
#include <unistd.h>

#include "CMessageCapture.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CPrivateFiles.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "app/spaces/CNQVManager.h"
#include "app/spaces/CNQVPassPhrase.h"
#include "IniFile/CEncryptedXMLReader.h"
#include "cryptography/CUserSpecificDataCrypter.h"

namespace
{
const QDate kDay(2012, 3, 7);

CNQVManager fullRecord(const QString& path, const QString& globalID)
{
    CNQVManager record;
    record.m_FilePath = path;
    record.m_SpaceName = QStringLiteral("Projects");
    record.m_SpaceURL = QStringLiteral("davs://depot.example/dav/");
    record.m_GlobalSpaceID = globalID;
    record.m_SpaceKey = QByteArray("space-key-\xe4", 11);
    record.m_GlobalOwnerID = QStringLiteral("OWNERDEVICE");
    record.m_SpacePassword = QStringLiteral("p<a>ss&word");
    record.m_SpaceVersion = 1234;
    record.m_SpaceType = QStringLiteral("STD");
    record.m_SpaceRights = 2047;
    record.m_OriginalName = QStringLiteral("Projekte");
    record.m_GlobalOwnerName = QStringLiteral("anna::reg.example");
    record.m_SpaceVersionRegularText = QStringLiteral("1001");
    record.m_SpacePath = QStringLiteral("/home/anna/Projects/");
    record.m_OnlyMeta = true;
    record.m_OnlyCurrent = true;
    record.m_GlobalDepotID = "DEPOT0001";
    record.m_SpaceVersionRegular = 1001;
    record.m_VersionCount = 25;
    record.m_Authentication = 2;
    record.m_LogPageSize = 500;
    return record;
}

// The document of a file as a reader with only the key sees it; empty when
// the key does not open it.
QString openedWith(const QString& path, const QString& key)
{
    CUserSpecificDataCrypter crypter(CGlobalData::instance()->getUserName(), key);
    CEncryptedXMLReader reader(&crypter);
    QDomDocument document;
    if (!reader.readFileEncrypted(path, &crypter) || !reader.getDocument(document))
        return QString();
    return document.toString(-1);
}

const char* const kOldXml = "<?xml version=\"1.0\"?><document distributor=\"KvL\" version=\"2.0\">"
                            "<SpaceName>Old</SpaceName><OriginalName>Old</OriginalName><SpaceURL>http://h/</SpaceURL>"
                            "<GlobalSpaceID>GOLD</GlobalSpaceID><GlobalOwnerID>DEV</GlobalOwnerID>"
                            "<GlobalOwnerName>o::r</GlobalOwnerName><SpaceKey>k</SpaceKey>"
                            "<SpacePassword>pw</SpacePassword><SpaceVersion>1000</SpaceVersion>"
                            "<SpaceType>STD</SpaceType><SpaceRights>7</SpaceRights></document>";

// A file as an earlier installation wrote it, by default under the built-in key.
void writeFormerFile(const QString& path, const QString& xml,
                     const QString& key = CGlobalData::getSettingsFileKey())
{
    CUserSpecificDataCrypter crypter(CGlobalData::instance()->getUserName(), key);
    CEncryptedXMLWriter writer(&crypter);
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isWhitespace())
            writer.writeCurrentToken(reader);
    }
    QVERIFY(CPrivateFiles::writeEncryptedXML(path, writer, &crypter, true));
}
} // namespace

class tst_CNQVManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QString m_Folder;

    QString path(const QString& name) const { return m_Folder + name; }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Home.path()));
        CGlobalData::instance()->setUserName(QStringLiteral("Anna"));
        m_Folder = CGlobalData::instance()->getNQVPath(true);
    }

    void init()
    {
        for (const QString& name : QDir(m_Folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_Folder + name);
        QFile::remove(CNQVPassPhrase::keyFilePath());
        CIniFileSettings::instance()->setDepotFilesPath(QString());
        CIniFileSettings::instance()->setNQVFilesPath(QString());
    }

    void buildFileName_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Anna" << "Projects" << kDay << "Anna_Projects_07.03.2012.nqv";
        QTest::newRow("a separator stays in the folder") << "Anna" << "../../x" << kDay << ".._.._x_07.03.2012.nqv";
        QTest::newRow("no user") << "" << "Projects" << kDay << "";
        QTest::newRow("no space") << "Anna" << "" << kDay << "";
        QTest::newRow("no date") << "Anna" << "Projects" << QDate() << "";
        QTest::newRow("space named dot dot") << "Anna" << ".." << kDay << "";
    }

    void buildFileName()
    {
        QFETCH(QString, user);
        QFETCH(QString, space);
        QFETCH(QDate, date);
        QFETCH(QString, name);
        const QString built = CNQVManager::buildFileName(user, space, date);
        QCOMPARE(built, name.isEmpty() ? QString() : path(name.startsWith(QLatin1String("..")) ? "Anna_" + name : name));
    }

    void readsBackEveryField()
    {
        const QString file = path(QStringLiteral("Anna_Projects_07.03.2012.nqv"));
        CNQVManager record = fullRecord(file, QStringLiteral("GLOBALSPACEA"));
        QVERIFY(record.readFromFile());
        QVERIFY(record.saveToFile());

        std::unique_ptr<CNQVManager> read(CNQVManager::createFromFile(file));
        QVERIFY(read);
        QCOMPARE(read->m_FilePath, file);
        QCOMPARE(read->m_SpaceName, record.m_SpaceName);
        QCOMPARE(read->m_SpaceURL, record.m_SpaceURL);
        QCOMPARE(read->m_GlobalSpaceID, record.m_GlobalSpaceID);
        QCOMPARE(read->m_SpaceKey, record.m_SpaceKey);
        QCOMPARE(read->m_GlobalOwnerID, QString());
        QCOMPARE(read->m_SpacePassword, record.m_SpacePassword);
        QCOMPARE(read->m_SpaceVersion, 1000u);
        QCOMPARE(read->m_SpaceType, record.m_SpaceType);
        QCOMPARE(read->m_SpaceRights, record.m_SpaceRights);
        QCOMPARE(read->m_OriginalName, record.m_OriginalName);
        QCOMPARE(read->m_GlobalOwnerName, record.m_GlobalOwnerName);
        QCOMPARE(read->m_SpaceVersionRegularText, QString());
        QCOMPARE(read->m_SpacePath, record.m_SpacePath);
        QCOMPARE(read->m_OnlyMeta, true);
        QCOMPARE(read->m_OnlyCurrent, true);
        QCOMPARE(read->m_GlobalDepotID, record.m_GlobalDepotID);
        QCOMPARE(read->m_SpaceVersionRegular, 1001u);
        QCOMPARE(read->m_VersionCount, 25u);
        QCOMPARE(read->m_Authentication, 2);
        QCOMPARE(read->m_LogPageSize, 500u);
    }

    // The secrets are not readable in the file, yet another installation
    // opens it with the built-in key alone, and no key of this one is made.
    void secretsReadableByAnotherInstallation()
    {
        const QString file = path(QStringLiteral("Anna_Projects_07.03.2012.nqv"));
        CNQVManager record = fullRecord(file, QStringLiteral("GLOBALSPACEA"));
        QVERIFY(record.saveToFile());
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        QVERIFY(!bytes.contains("space-key"));
        QVERIFY(!bytes.contains("p<a>ss"));
        QCOMPARE(QFile::permissions(file) & 0x0777, QFile::ReadUser | QFile::WriteUser);
        QVERIFY(!QFileInfo::exists(CNQVPassPhrase::keyFilePath()));
        QCOMPARE(CIniFileSettings::instance()->getRecoveryFileKey(), CGlobalData::getSettingsFileKey());
        QVERIFY(openedWith(file, CGlobalData::getSettingsFileKey()).contains(QStringLiteral("p&lt;a>ss&amp;word")));
    }

    // A deployment's own key writes the files; those under the built-in key
    // still read and are written again under the new one.
    void keyOfThePreferences()
    {
        const QString key = QStringLiteral("deployment key \u00e4");
        CIniFileSettings::instance()->setRecoveryFileKey(key);
        const QString file = path(QStringLiteral("Anna_Projects_07.03.2012.nqv"));
        CNQVManager record = fullRecord(file, QStringLiteral("GLOBALSPACEA"));
        QVERIFY(record.saveToFile());
        QVERIFY(!openedWith(file, key).isEmpty());
        QVERIFY(openedWith(file, CGlobalData::getSettingsFileKey()).isEmpty());
        const QString old = path(QStringLiteral("old.nqv"));
        writeFormerFile(old, QString::fromLatin1(kOldXml));
        std::unique_ptr<CNQVManager> read(CNQVManager::createFromFile(old));
        CIniFileSettings::instance()->setRecoveryFileKey(QString());
        QVERIFY(read);
        QCOMPARE(read->m_SpacePassword, QStringLiteral("pw"));
        QVERIFY(!openedWith(old, key).isEmpty());
        QVERIFY(openedWith(old, CGlobalData::getSettingsFileKey()).isEmpty());
    }

    // Files an earlier version wrote under this installation's own random key
    // read once and are written again under the current key, in the recovery
    // folder and in the user's copy folder, with every element they had; then
    // the random key goes.
    void filesOfTheInstallationKeyAreRewritten()
    {
        QTemporaryDir copies;
        CIniFileSettings::instance()->setDepotFilesPath(copies.path() + QLatin1Char('/'));
        CIniFileSettings::instance()->setNQVFilesPath(copies.path() + QLatin1Char('/'));
        const QByteArray installationKey(64, 'a');
        QVERIFY(CPrivateFiles::writeFile(CNQVPassPhrase::keyFilePath(), installationKey));
        const QStringList files{path(QStringLiteral("old.nqv")), copies.path() + QStringLiteral("/old.nqv")};
        for (const QString& file : files)
            writeFormerFile(file, QString::fromLatin1(kOldXml), QString::fromLatin1(installationKey));

        QList<CNQVManager*> records;
        QVERIFY(CNQVManager::loadInNQVFiles(records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()->m_SpaceKey, QByteArray("k"));
        qDeleteAll(records);
        for (const QString& file : files) {
            const QString opened = openedWith(file, CGlobalData::getSettingsFileKey());
            QVERIFY2(opened.contains(QStringLiteral("<GlobalOwnerID>DEV</GlobalOwnerID>")), qPrintable(file));
            QCOMPARE(QFile::permissions(file) & 0x0777, QFile::ReadUser | QFile::WriteUser);
        }
        QVERIFY(!QFileInfo::exists(CNQVPassPhrase::keyFilePath()));
        CIniFileSettings::instance()->setDepotFilesPath(QString());
        CIniFileSettings::instance()->setNQVFilesPath(QString());
    }

    // A file that cannot be written again keeps the installation's key, so
    // that the file stays readable.
    void installationKeyStaysWhileAFileNeedsIt()
    {
        if (::getuid() == 0)
            QSKIP("a folder's permissions do not stop root from writing");
        const QByteArray installationKey(64, 'b');
        QVERIFY(CPrivateFiles::writeFile(CNQVPassPhrase::keyFilePath(), installationKey));
        const QString file = path(QStringLiteral("old.nqv"));
        writeFormerFile(file, QString::fromLatin1(kOldXml), QString::fromLatin1(installationKey));
        // The folder refuses the replacement file.
        QVERIFY(QFile::setPermissions(m_Folder, QFile::ReadUser | QFile::ExeUser));
        QList<CNQVManager*> records;
        CMessageCapture capture;
        QVERIFY(CNQVManager::loadInNQVFiles(records));
        QVERIFY(QFile::setPermissions(m_Folder, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
        QCOMPARE(records.size(), 1);
        qDeleteAll(records);
        QVERIFY(capture.contains(QStringLiteral("failed to write the recovery file under the current key")));
        QVERIFY(QFileInfo::exists(CNQVPassPhrase::keyFilePath()));
        QVERIFY(!openedWith(file, QString::fromLatin1(installationKey)).isEmpty());
    }

    // Two spaces of one name made on one day: the second gets its own file,
    // and neither file takes the other's data.
    void sameNameSameDay()
    {
        const QString first = CNQVManager::buildFileNameForSpace("Anna", "Projects", kDay, "GLOBALSPACEA");
        CNQVManager a = fullRecord(first, QStringLiteral("GLOBALSPACEA"));
        QVERIFY(a.readFromFile());
        QVERIFY(a.saveToFile());

        const QString second = CNQVManager::buildFileNameForSpace("Anna", "Projects", kDay, "GLOBALSPACEB");
        QVERIFY(second != first);
        QCOMPARE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
        CNQVManager b = fullRecord(second, QStringLiteral("GLOBALSPACEB"));
        b.m_SpaceKey = "key-of-b";
        QVERIFY(b.readFromFile());
        QVERIFY(b.saveToFile());

        QCOMPARE(CNQVManager::buildFileNameForSpace("Anna", "Projects", kDay, "globalspacea"), first);
        // A record of one space never merges into the file of another.
        CNQVManager intruder = fullRecord(first, QStringLiteral("GLOBALSPACEB"));
        QVERIFY(!intruder.readFromFile());

        QList<CNQVManager*> records;
        QVERIFY(CNQVManager::loadInNQVFiles(records));
        QCOMPARE(records.size(), 2);
        QString found;
        QVERIFY(CNQVManager::findNQVForSpace(records, "globalspaceb", found));
        QCOMPARE(found, second);
        std::unique_ptr<CNQVManager> readA(CNQVManager::createFromFile(first));
        std::unique_ptr<CNQVManager> readB(CNQVManager::createFromFile(second));
        QCOMPARE(readA->m_SpaceKey, a.m_SpaceKey);
        QCOMPARE(readB->m_SpaceKey, QByteArray("key-of-b"));
        qDeleteAll(records);
    }

    void writtenElements()
    {
        const QString file = path(QStringLiteral("x.nqv"));
        CNQVManager record = fullRecord(file, QStringLiteral("GLOBALSPACEA"));
        record.m_VersionCount = 0;
        record.m_LogPageSize = 0;
        record.m_Authentication = 0;
        record.m_SpaceKey = QByteArray("abc\0def", 7);
        QVERIFY(record.saveToFile());
        std::unique_ptr<CNQVManager> read(CNQVManager::createFromFile(file));
        QVERIFY(read);
        QCOMPARE(read->m_SpaceKey, QByteArray("abc"));
        QCOMPARE(read->m_VersionCount, 4294967295u);
        QCOMPARE(read->m_LogPageSize, 2000u);
        QCOMPARE(read->m_Authentication, 0);
    }

    void formerFiles_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QByteArray>("depot");
        QTest::addColumn<quint32>("regular");
        const QString head = "<?xml version=\"1.0\"?><document distributor=\"KvL\" version=\"%1\">";
        const QString body = "<SpaceName>Old</SpaceName><OriginalName>Old</OriginalName><SpaceURL>http://h/</SpaceURL>"
                             "<GlobalSpaceID>GOLD</GlobalSpaceID><GlobalOwnerName>o::r</GlobalOwnerName>"
                             "<SpaceKey>k</SpaceKey><SpacePassword></SpacePassword>%1"
                             "<SpaceType>STD</SpaceType><SpaceRights>7</SpaceRights>";
        QTest::newRow("first generation") << head.arg("1.0") + body.arg("<SpaceVersion>1000</SpaceVersion>") + "</document>"
                                          << true << QByteArray() << 0u;
        QTest::newRow("without regular version")
            << head.arg("2.0") + body.arg("<SpaceVersion>1000</SpaceVersion>") + "<GlobalDepotID>D1</GlobalDepotID></document>"
            << true << QByteArray("D1") << 0u;
        QTest::newRow("with regular version")
            << head.arg("2.0") + body.arg("<SpaceVersionRegular>1001</SpaceVersionRegular>") + "</document>" << true
            << QByteArray() << 1001u;
        QTest::newRow("no space version at all") << head.arg("2.0") + body.arg("") + "</document>" << false
                                                 << QByteArray() << 0u;
        QString noName = head.arg("2.0") + body.arg("<SpaceVersion>1</SpaceVersion>") + "</document>";
        noName.remove("<SpaceName>Old</SpaceName>");
        QTest::newRow("no space name") << noName << false << QByteArray() << 0u;
    }

    void formerFiles()
    {
        QFETCH(QString, xml);
        QFETCH(bool, readable);
        QFETCH(QByteArray, depot);
        QFETCH(quint32, regular);
        const QString file = path(QStringLiteral("old.nqv"));
        writeFormerFile(file, xml);
        std::unique_ptr<CNQVManager> read(CNQVManager::createFromFile(file));
        QCOMPARE(bool(read), readable);
        if (!read)
            return;
        QCOMPARE(read->m_SpaceName, QStringLiteral("Old"));
        QCOMPARE(read->m_GlobalDepotID, depot);
        QCOMPARE(read->m_SpaceVersionRegular, regular);
        QCOMPARE(read->m_VersionCount, 4294967295u);
        QCOMPARE(read->m_Authentication, 1);
        QCOMPARE(read->m_LogPageSize, 2000u);
    }

    void updateURLOnlyForAKnownSpace()
    {
        const QString file = path(QStringLiteral("Anna_Projects_07.03.2012.nqv"));
        CNQVManager record = fullRecord(file, QStringLiteral("GLOBALSPACEA"));
        QVERIFY(record.saveToFile());
        QList<CNQVManager*> records;
        QVERIFY(CNQVManager::loadInNQVFiles(records));

        QVERIFY(!CNQVManager::updateSpaceURLByGlobalSpaceID(records, "GLOBALSPACEA"));
        std::unique_ptr<CNQVManager> unchanged(CNQVManager::createFromFile(file));
        QCOMPARE(unchanged->m_SpaceURL, record.m_SpaceURL);

        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("globalspacea");
        data.spaceURL = QStringLiteral("dav://new.example/dav/");
        CExternalSpaceController::instance()->setSpace(3, data);
        QVERIFY(CNQVManager::updateSpaceURLByGlobalSpaceID(records, "GLOBALSPACEA"));
        std::unique_ptr<CNQVManager> updated(CNQVManager::createFromFile(file));
        QCOMPARE(updated->m_SpaceURL, data.spaceURL);
        CExternalSpaceController::instance()->removeSpace(3);

        QVERIFY(!CNQVManager::deleteNQVFileByGlobalSpaceID(records, "OTHER"));
        QVERIFY(CNQVManager::deleteNQVFileByGlobalSpaceID(records, "globalSpaceA"));
        QVERIFY(!QFileInfo::exists(file));
        qDeleteAll(records);
    }

    // The copy for the user's own folder is as private as the original and
    // never replaces a file there.
    void copyToTheUsersFolder()
    {
        QTemporaryDir copies;
        CIniFileSettings::instance()->setDepotFilesPath(copies.path() + QLatin1Char('/'));
        CIniFileSettings::instance()->setNQVFilesPath(copies.path() + QLatin1Char('/'));
        const QString file = path(QStringLiteral("Anna_Projects_07.03.2012.nqv"));
        CNQVManager record = fullRecord(file, QStringLiteral("GLOBALSPACEA"));
        QVERIFY(record.saveToFile());
        const QString copy = copies.path() + QStringLiteral("/Anna_Projects_07.03.2012.nqv");
        QVERIFY(QFileInfo::exists(copy));
        QCOMPARE(QFile::permissions(copy) & 0x0777, QFile::ReadUser | QFile::WriteUser);
        QFile original(file);
        QFile copied(copy);
        QVERIFY(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        const QByteArray firstCopy = copied.readAll();
        QCOMPARE(firstCopy, original.readAll());
        copied.close();
        record.m_SpaceURL = QStringLiteral("dav://changed/");
        QVERIFY(record.saveToFile());
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), firstCopy);
    }
};

QTEST_GUILESS_MAIN(tst_CNQVManager)
#include "tst_CNQVManager.moc"
