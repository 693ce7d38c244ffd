#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTest.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QFinalState>

#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/CWebDavTestStage.h"
#include "ReaderWriter/HostServerCom/CWebDavTestSteps.h"
#include "ReaderWriter/HostServerCom/enumToString.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QAtomicInteger<qint64> s_TestCount(0);

QUrl withFolder(QUrl url, const QString& folder)
{
    url.setPath(url.path() + folder);
    return url;
}

QString activeIDs()
{
    QStringList ids;
    for (quint64 id : CSlotManager::instance()->getActiveIDs())
        ids << QString::number(id);
    return ids.join(QLatin1Char(' '));
}
} // namespace

CWebDAVCompatibilityTest::CWebDAVCompatibilityTest(const QUrl& url, const QString& userName,
                                                   const QString& password, const QString& deviceName, int number)
    : m_WebDav(new CWebDAVImpl())
    , m_Url(url)
    , m_Number(number)
    , m_SlotID(~(s_TestCount.fetchAndAddRelaxed(1) + 1))
{
    m_TestFolder = testFolderName(url, userName, deviceName);
    if (!(m_Url.path().isEmpty() || m_Url.path().endsWith(QLatin1Char('/'))))
        klThrowAssert("m_Url.path().isEmpty() || m_Url.path().endsWith(\"/\")", __FILE__, __LINE__);
    m_Url.setPath(m_Url.path().isEmpty() ? QStringLiteral("/.korvalune/") : m_Url.path() + QStringLiteral(".korvalune/"));
    m_WebDav->setCredentials(userName, password);
    setupStateMachine();
}

CWebDAVCompatibilityTest::~CWebDAVCompatibilityTest()
{
    releaseSlot();
    m_StateMachine.stop();
}

QString CWebDAVCompatibilityTest::testFolderName(const QUrl& url, const QString& userName, const QString& deviceName)
{
    const QString input = url.port() < 1
                              ? QStringLiteral("%1_%2_%3_%4").arg(url.host(), url.scheme(), userName, deviceName)
                              : QStringLiteral("%1:%2_%3_%4_%5")
                                    .arg(url.host())
                                    .arg(url.port())
                                    .arg(url.scheme(), userName, deviceName);
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Md5).toHex())
           + QLatin1Char('/');
}

