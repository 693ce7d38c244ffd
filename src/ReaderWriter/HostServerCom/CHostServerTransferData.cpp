#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"

#include <new>

CHostServerTransferData::CHostServerTransferData(const QByteArray& session, const QByteArray& keyCode,
                                                 const QByteArray& md5Check, const QByteArray& data,
                                                 const QByteArray& length)
    : m_Session(session)
    , m_KeyCode(keyCode)
    , m_MD5Check(md5Check)
    , m_Data(data)
    , m_Length(length)
{
}

CHostServerTransferData::~CHostServerTransferData() = default;

CHostServerTransferData* CHostServerTransferData::clone() const
{
    return new CHostServerTransferData(*this);
}
