#include "ReaderWriter/HostServerCom/CLogMessage.h"

#include <QFileInfo>

#include "threading/logging/createLogStream.h"

KL_REGISTER_PROTOTYPE(CLogMessage)

namespace
{
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

CLogMessage::CLogMessage() = default;

CLogMessage::CLogMessage(const CLogMessage& other)
    : CPrototype<CLogMessage, 2, ATransferObject, ATransferObject>(other)
{
}

CLogMessage::~CLogMessage() = default;

bool CLogMessage::init(qint64 startPosition, const QString& path, qint64 size)
{
    if (QFileInfo(path).isDir())
        return false;
    if (startPosition != 0) {
        KL_WARNING << "SeekPos != 0";
    }
    if (path.isEmpty()) {
        KL_WARNING << "Empty Pathname!";
    }
    m_Position = startPosition;
    m_Path = path;
    m_Size = size;
    return true;
}

void CLogMessage::getBuffer(qint64 /*blockSize*/, QByteArray& out)
{
    out = m_Header;
}

bool CLogMessage::addToBuffer(const QByteArray& bytes)
{
    if (!m_Buffer.isEmpty()) {
        m_Buffer.append(bytes);
        m_Position += bytes.size();
        m_Size += bytes.size();
        return true;
    }
    const int separator = bytes.indexOf(';');
    const QByteArray header = separator < 0 ? bytes : bytes.left(separator);
    const QList<QByteArray> fields = header.split(',');
    if (separator >= 0 && fields.size() == 3) {
        if (fields.at(1) == "FS") {
            emit doWaitForSlot();
            return false;
        }
        m_Buffer.append(bytes.mid(separator + 1));
        m_Size = bytes.size() - separator - 1;
        m_Header = header;
        m_Position = bytes.size();
        return true;
    }
    if (header.size() > 3 && isDigit(header.at(0)) && header.at(1) == '.' && isDigit(header.at(2))
        && header.at(3) == ',') {
        KL_CRITICAL << "Damaged Message!";
        emit doDamaged();
    } else {
        KL_CRITICAL << "Could not parse Header!";
        emit doParseError();
    }
    return false;
}

bool CLogMessage::isComplete(bool& restart)
{
    restart = false;
    if (m_Buffer.size() > m_Size) {
        restart = true;
        m_Position = 0;
        m_Buffer.clear();
        return false;
    }
    if (m_Buffer.size() != m_Size)
        return false;
    const bool written = writeWholeFile(m_Buffer);
    m_Buffer.clear();
    return written;
}
