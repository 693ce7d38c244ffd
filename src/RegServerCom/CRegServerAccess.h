#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include "ReaderWriter/HostServerCom/AProtocol.h"

class CXMLReader;

// One synchronous request channel to a registration or host server: the
// service's envelope, an HTTP POST, a local event loop until the HTTP layer
// reports its outcome, and the answer parsed into an integer result
// (0 served, the server's primary code, -1 no usable answer). Belongs to the
// thread that made it.
class CRegServerAccess : public QObject
{
    Q_OBJECT

public:
    CRegServerAccess(const QString& keyName, const QString& url, const QString& password, QObject* parent = nullptr);
    ~CRegServerAccess() override;

    static QByteArray buildMessage(const QByteArray& command, const QByteArray& body);
    bool sendAndReceive(const QString& path, const QByteArray& request, QByteArray& answer);
    int sendClearRequest(const QString& servicePath, const QByteArray& envelope, QString* answerText,
                         CXMLReader* reader);
    int sendPlainRequest(const QString& servicePath, const QByteArray& command, const QByteArray& body,
                         QString* answerText, CXMLReader* reader);
    // Fetches the server's key ("serverkey") and imports it into the key
    // store. With an expected name, a key whose block names another owner is
    // refused, so that a server can file a key only under its own name.
    bool installServerKey(const QString& expectedName = QString());

    QString keyName() const { return rsa_KeyName; }
    QString url() const { return rsa_URL; }

private slots:
    void onOperationSuccessful(QByteArray reply);
    void onTimeOut();
    void onInternalError(AProtocol::TInternalErrorType error);
    void onProxyAuthenticationFailed();

private:
    QString rsa_KeyName;
    QString rsa_URL;
    QString rsa_Password;
    qint32 rsa_Version = 1000;
    AProtocol* rsa_Http = nullptr;
    QByteArray rsa_Reply;
    QEventLoop rsa_Loop;
};
