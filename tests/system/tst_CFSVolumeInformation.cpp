#include <QtTest>

#include "CMessageCapture.h"
#include "system/CFSVolumeInformation.h"

// Volume identity and drive kind, checked against what python3 and stat(1)
// report for the same folder.
class tst_CFSVolumeInformation : public QObject
{
    Q_OBJECT

private:
    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    }

private slots:
    void driveKinds_data()
    {
        QTest::addColumn<quint64>("type");
        QTest::addColumn<int>("kind");
        QTest::newRow("SMB") << quint64(0x517B) << 4;
        QTest::newRow("NFS") << quint64(0x6969) << 4;
        QTest::newRow("ISO 9660") << quint64(0x9660) << 5;
        QTest::newRow("USB device") << quint64(0x9FA2) << 2;
        QTest::newRow("ext4") << quint64(0xEF53) << 3;
        QTest::newRow("ReiserFS") << quint64(0x52654973) << 3;
        QTest::newRow("NCP") << quint64(0x564C) << 0;
        QTest::newRow("tmpfs") << quint64(0x01021994) << 0;
        QTest::newRow("overlay") << quint64(0x794C7630) << 0;
    }

    void driveKinds()
    {
        QFETCH(quint64, type);
        QFETCH(int, kind);
        QCOMPARE(CFSVolumeInformation::driveTypeOfFileSystemType(type), kind);
    }

    void volumeOfAFolder()
    {
        QTemporaryDir folder;
        QString volumeName = QStringLiteral("x");
        QString fileSystemName = QStringLiteral("y");
        quint64 serial = 0;
        quint32 nameLength = 0;
        quint32 flags = 7;
        QVERIFY(CFSVolumeInformation::getVolumeInformationByPath(folder.path(), volumeName, fileSystemName, serial,
                                                                 nameLength, flags));
        QVERIFY(volumeName.isEmpty());
        QVERIFY(fileSystemName.isEmpty());
        QCOMPARE(flags, quint32(0));
        const QString python = run(QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import os,sys; s=os.statvfs(sys.argv[1]); print(s.f_fsid, s.f_namemax)"),
                                    folder.path()});
        const QStringList fields = python.split(QLatin1Char(' '));
        QCOMPARE(fields.size(), 2);
        QCOMPARE(serial, fields.at(0).toULongLong());
        QCOMPARE(nameLength, fields.at(1).toUInt());

        int kind = -1;
        QVERIFY(CFSVolumeInformation::getDriveTypeByPath(folder.path(), kind));
        bool ok = false;
        const quint64 type = run(QStringLiteral("stat"), {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("%t"),
                                                           folder.path()})
                                 .toULongLong(&ok, 16);
        QVERIFY(ok);
        QCOMPARE(kind, CFSVolumeInformation::driveTypeOfFileSystemType(type));
    }

    void serialOfTwoWords()
    {
        QCOMPARE(CFSVolumeInformation::serialNumberOf(0x3371338b, 0x7069def9), quint64(0x7069def93371338bull));
        QCOMPARE(CFSVolumeInformation::serialNumberOf(-1, 0), quint64(0xffffffffull));
    }

    void missingPath()
    {
        CMessageCapture capture;
        QString volumeName = QStringLiteral("x");
        QString fileSystemName = QStringLiteral("y");
        quint64 serial = 5;
        quint32 nameLength = 6;
        quint32 flags = 7;
        QVERIFY(!CFSVolumeInformation::getVolumeInformationByPath(QStringLiteral("/no/such/folder"), volumeName,
                                                                  fileSystemName, serial, nameLength, flags));
        QVERIFY(volumeName.isEmpty() && fileSystemName.isEmpty());
        QCOMPARE(serial, quint64(5));
        QVERIFY(capture.contains(QStringLiteral("Could not get Filesysteminformation:")));
        int kind = 9;
        QVERIFY(!CFSVolumeInformation::getDriveTypeByPath(QStringLiteral("/no/such/folder"), kind));
        QCOMPARE(kind, 9);
    }
};

QTEST_GUILESS_MAIN(tst_CFSVolumeInformation)
#include "tst_CFSVolumeInformation.moc"
