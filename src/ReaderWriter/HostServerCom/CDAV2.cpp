#include "ReaderWriter/HostServerCom/CDAV2.h"

#include <QDir>
#include <QFileInfo>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CDAV2::CDAV2(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<CDAV2::CStatus>("CDAV2::CStatus");
    const bool ok = connect(&m_Engine, &CWebDAV2::downloadProgress, this, &CDAV2::doProgress)
                    && connect(&m_Engine, &CWebDAV2::uploadProgress, this, &CDAV2::doProgress)
                    && connect(&m_Engine, &CWebDAV2::requestFinished, this, &CDAV2::onRequestFinished);
    if (!ok)
        klThrowAssert("ok", __FILE__, __LINE__);
}

CDAV2::~CDAV2()
{
    disconnect(&m_Engine, nullptr, this, nullptr);
    delete m_File;
}

QByteArray CDAV2::messageFileContent(const QByteArray& name, const QByteArray& package)
{
    return QByteArray("1.0,XX,") + name + ';' + package;
}

void CDAV2::resetJob()
{
    m_CurrentJob = eNoJob;
    if (m_File) {
        m_File->close();
        delete m_File;
        m_File = nullptr;
    }
    m_DestPath = CPath();
}

void CDAV2::finish(const CStatus& status)
{
    resetJob();
    emit doRequestFinished(status);
}

CDAV2::CStatus CDAV2::engineStatus(int kind) const
{
    const CWebDAV2::CRequestStatus status = m_Engine.getStatus();
    return CStatus(status.m_NetworkError, status.m_HttpStatus, kind);
}

bool CDAV2::makeParentFolder(const CPath& destination)
{
    const QString parent = QFileInfo(destination.toString()).absolutePath();
    return QDir(parent).exists() || QDir().mkpath(parent);
}

void CDAV2::abort()
{
    m_Engine.abort();
}

void CDAV2::getLog(const CTransferUrl2& url, const CPath& destination)
{
    KL_CRITICAL_ASSERT(m_CurrentJob == eNoJob);
    m_CurrentJob = eGetLog;
    m_DestPath = destination;
    if (!makeParentFolder(destination)) {
        KL_CRITICAL << "Could not create " << destination << ".parent()";
        finish(CStatus(99, 0, eDestinationError));
        return;
    }
    m_Engine.download(url, CWebDAVImpl::CDownloadRange());
}

