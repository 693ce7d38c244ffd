#include "ReaderWriter/HostServerCom/CWebDavTestStage.h"

#include "threading/assertions/assertion.h"

CWebDavTestStage::CWebDavTestStage(const QString& name, int progressBase, QState* parent)
    : QState(parent)
    , m_ProgressBase(progressBase)
    , m_Final(new QFinalState(this))
{
    setObjectName(name);
    if (!connect(this, &QState::finished, this, &CWebDavTestStage::onFinished))
        klThrowAssert("connectRes", __FILE__, __LINE__);
}

void CWebDavTestStage::addStep(CWebDavTestStep* step, const QString& stepName, QAbstractState* retryTarget)
{
    step->setObjectName(QStringLiteral("%1_%2").arg(objectName(), stepName));
    step->setNumber(m_Steps.size() + 1);
    if (!connect(step, &CWebDavTestStep::progress, this, &CWebDavTestStage::onProgress))
        klThrowAssert("connectRes", __FILE__, __LINE__);
    if (m_Steps.isEmpty()) {
        setInitialState(step);
    } else {
        CWebDavTestStep* previous = m_Steps.last();
        if (!previous->addTransition(previous, &CWebDavTestStep::succeeded, step)
            || !previous->addTransition(previous, &CWebDavTestStep::failed, m_Final)
            || !previous->addTransition(previous, &CWebDavTestStep::retry, retryTarget))
            klThrowAssert("ok", __FILE__, __LINE__);
    }
    m_Steps.append(step);
}

void CWebDavTestStage::closeSteps(QAbstractState* retryTarget)
{
    if (m_Steps.isEmpty())
        return;
    CWebDavTestStep* last = m_Steps.last();
    if (!last->addTransition(last, &CWebDavTestStep::succeeded, m_Final)
        || !last->addTransition(last, &CWebDavTestStep::failed, m_Final)
        || !last->addTransition(last, &CWebDavTestStep::retry, retryTarget))
        klThrowAssert("ok", __FILE__, __LINE__);
}

CWebDavTestStep* CWebDavTestStage::getStep(const QString& stepName) const
{
    for (CWebDavTestStep* step : m_Steps) {
        if (step->objectName() == stepName)
            return step;
    }
    const QString full = QStringLiteral("%1_%2").arg(objectName(), stepName);
    for (CWebDavTestStep* step : m_Steps) {
        if (step->objectName() == full)
            return step;
    }
    return nullptr;
}

void CWebDavTestStage::onEntry(QEvent* event)
{
    m_Succeeded = false;
    QState::onEntry(event);
}

void CWebDavTestStage::onFinished()
{
    for (const CWebDavTestStep* step : m_Steps) {
        if (step->result().m_Status == -1 || !step->result().m_Passed) {
            emit failed();
            return;
        }
    }
    m_Succeeded = true;
    emit succeeded();
}

void CWebDavTestStage::onProgress(int value, const QString& text)
{
    emit progress(value + m_ProgressBase, text);
}
