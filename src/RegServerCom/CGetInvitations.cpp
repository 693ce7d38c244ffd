#include "RegServerCom/CGetInvitations.h"

#include <QMetaObject>

#include "threading/logging/createLogStream.h"

CGetInvitations::CGetInvitations(CDBSpaceModelAPI* db, QObject* parent)
    : CRegServerOperation(parent)
    , m_DB(db)
{
    qRegisterMetaType<AProtocol::TInternalErrorType>("AProtocol::TInternalErrorType");
}

CGetInvitations::~CGetInvitations() = default;

void CGetInvitations::getInvitations(bool requested)
{
    m_Requested = requested;
    m_Running = true;
    const quint64 request = ++m_Request;
    KL_WARNING << "getMessage: no registration-server transport in this build";
    // Answered like a reply: never inside the caller's own call.
    QMetaObject::invokeMethod(
        this, [this, request] { if (m_Running && request == m_Request) answerUnserved(); }, Qt::QueuedConnection);
}

void CGetInvitations::abort()
{
    m_Running = false;
    ++m_Request;
}

void CGetInvitations::answerUnserved()
{
    m_Running = false;
    emit doTimeOut(false);
}
