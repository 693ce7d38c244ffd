// The modules know a space exactly when the database holds it: loading puts
// every space with a root folder into the space query object, with the local
// user's rights, and forgets what the database no longer holds.

#include <QtTest>

#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CSpaceController.h"
#include "dbapi/CDBSpaceSecrets.h"

namespace
{
// Space 1: the local user may change files; 2: read only; 3: no member row
// of the local user; 4: no root folder.
const char* const s_Spaces =
    "INSERT INTO kl2.tbl_space (ID, SpaceName, LocalName, GlobalID, SpaceRoot, SpaceStatus, SyncStatus, LocalUser, "
    "DepotType, URL) VALUES (1, 'one', 'Eins', 'G1', '/s/one/', 3, 0, 11, 3, 'host:8080/depot/one/'), (2, 'two', 'Zwei', 'G2', '/s/two/', 3, 1, 12, 0, ''),"
    "(3, 'three', 'Drei', 'G3', '/s/three/', 3, 0, 99, 0, ''), (4, 'rootless', 'Vier', 'G4', '/s/four/', 3, 0, 14, 0, '');"
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (101, 1, '', '/', 1), (102, 2, '', '/', 1),"
    "(103, 3, '', '/', 1);"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, UserType) VALUES (11, 1, 'a', 2047), (12, 2, 'b', 3),"
    "(14, 4, 'c', 2047)";
} // namespace

class tst_CSpaceController : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CDBSpaceSecrets::setAccountName(QStringLiteral("anna"));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void loadsEverySpaceWithItsRights()
    {
        QVERIFY(m_Database.runSql(QString::fromLatin1(s_Spaces)));
        CExternalSpaceController* spaces = CExternalSpaceController::instance();
        spaces->setSpace(77, CExternalSpaceController::TSpaceData());
        CSpaceController controller;
        QSignalSpy readOnly(&controller, &CSpaceController::doSetReadOnlySpace);
        controller.onInitModel();

        QCOMPARE(spaces->getAllSpaceIDs(), (QList<quint32>{1, 2, 3}));
        QCOMPARE(readOnly.count(), 1);
        QCOMPARE(readOnly.first().first().toUInt(), 2u);
        QString root;
        QVERIFY(spaces->getSpaceRootPathForSpace(1, root));
        QCOMPARE(root, QStringLiteral("/s/one/"));
        // The modules reach a depot through its whole URL, scheme and login included.
        QString url;
        QVERIFY(spaces->getSpaceURLForSpace(1, url));
        QCOMPARE(url, QStringLiteral("dav://:@host:8080/depot/one/"));
        QString globalID;
        QVERIFY(spaces->getGlobalIDForSpace(3, globalID));
        QCOMPARE(globalID, QStringLiteral("G3"));
        quint32 rights = 0;
        QVERIFY(spaces->getRightsForSpace(1, rights));
        QCOMPARE(rights, 2047u);
        QVERIFY(spaces->getRightsForSpace(3, rights));
        QCOMPARE(rights, 0u);
        QList<quint32> active;
        QStringList roots;
        QStringList globalIDs;
        QVERIFY(spaces->getActiveSpaces(active, roots, globalIDs));
        QCOMPARE(active, (QList<quint32>{1, 3}));
        // Loading makes the spaces of the local user usable again; the
        // others are left as they are.
        QString status;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT GROUP_CONCAT(SpaceStatus ORDER BY ID) FROM kl2.tbl_space"),
                                  &status));
        QCOMPARE(status.trimmed(), QStringLiteral("0,0,3,3"));

        QVERIFY(m_Database.runSql(QStringLiteral("DELETE FROM kl2.tbl_space WHERE ID = 1")));
        controller.onInitModel();
        QCOMPARE(spaces->getAllSpaceIDs(), (QList<quint32>{2, 3}));
    }
};

QTEST_GUILESS_MAIN(tst_CSpaceController)
#include "tst_CSpaceController.moc"
