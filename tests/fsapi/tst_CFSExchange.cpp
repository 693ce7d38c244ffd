#include <QtTest>

#include "CFailingFSOperations.h"
#include "CMessageCapture.h"
#include "fsTestFiles.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/FileSystemExceptions.h"

using namespace fsTestFiles;

// The exchange of a file's content through the space's exchange folders:
// park the old file, move the prepared one into its place, delete the parked
// one, each step a rename inside the space.
class tst_CFSExchange : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString in() const { return m_Dir.path() + QStringLiteral("/.korvalune/.xchgIn/"); }
    QString out() const { return m_Dir.path() + QStringLiteral("/.korvalune/.xchgOut/"); }
    QString folder() const { return m_Dir.path() + QStringLiteral("/docs/"); }
    QString target() const { return folder() + QStringLiteral("report.txt"); }

    bool exchange(CFSOperations& operations, const QString& sourceName = QStringLiteral("x1"))
    {
        return operations.safeExchangeFile(in(), out(), folder(), sourceName, QStringLiteral("report.txt"),
                                           QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
    }

private slots:
    void init()
    {
        QVERIFY(QDir().mkpath(in()));
        QVERIFY(QDir().mkpath(out()));
        QVERIFY(QDir().mkpath(folder()));
    }
    void cleanup() { QDir(m_Dir.path()).removeRecursively(); }

    void newFile()
    {
        CFSOperations operations;
        QVERIFY(write(in() + "x1", "prepared"));
        QVERIFY(exchange(operations));
        QCOMPARE(read(target()), QByteArray("prepared"));
        QVERIFY(!exists(in() + "x1"));
        QVERIFY(!exists(out() + "x1"));
    }

    void existingFile()
    {
        CFSOperations operations;
        QByteArray prepared(3 * 1024 * 1024, 'p');
        prepared.append("end");
        QVERIFY(write(in() + "x1", prepared));
        QVERIFY(write(target(), "old"));
        const quint64 oldInode = inode(target());
        const quint64 preparedInode = inode(in() + "x1");
        const QDateTime stamped = QDateTime::fromSecsSinceEpoch(1200000000, Qt::UTC);
        QVERIFY(operations.setTimeStamps(in() + "x1", QDateTime(), stamped, stamped, false));
        // A file an earlier exchange left behind gives way.
        QVERIFY(write(out() + "x1", "left over"));
        QVERIFY(operations.safeExchangeFile(in(), out(), folder(), "x1", "report.txt", QDateTime::currentDateTimeUtc(),
                                            QDateTime::currentDateTimeUtc()));
        QCOMPARE(read(target()), prepared);
        QCOMPARE(inode(target()), preparedInode);
        QVERIFY(inode(target()) != oldInode);
        QCOMPARE(QFileInfo(target()).lastModified().toUTC(), stamped);
        QVERIFY(!exists(in() + "x1"));
        QVERIFY(!exists(out() + "x1"));
    }

    void marker_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("markerStays");
        QTest::newRow("exchanged") << true << false;
        QTest::newRow("not exchanged") << false << true;
    }

    void marker()
    {
        QFETCH(bool, prepared);
        QFETCH(bool, markerStays);
        CFSOperations operations;
        if (prepared)
            QVERIFY(write(in() + "x1", "prepared"));
        QVERIFY(write(target() + ".korvalune", ""));
        CMessageCapture capture;
        const QString failure = thrown([&] { exchange(operations); });
        QCOMPARE(exists(target() + ".korvalune"), markerStays);
        QCOMPARE(failure == QLatin1String("none"), prepared);
    }

    void noMarkerIsMade()
    {
        CFSOperations operations;
        QVERIFY(write(in() + "x1", "prepared"));
        QVERIFY(exchange(operations));
        QVERIFY(!exists(target() + ".korvalune"));
    }

    // The old content is back in place before the failure is passed on.
    void preparedFileMissing()
    {
        CFSOperations operations;
        QVERIFY(write(target(), "old"));
        CMessageCapture capture;
        QCOMPARE(thrown([&] { exchange(operations); }),
                 QStringLiteral("DoesNotExist: Source doesn't exists: ") + in() + "x1");
        QCOMPARE(read(target()), QByteArray("old"));
        QVERIFY(!exists(out() + "x1"));
        QVERIFY(capture.contains(QStringLiteral("Failed to  internalSafeExchangeFile failed")));
    }

    void moveIntoPlaceFails()
    {
        CFailingFSOperations* failing = new CFailingFSOperations();
        failing->failOn(QStringLiteral("moveFile"), 2, CFailingFSOperations::eReturnFalse);
        CFSOperations operations(failing);
        QVERIFY(write(in() + "x1", "prepared"));
        QVERIFY(write(target(), "old"));
        QVERIFY(!exchange(operations));
        QCOMPARE(read(target()), QByteArray("old"));
        QCOMPARE(read(in() + "x1"), QByteArray("prepared"));
        QVERIFY(!exists(out() + "x1"));
    }

    void emptyName()
    {
        CFSOperations operations;
        QVERIFY(write(target(), "old"));
        CMessageCapture capture;
        QVERIFY(!exchange(operations, QString()));
        QVERIFY(capture.contains(QStringLiteral("Empty path ...")));
        QVERIFY(capture.contains(QStringLiteral("XChgIn: \"%1\" XChgOut: \"%2\" XChgSrcName: \"\"").arg(in(), out())));
        QVERIFY(capture.contains(QStringLiteral("OriginalPath: \"%1\" OriginalName: \"report.txt\"").arg(folder())));
        QCOMPARE(read(target()), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSExchange)
#include "tst_CFSExchange.moc"
