#include "ReaderWriter/HostServerCom/CBlob.h"

#include <QFile>
#include <QFileInfo>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CBlob)

CBlob::CBlob()
    : m_Digest(QCryptographicHash::Md5)
{
}

CBlob::CBlob(const CBlob& other)
    : CPrototype<CBlob, 0, ATransferObject, ATransferObject>(other)
    , m_Digest(QCryptographicHash::Md5)
{
}

CBlob::~CBlob() = default;

bool CBlob::init(qint64 startPosition, const QString& path, qint64 size)
{
    if (QFileInfo(path).isDir())
        return false;
    m_Position = startPosition;
    m_SavedPosition = startPosition;
    m_Path = path;
    m_Size = size;
    return true;
}

void CBlob::reset()
{
    m_Position = 0;
    m_SavedPosition = 0;
    m_SeekPosInArray = 0;
    m_SavedSeekPosInArray = 0;
    m_Buffer.clear();
    m_SavedBuffer.clear();
    m_Digest.reset();
}

void CBlob::rollback()
{
    m_Position = m_SavedPosition;
    m_SeekPosInArray = m_SavedSeekPosInArray;
    m_Buffer = m_SavedBuffer;
    initHash();
}

void CBlob::getBuffer(qint64 blockSize, QByteArray& out)
{
    m_SavedPosition = m_Position;
    m_SavedSeekPosInArray = m_SeekPosInArray;
    m_SavedBuffer = m_Buffer;

    qint64 length = m_Buffer.size();
    if (m_SeekPosInArray + blockSize >= length && m_Position < m_Size) {
        QFile file(m_Path);
        if (!file.open(QIODevice::ReadOnly)) {
            out.clear();
            KL_CRITICAL << "Could not open " << quoted(m_Path);
            emit doErrorReadingSource();
            return;
        }
        if (m_SeekPosInArray != 0) {
            const QByteArray tail = m_Buffer.mid(int(m_SeekPosInArray));
            out.append(tail);
            m_Position += tail.size();
        }
        // Never past the size the upload announced: a file that grew since
        // would otherwise carry the position beyond the end, which is never
        // reached again.
        const qint64 wanted = qMin(kReadAhead, m_Size - m_Position);
        file.seek(m_Position);
        m_Buffer = file.read(wanted);
        m_SeekPosInArray = 0;
        file.close();
        if (m_Buffer.size() < wanted) {
            // The file is shorter than it was: what would follow is not the
            // content the upload began with, so nothing more is handed out.
            KL_CRITICAL << "Source ended early: " << quoted(m_Path) << "at" << m_Position + m_Buffer.size()
                        << "of" << m_Size;
            m_Position = m_SavedPosition;
            m_SeekPosInArray = m_SavedSeekPosInArray;
            m_Buffer = m_SavedBuffer;
            out.clear();
            emit doErrorReadingSource();
            return;
        }
        length = m_Buffer.size();
    }
    qint64 block = blockSize;
    if (block > length - m_SeekPosInArray)
        block = length - m_SeekPosInArray;
    if (block != 0) {
        if (block >= out.size())
            block -= out.size();
        out.append(m_Buffer.constData() + m_SeekPosInArray, int(block));
        m_SeekPosInArray += block;
        m_Position += block;
    }
    m_Digest.addData(out);
}

bool CBlob::addToBuffer(const QByteArray& bytes)
{
    m_Buffer.append(bytes);
    m_Position += bytes.size();
    return true;
}

bool CBlob::flush()
{
    return appendBufferToFile();
}

bool CBlob::isComplete(bool& restart)
{
    return sizeOnDisk(restart) == m_Size;
}

QByteArray CBlob::getHash()
{
    return m_Digest.result();
}

void CBlob::initHash()
{
    m_Digest.reset();
    QFile file(m_Path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit doErrorReadingSource();
        KL_CRITICAL << "Could not open " << quoted(m_Path);
        return;
    }
    qint64 total = 0;
    while (total < m_Position) {
        m_Buffer = file.read(kReadAhead);
        if (m_Buffer.isEmpty())
            break;
        if (total + m_Buffer.size() > m_Position)
            m_Buffer.truncate(int(m_Position - total));
        m_Digest.addData(m_Buffer);
        total += m_Buffer.size();
    }
    file.close();
    m_Buffer.clear();
}
