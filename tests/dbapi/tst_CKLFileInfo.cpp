#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/time.h>

#include "CMessageCapture.h"
#include "dbapi/CKLFileInfo.h"

namespace
{
QDateTime utc(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    time.setTimeSpec(Qt::UTC);
    return time;
}

CKLFileInfo record(const QString& path, const QString& name, const QString& created, quint64 fsID)
{
    return CKLFileInfo(false, false, path, name, utc(created), utc(created), QByteArray(), 0, 0, 0, 1, fsID);
}

QStringList names(const QList<CKLFileInfo>& list)
{
    QStringList result;
    for (const CKLFileInfo& info : list)
        result << info.m_Path + info.m_Name;
    return result;
}

// A file with a modification time in milliseconds, so that the cut to whole seconds shows.
void writeFile(const QString& path, const QByteArray& content, qint64 modifiedMSecs)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    struct timeval times[2];
    for (auto& t : times) {
        t.tv_sec = modifiedMSecs / 1000;
        t.tv_usec = (modifiedMSecs % 1000) * 1000;
    }
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
}
} // namespace

class tst_CKLFileInfo : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const CKLFileInfo info;
        QCOMPARE(info.m_Origin, 0);
        QVERIFY(!info.m_VersionFlag4 && !info.m_IsDir && !info.m_Mark);
        QVERIFY(info.m_Path.isNull() && info.m_Name.isNull());
        QVERIFY(info.m_Created.isNull() && info.m_Modified.isNull());
        QCOMPARE(info.m_Size, qint64(-1));
        QCOMPARE(info.m_FileID, 0u);
        QCOMPARE(info.m_VersionID, 0u);
        QCOMPARE(info.m_FSID, quint64(0));
        QVERIFY(info.m_Fingerprint.isEmpty());
    }

    // Disk times are finer than the rows' and may come in local time: both
    // sides must end as the same UTC second.
    void fullConstructorCutsTimesToUtcSeconds()
    {
        const QDateTime utcTime = utc("2020-05-01T12:00:00.999");
        const QDateTime offsetTime = utcTime.toOffsetFromUtc(7200);
        const CKLFileInfo info(true, true, "/a/", "b", offsetTime, utcTime, "fp", 12, 3, 4, 1, 99);
        QCOMPARE(info.m_Created, utc("2020-05-01T12:00:00.000"));
        QCOMPARE(info.m_Created.timeSpec(), Qt::UTC);
        QCOMPARE(info.m_Modified, utc("2020-05-01T12:00:00.000"));
        QCOMPARE(info.m_Modified.time().msec(), 0);
        QVERIFY(info.m_VersionFlag4 && info.m_IsDir && !info.m_Mark);
        QCOMPARE(info.m_Origin, 1);
        QCOMPARE(info.m_FSID, quint64(99));
    }

    void sortList_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        // Records: /b/x 10:00 fsid 3; /a/y 10:00 fsid 1; /a/X 09:00 fsid 2; /c/a 11:00 fsid 5000000000.
        QTest::newRow("0: time, name, path") << 0 << QStringList({"/a/X", "/b/x", "/a/y", "/c/a"});
        QTest::newRow("1: time, path, name") << 1 << QStringList({"/a/X", "/a/y", "/b/x", "/c/a"});
        QTest::newRow("2: path, name") << 2 << QStringList({"/a/X", "/a/y", "/b/x", "/c/a"});
        QTest::newRow("3: fsid unsigned") << 3 << QStringList({"/a/y", "/a/X", "/b/x", "/c/a"});
        QTest::newRow("7 sorts like 0") << 7 << QStringList({"/a/X", "/b/x", "/a/y", "/c/a"});
    }

    void sortList()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        QList<CKLFileInfo> list{record("/c/", "a", "2020-01-01T11:00:00", 5000000000ull),
                                record("/b/", "x", "2020-01-01T10:00:00", 3),
                                record("/a/", "y", "2020-01-01T10:00:00", 1),
                                record("/a/", "X", "2020-01-01T09:00:00", 2)};
        sortFileInfoList(list, mode);
        QCOMPARE(names(list), expected);
    }

    void fromDisk()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("sub/deeper"));
        writeFile(root.filePath("top.txt"), "12345", 1500000000999);
        writeFile(root.filePath("sub/deeper/in.txt"), "1", 1500000000001);

        bool ok = true;
        const CKLFileInfo top = CKLFileInfo::fromQFileInfo(QFileInfo(root.filePath("top.txt")), root.path(), &ok);
        QVERIFY(ok);
        QCOMPARE(top.m_Path, QStringLiteral("/"));
        QCOMPARE(top.m_Name, QStringLiteral("top.txt"));
        QCOMPARE(top.m_Size, qint64(5));
        QCOMPARE(top.m_Modified, QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC));
        QCOMPARE(top.m_Created, top.m_Modified);
        QVERIFY(top.m_FSID != 0);
        QCOMPARE(top.m_Origin, 0);

        const CKLFileInfo sub = CKLFileInfo::fromQFileInfo(QFileInfo(root.filePath("sub")), root.path(), &ok);
        QVERIFY(ok);
        QVERIFY(sub.m_IsDir);
        QCOMPARE(sub.m_Path, QStringLiteral("/"));
        const CKLFileInfo in =
            CKLFileInfo::fromQFileInfo(QFileInfo(root.filePath("sub/deeper/in.txt")), root.path(), &ok);
        QCOMPARE(in.m_Path, QStringLiteral("/sub/deeper/"));
    }

    // The single entry looks at the disk again; the list trusts what it holds.
    void singleEntryIsRefreshed()
    {
        QTemporaryDir root;
        writeFile(root.filePath("f"), "x", 1500000000000);
        const QFileInfo listed(root.filePath("f"));
        QVERIFY(listed.exists());
        QVERIFY(QFile::remove(root.filePath("f")));
        CMessageCapture capture;
        bool ok = true;
        const CKLFileInfo info = CKLFileInfo::fromQFileInfo(listed, root.path(), &ok);
        QVERIFY(!ok);
        QCOMPARE(info.m_Size, qint64(-1));
        QCOMPARE(info.m_FSID, quint64(0));
        QVERIFY(capture.contains("file or dir no longer exists"));
    }

    // A partial listing would make the scanner read the missing entries as deleted.
    void listWithVanishedEntryIsEmpty()
    {
        QTemporaryDir root;
        writeFile(root.filePath("a"), "x", 1500000000000);
        writeFile(root.filePath("b"), "x", 1500000000000);
        writeFile(root.filePath("c"), "x", 1500000000000);
        QFileInfoList infos = QDir(root.path()).entryInfoList(QDir::Files, QDir::Name);
        QCOMPARE(infos.size(), 3);
        QVERIFY(QFile::remove(root.filePath("b")));
        infos[1].refresh();
        bool ok = true;
        CMessageCapture capture;
        QVERIFY(CKLFileInfo::fromQFileInfoList(infos, root.path(), &ok, true, CKLFileInfo::eSortPathName).isEmpty());
        QVERIFY(!ok);

        ok = true;
        QVERIFY(CKLFileInfo::fromQFileInfoList(QFileInfoList(), root.path(), &ok, true, CKLFileInfo::eSortPathName)
                    .isEmpty());
        QVERIFY(ok);
    }

    void listSorted()
    {
        QTemporaryDir root;
        writeFile(root.filePath("b"), "x", 1500000000000);
        writeFile(root.filePath("A"), "x", 1500000000000);
        writeFile(root.filePath("c"), "x", 1400000000000);
        bool ok = true;
        const QList<CKLFileInfo> list = CKLFileInfo::fromQFileInfoList(
            QDir(root.path()).entryInfoList(QDir::Files, QDir::Name | QDir::Reversed), root.path(), &ok, true,
            CKLFileInfo::eSortCreatedNamePath);
        QVERIFY(ok);
        QCOMPARE(names(list), QStringList({"/c", "/A", "/b"}));
    }
};

QTEST_GUILESS_MAIN(tst_CKLFileInfo)
#include "tst_CKLFileInfo.moc"
