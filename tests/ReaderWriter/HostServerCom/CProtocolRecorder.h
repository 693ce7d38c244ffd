#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"

// Records every signal of a physical protocol in order, copies the reply data
// and releases it as every receiver must.
class CProtocolRecorder : public QObject
{
public:
    struct TReplyData
    {
        QByteArray m_Session;
        QByteArray m_KeyCode;
        QByteArray m_Data;
        QByteArray m_Length;
    };
    struct TEvent
    {
        QString name;
        TReplyData data;
        AProtocol::TInternalErrorType error = AProtocol::eUnknownError;
        QString text;
        QList<quint64> values;
    };

    explicit CProtocolRecorder(AProtocol* protocol)
    {
        connect(protocol, &AProtocol::doDownloadComplete, this, [this](ITransferData* d) { data("download", d); });
        connect(protocol, &AProtocol::doLoginSuccessful, this, [this](ITransferData* d) { data("login", d); });
        connect(protocol, &AProtocol::doUploadComplete, this, [this](ITransferData* d) { data("upload", d); });
        connect(protocol, &AProtocol::doCreateSpaceComplete, this, [this](ITransferData* d) { data("createSpace", d); });
        connect(protocol, &AProtocol::doInternalError, this, [this](AProtocol::TInternalErrorType e) {
            TEvent event;
            event.name = QStringLiteral("error");
            event.error = e;
            add(event);
        });
        connect(protocol, &AProtocol::doTimeOut, this, [this] { simple("timeOut"); });
        connect(protocol, &AProtocol::doPingSuccessful, this, [this](const QByteArray& body) {
            TEvent event;
            event.name = QStringLiteral("ping");
            event.data.m_Data = body;
            add(event);
        });
        connect(protocol, &AProtocol::doProxyError, this, [this](QNetworkReply::NetworkError e) {
            TEvent event;
            event.name = QStringLiteral("proxyError");
            event.values = {quint64(e)};
            add(event);
        });
        connect(protocol, &AProtocol::doProxyAuthenticationFailed, this, [this] { simple("proxyAuthentication"); });
        connect(protocol, &AProtocol::doMoveFinished, this, [this] { simple("moved"); });
        connect(protocol, &AProtocol::doDeleted, this, [this] { simple("deleted"); });
        connect(protocol, &AProtocol::doDeleteDirectorySuccessful, this, [this] { simple("folderDeleted"); });
        connect(protocol, &AProtocol::doShowInBrowser, this, [this](const QString& url) {
            TEvent event;
            event.name = QStringLiteral("browser");
            event.text = url;
            add(event);
        });
        connect(protocol, &AProtocol::doCorrectRestoreID, this, [this](quint64 r, quint64 l, quint64 o) {
            TEvent event;
            event.name = QStringLiteral("restore");
            event.values = {r, l, o};
            add(event);
        });
        connect(protocol, &AProtocol::doPostSuccessful, this, [this](const QByteArray& body) {
            TEvent event;
            event.name = QStringLiteral("post");
            event.data.m_Data = body;
            add(event);
        });
    }

    QStringList names() const
    {
        QStringList result;
        for (const TEvent& event : m_Events)
            result << event.name;
        return result;
    }
    const TEvent& last() const { return m_Events.last(); }
    const TEvent& at(int index) const { return m_Events.at(index); }
    int count() const { return m_Events.size(); }
    void clear() { m_Events.clear(); }

private:
    void add(const TEvent& event) { m_Events.append(event); }
    void simple(const char* name)
    {
        TEvent event;
        event.name = QString::fromLatin1(name);
        add(event);
    }
    void data(const char* name, ITransferData* received)
    {
        TEvent event;
        event.name = QString::fromLatin1(name);
        if (received && received->getType() == ITransferData::eHostServer) {
            const auto* host = static_cast<CHostServerTransferData*>(received);
            event.data.m_Session = host->m_Session;
            event.data.m_KeyCode = host->m_KeyCode;
            event.data.m_Data = host->m_Data;
            event.data.m_Length = host->m_Length;
        }
        IGuardedEmit::releaseConnection(received);
        add(event);
    }

    QVector<TEvent> m_Events;
};
