#pragma once

#include <QByteArray>

#include "ReaderWriter/HostServerCom/ITransferData.h"

// What a host-server request carries (session, key code, MD5 check) and
// what its reply brings back (session, next code, body, total length).
class CHostServerTransferData : public ITransferData
{
public:
    CHostServerTransferData() = default;
    CHostServerTransferData(const QByteArray& session, const QByteArray& keyCode, const QByteArray& md5Check,
                            const QByteArray& data, const QByteArray& length);
    ~CHostServerTransferData() override;

    CHostServerTransferData* clone() const override;
    TTransferType getType() const override { return eHostServer; }

    // In a request the session sent as "Y3Session"; in a log-in reply the one received.
    QByteArray m_Session;
    // In a request the key code (upper-case hexadecimal); in a reply the
    // server's next code, decoded to bytes.
    QByteArray m_KeyCode;
    // The MD5 digest of the whole object, sent with its last block.
    QByteArray m_MD5Check;
    QByteArray m_Data;
    // The remote object's total length as decimal text.
    QByteArray m_Length;

protected:
    CHostServerTransferData(const CHostServerTransferData& other) = default;
};
