#include "ReaderWriter/HostServerCom/ATransferObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

ATransferObject::ATransferObject() = default;

ATransferObject::ATransferObject(const ATransferObject& /*other*/)
    : QObject()
    , APrototypeBase()
{
}

ATransferObject::~ATransferObject() = default;

QSharedPointer<QIODevice> ATransferObject::getSource()
{
    // Read-only: a source the user may only read still uploads, and a missing
    // one is reported instead of being created empty.
    QSharedPointer<QIODevice> source(new QFile(m_Path));
    if (!source->open(QIODevice::ReadOnly)) {
        emit doErrorReadingSource();
        KL_CRITICAL << "Could not open " << quoted(m_Path);
        return QSharedPointer<QIODevice>();
    }
    return source;
}

bool ATransferObject::removeOnSource()
{
    if (QFileInfo::exists(m_Path) && !QFile::remove(m_Path)) {
        KL_CRITICAL << "Could not remove " << quoted(m_Path);
        return false;
    }
    return true;
}

bool ATransferObject::makeFolderOfPath()
{
    const QString folder = QFileInfo(m_Path).absolutePath();
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    emit doErrorWritingDestination();
    KL_CRITICAL << "Could not create " << quoted(folder);
    return false;
}

bool ATransferObject::writeWholeFile(const QByteArray& bytes)
{
    if (!makeFolderOfPath())
        return false;
    QFile file(m_Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit doErrorWritingDestination();
        KL_CRITICAL << "Could not flush " << quoted(m_Path);
        return false;
    }
    const qint64 written = file.write(bytes);
    file.close();
    return written == bytes.size();
}

bool ATransferObject::appendBufferToFile()
{
    if (!makeFolderOfPath())
        return false;
    QFile file(m_Path);
    if (!file.open(QIODevice::Append)) {
        emit doErrorWritingDestination();
        KL_CRITICAL << "Could not flush " << quoted(m_Path);
        return false;
    }
    // Compared before the buffer is emptied, or every flush would count as failed.
    const bool complete = file.write(m_Buffer) == m_Buffer.size();
    file.close();
    m_Buffer.clear();
    return complete;
}

qint64 ATransferObject::sizeOnDisk(bool& restart)
{
    restart = false;
    const QFileInfo info(m_Path);
    const qint64 fileSize = info.exists() ? info.size() : 0;
    if (fileSize > m_Size) {
        restart = true;
        m_Position = 0;
        m_Buffer.clear();
    }
    return fileSize;
}
