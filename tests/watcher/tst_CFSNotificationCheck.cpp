#include <QtTest>

#include "watcher/CFSNotification.h"
#include "watcher/CFSNotificationCheck.h"

namespace
{
QByteArray unitOf(qint32 type, quint32 space, const QString& path, const QString& name, const QString& newPath,
                  const QString& newName)
{
    CFSNotification n(CFSNotification::TNotificationType(type), path, name, space, 5,
                      QDateTime::currentDateTime().toUTC());
    n.m_NewPath = newPath;
    n.m_NewName = newName;
    QByteArray unit;
    n.serialize(&unit);
    return unit;
}
} // namespace

// What a peer of the socket API may name: nothing that leaves its space.
class tst_CFSNotificationCheck : public QObject
{
    Q_OBJECT

private slots:
    void content_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("newPath");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("valid");
        QTest::newRow("file in the root") << 8 << "/" << "a.txt" << "" << "" << true;
        QTest::newRow("file deep down") << 9 << "/a/b c/" << "x" << "" << "" << true;
        QTest::newRow("move") << 12 << "/a/" << "x" << "/b/" << "" << true;
        QTest::newRow("directory rename") << 5 << "/a/" << "d" << "/a/" << "e" << true;
        QTest::newRow("directory by its path") << 4 << "/a/d/" << "" << "" << "" << true;
        QTest::newRow("type 0") << 0 << "/" << "a" << "" << "" << false;
        QTest::newRow("type 14") << 14 << "/" << "a" << "" << "" << false;
        QTest::newRow("parent step in the path") << 8 << "/a/../../" << "x" << "" << "" << false;
        QTest::newRow("current step in the path") << 8 << "/./" << "x" << "" << "" << false;
        QTest::newRow("path without leading slash") << 8 << "a/" << "x" << "" << "" << false;
        QTest::newRow("path without trailing slash") << 8 << "/a" << "x" << "" << "" << false;
        QTest::newRow("double slash") << 8 << "/a//b/" << "x" << "" << "" << false;
        QTest::newRow("name with a slash") << 8 << "/" << "../x" << "" << "" << false;
        QTest::newRow("name is a parent step") << 10 << "/a/" << ".." << "" << "" << false;
        QTest::newRow("file without a name") << 8 << "/a/" << "" << "" << "" << false;
        QTest::newRow("the space folder itself") << 4 << "/" << "" << "" << "" << false;
        QTest::newRow("move out through the new path") << 13 << "/a/" << "x" << "/../" << "y" << false;
        QTest::newRow("rename to a path") << 11 << "/a/" << "x" << "/a/" << "../../y" << false;
        QTest::newRow("move without a new path") << 6 << "/a/" << "d" << "" << "" << false;
    }

    void content()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, newPath);
        QFETCH(QString, newName);
        QFETCH(bool, valid);
        CFSNotification n(CFSNotification::TNotificationType(type), path, name, 1, 0, QDateTime());
        n.m_NewPath = newPath;
        n.m_NewName = newName;
        QCOMPARE(CFSNotificationCheck::hasValidContent(n), valid);
    }

    void peerUnits_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<bool>("accepted");
        const QByteArray good = unitOf(8, 3, "/a/", "x", "", "");
        QTest::newRow("whole unit of an allowed space") << good << true;
        QTest::newRow("space not allowed") << unitOf(8, 4, "/a/", "x", "", "") << false;
        QTest::newRow("cut short") << good.left(good.size() - 3) << false;
        QTest::newRow("bytes left over") << good + QByteArray("\0", 1) << false;
        QTest::newRow("type byte 0xFF") << QByteArray("\xFF", 1) + good.mid(1) << false;
        QTest::newRow("path out of the space") << unitOf(10, 3, "/../../etc/", "passwd", "", "") << false;
        QTest::newRow("empty unit") << QByteArray() << false;
    }

    void peerUnits()
    {
        QFETCH(QByteArray, unit);
        QFETCH(bool, accepted);
        CFSNotification n;
        QCOMPARE(CFSNotificationCheck::readPeerUnit(unit, {3}, n), accepted);
    }
};

QTEST_GUILESS_MAIN(tst_CFSNotificationCheck)
#include "tst_CFSNotificationCheck.moc"