void CDAV2::putLog(const CPath& source, const CTransferUrl2& url, uint offset, uint logPageSize)
{
    KL_CRITICAL_ASSERT(m_CurrentJob == eNoJob);
    m_CurrentJob = ePutLog;
    const CPath temporary = url.getPath();
    const QString name = temporary.count() > 0 ? temporary.at(temporary.count() - 1) : QString();
    if (name.size() < 30) {
        KL_CRITICAL << "globalID.size() < 30" << quoted(name);
        finish(CStatus(99, 0, eSourceError));
        return;
    }
    CPath destinationPath = temporary;
    destinationPath.lastComponent() = QStringLiteral("%1M").arg(offset);
    destinationPath.normalize();
    CTransferUrl2 destination = url;
    destination.setPath(destinationPath);
    QFile file(source.toString());
    if (!file.open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "Could not open " << source;
        finish(CStatus(99, 0, eSourceError));
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    KL_CRITICAL_ASSERT(!data.isEmpty());
    m_Engine.uploadMessage(messageFileContent(name.toUtf8(), data), destination, url, logPageSize);
}

void CDAV2::getBlob(const CTransferUrl2& url, const CPath& destination)
{
    KL_CRITICAL_ASSERT(m_CurrentJob == eNoJob);
    m_CurrentJob = eGetBlob;
    m_DestPath = destination;
    if (!makeParentFolder(destination)) {
        KL_CRITICAL << "Could not create" << destination << ".parent()";
        finish(CStatus(99, 0, eDestinationError));
        return;
    }
    if (m_File) {
        criticalAssert("false", __FILE__, __LINE__);
        delete m_File;
    }
    m_File = new QFile(destination.toString());
    // Bytes already there stay: the download goes on after them.
    if (!m_File->open(QIODevice::WriteOnly | QIODevice::Append)) {
        KL_CRITICAL << "Could not open" << destination;
        finish(CStatus(99, 0, eDestinationError));
        return;
    }
    m_Engine.download(url, m_File);
}

void CDAV2::putBlob(const CPath& source, const CTransferUrl2& url)
{
    KL_CRITICAL_ASSERT(m_CurrentJob == eNoJob);
    m_CurrentJob = ePutBlob;
    if (m_File) {
        criticalAssert("false", __FILE__, __LINE__);
        delete m_File;
    }
    m_File = new QFile(source.toString());
    if (!m_File->exists()) {
        KL_CRITICAL << "Src does not exists" << source;
        finish(CStatus(99, 0, eSourceError));
        return;
    }
    if (!m_File->open(QIODevice::ReadOnly)) {
        KL_CRITICAL << "Could not open " << source;
        finish(CStatus(99, 0, eSourceError));
        return;
    }
    m_Engine.uploadBlob(m_File, url);
}

void CDAV2::onRequestFinished(bool error)
{
    switch (m_CurrentJob) {
    case eGetLog:
        onGetLogFinished(error);
        return;
    case eGetBlob:
        onGetBlobFinished(error);
        return;
    case ePutLog:
    case ePutBlob:
        onUploadFinished(error);
        return;
    default:
        KL_CRITICAL << "unkown jobtype";
        resetJob();
        return;
    }
}

namespace
{
QByteArray percentEncodedHead(const QByteArray& header)
{
    return header.left(50).toPercentEncoding();
}
} // namespace

void CDAV2::onGetLogFinished(bool error)
{
    const CWebDAV2::CRequestStatus status = m_Engine.getStatus();
    if (error) {
        if (status.m_HttpStatus != 404) {
            KL_WARNING << status.toString();
        }
        finish(engineStatus(eRequestFailed));
        return;
    }
    const QByteArray body = m_Engine.getResponse();
    if (body.isEmpty()) {
        KL_CRITICAL << "got empty message" << status.toString();
        finish(engineStatus(eBadMessage));
        return;
    }
    const int separator = body.indexOf(';');
    const QByteArray header = separator < 0 ? body : body.left(separator);
    const QList<QByteArray> fields = header.split(',');
    if (fields.size() != 3) {
        KL_CRITICAL << "wrong Message-Format!" << quoted(QString::fromLatin1(percentEncodedHead(header)));
        finish(engineStatus(eBadMessage));
        return;
    }
    const int nameBytes = fields.at(2).size() + (fields.at(2).endsWith('M') ? 0 : 1);
    if (nameBytes > kMaxMessageNameBytes) {
        KL_CRITICAL << "message name too long:" << nameBytes << "bytes"
                    << quoted(QString::fromLatin1(percentEncodedHead(fields.at(2))));
        finish(engineStatus(eBadMessage));
        return;
    }
    if (!(header.size() + 1 < body.size())) {
        KL_CRITICAL << "no content in message" << quoted(QString::fromUtf8(header));
        finish(engineStatus(eBadMessage));
        return;
    }
    const QByteArray payload = body.mid(header.size() + 1);
    QFile file(m_DestPath.toString());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << "Could not open " << m_DestPath;
        finish(engineStatus(eDestinationError));
        return;
    }
    const qint64 written = file.write(payload);
    file.close();
    if (written != payload.size()) {
        KL_CRITICAL << "message not completly written" << written << "of expected" << payload.size();
        file.remove();
        finish(engineStatus(eDestinationError));
        return;
    }
    QByteArray name = fields.at(2);
    if (!name.endsWith('M'))
        name += 'M';
    m_MessageName = name;
    finish(engineStatus(eOk));
}

void CDAV2::onGetBlobFinished(bool error)
{
    if (!m_File) {
        KL_CRITICAL << "no dest file";
        finish(engineStatus(eDestinationError));
        return;
    }
    m_File->close();
    if (error) {
        KL_WARNING << m_Engine.getStatus().toString();
        finish(engineStatus(eRequestFailed));
        return;
    }
    if (m_File->size() == 0) {
        KL_WARNING << "dest file is empty" << quoted(m_File->fileName());
    }
    finish(engineStatus(eOk));
}

void CDAV2::onUploadFinished(bool error)
{
    if (error) {
        KL_WARNING << m_Engine.getStatus().toString();
        finish(engineStatus(eRequestFailed));
        return;
    }
    finish(engineStatus(eOk));
}
