#include <QtTest>

#include "CFileSizeLimit.h"
#include "CMessageCapture.h"
#include "CTestFileMode.h"
#include "CToolProcess.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CXMLStartupReaderWriter.h"
#include "cryptography/CStaticDataCrypter.h"

// The store is a singleton: every case points it at files of its own.
class tst_CXMLStartupReaderWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    CXMLStartupReaderWriter* m_Store = nullptr;
    int m_Case = 0;
    QString m_File;
    QString m_Backup;

    static QHash<QString, QString> sampleValues()
    {
        QHash<QString, QString> values;
        values.insert(QStringLiteral("DEVICENAME"), QString::fromUtf8("  Gerät Büro "));
        values.insert(QStringLiteral("DEVICEID"), QStringLiteral("17"));
        values.insert(QStringLiteral("USERNAME"), QStringLiteral("anna"));
        values.insert(QStringLiteral("GlobalDeviceID"), QStringLiteral("GD-1"));
        values.insert(QStringLiteral("DISTRIBUTOR"), QStringLiteral("ABC"));
        return values;
    }

    // A file in the store's form, written with another passphrase or plain.
    static void writeForeign(const QString& path, const QString& passPhrase)
    {
        CStaticDataCrypter crypter(passPhrase);
        CEncryptedXMLWriter writer;
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("settings"));
        writer.writeTextElement(QStringLiteral("USERNAME"), QStringLiteral("foreign"));
        writer.writeEndElement();
        writer.writeEndDocument();
        QVERIFY(writer.writeFileEncrypted(path, &crypter));
    }

    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Dir.isValid());
        m_Store = CXMLStartupReaderWriter::instance();
    }

    void init()
    {
        ++m_Case;
        const QString folder = m_Dir.filePath(QString::number(m_Case));
        QVERIFY(QDir().mkpath(folder));
        m_File = folder + QStringLiteral("/startUp.xml");
        m_Backup = folder + QStringLiteral("/startUp.xml.old");
        m_Store->setFileName(m_File);
        m_Store->setBackupFileName(m_Backup);
        m_Store->setValues(QHash<QString, QString>());
    }

    void savedFileIsEncryptedInTheStoredForm()
    {
        m_Store->setValues(sampleValues());
        QVERIFY(m_Store->saveData());
        QVERIFY(!QFileInfo::exists(m_Backup));
        QCOMPARE(CTestFileMode::of(m_File), 0600);
        const QByteArray file = readBytes(m_File);
        QVERIFY(!file.startsWith("<?xml"));
        // One length-prefixed record holding the crypter's output, read back
        // with an independent implementation of the cipher and the key.
        QDataStream stream(file);
        QByteArray record;
        stream >> record;
        QCOMPARE(quint32(record.size()) + 4, quint32(file.size()));
        const CToolProcess::TResult key =
            CToolProcess::python(QStringLiteral("tools/klformats.py"),
                                 {QStringLiteral("key-static"), CGlobalData::getSettingsFileKey()});
        QVERIFY2(key.ok, key.errors.constData());
        const CToolProcess::TResult plain = CToolProcess::python(
            QStringLiteral("tools/klformats.py"),
            {QStringLiteral("stored-decrypt"), QString::fromLatin1(key.output.trimmed())}, record);
        QVERIFY2(plain.ok, plain.errors.constData());
        QCOMPARE(plain.output,
                 QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings><DEVICENAME>Gerät Büro</DEVICENAME>"
                                   "<DEVICEID>17</DEVICEID><USERNAME>anna</USERNAME><USEREMAIL></USEREMAIL><USERID></USERID>"
                                   "<MD5PASSWD></MD5PASSWD><SHA256PASSWD></SHA256PASSWD><GlobalDeviceID>GD-1</GlobalDeviceID>"
                                   "<REGSERVERNAME></REGSERVERNAME><REGSERVERURL></REGSERVERURL>"
                                   "<REGSERVERPATH></REGSERVERPATH><UPDATEAVAILABLE></UPDATEAVAILABLE>"
                                   "<DISTRIBUTOR>ABC</DISTRIBUTOR></settings>\n")
                     .toUtf8());
    }

    void readableFileLoadsAndRefreshesTheBackup()
    {
        m_Store->setValues(sampleValues());
        QVERIFY(m_Store->saveData());
        writeBytes(m_Backup, "stale backup");
        QHash<QString, QString> other;
        other.insert(QStringLiteral("extra"), QStringLiteral("dropped"));
        m_Store->setValues(other);

        CMessageCapture capture;
        QVERIFY(m_Store->loadData());
        QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
        const QHash<QString, QString> values = m_Store->getValues();
        QCOMPARE(values.size(), 13);
        QVERIFY(!values.contains(QStringLiteral("extra")));
        QCOMPARE(values.value(QStringLiteral("DEVICENAME")), QString::fromUtf8("Gerät Büro"));
        QCOMPARE(values.value(QStringLiteral("USEREMAIL")), QString());
        QCOMPARE(m_Store->getUserName(), QStringLiteral("anna"));
        QCOMPARE(readBytes(m_Backup), readBytes(m_File));
    }

    void fallBackToTheBackup_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("settings file missing") << QStringLiteral("missing");
        QTest::newRow("settings file under another key") << QStringLiteral("foreign");
        QTest::newRow("settings file damaged") << QStringLiteral("damaged");
    }

    void fallBackToTheBackup()
    {
        QFETCH(QString, damage);
        m_Store->setValues(sampleValues());
        QVERIFY(m_Store->saveData());
        QVERIFY(QFile::copy(m_File, m_Backup));
        if (damage == QLatin1String("missing"))
            QVERIFY(QFile::remove(m_File));
        else if (damage == QLatin1String("foreign"))
            writeForeign(m_File, QStringLiteral("another key"));
        else
            writeBytes(m_File, QByteArray(200, 'x'));
        m_Store->setValues(QHash<QString, QString>());

        CMessageCapture capture;
        QVERIFY(m_Store->loadData());
        QVERIFY(capture.contains(QStringLiteral("no startup settings found, trying to load backup ...")));
        QCOMPARE(m_Store->getUserName(), QStringLiteral("anna"));
        QCOMPARE(readBytes(m_File), readBytes(m_Backup));
    }

    void damagedFileWithoutBackup()
    {
        writeBytes(m_File, QByteArray(64, 'x'));
        m_Store->setValues(sampleValues());
        QVERIFY(!m_Store->loadData());
        QVERIFY(m_Store->getValues().isEmpty());
        // Reported, not replaced.
        QCOMPARE(readBytes(m_File), QByteArray(64, 'x'));
    }

    void neitherFile()
    {
        m_Store->setValues(sampleValues());
        CMessageCapture capture;
        QVERIFY(!m_Store->loadData());
        QVERIFY(capture.messages().isEmpty());
        QCOMPARE(m_Store->getValues(), sampleValues());
        QVERIFY(!QFileInfo::exists(m_File));
        QVERIFY(!QFileInfo::exists(m_Backup));
    }

    void plainXmlLoads()
    {
        writeBytes(m_File, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings><USERNAME> bert </USERNAME>"
                           "<DEVICEID>3</DEVICEID></settings>");
        QVERIFY(m_Store->loadData());
        QCOMPARE(m_Store->getValues().value(QStringLiteral("USERNAME")), QStringLiteral(" bert "));
        QCOMPARE(m_Store->getUserName(), QStringLiteral("bert"));
        QCOMPARE(m_Store->getDeviceId(), QStringLiteral("3"));
    }

    void unwritableSettingsFileFallsBackToTheBackup()
    {
        const QString unwritable = m_Dir.filePath(QStringLiteral("missing-folder/startUp.xml"));
        m_Store->setFileName(unwritable);
        m_Store->setValues(sampleValues());
        CMessageCapture capture;
        QVERIFY(!m_Store->saveData());
        QVERIFY(capture.contains(QStringLiteral("error saving file:")));
        QVERIFY(capture.contains(QStringLiteral("trying to save backup file:")));
        QVERIFY(QFileInfo::exists(m_Backup));
        m_Store->setFileName(m_File);
        QVERIFY(m_Store->loadData());
        QCOMPARE(m_Store->getGlobalDeviceID(), QStringLiteral("GD-1"));
    }

    void failedSaveKeepsTheEarlierFile()
    {
        m_Store->setValues(sampleValues());
        QVERIFY(m_Store->saveData());
        const QByteArray before = readBytes(m_File);
        QVERIFY(QFile::remove(m_Backup) || !QFileInfo::exists(m_Backup));
        m_Store->setValue(QStringLiteral("USERNAME"), QStringLiteral("bert"));
        {
            // The disk is full: neither file can be written.
            CFileSizeLimit limit(16);
            QVERIFY(!m_Store->saveData());
        }
        QCOMPARE(readBytes(m_File), before);
        QVERIFY(m_Store->loadData());
        QCOMPARE(m_Store->getUserName(), QStringLiteral("anna"));
        // No temporary file is left behind.
        QStringList files = QDir(QFileInfo(m_File).path()).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QCOMPARE(files, QStringList({QStringLiteral("startUp.xml"), QStringLiteral("startUp.xml.old")}));
    }
};

QTEST_GUILESS_MAIN(tst_CXMLStartupReaderWriter)
#include "tst_CXMLStartupReaderWriter.moc"
