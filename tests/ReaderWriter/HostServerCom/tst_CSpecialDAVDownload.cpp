#include <QtTest>

#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CSpecialDAVDownload.h"

namespace
{
constexpr int kWait = 30000;
constexpr quint64 kTransfer = 31;
} // namespace

// The download operation for WebDAV depots: blobs and message files into
// local files, a missing blob reported as not found.
class tst_CSpecialDAVDownload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CApacheDavServer m_Server;

    CTransferUrl2 url(const QString& relative) const
    {
        CTransferUrl2 url;
        url.setUrl(m_Server.depotUrl(QStringLiteral("special/") + relative));
        return url;
    }

    static ATransferObject* object(int key, const QString& path)
    {
        ATransferObject* object = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(key);
        object->init(0, path, 0);
        return object;
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        QVERIFY(m_Server.makeFolder(QStringLiteral("special")));
    }

    void aBlobArrivesWhole()
    {
        const QByteArray content(50000, 'z');
        QVERIFY(m_Server.writeFile(QStringLiteral("special/data/abc/Z"), content));
        const QString target = m_Local.filePath(QStringLiteral("blob"));
        CSpecialDAVDownload download(object(0, target), nullptr, url(QStringLiteral("data/abc/Z")), 0, kTransfer);
        QSignalSpy finished(&download, &ITransfer::doTransferFinished);
        QSignalSpy progress(&download, &ITransfer::doTransferProgress);
        download.processObject();
        QVERIFY(finished.wait(kWait));
        QCOMPARE(finished.at(0).at(0).toULongLong(), kTransfer);
        QVERIFY(!progress.isEmpty());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void aMessageFileLeavesItsHeaderBehind()
    {
        QVERIFY(m_Server.writeFile(QStringLiteral("special/log/0L/4M"), "1.0,XX,NAMEM;the package"));
        const QString target = m_Local.filePath(QStringLiteral("in/4M"));
        CSpecialDAVDownload download(object(2, target), nullptr, url(QStringLiteral("log/0L/4M")), 0, kTransfer);
        QSignalSpy finished(&download, &ITransfer::doTransferFinished);
        download.processObject();
        QVERIFY(finished.wait(kWait));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the package"));
    }

    void aMissingBlobIsNotFound()
    {
        CMessageCapture capture;
        CSpecialDAVDownload download(object(0, m_Local.filePath(QStringLiteral("none"))), nullptr,
                                     url(QStringLiteral("data/abc/none")), 0, kTransfer);
        QSignalSpy failed(&download, &ITransfer::doTransferFailedInternal);
        download.processObject();
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.at(0).at(1).value<AProtocol::TInternalErrorType>(), AProtocol::eNotFound);
    }
};

QTEST_GUILESS_MAIN(tst_CSpecialDAVDownload)
#include "tst_CSpecialDAVDownload.moc"
