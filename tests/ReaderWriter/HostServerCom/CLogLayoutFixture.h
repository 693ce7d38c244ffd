#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "CLogJobRecorder.h"
#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CGetLog.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CPutLog.h"

// What the tests of the host-server log layouts share: a stand-in server with
// the space's account for every test function, a folder for the messages read,
// and the read and append jobs of one layout.
class CLogLayoutFixture
{
public:
    struct TSpace
    {
        int layout = 0;
        // %1 the password, %2 the server's port.
        QString urlPattern;
        QString accountPath;
        QString user;
        QString password;
        bool framedLog = false;
        quint64 restoreID = 0;
        QString messageFolder;
        // The job number the read jobs echo.
        quint64 jobID = 0;
    };

    static constexpr int kWait = 15000;

    explicit CLogLayoutFixture(const TSpace& space)
        : m_Space(space)
    {
    }

    CTransferUrl2 spaceUrl() const
    {
        CTransferUrl2 url;
        url.setUrl(m_Space.urlPattern.arg(m_Space.password).arg(m_Server->port()));
        if (m_Space.restoreID != 0)
            url.setRestoreID(m_Space.restoreID);
        return url;
    }

    QString messageFolder() const { return m_Local.filePath(m_Space.messageFolder); }

    // The name of a message of the system's own global ID: 31 characters and "M".
    static QByteArray messageName(char c) { return QByteArray(31, c) + 'M'; }

    static QByteArray fileContent(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // A server with the space's account and an empty message folder.
    bool startServer()
    {
        m_Server = new CStandInHostServer();
        if (!m_Server->start())
            return false;
        m_Server->addAccount(m_Space.accountPath, m_Space.user, m_Space.password, m_Space.framedLog);
        QDir(messageFolder()).removeRecursively();
        return QDir().mkpath(messageFolder());
    }

    // How often the server saw a secret in the clear.
    int stopServer()
    {
        const int leaks = m_Server->secretLeaks();
        delete m_Server;
        m_Server = nullptr;
        return leaks;
    }

    // One read job from the stored page and offset; answers when it is over.
    bool read(const QString& logCount, qint64 offset, quint64 blockSize, CLogJobRecorder*& recorder, ITransfer*& job)
    {
        auto* logical = CPrototypeFactory<ALogicalProtocol, false>::instance()->newInstance(m_Space.layout);
        auto* logPart = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(1);
        logPart->init(offset, messageFolder() + QStringLiteral("/log.part"), 0);
        logical->init(AProtocol::getProtocol(spaceUrl()), logPart, spaceUrl(), logCount, QString(), blockSize,
                      m_Space.jobID, 0, nullptr);
        job = new CGetLog(logical);
        recorder = new CLogJobRecorder(job);
        job->processObject();
        return QTest::qWaitFor([&] { return recorder->m_NextTransfers > 0; }, kWait);
    }

    // An append job of a package file of that content; not started yet.
    ITransfer* append(const QString& globalID, const QByteArray& content, quint64 blockSize, quint64 jobID,
                      quint64 transferID, CLogJobRecorder*& recorder)
    {
        const QString package = m_Local.filePath(globalID);
        QFile file(package);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        auto* logical = CPrototypeFactory<ALogicalProtocol, false>::instance()->newInstance(m_Space.layout);
        auto* blob = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        blob->init(0, package, content.size());
        logical->init(AProtocol::getProtocol(spaceUrl()), blob, spaceUrl(), QStringLiteral("last"), globalID,
                      blockSize, jobID, transferID, nullptr);
        ITransfer* job = new CPutLog(logical);
        recorder = new CLogJobRecorder(job);
        return job;
    }

    static void finish(CLogJobRecorder* recorder, ITransfer* job)
    {
        delete recorder;
        delete job;
    }

protected:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CStandInHostServer* m_Server = nullptr;

private:
    TSpace m_Space;
};
