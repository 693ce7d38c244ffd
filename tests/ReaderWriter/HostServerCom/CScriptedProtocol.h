#pragma once

#include <QList>

#include "ReaderWriter/HostServerCom/CWebDAV.h"

// A physical protocol whose answers the test gives: it records the requests
// made of it and emits nothing by itself. Host-server or WebDAV replies are
// emitted through the protocol's own signals by the test.
class CScriptedProtocol : public CWebDAV
{
public:
    struct TCall
    {
        QString name;
        quint64 seekPos = 0;
        quint64 length = 0;
        bool useRange = false;
        CTransferUrl2 url;
    };

    explicit CScriptedProtocol(bool dav = false)
        : m_Dav(dav)
    {
    }

    void download(quint64 seekPos, quint64 maximumLength, const CTransferUrl2& url, bool useRange) override
    {
        m_Calls.append({QStringLiteral("download"), seekPos, maximumLength, useRange, url});
    }
    void login(const CTransferUrl2& url) override { m_Calls.append({QStringLiteral("login"), 0, 0, false, url}); }
    void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* data,
                const QByteArray&) override
    {
        IGuardedEmit::releaseConnection(data);
        m_Calls.append({QStringLiteral("upload"), seekPos, length, false, url});
    }
    void upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* data,
                QSharedPointer<QIODevice>) override
    {
        IGuardedEmit::releaseConnection(data);
        m_Calls.append({QStringLiteral("uploadDevice"), seekPos, length, false, url});
    }
    void del(const CTransferUrl2& url, ITransferData* data) override
    {
        IGuardedEmit::releaseConnection(data);
        m_Calls.append({QStringLiteral("del"), 0, 0, false, url});
    }
    void fileExists(const CTransferUrl2& url) override { m_Calls.append({QStringLiteral("fileExists"), 0, 0, false, url}); }
    void abort() override { m_Calls.append({QStringLiteral("abort"), 0, 0, false, CTransferUrl2()}); }
    bool isDAV() const override { return m_Dav; }

    void reply(void (AProtocol::*signal)(ITransferData*), const char* signature, ITransferData* data)
    {
        emitTransferData(signal, signature, data);
    }

    QStringList names() const
    {
        QStringList result;
        for (const TCall& call : m_Calls)
            result << call.name;
        return result;
    }

    QList<TCall> m_Calls;

private:
    bool m_Dav;
};
