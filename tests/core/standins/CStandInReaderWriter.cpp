#include "CStandInReaderWriter.h"

#include "CStandInLog.h"

CStandInReaderWriter::CStandInReaderWriter()
    : m_State(0)
    , m_IgnoreTermination(0)
    , m_ReportReady(1)
    , m_LastSlotThread(nullptr)
{
    setObjectName(QStringLiteral("rw"));
}

void CStandInReaderWriter::logSlot(const QString& call)
{
    m_LastSlotThread.storeRelease(QThread::currentThread());
    CStandInLog::add(QStringLiteral("rw.") + call);
}

void CStandInReaderWriter::onStart()
{
    logSlot(QStringLiteral("onStart()"));
    if (m_State.loadAcquire() == 2)
        return;
    m_State.storeRelease(2);
    if (m_ReportReady.loadAcquire())
        emit doReady();
}

void CStandInReaderWriter::onTermination()
{
    logSlot(QStringLiteral("onTermination()"));
    if (!m_IgnoreTermination.loadAcquire())
        m_State.storeRelease(0);
}

void CStandInReaderWriter::onNewEvent(AEvent* event)
{
    logSlot(QStringLiteral("onNewEvent(0x%1)").arg(quintptr(event), 0, 16));
}

void CStandInReaderWriter::onActivateSpace(const quint32 spaceID)
{
    logSlot(QStringLiteral("onActivateSpace(%1)").arg(spaceID));
}

void CStandInReaderWriter::onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID)
{
    logSlot(QStringLiteral("onDeleteFileFinally(%1,%2)").arg(spaceID).arg(globalVersionID));
}

void CStandInReaderWriter::onReDownloadBlob(const quint32 spaceID, const QString globalVersionID,
                                            const QString fileName)
{
    logSlot(QStringLiteral("onReDownloadBlob(%1,%2,%3)").arg(spaceID).arg(globalVersionID, fileName));
}

void CStandInReaderWriter::onUploadPublicVersion(const quint32 spaceID, const quint32 fileID,
                                                 const QString globalVersionID, const QString name,
                                                 const QString text)
{
    logSlot(QStringLiteral("onUploadPublicVersion(%1,%2,%3,%4,%5)")
                .arg(spaceID)
                .arg(fileID)
                .arg(globalVersionID, name, text));
}

void CStandInReaderWriter::onDeletePublicVersion(const quint32 spaceID, const QString globalVersionID)
{
    logSlot(QStringLiteral("onDeletePublicVersion(%1,%2)").arg(spaceID).arg(globalVersionID));
}
