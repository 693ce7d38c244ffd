#include "ReaderWriter/HostServerCom/AProtocol.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

AProtocol::AProtocol()
{
    registerMetaTypes();
}

AProtocol::AProtocol(const AProtocol& /*other*/)
    : QObject()
    , APrototypeBase()
{
    registerMetaTypes();
}

AProtocol::~AProtocol() = default;

void AProtocol::registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<ITransferData*>("ITransferData*");
        qRegisterMetaType<AProtocol::TInternalErrorType>("AProtocol::TInternalErrorType");
        qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
        qRegisterMetaType<CTransferUrl2>("CTransferUrl2");
        return true;
    }();
    Q_UNUSED(registered);
}

AProtocol* AProtocol::getProtocol(const CTransferUrl2& transferUrl)
{
    if (!transferUrl.isValid()) {
        criticalAssert("transferUrl.isValid()", __FILE__, __LINE__);
        return nullptr;
    }
    const bool ssl = transferUrl.getScheme() == QLatin1String("https");
    int key = 0;
    const int type = transferUrl.getType();
    if (type == CTransferUrl2::eDAV) {
        key = ssl ? 2 : 1;
    } else if (type >= 0) {
        // Host servers are reached over https where the depot address asks
        // for it; the host-server protocol runs unchanged inside TLS.
        key = 0;
    } else {
        KL_CRITICAL << "unsupported logical protocol type" << type;
        return nullptr;
    }
    return CPrototypeFactory<AProtocol, false>::instance()->newInstance(key);
}

QString AProtocol::networkErrorToString(QNetworkReply::NetworkError error)
{
    const char* name = "UnknownNetworkError";
    switch (int(error)) {
    case 0: name = QT_TRANSLATE_NOOP("AProtocol", "NoError"); break;
    case 1: name = QT_TRANSLATE_NOOP("AProtocol", "ConnectionRefusedError"); break;
    case 2: name = QT_TRANSLATE_NOOP("AProtocol", "RemoteHostClosedError"); break;
    case 3: name = QT_TRANSLATE_NOOP("AProtocol", "HostNotFoundError"); break;
    case 4: name = QT_TRANSLATE_NOOP("AProtocol", "TimeoutError"); break;
    case 5: name = QT_TRANSLATE_NOOP("AProtocol", "OperationCanceledError"); break;
    case 6: name = QT_TRANSLATE_NOOP("AProtocol", "SslHandshakeFailedError"); break;
    case 101: name = QT_TRANSLATE_NOOP("AProtocol", "ProxyConnectionRefusedError"); break;
    case 102: name = QT_TRANSLATE_NOOP("AProtocol", "ProxyConnectionClosedError"); break;
    case 103: name = QT_TRANSLATE_NOOP("AProtocol", "ProxyNotFoundError"); break;
    case 104: name = QT_TRANSLATE_NOOP("AProtocol", "ProxyTimeoutError"); break;
    case 105: name = QT_TRANSLATE_NOOP("AProtocol", "ProxyAuthenticationRequiredError"); break;
    case 199: name = QT_TRANSLATE_NOOP("AProtocol", "UnknownProxyError"); break;
    case 201: name = QT_TRANSLATE_NOOP("AProtocol", "ContentAccessDenied"); break;
    case 202: name = QT_TRANSLATE_NOOP("AProtocol", "ContentOperationNotPermittedError"); break;
    case 203: name = QT_TRANSLATE_NOOP("AProtocol", "ContentNotFoundError"); break;
    case 204: name = QT_TRANSLATE_NOOP("AProtocol", "AuthenticationRequiredError"); break;
    case 299: name = QT_TRANSLATE_NOOP("AProtocol", "UnknownContentError"); break;
    case 301: name = QT_TRANSLATE_NOOP("AProtocol", "ProtocolUnknownError"); break;
    case 302: name = QT_TRANSLATE_NOOP("AProtocol", "ProtocolInvalidOperationError"); break;
    case 399: name = QT_TRANSLATE_NOOP("AProtocol", "ProtocolFailure"); break;
    default: name = QT_TRANSLATE_NOOP("AProtocol", "UnknownNetworkError"); break;
    }
    return QCoreApplication::translate("AProtocol", name);
}

void AProtocol::emitTransferData(void (AProtocol::*signal)(ITransferData*), const char* signature, ITransferData* data)
{
    ITransferData* copy = data->clone();
    copy->addConnections(receivers(signature));
    emit(this->*signal)(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(data);
}

void AProtocol::failLater(TInternalErrorType error)
{
    QTimer::singleShot(0, this, [this, error] { emit doInternalError(error); });
}