void CWebDAVCompatibilityTest::setupStateMachine()
{
    auto* final = new QFinalState(&m_StateMachine);
    const QUrl folder = withFolder(m_Url, m_TestFolder);
    const QString cleanup = QStringLiteral("CLEANUP");

    auto fillCleanup = [&](CWebDavTestStage* stage) {
        stage->addStep<CCleanup1Test>(QStringLiteral("Cleanup1"), m_WebDav, folder, cleanup, stage);
        stage->addStep<CCleanup2Test>(QStringLiteral("Cleanup2"), m_WebDav, folder, cleanup, stage);
        stage->addStep<CCleanup3Test>(QStringLiteral("Cleanup3"), m_WebDav, folder, cleanup, stage);
        stage->addStep<CCleanup4Test>(QStringLiteral("Cleanup4"), m_WebDav, folder, cleanup, stage);
        stage->addStep<CCleanup5Test>(QStringLiteral("Cleanup5"), m_WebDav, folder, cleanup, stage);
        stage->addStep<CCleanup6Test>(QStringLiteral("Cleanup6"), m_WebDav, folder, cleanup, stage);
        stage->closeSteps(stage);
    };

    auto* before = new CWebDavTestStage(QStringLiteral("CleanupBeforeStage"), 0, &m_StateMachine);
    fillCleanup(before);
    const int beforeCount = before->getSteps().size();

    auto* test = new CWebDavTestStage(QStringLiteral("TestStage"), beforeCount, &m_StateMachine);
    test->addStep<CPre1>(QStringLiteral("Pre1"), m_WebDav, m_Url, QStringLiteral("PRE"), before);
    test->addStep<CPre1>(QStringLiteral("Pre2"), m_WebDav, folder, QStringLiteral("PRE"), before);
    test->addStep<CTest1>(QStringLiteral("Test1"), m_WebDav, folder, QStringLiteral("PROPFIND"), before);
    test->addStep<CTest2>(QStringLiteral("Test2"), m_WebDav, folder, QStringLiteral("MKCOL"), before);
    test->addStep<CTest3>(QStringLiteral("Test3"), m_WebDav, folder, QStringLiteral("PROPFIND"), before);
    test->addStep<CTest4>(QStringLiteral("Test4"), m_WebDav, folder, QStringLiteral("MKCOL"), before);
    test->addStep<CTest5>(QStringLiteral("Test5"), m_WebDav, folder, QStringLiteral("PUT"), before);
    test->addStep<CTest6>(QStringLiteral("Test6"), m_WebDav, folder, QStringLiteral("PUT"), before);
    test->addStep<CTest7>(QStringLiteral("Test7"), m_WebDav, folder, QStringLiteral("PUT"), before);
    test->addStep<CTest8>(QStringLiteral("Test8"), m_WebDav, folder, QStringLiteral("MOVE"), before);
    test->addStep<CTest9>(QStringLiteral("Test9"), m_WebDav, folder, QStringLiteral("MOVE"), before);
    test->addStep<CTest10>(QStringLiteral("Test10"), m_WebDav, folder, QStringLiteral("HEAD"), before);
    test->addStep<CTest11>(QStringLiteral("Test11"), m_WebDav, folder, QStringLiteral("GET"), before);
    test->addStep<CTest12>(QStringLiteral("Test12"), m_WebDav, folder, QStringLiteral("GET"), before);
    test->addStep<CTest13>(QStringLiteral("Test13"), m_WebDav, folder, QStringLiteral("DELETE"), before);
    test->closeSteps(before);
    const int testCount = test->getSteps().size();

    auto* after = new CWebDavTestStage(QStringLiteral("CleanupAfterStage"), beforeCount + testCount, &m_StateMachine);
    fillCleanup(after);

    const bool transitions = before->addTransition(before, &CWebDavTestStage::succeeded, test)
                             && before->addTransition(before, &CWebDavTestStage::failed, final)
                             && test->addTransition(test, &CWebDavTestStage::succeeded, after)
                             && test->addTransition(test, &CWebDavTestStage::failed, after)
                             && after->addTransition(after, &CWebDavTestStage::succeeded, final)
                             && after->addTransition(after, &CWebDavTestStage::failed, final);
    if (!transitions)
        klThrowAssert("connRes", __FILE__, __LINE__);
    m_StateMachine.setInitialState(before);
    bool connRes = true;
    for (CWebDavTestStage* stage : {before, test, after})
        connRes = connRes && connect(stage, &CWebDavTestStage::progress, this, &CWebDAVCompatibilityTest::testProgress);
    connRes = connRes
              && connect(&m_StateMachine, &QStateMachine::finished, this, &CWebDAVCompatibilityTest::onTestFinished)
              && connect(&m_StateMachine, &QStateMachine::started, this, &CWebDAVCompatibilityTest::onRunControl)
              && connect(&m_StateMachine, &QStateMachine::stopped, this, &CWebDAVCompatibilityTest::onRunControl);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

int CWebDAVCompatibilityTest::getStepCount() const
{
    return m_StateMachine.findChildren<CWebDavTestStep*>().size();
}

CWebDavTestStage* CWebDAVCompatibilityTest::getStage(const QString& name) const
{
    for (CWebDavTestStage* stage : m_StateMachine.findChildren<CWebDavTestStage*>()) {
        if (stage->objectName() == name)
            return stage;
    }
    return nullptr;
}

QList<CWebDavTestResult> CWebDAVCompatibilityTest::getStepResults(const QString& stageName) const
{
    QList<CWebDavTestResult> results;
    const CWebDavTestStage* stage = getStage(stageName);
    if (!stage) {
        criticalAssert("stage", __FILE__, __LINE__);
        return results;
    }
    for (const CWebDavTestStep* step : stage->getSteps())
        results << step->result();
    return results;
}

void CWebDAVCompatibilityTest::startTest()
{
    CSlotManager* slotManager = CSlotManager::instance();
    disconnect(slotManager, nullptr, this, nullptr);
    if (m_isRunning)
        return;
    if (!slotManager->getSlotIfFree(quint64(m_SlotID))) {
        if (!connect(slotManager, &CSlotManager::activeSlotCountChanged, this, &CWebDAVCompatibilityTest::startTest))
            klThrowAssert("connRes", __FILE__, __LINE__);
        return;
    }
    m_HoldsSlot = true;
    KL_DEBUG << QStringLiteral("Acquired slot: %1 , free slots: %2 , active:")
                    .arg(quint64(m_SlotID))
                    .arg(slotManager->getFreeSlotCount())
             << activeIDs();
    m_StateMachine.start();
}

void CWebDAVCompatibilityTest::releaseSlot()
{
    // Only a slot this test holds is given back, and only once.
    if (!m_HoldsSlot)
        return;
    m_HoldsSlot = false;
    CSlotManager::instance()->releaseSlot(quint64(m_SlotID));
}

void CWebDAVCompatibilityTest::abortTest()
{
    m_StateMachine.stop();
    emit testAborted();
}

void CWebDAVCompatibilityTest::onRunControl()
{
    m_isRunning = m_StateMachine.isRunning();
    if (m_isRunning)
        return;
    KL_DEBUG << QStringLiteral("Release slot: %1 , free slots: %2 , active:")
                    .arg(quint64(m_SlotID))
                    .arg(CSlotManager::instance()->getFreeSlotCount())
             << activeIDs();
    releaseSlot();
}

void CWebDAVCompatibilityTest::onTestFinished()
{
    m_Succeeded = evaluateTestResults();
    onRunControl();
    if (m_Succeeded) {
        emit testSucceeded();
    } else {
        emit testProgress(getStepCount(), QStringLiteral("Test Failed"));
        emit testFailed();
    }
}

bool CWebDAVCompatibilityTest::evaluateTestResults()
{
    if (m_StateMachine.isRunning())
        criticalAssert("!m_StateMachine.isRunning()", __FILE__, __LINE__);
    CWebDavTestStage* cleanupBefore = getStage(QStringLiteral("CleanupBeforeStage"));
    CWebDavTestStage* cleanupAfter = getStage(QStringLiteral("CleanupAfterStage"));
    CWebDavTestStage* test = getStage(QStringLiteral("TestStage"));
    if (!cleanupBefore) {
        criticalAssert("cleanupBefore", __FILE__, __LINE__);
        return false;
    }
    if (!cleanupAfter) {
        criticalAssert("cleanupAfter", __FILE__, __LINE__);
        return false;
    }
    if (!test) {
        criticalAssert("test", __FILE__, __LINE__);
        return false;
    }
    bool passed = cleanupBefore->hasSucceeded() && test->hasSucceeded() && cleanupAfter->hasSucceeded();
    QMap<QString, CWebDavTestStep*> steps;
    for (const char* name : {"Test1", "Test2", "Test3", "Test4", "Test10", "Test11"}) {
        CWebDavTestStep* step = test->getStep(QLatin1String(name));
        if (!step) {
            const QByteArray text = QByteArray("test->getStep(\"") + name + "\")";
            criticalAssert(text.constData(), __FILE__, __LINE__);
            return false;
        }
        steps.insert(QLatin1String(name), step);
    }
    if (passed) {
        if (steps[QStringLiteral("Test1")]->result().m_Status == steps[QStringLiteral("Test3")]->result().m_Status
            || steps[QStringLiteral("Test2")]->result().m_Status == steps[QStringLiteral("Test4")]->result().m_Status)
            passed = false;
        else if (!steps[QStringLiteral("Test10")]->result().m_Results.value(QStringLiteral("VERIFICATIONWITHHEAD")).toBool())
            passed = steps[QStringLiteral("Test11")]->result().m_Results.value(QStringLiteral("PROGRESSENABLED")).toBool();
    }
    KL_DEBUG << "TestResult for" << m_WebDav->getRequestURL().toString(QUrl::RemoveUserInfo);
    if (!passed) {
        KL_CRITICAL << "Failed!";
        KL_CRITICAL << "Server incompatible!";
    }
    for (CWebDavTestStage* stage : {cleanupBefore, test, cleanupAfter}) {
        for (const CWebDavTestStep* step : stage->getSteps()) {
            const CWebDavTestResult& result = step->result();
            if (result.m_Status == -1 || result.m_Passed)
                continue;
            KL_DEBUG << quoted(m_Url.host()) << quoted(step->objectName());
            QString details = quoted(result.m_Method) + QStringLiteral(" error Status: %1").arg(result.m_Status);
            if (result.m_NetworkError != 0)
                details += QStringLiteral(" Error: ")
                           + quoted(enumToString<QNetworkReply>(result.m_NetworkError, "NetworkError"));
            for (auto it = result.m_Results.constBegin(); it != result.m_Results.constEnd(); ++it)
                details += QStringLiteral("\nAttribute  : ") + quoted(it.key()) + QStringLiteral(" -> ")
                           + it.value().toString();
            details += QStringLiteral("\nData: ") + quoted(QString::fromUtf8(result.m_Body));
            KL_DEBUG << details;
        }
    }
    return passed;
}
