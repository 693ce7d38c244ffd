// The core deletes a space with the deleter and thread of the program's
// factory: one deletion per space at a time, its end relayed, and the pair
// gone once its thread has ended.

#include <QtTest>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "app/CKorvaluneModuleFactory.h"
#include "app/spaces/CSpaceDeleter.h"
#include "app/spaces/CSpaceDeleterThread.h"
#include "core/CCore.h"
#include "core/CWatchDog.h"

namespace
{
constexpr quint32 kSpace = 5;

// The program's deleter, and no worker module: the supervisor starts empty.
class CDeleterOnlyFactory : public CWatchDogModuleFactory
{
public:
    ISpaceDeleter* createSpaceDeleter() override { return m_Program.createSpaceDeleter(); }
    CBasicThread* createSpaceDeleterThread() override { return m_Program.createSpaceDeleterThread(); }

private:
    CKorvaluneModuleFactory m_Program;
};
} // namespace

class tst_CCoreSpaceDeletion : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CDeleterOnlyFactory m_Factory;

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Home.path()));
        CWatchDog::instance()->setModuleFactory(&m_Factory);
    }

    void deletesOnItsOwnThread()
    {
        const QString root = m_Home.path() + QStringLiteral("/Space/");
        QVERIFY(QDir().mkpath(root + QStringLiteral(".korvalune")));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("GIDFIVE");
        data.rootPath = root;
        CExternalSpaceController::instance()->setSpace(kSpace, data);

        CCore core(nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr);
        QSignalSpy finished(&core, &CCore::doSpaceDeleteFinished);
        QSignalSpy progress(&core, &CCore::doSpaceDeleteProgress);
        QVERIFY(core.startSpaceDeletion(kSpace, QStringLiteral("Space"), data.globalID, root, true, true, false,
                                        false));
        QVERIFY(core.isSpaceDeletionRunning(kSpace));
        QVERIFY(!core.startSpaceDeletion(kSpace, QStringLiteral("Space"), data.globalID, root, true, true, false,
                                         false));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first(), QVariantList({kSpace, 1u, QStringLiteral("Space"), QString()}));
        QCOMPARE(progress.count(), int(CSpaceDeleter::eStepCount));
        QTRY_VERIFY_WITH_TIMEOUT(!core.isSpaceDeletionRunning(kSpace), 10000);
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(!core.stopSpaceDeletion(kSpace));
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }
};

QTEST_MAIN(tst_CCoreSpaceDeletion)
#include "tst_CCoreSpaceDeletion.moc"
