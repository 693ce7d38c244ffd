#pragma once

#include <QByteArray>

#include "ReaderWriter/HostServerCom/ITransferData.h"

// The reply data of a WebDAV request: the received content and the object's
// total length as decimal text.
class CWebDAVServerTransferData : public ITransferData
{
public:
    CWebDAVServerTransferData() = default;
    CWebDAVServerTransferData(const QByteArray& content, const QByteArray& length);
    ~CWebDAVServerTransferData() override;

    CWebDAVServerTransferData* clone() const override;
    TTransferType getType() const override { return eWebDAV; }

    QByteArray m_Content;
    QByteArray m_Length;

protected:
    CWebDAVServerTransferData(const CWebDAVServerTransferData& other) = default;
};
