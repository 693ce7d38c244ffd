#include <QtTest>

#include "watcher/CFSNotification.h"

namespace
{
const QDateTime kTime(QDate(2024, 3, 1), QTime(12, 0, 5, 123), Qt::UTC);

// A file moved and renamed, as one socket API unit carries it.
CFSNotification* moveAndRename()
{
    auto* n = new CFSNotification(CFSNotification::eMoveAndRenameFile, QStringLiteral("/a/"), QStringLiteral("x"), 7,
                                  0x0102030405060708LL, kTime);
    n->setNewPath(QStringLiteral("/b/"));
    n->m_NewName = QStringLiteral("y");
    return n;
}

const char* const kUnitHex = "0d"                                 // type
                             "00000007"                           // space
                             "0102030405060708"                   // id
                             "0000000000000000"                   // new id
                             "00000006002f0061002f"               // "/a/"
                             "000000020078"                       // "x"
                             "00000006002f0062002f"               // "/b/"
                             "000000020079"                       // "y"
                             "00258ad3" "02934203" "02";          // day, msecs, UTC
} // namespace

class tst_CFSNotification : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { QCOMPARE(CFSNotification::liveCount(), 0); }

    void defaults()
    {
        CFSNotification n;
        QCOMPARE(n.m_Type, qint32(CFSNotification::eInvalid));
        QVERIFY(n.m_TimeStamp.isValid());
        QCOMPARE(n.m_TimeStamp.timeSpec(), Qt::UTC);
        QCOMPARE(n.m_SpaceID, 0u);
        QCOMPARE(n.m_FSID, 0);
        QCOMPARE(n.m_NewFSID, 0);
        QVERIFY(n.m_Path.isEmpty() && n.m_NewPath.isEmpty());
    }

    void newPathOfNothingIsTheRoot()
    {
        CFSNotification n;
        n.setNewPath(QString());
        QCOMPARE(n.m_NewPath, QStringLiteral("/"));
        n.setNewPath(QStringLiteral(""));
        QCOMPARE(n.m_NewPath, QStringLiteral("/"));
    }

    void unitBytes()
    {
        CFSNotification* n = moveAndRename();
        QByteArray unit;
        QVERIFY(n->serialize(&unit));
        QCOMPARE(unit.toHex(), QByteArray(kUnitHex));
        IGuardedEmit::releaseConnection(n);
    }

    void unitRoundTrip()
    {
        CFSNotification* n = moveAndRename();
        n->m_NewFSID = -2;
        QByteArray unit;
        n->serialize(&unit);
        CFSNotification back;
        QVERIFY(back.deserialize(unit));
        QCOMPARE(back.toString(), n->toString());
        QCOMPARE(back.m_TimeStamp, kTime);
        QCOMPARE(back.m_TimeStamp.timeSpec(), Qt::UTC);
        QCOMPARE(back.m_NewFSID, qint64(-2));
        IGuardedEmit::releaseConnection(n);
    }

    void typeByteIsUnsigned()
    {
        QByteArray unit = QByteArray::fromHex(kUnitHex);
        unit[0] = char(0xFF);
        CFSNotification back;
        QVERIFY(back.deserialize(unit));
        QCOMPARE(back.m_Type, 255);
        QVERIFY(back.toString().contains(QStringLiteral("[ Unknown ]")));
    }

    void shortUnitReadsDefaults()
    {
        const QByteArray unit = QByteArray::fromHex(kUnitHex).left(9);
        CFSNotification back;
        QVERIFY(back.deserialize(unit));
        QCOMPARE(back.m_Type, 13);
        QCOMPARE(back.m_SpaceID, 7u);
        QCOMPARE(back.m_FSID, 0);
        QVERIFY(back.m_Path.isEmpty());
        QVERIFY(!back.m_TimeStamp.isValid());
    }

    void text()
    {
        CFSNotification* n = moveAndRename();
        QCOMPARE(n->toString(),
                 QStringLiteral("7 01.03.2024 12:00:05:123 [ MoveAndRenameFile ] /a/x , /b/y 72623859790382856 0"));
        CFSNotification* copy = n->clone();
        QCOMPARE(copy->toString(), n->toString());
        QCOMPARE(copy->getConnectionCount(), 1);
        IGuardedEmit::releaseConnection(copy);
        IGuardedEmit::releaseConnection(n);
    }
};

QTEST_GUILESS_MAIN(tst_CFSNotification)
#include "tst_CFSNotification.moc"
