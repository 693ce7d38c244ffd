#include "RegServerCom/CRegServerAccess.h"

#include <QDateTime>

#include "IniFile/CXMLReader.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "RegServerCom/CSError.h"
#include "RegServerCom/VXPGCache.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CRegServerAccess::CRegServerAccess(const QString& keyName, const QString& url, const QString& password,
                                   QObject* parent)
    : QObject(parent)
    , rsa_KeyName(keyName)
    , rsa_Password(password)
{
    rsa_Http = CPrototypeFactory<AProtocol, false>::instance()->newInstance(0);
    if (!rsa_Http) {
        KL_CRITICAL << "Could not get a http-Object!";
        return;
    }
    rsa_URL = url;
    const bool connectionResult =
        connect(rsa_Http, &AProtocol::doInternalError, this, &CRegServerAccess::onInternalError)
        && connect(rsa_Http, &AProtocol::doProxyAuthenticationFailed, this,
                   &CRegServerAccess::onProxyAuthenticationFailed)
        && connect(rsa_Http, &AProtocol::doTimeOut, this, &CRegServerAccess::onTimeOut)
        && connect(rsa_Http, &AProtocol::doPostSuccessful, this, &CRegServerAccess::onOperationSuccessful);
    KL_THROW_ASSERT(connectionResult);
}

CRegServerAccess::~CRegServerAccess()
{
    if (rsa_Http) {
        rsa_Http->disconnect();
        rsa_Http->deleteLater();
    }
}

QByteArray CRegServerAccess::buildMessage(const QByteArray& command, const QByteArray& body)
{
    const QByteArray time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).left(22).toLatin1();
    QByteArray envelope("<?xml version='1.0' encoding='UTF-8' ?><korvalune><version>1000</version>");
    if (!command.isEmpty())
        envelope += "<command>" + command + "</command>";
    envelope += "<requesttime>" + time + "</requesttime>" + body + "</korvalune>";
    return envelope;
}

bool CRegServerAccess::sendAndReceive(const QString& path, const QByteArray& request, QByteArray& answer)
{
    if (!rsa_Http)
        return false;
    CTransferUrl2 url;
    url.setUrl(rsa_URL + path);
    if (!url.isValid()) {
        KL_CRITICAL << "Failed to makeURL!";
        return false;
    }
    url.setRequestID(QString());
    rsa_Reply.clear();
    if (rsa_Loop.isRunning()) {
        KL_CRITICAL_ASSERT(!rsa_Loop.isRunning());
        return false;
    }
    rsa_Http->uploadPerPost(url, request);
    if (rsa_Loop.exec(QEventLoop::AllEvents) != 0) {
        KL_CRITICAL << "rsa_Loop != 0";
        return false;
    }
    if (rsa_Reply.isEmpty()) {
        KL_CRITICAL << "Invalid rsa_Reply.size()";
        return false;
    }
    answer = rsa_Reply;
    return true;
}

int CRegServerAccess::sendClearRequest(const QString& servicePath, const QByteArray& envelope, QString* answerText,
                                       CXMLReader* reader)
{
    QByteArray answer;
    if (!sendAndReceive(servicePath + QStringLiteral(".htm"), envelope, answer)) {
        KL_CRITICAL << "Failed to sendAndReceive!";
        return -1;
    }
    if (answer.startsWith("-----BEGIN ")) {
        CSError error;
        const QByteArray plain = VXPGCache::instance().decrypt(answer, rsa_Password.toLatin1(), error);
        if (plain.isEmpty()) {
            KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
            return -1;
        }
        answer = plain;
    }
    const int zero = answer.indexOf('\0');
    if (zero >= 0)
        answer.truncate(zero);
    CXMLReader local;
    CXMLReader& xml = reader ? *reader : local;
    if (!xml.loadInXMLByString(QString::fromLatin1(answer))) {
        KL_CRITICAL << "Could not load XML from reg server";
        return -1;
    }
    const QString primary = xml.getTagValue(QStringLiteral("primarycode"));
    if (!primary.isEmpty()) {
        KL_CRITICAL << "REG SERVER EXCEPTION " << ::quoted(primary) << " ("
                    << ::quoted(xml.getTagValue(QStringLiteral("secondarycode")))
                    << "): " << ::quoted(xml.getTagValue(QStringLiteral("message")));
        return primary.toInt();
    }
    if (!answer.contains("<korvalune>")) {
        KL_CRITICAL << "<korvalune>-Block missing. Answer is: " << ::quoted(QString::fromLatin1(answer));
        return -1;
    }
    if (answerText)
        *answerText = QString::fromUtf8(answer);
    return 0;
}

int CRegServerAccess::sendPlainRequest(const QString& servicePath, const QByteArray& command, const QByteArray& body,
                                       QString* answerText, CXMLReader* reader)
{
    return sendClearRequest(servicePath, buildMessage(command, body), answerText, reader);
}

bool CRegServerAccess::installServerKey(const QString& expectedName)
{
    CXMLReader reader;
    if (sendPlainRequest(QStringLiteral("serverkey"), QByteArray(), QByteArray(), nullptr, &reader) != 0)
        return false;
    const QByteArray block = reader.getTagValue(QStringLiteral("publickey")).toLatin1();
    VXPGCache& store = VXPGCache::instance();
    CSError error;
    QByteArray owner, offered;
    if (!store.readPublic(block, owner, offered, error)) {
        KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
        return false;
    }
    if (!expectedName.isEmpty() && owner.compare(expectedName.toLatin1(), Qt::CaseInsensitive) != 0) {
        KL_CRITICAL << "server" << ::quoted(rsa_URL) << "sent a key for" << ::quoted(QString::fromLatin1(owner))
                    << "instead of" << ::quoted(expectedName) << ": refused";
        return false;
    }
    // A server's key, once stored, stays: another key under its name could
    // be anyone's.
    const QByteArray stored = store.blockOf(owner);
    if (!stored.isEmpty()) {
        QByteArray storedOwner, pinned;
        if (store.readPublic(stored, storedOwner, pinned, error) && pinned == offered)
            return true;
        KL_CRITICAL << "key of server" << ::quoted(QString::fromLatin1(owner)) << "at" << ::quoted(rsa_URL)
                    << "differs from the stored one: refused";
        return false;
    }
    if (!store.importKey(block, error)) {
        KL_CRITICAL << "ERROR" << error.code() << ":" << error.message();
        return false;
    }
    return true;
}

void CRegServerAccess::onOperationSuccessful(QByteArray reply)
{
    rsa_Reply = reply;
    rsa_Loop.exit(0);
}

void CRegServerAccess::onTimeOut()
{
    KL_CRITICAL << "Reg-Server-Operation timed out...";
    rsa_Loop.exit(1);
}

void CRegServerAccess::onInternalError(AProtocol::TInternalErrorType error)
{
    KL_CRITICAL << "Error while Reg-Server-Operation..." << int(error);
    rsa_Loop.exit(1);
}

void CRegServerAccess::onProxyAuthenticationFailed()
{
    KL_CRITICAL << "Proxy authentication failed...";
    rsa_Loop.exit(1);
}
