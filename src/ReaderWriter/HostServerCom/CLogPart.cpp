#include "ReaderWriter/HostServerCom/CLogPart.h"

#include <QFile>
#include <QFileInfo>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CLogPart)

CLogPart::CLogPart() = default;

CLogPart::CLogPart(const CLogPart& other)
    : CPrototype<CLogPart, 1, ATransferObject, ATransferObject>(other)
{
}

CLogPart::~CLogPart() = default;

bool CLogPart::init(qint64 startPosition, const QString& path, qint64 size)
{
    m_Position = startPosition;
    m_Path = path;
    m_Size = size;
    return true;
}

void CLogPart::reset()
{
    m_Buffer.clear();
}

void CLogPart::getBuffer(qint64 /*blockSize*/, QByteArray& out)
{
    out = m_Buffer;
}

bool CLogPart::addToBuffer(const QByteArray& bytes)
{
    m_Buffer.append(bytes);
    m_Position += bytes.size();
    m_Size += bytes.size();
    return true;
}

bool CLogPart::flush()
{
    if (!makeFolderOfPath())
        return false;
    QFile file(m_Path);
    if (!file.open(QIODevice::Append)) {
        emit doErrorWritingDestination();
        KL_CRITICAL << "Could not flush " << quoted(m_Path);
        return false;
    }
    const bool complete = file.write(m_Buffer) == m_Buffer.size();
    file.close();
    m_Buffer.clear();
    return complete;
}

bool CLogPart::isComplete(bool& restart)
{
    restart = false;
    const QFileInfo info(m_Path);
    const qint64 fileSize = info.exists() ? info.size() : 0;
    if (fileSize > m_Size) {
        restart = true;
        m_Position = 0;
        m_Buffer.clear();
    }
    if (m_Size == 0) {
        KL_CRITICAL << "0-Message!";
    }
    return fileSize != 0 && fileSize == m_Size;
}
