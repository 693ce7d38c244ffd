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
    return appendBufferToFile();
}

bool CLogPart::isComplete(bool& restart)
{
    const qint64 fileSize = sizeOnDisk(restart);
    if (m_Size == 0) {
        KL_CRITICAL << "0-Message!";
    }
    return fileSize != 0 && fileSize == m_Size;
}
