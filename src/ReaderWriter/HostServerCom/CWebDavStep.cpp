#include "ReaderWriter/HostServerCom/CWebDavStep.h"

#include "threading/assertions/assertion.h"

CWebDavStep::CWebDavStep(QSharedPointer<CWebDAVImpl> webDav, QState* parent)
    : QState(parent)
    , m_WebDav(std::move(webDav))
{
    if (!m_WebDav)
        klThrowAssert("m_WebDav", __FILE__, __LINE__);
}

CWebDavStep::~CWebDavStep() = default;

void CWebDavStep::onEntry(QEvent* event)
{
    QState::onEntry(event);
    const bool connectRes = connect(m_WebDav.data(), &CWebDAVImpl::requestFinished, this, &CWebDavStep::onFinished);
    if (!connectRes)
        klThrowAssert("connectRes", __FILE__, __LINE__);
}

void CWebDavStep::onExit(QEvent* event)
{
    disconnect(m_WebDav.data(), nullptr, this, nullptr);
    QState::onExit(event);
}
