#include "ReaderWriter/HostServerCom/CKL2Message.h"

#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CKL2Message)

CKL2Message::CKL2Message() = default;

CKL2Message::CKL2Message(const CKL2Message& other)
    : CPrototype<CKL2Message, 3, CBlob, ATransferObject>(other)
{
}

CKL2Message::~CKL2Message() = default;

bool CKL2Message::init(qint64 startPosition, const QString& path, qint64 size)
{
    if (!CBlob::init(startPosition, path, size))
        return false;
    m_StartPosition = startPosition;
    return true;
}

bool CKL2Message::isComplete(bool& restart)
{
    restart = false;
    const CKL2MessageFrame::TFields frame = CKL2MessageFrame::take(m_Buffer);
    KL_DEBUG << frame.size;
    KL_DEBUG << "globalID: " << quoted(QString::fromLatin1(frame.id));
    bool good = CKL2MessageFrame::hasValidMarkers(frame);
    if (good) {
        const quint16 computed = CKL2MessageFrame::checksum(frame.id, frame.payload);
        KL_DEBUG << computed << frame.storedChecksum;
        good = computed == frame.storedChecksum;
    }
    if (!good) {
        KL_CRITICAL << "Damaged Message, wrong Checksum!";
        // The bytes behind the frame's start are asked for again.
        m_Position = m_StartPosition;
        m_Buffer.clear();
        restart = true;
        return false;
    }
    m_Buffer.clear();
    return writeWholeFile(frame.payload);
}
