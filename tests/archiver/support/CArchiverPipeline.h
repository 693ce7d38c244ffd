#pragma once

#include <QDir>
#include <QFile>
#include <QTest>

#include "CStandInSpaceQuery.h"
#include "app/CKorvaluneModuleFactory.h"
#include "core/CWatchDog.h"
#include "core/CWatchDogSpace.h"
#include "CArchiverSpace.h"

// The program's factory with a space model that knows the test's space and
// without the modules that would reach out to servers.
class CPipelineFactory : public CKorvaluneModuleFactory
{
public:
    CStandInSpaceQuery m_Query;

    ISpaceQuery* getSpaceQuery() override { return &m_Query; }
    IScannerModule* getScanner() override { return nullptr; }
    IScanTrigger* createScanTrigger() override { return nullptr; }
    // The transfer side would pack the recorded outgoing events away for a
    // depot this test has not.
    CBasicThread* createReaderWriterThread(QObject*) override { return nullptr; }
    AReaderWriterMain* createReaderWriterMain() override { return nullptr; }
};

// The real program's supervisor over the one test space, with the program's
// rule files in the current folder's "engine/".
class CArchiverPipeline
{
public:
    static bool copyRuleFiles()
    {
        const QString source = QString::fromLocal8Bit(qgetenv("KL_SOURCE_DIR")) + QStringLiteral("/src/ruleEngine/engine/");
        if (!QDir().mkpath(QStringLiteral("engine")))
            return false;
        for (const char* name : {"constructs.clp", "rules.clp"}) {
            if (!QFile::copy(source + QLatin1String(name), QStringLiteral("engine/") + QLatin1String(name)))
                return false;
        }
        return true;
    }

    // True once the space is active; the watcher then gets a moment to watch
    // the tree before the first change.
    bool start(const CArchiverSpace& space, int waitMs)
    {
        m_Factory = new CPipelineFactory();
        CStandInSpaceQuery::TSpace model;
        model.rootPath = space.root();
        model.globalID = QStringLiteral("SPACE1");
        m_Factory->m_Query.setSpace(CArchiverSpace::kSpaceID, model);
        CWatchDog* watchDog = CWatchDog::instance();
        watchDog->setModuleFactory(m_Factory);
        watchDog->onStartUp();
        // The core activates each space the model lists once the modules run.
        watchDog->onActivateSpace(CArchiverSpace::kSpaceID);
        const bool active = QTest::qWaitFor(
            [&] {
                int state = CWatchDogSpace::kInactive;
                return watchDog->getSpaceState(CArchiverSpace::kSpaceID, state) && state != CWatchDogSpace::kInactive;
            },
            waitMs);
        if (active)
            QTest::qWait(1000);
        return active;
    }

    void stop()
    {
        CWatchDog::instance()->onShutdown();
        delete CWatchDog::instance();
        delete m_Factory;
        m_Factory = nullptr;
    }

private:
    CPipelineFactory* m_Factory = nullptr;
};
